#pragma once

#include <string>

// Writes every member of the zip archive at archivePath (a demo.pac) as a
// file below directory, folders made as needed. Members whose names would
// leave the directory, and members larger than the archive reader's limit,
// are refused. The number of files written, or -1 with the reason in *error.
int UnpackArchive(const std::string& archivePath, const std::string& directory, std::string* error);
