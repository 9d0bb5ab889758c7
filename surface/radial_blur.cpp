// Radial (zoom) blur of TKSurface, in place: every pixel is mixed with the
// already processed pixel one step nearer the centre along its ray, one
// sweep per quadrant from the centre outward.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/kernel_mode.h"
#include "surface/surface.h"

namespace {

// N = (D * t + A * (255 - t)) >> 8, then P = min(255, (N * blur + P * self) >> 8),
// per channel, alpha included.
inline uint32_t MixPixel(uint32_t p, uint32_t d, uint32_t a, uint32_t t, uint32_t blur, uint32_t self) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t n = (((d >> shift) & 0xFFu) * t + ((a >> shift) & 0xFFu) * (255 - t)) >> 8;
    uint32_t c = (n * blur + ((p >> shift) & 0xFFu) * self) >> 8;
    if (c > 255) c = 255;
    out |= c << shift;
  }
  return out;
}

// The same mix on 16-bit lanes: the ray sum D * t + A * (255 - t) stays
// below 2^16; the weighted sum N * blur + P * self (up to 2^17) is formed in
// 32-bit lanes by multiply-add of the interleaved (N, P) pairs.
inline uint32_t MixPixelSse2(uint32_t p, uint32_t d, uint32_t a, uint32_t t, __m128i weights) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i d16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero);
  const __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), zero);
  const __m128i p16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero);
  const __m128i tt = _mm_set1_epi16(static_cast<short>(t));
  const __m128i rest = _mm_set1_epi16(static_cast<short>(255 - t));
  const __m128i n = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d16, tt), _mm_mullo_epi16(a16, rest)), 8);
  const __m128i sums = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(n, p16), weights), 8);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sums, zero), zero)));
}

}  // namespace

void TKSurface::RadialBlur(uint32_t blurWeight, uint32_t selfWeight, uint32_t centreX, uint32_t centreY) {
  if (!pixels || !radialTable || width < 1 || height < 1) return;
  const int w = width;
  const int h = height;
  uint32_t blur = blurWeight & 0xFFFFu;
  uint32_t self = selfWeight & 0xFFFFu;
  if (blur > 255) blur = 255;
  if (self > 255) self = 255;
  int cx = static_cast<int>(centreX & 0xFFFFu);
  int cy = static_cast<int>(centreY & 0xFFFFu);
  if (cx > w - 1) cx = w - 1;
  if (cy > h - 1) cy = h - 1;

  const bool plain = UsePlainKernels();
  // (blur, self) pairs for the multiply-add of (N, P).
  const __m128i weights = _mm_set1_epi32(static_cast<int>(blur | self << 16));
  uint32_t* px = pixels;
  const uint32_t* table = radialTable;
  // Neighbours outside the picture (column -1 next to a centre in column 0,
  // row h below a centre in the last row) read the nearest pixel inside.
  auto at = [px, w, h](int x, int y) -> uint32_t {
    if (x < 0) x = 0;
    if (x > w - 1) x = w - 1;
    if (y > h - 1) y = h - 1;
    return px[static_cast<size_t>(y) * w + x];
  };
  auto weight = [table, w](int row, int column) -> uint32_t {
    return table[static_cast<size_t>(row) * w + column] & 0xFFFFu;
  };
  // One pixel: xn, yn are the neighbouring column and row toward the centre.
  auto process = [&](int x, int y, int xn, int yn, int hd, int vd, uint32_t t) {
    const uint32_t d = at(xn, yn);
    const uint32_t a = hd < vd ? at(x, yn) : at(xn, y);
    uint32_t& p = px[static_cast<size_t>(y) * w + x];
    p = plain ? MixPixel(p, d, a, t, blur, self) : MixPixelSse2(p, d, a, t, weights);
  };

  // Upper right: table [vd][hd].
  for (int y = cy; y >= 1; --y) {
    const int vd = cy - y;
    for (int x = cx; x <= w - 1; ++x) {
      const int hd = x - cx;
      process(x, y, x - 1, y + 1, hd, vd, weight(vd, hd));
    }
  }
  // Lower right: table [vd - 1][hd].
  for (int y = cy + 1; y <= h - 1; ++y) {
    const int vd = y - cy;
    for (int x = cx; x <= w - 1; ++x) {
      const int hd = x - cx;
      process(x, y, x - 1, y - 1, hd, vd, weight(vd - 1, hd));
    }
  }
  // Upper left: table [vd][hd]; the centre row reaches column 0.
  for (int y = cy; y >= 1; --y) {
    const int vd = cy - y;
    const int last = y == cy ? 0 : 1;
    for (int x = cx - 1; x >= last; --x) {
      const int hd = cx - x;
      process(x, y, x + 1, y + 1, hd, vd, weight(vd, hd));
    }
  }
  // Lower left: table [vd - 1][hd - 1].
  for (int y = cy + 1; y <= h - 1; ++y) {
    const int vd = y - cy;
    for (int x = cx - 1; x >= 1; --x) {
      const int hd = cx - x;
      process(x, y, x + 1, y - 1, hd, vd, weight(vd - 1, hd - 1));
    }
  }
}
