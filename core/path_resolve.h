#pragma once

#include <string>

// Demos name their files as a case-insensitive file system with `\`
// separators saw them. ResolvePath finds the file such a name meant here:
// the name itself when it exists; otherwise `\` and `/` both separate, and
// each component that is missing as written is matched without regard to
// ASCII letter case. Several entries differing only in case: the byte-wise
// smallest wins, so every run picks the same one. `.` and `..` are taken as
// they stand. A name that cannot be resolved comes back unchanged, so the
// caller's open fails and reports the name as the demo wrote it.
std::string ResolvePath(const char* name);
