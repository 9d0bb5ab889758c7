#pragma once

// What tests of image files and archives on disk share: a Targa writer,
// and zip and ImageMagick run as programs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace test_support {

// Runs a shell command, returns its exit status.
inline int RunCommand(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

inline const char* kImageMagick = "/usr/bin/convert-im6.q16";

// A Targa of 0xAARRGGBB pixels given top to bottom. 24 bits drop alpha;
// rle writes one run or literal packet sequence per row.
inline std::vector<uint8_t> EncodeTga(int width, int height, const std::vector<uint32_t>& pixels, int bits,
                                      bool topDown, bool rle) {
  std::vector<uint8_t> out(18, 0);
  out[2] = rle ? 10 : 2;
  out[12] = width & 0xFF;
  out[13] = (width >> 8) & 0xFF;
  out[14] = height & 0xFF;
  out[15] = (height >> 8) & 0xFF;
  out[16] = static_cast<uint8_t>(bits);
  out[17] = static_cast<uint8_t>((topDown ? 0x20 : 0) | (bits == 32 ? 8 : 0));
  auto put = [&](uint32_t p) {
    out.push_back(p & 0xFF);
    out.push_back((p >> 8) & 0xFF);
    out.push_back((p >> 16) & 0xFF);
    if (bits == 32) out.push_back(p >> 24);
  };
  for (int i = 0; i < height; ++i) {
    const int row = topDown ? i : height - 1 - i;
    const uint32_t* line = pixels.data() + static_cast<size_t>(row) * width;
    int x = 0;
    while (x < width) {
      if (!rle) {
        put(line[x++]);
        continue;
      }
      int run = 1;
      while (x + run < width && run < 128 && line[x + run] == line[x]) ++run;
      if (run > 1) {
        out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        put(line[x]);
        x += run;
        continue;
      }
      int literal = 1;
      while (x + literal < width && literal < 128 &&
             (x + literal + 1 >= width || line[x + literal] != line[x + literal + 1]))
        ++literal;
      out.push_back(static_cast<uint8_t>(literal - 1));
      for (int k = 0; k < literal; ++k) put(line[x + k]);
      x += literal;
    }
  }
  return out;
}

// Raw RGBA bytes of an image as ImageMagick decodes it, as 0xAARRGGBB words.
inline std::vector<uint32_t> DecodeWithImageMagick(const std::string& image, const std::string& scratch, int* width,
                                                   int* height) {
  const std::string raw = scratch + ".rgba";
  const std::string size = scratch + ".size";
  // -auto-orient: the reader keeps a bottom-up Targa's rows in file order and
  // only records the orientation; applying it gives the picture itself.
  std::string command = std::string(kImageMagick) + " '" + image + "' -auto-orient -depth 8 rgba:'" + raw + "'";
  if (RunCommand(command) != 0) return {};
  command = std::string(kImageMagick) + " '" + image + "' -format '%w %h' info:'" + size + "'";
  if (RunCommand(command) != 0) return {};
  std::ifstream in(size);
  in >> *width >> *height;
  std::vector<uint8_t> bytes = ReadBytes(raw);
  std::vector<uint32_t> words(bytes.size() / 4);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = (uint32_t{bytes[4 * i + 3]} << 24) | (uint32_t{bytes[4 * i]} << 16) | (uint32_t{bytes[4 * i + 1]} << 8) |
               bytes[4 * i + 2];
  return words;
}

}  // namespace test_support
