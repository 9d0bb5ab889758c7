#pragma once

#include <string>

#include "tools/tkf_import/import_options.h"
#include "tools/tkf_import/import_report.h"

// Reads a model in any format assimp reads and writes it as a TKF scene
// with its textures beside it. 0 when written; 1 when the model cannot be
// read, passes a limit, runs out of memory or the scene cannot be written,
// with the reason in `error`.
int ImportModel(const std::string& modelPath, const std::string& outputPath, const ImportOptions& options,
                ImportReport& report, std::string* error);
