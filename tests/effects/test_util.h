#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "surface/surface.h"
#include "tests/support/files.h"
#include "tests/support/image_files.h"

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
  constexpr int kBits = 32;
  return test_support::WriteBytes(path, test_support::EncodeTga(w, h, pixels, kBits, /*topDown=*/true, /*rle=*/false));
}

}  // namespace fxtest
