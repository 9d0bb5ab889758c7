/*
 * Does the pixel arithmetic (rounding, blending, depth tests, texel reads, filtering) in small
 * free functions and declares a Rasterizer that draws a face list into a Target. The caller fills
 * the Target with the starting frame and depth words, describes the drawing state in a Config,
 * builds a Rasterizer over a const CRenderDevice and calls Draw. Colour helpers split a packed
 * word into four byte lanes, lane 0 lowest, and most truncate each product by itself, so the small
 * losses belong to the expected result.
 */
#pragma once

// A plain, slow rasterizer written from the same rules as the renderer, for
// pixel-by-pixel comparison. It shares no code with the renderer's raster
// files: edges are evaluated in closed form per row, spans per pixel, and the
// selection of blend and depth rules is spelled out here on its own.

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/render_device.h"

namespace reference {

// Numbered from 0, and the test's failure trace prints the number: "family 3" is kPerspInt,
// "family 11" is kDecal.
enum Family {
  kFlat,
  kGouraud,
  kAffine,
  kPerspInt,
  kPerspFloat,
  kTexFace,
  kTexGouraud,
  kBump,
  kEnvironment,
  kVertexColoured,
  kPerspGouraud,
  kDecal,
  kSilhouette,
};

struct Config {
  Family family = kFlat;
  int blend = 0;
  bool depth = true;  // depthMode 2
  int filter = 0;     // bilinear
  uint32_t silhouetteColour = 0;
  // Affine span in force for decal triangles inside the image.
  int decalInsideBlend = 0;
  bool decalInsideFilter = false;
};

struct Target {
  std::vector<uint32_t> frame;
  std::vector<uint32_t> depth;
};

// ---- integer helpers ----------------------------------------------------------

inline int32_t W32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// NaN and huge values give INT32_MIN; the rest round in the current mode (2.5 gives 2 by default)
// and keep the low 32 bits, so 4294967808.0 gives 512.
inline int32_t Nearest(float f) {
  if (!(f > -4.0e18f && f < 4.0e18f)) return INT32_MIN;
  return W32(static_cast<int64_t>(std::nearbyint(f)));
}
inline int32_t Trunc(float f) {
  // Casting NaN or an out-of-range float to int is undefined, so those inputs get INT32_MIN here.
  if (!(f > -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}
// First whole row at or below a 16.16 position: 65536 gives 1, 65537 gives 2. Widening first keeps
// the addition from overflowing near INT32_MAX.
inline int64_t CeilRow(int32_t v) { return (static_cast<int64_t>(v) + 65535) >> 16; }

inline uint32_t B(uint32_t p, int lane) { return (p >> (8 * lane)) & 0xFF; }
// Nothing is masked here, so a lane above 255 would spill into the next one.
inline uint32_t Pack(const uint32_t (&l)[4]) { return l[0] | (l[1] << 8) | (l[2] << 16) | (l[3] << 24); }

// Blend operations by name; 4 and 5 are the two half-and-half forms.
enum Op { kOpaque = 0, kAdd = 1, kSub = 2, kHalf = 4, kHalfAlpha = 5, kMix = 8, kAddScaled = 16, kAlphaMix = 64 };

inline uint32_t DoBlend(int op, uint32_t s, uint32_t d, uint32_t opacity) {
  uint32_t out[4];
  for (int k = 0; k < 4; ++k) {
    const int sl = static_cast<int>(B(s, k)), dl = static_cast<int>(B(d, k));
    int r = 0;
    switch (op) {
      case kOpaque:
        r = sl;
        break;
      case kAdd:
        r = std::min(255, sl + dl);
        break;
      case kSub:
        r = std::max(0, dl - sl);
        break;
      case kHalf:
        // Each side loses its low bit before halving, so 255 with 255 gives 254; this form also
        // clears the top lane.
        r = k == 3 ? 0 : (sl & 0xFE) / 2 + (dl & 0xFE) / 2;
        break;
      case kHalfAlpha:
        r = (sl & 0xFE) / 2 + (dl & 0xFE) / 2;
        break;
      case kMix:
        // The weights add up to 255 while the divisor is 256, and both products truncate: 255 over
        // 255 at opacity 77 gives 76 + 177 = 253.
        r = (sl * static_cast<int>(opacity)) / 256 + (dl * (255 - static_cast<int>(opacity))) / 256;
        break;
      case kAddScaled:
        r = std::min(255, dl + (sl * static_cast<int>(opacity)) / 256);
        break;
      case kAlphaMix: {
        const int a = static_cast<int>(s >> 24);
        r = (sl * a) / 256 + (dl * (255 - a)) / 256;
        break;
      }
    }
    out[k] = static_cast<uint32_t>(r);
  }
  return Pack(out);
}

enum Test { kNone, kLess, kLessEqual, kGreaterUnsigned };

inline bool Passes(int test, uint32_t zbuf, uint32_t z) {
  switch (test) {
    case kLess:
      // A larger z wins. The signed view matters once the top bit is set: a stored 0x80000000
      // counts as below 0 here, but as far above it in the unsigned test.
      return static_cast<int32_t>(zbuf) < static_cast<int32_t>(z);
    case kLessEqual:
      return static_cast<int32_t>(zbuf) <= static_cast<int32_t>(z);
    case kGreaterUnsigned:
      return z > zbuf;
    default:
      return true;
  }
}

// ---- texture reads ----------------------------------------------------------------

struct Tex {
  const CTexture* t;
  int W() const { return t->width; }
  int lw() const { return t->log2W; }
  int lh() const { return t->log2H; }
  // 8.24 coordinates, wrapping.
  uint32_t Index24(int32_t u, int32_t v) const {
    // The unsigned cast makes negative coordinates wrap: with width 64 and log2W 6 the divisor is
    // 1 << 18, so 0x00800000 gives column 32 and -1 gives column 63.
    const uint32_t col = static_cast<uint32_t>(u) / (1u << (24 - lw())) % static_cast<uint32_t>(t->width);
    const uint32_t row = static_cast<uint32_t>(v) / (1u << (24 - lh())) % static_cast<uint32_t>(t->height);
    return row * static_cast<uint32_t>(t->width) + col;
  }
  uint32_t Index16(int32_t u, int32_t v) const {
    const uint32_t col = static_cast<uint32_t>(u) / (1u << (16 - lw())) % static_cast<uint32_t>(t->width);
    const uint32_t row = static_cast<uint32_t>(v) / (1u << (16 - lh())) % static_cast<uint32_t>(t->height);
    return row * static_cast<uint32_t>(t->width) + col;
  }
};

// Weighted four-neighbour filter (next word, next row: not wrapped).
inline uint32_t Filter4(const uint32_t* p, uint32_t i, uint32_t W, uint32_t fu, uint32_t fv) {
  // Weights are cut to 8 bits before use and never reach 256 in total: with fu and fv both 0 they
  // are 254, 0, 0, 0, so a lane of 255 comes out as 253.
  const uint32_t w[4] = {((255 - fu) * (255 - fv)) >> 8, ((255 - fu) * fv) >> 8, (fu * (255 - fv)) >> 8,
                         (fu * fv) >> 8};
  // Same order as the weights: here, below, right, below right. For the last texel this reads W +
  // 1 words beyond it, so the array must extend that far.
  const uint32_t s[4] = {p[i], p[i + W], p[i + 1], p[i + W + 1]};
  uint32_t out[4];
  for (int k = 0; k < 4; ++k) {
    uint32_t sum = 0;
    for (int n = 0; n < 4; ++n) sum += w[n] * B(s[n], k);
    out[k] = sum >> 8;
  }
  return Pack(out);
}

inline uint32_t Mul(uint32_t t, uint32_t c) {
  uint32_t out[4];
  for (int k = 0; k < 4; ++k) out[k] = (B(t, k) * B(c, k)) >> 8;
  return Pack(out);
}

// ---- the reference pipeline -------------------------------------------------------------

struct ClipV {
  float x, y, z;
  float level, u, v, eu, ev;
};

struct ScreenV {
  int32_t x, y;  // 16.16
  int32_t z;     // 0.32
  int32_t val[4];
  float fx, fy, fw, fuw, fvw;  // floating-point family
};

class Rasterizer {
 public:
  // Config is copied, but the device and target are held by reference and must outlive this
  // object.
  Rasterizer(const CRenderDevice& state, const Config& config, Target& target) : d_(state), c_(config), t_(target) {}

  void Draw(std::vector<RenderVertex> vertices, const std::vector<RenderFace>& faces);

 private:
  int ValueCount() const;
  void Triangle(const ScreenV& P, const ScreenV& Q, const ScreenV& R, uint32_t colour, bool decalSetup);
  void TriangleFloat(const ScreenV& P, const ScreenV& Q, const ScreenV& R);
  void Span(int row, int xl, int count, uint32_t z, int32_t dz, const int32_t* val, const int32_t* step,
            uint32_t colour, bool decal);
  void PerspIntSpan(uint32_t* frame, uint32_t* depth, int count, uint32_t Z, int32_t dZ, int32_t A, int32_t dA,
                    int32_t Bv, int32_t dB, int32_t level, int32_t dlevel);
  void PerspFloatSpan(uint32_t* frame, uint32_t* depth, int count, float w, float dw, float uw, float duw, float vw,
                      float dvw);
  uint32_t AffinePixel(bool filter, int op, int test, uint32_t* p, uint32_t* zb, uint32_t z, int32_t u, int32_t v);

  const CRenderDevice& d_;
  Config c_;
  Target& t_;
};

}  // namespace reference
