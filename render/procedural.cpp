// Pictures the renderer makes for itself: the alpha of a diffuse texture from
// its opacity map, the radial spot and gradient remap of shadow projectors,
// and the clouds that stand in for textures that fail to load.

#include <cmath>
#include <cstdint>
#include <vector>

#include "maths/angles.h"
#include "maths/exact_functions.h"
#include "render/texture.h"

namespace {

// The fills overwrite texels in place, writing grey as one byte repeated in three lanes with alpha
// 0. Clouds runs ValueNoise once per cell size; that hashes a coarse grid through CloudNoise and
// widens it with Cubic, first down, then across. RadialSpot leaves a grey level that GradientRemap
// can turn into colour through the red byte, so the spot has to come first. A null pixel pointer
// makes the picture functions return without drawing.
constexpr uint32_t kGrey = 0x010101;

// Cubic through e, f, g, h, evaluated between f and g.
float Cubic(float e, float f, float g, float h, float t) {
  // At t = 0 the sum is f and at t = 1 it is g, so neighbouring stretches meet at the grid values.
  // Between them it can overshoot: e = h = 180 with f = g = 60 gives 30 at t = 0.5.
  const float p = (h - g) - (e - f);
  const float q = (e - f) - p;
  const float r = g - e;
  const float s = f;
  const float t2 = t * t;
  const float t3 = t2 * t;
  return p * t3 + q * t2 + r * t + s;
}

// Truncation to a byte: the low 8 bits of the truncated value.
uint8_t ToByte(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v)); }

}  // namespace

// The same m gives the same value, from -1 to 1. Unsigned products may wrap, and the mask clears
// the sign bit before the cast.
float CloudNoise(int32_t m) {
  const uint32_t x = (static_cast<uint32_t>(m) << 13) ^ static_cast<uint32_t>(m);
  const uint32_t hashed = (x * (x * x * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return 1.0f - static_cast<float>(static_cast<int32_t>(hashed)) * 9.31322574615478515625e-10f;  // 2^-30
}

// Writes only the top left 256 x 256 pixels. The cell should divide 256: with 100, n is 2 and the
// grid spans just 200 pixels.
void ValueNoise(TKSurface& surface, int cell, int amplitude, uint32_t seedStep) {
  constexpr int kSide = 256;
  if (cell <= 0 || cell > kSide || surface.width < kSide || surface.height < kSide || !surface.pixels) return;
  const int n = kSide / cell;
  const uint32_t step = seedStep & 0xFFFF;
  std::vector<uint8_t> grid(static_cast<size_t>(n) * n);
  for (int k = 0; k < n * n; ++k) {
    const int32_t seed = static_cast<int32_t>(static_cast<uint32_t>(k) * step);
    // A negative product wraps to a high byte before the clamps: k = 0 has seed 0 and noise of
    // about -0.28, so amplitude 180 gives -50, then 206, then 180.
    int v = ToByte(static_cast<float>(amplitude) * CloudNoise(seed));
    if (v < 60) v = 60;
    if (v > amplitude) v = amplitude;
    grid[static_cast<size_t>(k)] = static_cast<uint8_t>(v);
  }
  // % keeps the sign, so n is added to turn -1 into n - 1; the picture then repeats seamlessly
  // every 256 pixels.
  auto wrap = [n](int i) { return ((i % n) + n) % n; };
  // Vertical pass: every grid column expanded to 256 rows.
  std::vector<uint8_t> columns(static_cast<size_t>(kSide) * n);  // [row][grid column]
  for (int gc = 0; gc < n; ++gc) {
    for (int k = 0; k < n; ++k) {
      const float e = grid[static_cast<size_t>(wrap(k - 1) * n + gc)];
      const float f = grid[static_cast<size_t>(k * n + gc)];
      const float g = grid[static_cast<size_t>(wrap(k + 1) * n + gc)];
      const float h = grid[static_cast<size_t>(wrap(k + 2) * n + gc)];
      for (int j = 0; j < cell; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(cell);
        columns[static_cast<size_t>((k * cell + j) * n + gc)] = ToByte(Cubic(e, f, g, h, t));
      }
    }
  }
  // Horizontal pass: every row expanded to 256 columns.
  for (int y = 0; y < kSide; ++y) {
    const uint8_t* values = &columns[static_cast<size_t>(y) * n];
    uint32_t* row = surface.pixels + static_cast<size_t>(y) * static_cast<size_t>(surface.width);
    for (int k = 0; k < n; ++k) {
      const float e = values[wrap(k - 1)], f = values[k], g = values[wrap(k + 1)], h = values[wrap(k + 2)];
      for (int j = 0; j < cell; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(cell);
        row[k * cell + j] = ToByte(Cubic(e, f, g, h, t)) * kGrey;
      }
    }
  }
}

void OpacityToAlpha(CTexture& diffuse, const CTexture& opacity) {
  if (diffuse.width != opacity.width || diffuse.height != opacity.height || !diffuse.pixels || !opacity.pixels) return;
  const size_t count = static_cast<size_t>(diffuse.PixelCount());
  bool hasAlpha = false;
  // One non-zero alpha anywhere makes the whole map use its alpha byte; otherwise brightness is
  // used.
  for (size_t i = 0; i < count && !hasAlpha; ++i) hasAlpha = (opacity.pixels[i] >> 24) != 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t o = opacity.pixels[i];
    uint32_t alpha = o >> 24;
    if (!hasAlpha) {
      const uint32_t red = (o >> 16) & 0xFF, green = (o >> 8) & 0xFF, blue = o & 0xFF;
      // The weights add up to 256, so white gives exactly 255.
      alpha = (151 * green + 77 * red + 28 * blue) >> 8;
    }
    diffuse.pixels[i] = (diffuse.pixels[i] & 0x00FFFFFF) | (alpha << 24);
  }
}

void RadialSpot(CTexture& texture, uint32_t a) {
  if (!texture.pixels) return;
  const int w = texture.width, h = texture.height;
  const float r = static_cast<float>(a & 0xFF) * 0.003921569f;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float i = static_cast<float>(x - w / 2);
      const float j = static_cast<float>(y - h / 2);
      // Both offsets are divided by the width, which keeps the spot round in a texture that is not
      // square.
      const float d = std::sqrt(i * i + j * j) / static_cast<float>(w);
      uint32_t value = 0;
      if (!(r < d)) {
        // r = 0 leaves only the centre (d = 0), which is taken as cos 0.
        const float v = r > 0.0f ? (exact::cosf(d * kPi / r) + 1.0f) * 255.0f : 510.0f;
        value = v > 255.0f ? 255u : static_cast<uint32_t>(v);
      }
      texture.pixels[static_cast<size_t>(y) * w + x] = value * kGrey;
    }
  }
  texture.BuildGuardRow();
}

void Clouds(CTexture& texture, uint32_t seedStep) {
  if (!texture.pixels) return;
  TKSurface octave(256, 256);
  for (int cell = 128; cell >= 1; cell >>= 1) {
    ValueNoise(octave, cell, 180, seedStep);
    // The last argument runs 0, 128, 192, 224, 240, 248, 252, 254 as the cells shrink.
    texture.BlitMix(octave.pixels, 256, 256, 0, 0, static_cast<uint32_t>((128 - cell) * 2));
  }
  texture.BuildGuardRow();
}

void GradientRemap(CTexture& texture, uint32_t first, uint32_t second) {
  if (!texture.pixels) return;
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) {
    // t stops at 255/256, so the second colour is not quite reached: 0 to 255 ends at 254.
    const float t = static_cast<float>(i) / 256.0f;
    uint32_t entry = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const float a = static_cast<float>((first >> shift) & 0xFF);
      const float b = static_cast<float>((second >> shift) & 0xFF);
      const float v = (1.0f - t) * a + t * b;
      entry |= (static_cast<uint32_t>(v) & 0xFF) << shift;
    }
    table[i] = entry;  // alpha 0
  }
  const size_t count = static_cast<size_t>(texture.PixelCount());
  for (size_t i = 0; i < count; ++i) texture.pixels[i] = table[(texture.pixels[i] >> 16) & 0xFF];
  // Rebuilt after the last texel write, because bilinear samples on the bottom row read the guard
  // row.
  texture.BuildGuardRow();
}
