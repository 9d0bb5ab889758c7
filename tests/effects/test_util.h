#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "surface/surface.h"

namespace fxtest {

inline uint32_t Channel(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 0xFFu; }

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Same value in all four channels.
inline uint32_t Grey4(uint32_t v) { return v * 0x01010101u; }

inline void FillRandom(TKSurface& s, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int i = 0; i < s.PixelCount(); ++i) s.pixels[i] = rng();
}

inline std::vector<uint32_t> Snapshot(const TKSurface& s) {
  return std::vector<uint32_t>(s.pixels, s.pixels + s.PixelCount());
}

// Writes an uncompressed 32-bit Targa, rows stored top to bottom.
inline bool WriteTga(const std::string& path, int w, int h, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = static_cast<uint8_t>(w & 0xFF);
  bytes[13] = static_cast<uint8_t>(w >> 8);
  bytes[14] = static_cast<uint8_t>(h & 0xFF);
  bytes[15] = static_cast<uint8_t>(h >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28;  // top to bottom, 8 alpha bits
  for (uint32_t p : pixels)
    for (int c = 0; c < 4; ++c) bytes.push_back(static_cast<uint8_t>(p >> (8 * c)));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace fxtest
