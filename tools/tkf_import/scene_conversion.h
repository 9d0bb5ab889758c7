#pragma once

#include <filesystem>
#include <string>

#include "tools/tkf_import/import_options.h"
#include "tools/tkf_import/import_report.h"

struct aiScene;

// Where a conversion reads pictures and writes its files.
struct ConversionPlace {
  std::filesystem::path modelDir;    // pictures the model names by file
  std::string modelExtension;        // lower case, with its dot: the format's conventions
  std::filesystem::path outputPath;  // the TKF file; converted textures beside it
};

// Writes the scene assimp read (triangulated, vertices joined) as a TKF
// scene. 0 when written; 1 with the reason in `error` when the options do
// not fit the model or the file cannot be written.
int ConvertScene(const aiScene& scene, const ConversionPlace& place, const ImportOptions& options, ImportReport& report,
                 std::string* error);
