#pragma once

#include <cstdint>
#include <string>

// Writes numbered frames into a directory: frame_000000.png (RGB) or
// frame_000000.bgra (the 0xAARRGGBB words, little-endian, rows top to bottom).
class CFrameDumper {
 public:
  enum class Format { kPng, kRaw };

  CFrameDumper(std::string directory, Format format) : directory_(std::move(directory)), format_(format) {}

  // Creates the directory when missing; false (with a message) when it cannot.
  bool Prepare();
  // false (with a message) when the file cannot be written.
  bool Write(uint64_t frame, const uint32_t* pixels, int width, int height, int pitchWords);
  bool Enabled() const { return !directory_.empty(); }

 private:
  std::string directory_;
  Format format_;
};
