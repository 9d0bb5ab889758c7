#pragma once

#include <cstdint>
#include <vector>

#include "surface/surface.h"

// A surface whose sides are powers of two, with the wrap masks the spans
// need. Its pixel block holds (height + 1) * width + 1 words: the image, a
// guard row repeating the last row, and one word repeating the guard row's
// last word, so bilinear samples of the last row and column stay inside.
class CTexture : public TKSurface {
 public:
  CTexture() = default;
  CTexture(int width, int height);  // all pixels 0
  ~CTexture() override = default;

  // Loads the image, makes the size a power of two (else 256 x 256) and
  // adds the guard row. Returns the image load's result.
  int Load(const char* path) override;

  // Power-of-two rule: a side that is not a power of two (0 included) sends
  // the picture through Resize to 256 x 256; then sets masks and exponents.
  // Does not touch the guard row: call BuildGuardRow after it.
  void MakePowerOfTwo();
  // Replaces the pixel block by image + guard row + extra word (the pixel
  // pointer changes). Call again whenever the picture's size changes.
  void BuildGuardRow();
  // True while the pixel block is the one the last BuildGuardRow made.
  bool HasGuardRow() const;

  int32_t maskU = 0;  // width - 1
  int32_t maskV = 0;  // height - 1
  int32_t log2W = 0;
  int32_t log2H = 0;

 private:
  const uint32_t* guardPixels_ = nullptr;
  int guardWidth_ = 0;
  int guardHeight_ = 0;
};

// Height differences of the blue channel, one (dc, dr) pair per pixel.
struct BumpDelta {
  int16_t dc;  // blue(x, y + 1) - blue(x, y)
  int16_t dr;  // blue(x, y) - blue(x + 1, y)
};

class CBumpTexture : public CTexture {
 public:
  CBumpTexture() = default;
  ~CBumpTexture() override = default;

  int Load(const char* path) override;
  void BuildDeltaTable();

  // (height + 1) * width + 1 entries.
  std::vector<BumpDelta> deltas;
};

// Copies the opacity map's alpha (or its grey when it has no alpha) into the
// diffuse texture's alpha; only when both have the same size.
void OpacityToAlpha(CTexture& diffuse, const CTexture& opacity);
// A grey radial spot, white at the centre; size parameter a in 0..255.
void RadialSpot(CTexture& texture, uint32_t a);
// Eight octaves of value noise blended together (256 x 256 textures).
void Clouds(CTexture& texture, uint32_t seedStep);
// Every pixel becomes the entry of its red byte on the gradient first -> second.
void GradientRemap(CTexture& texture, uint32_t first, uint32_t second);

// The integer hash of the clouds: a value in (-1, 1] for each seed m.
float CloudNoise(int32_t m);
// Fills the top-left 256 x 256 of the surface with grey value noise: grid
// cells of cell x cell pixels (cell divides 256), grid values in 60..amplitude,
// cubic interpolation down the grid columns, then along every row.
void ValueNoise(TKSurface& surface, int cell, int amplitude, uint32_t seedStep);
