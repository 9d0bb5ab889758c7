/*
 * Turns each frame it is given into one numbered file under the dumper's directory, either as PNG
 * through WritePngRgb or as raw bytes written here row by row. Prepare has to succeed first,
 * because Write opens files but makes no folder.
 */
#include "app/frame_dump.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/progress_screen.h"
#include "core/error_log.h"
#include "surface/png_write.h"

bool CFrameDumper::Prepare() {
  std::error_code error;
  std::filesystem::create_directories(directory_, error);
  // A folder that already exists is no error for create_directories; the second test makes sure
  // the path really is a directory.
  if (error || !std::filesystem::is_directory(directory_, error)) {
    ShowError("Cannot create the frame directory %s", directory_.c_str());
    return false;
  }
  return true;
}

bool CFrameDumper::Write(uint64_t frame, const uint32_t* pixels, int width, int height, int pitchWords) {
  const std::string path =
      (std::filesystem::path(directory_) / FrameFileName(frame, format_ == Format::kPng ? ".png" : ".bgra")).string();
  bool ok = false;
  if (format_ == Format::kPng) {
    ok = WritePngRgb(path.c_str(), pixels, width, height, pitchWords);
  } else if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::vector<unsigned char> row(static_cast<size_t>(width) * 4);
    ok = true;
    for (int y = 0; y < height && ok; ++y) {
      const uint32_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitchWords);
      // Shifting out the low byte first fixes the order in the file on any host: 0xAARRGGBB is
      // stored as BB GG RR AA.
      for (int x = 0; x < width; ++x)
        for (int b = 0; b < 4; ++b) row[4 * x + b] = static_cast<unsigned char>(src[x] >> (8 * b));
      ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    // fclose stands first so the file is closed even after a failed row, and its result counts
    // because buffered bytes may only be written here.
    ok = (std::fclose(file) == 0) && ok;
  }
  if (!ok) ShowError("Cannot write the frame %s", path.c_str());
  return ok;
}
