// Box blurs of TKSurface with running sums: a constant amount of work per
// pixel whatever the radius, and no allocation (the working buffers come
// from Create).

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/kernel_mode.h"
#include "surface/surface.h"

namespace {

// Window N = 2r + 1; out = (sum * mult) >> shift approximates sum / N.
struct BlurScale {
  int shift;      // 8 + index of the highest set bit of N
  uint32_t mult;  // 2^shift / N, halves rounded up; 128..256
};

BlurScale ScaleFor(uint32_t radius) {
  const uint32_t n = 2 * radius + 1;
  int b = 0;
  while ((n >> (b + 1)) != 0) ++b;
  BlurScale scale;
  scale.shift = 8 + b;
  const float m = static_cast<float>(1u << scale.shift) / static_cast<float>(n);
  const uint32_t whole = static_cast<uint32_t>(m);
  const float fraction = m - static_cast<float>(whole);
  scale.mult = fraction < 0.5f ? whole : whole + 1;
  return scale;
}

inline uint32_t AddSat16(uint32_t s, uint32_t v) {
  s += v;
  return s > 65535u ? 65535u : s;
}

inline uint32_t SubSat16(uint32_t s, uint32_t v) { return s > v ? s - v : 0u; }

// One row of n pixels, all four channels (alpha included) as 16-bit sums.
void BlurRow(uint32_t* p, uint32_t* q, int n, int r, const BlurScale& scale) {
  std::memcpy(q, p, sizeof(uint32_t) * static_cast<size_t>(n));
  uint32_t sum[4] = {0, 0, 0, 0};
  auto out = [&scale](uint32_t s) -> uint32_t {
    if (s >= 32768u) return 255u;
    const uint32_t v = (s * scale.mult) >> scale.shift;
    return v > 255u ? 255u : v;
  };
  auto write = [&](int j) { p[j] = out(sum[0]) | out(sum[1]) << 8 | out(sum[2]) << 16 | out(sum[3]) << 24; };
  for (int j = 0; j < r; ++j)
    for (int c = 0; c < 4; ++c) sum[c] = (sum[c] + ((p[j] >> (8 * c)) & 0xFFu)) & 0xFFFFu;
  for (int j = 0; j <= r; ++j) {
    for (int c = 0; c < 4; ++c) sum[c] = AddSat16(sum[c], (p[j + r] >> (8 * c)) & 0xFFu);
    write(j);
  }
  for (int j = r + 1; j <= n - r - 1; ++j) {
    const uint32_t leaving = q[j - r - 1];
    const uint32_t entering = p[j + r];
    for (int c = 0; c < 4; ++c) {
      sum[c] = SubSat16(sum[c], (leaving >> (8 * c)) & 0xFFu);
      sum[c] = AddSat16(sum[c], (entering >> (8 * c)) & 0xFFu);
    }
    write(j);
  }
  for (int j = n - r; j < n; ++j) {
    const uint32_t leaving = q[j - r - 1];
    for (int c = 0; c < 4; ++c) sum[c] = SubSat16(sum[c], (leaving >> (8 * c)) & 0xFFu);
    write(j);
  }
}

// The same row with the four 16-bit sums packed in one register (lanes 0..3
// = blue, green, red, alpha): saturating adds and subtracts per lane, and
// (S * mult) >> shift formed from the low and high halves of the product.
void BlurRowSse2(uint32_t* p, uint32_t* q, int n, int r, const BlurScale& scale) {
  std::memcpy(q, p, sizeof(uint32_t) * static_cast<size_t>(n));
  const __m128i zero = _mm_setzero_si128();
  const __m128i mult = _mm_set1_epi16(static_cast<short>(scale.mult));
  const __m128i full = _mm_set1_epi16(255);
  const bool wide = scale.shift > 16;
  const __m128i lowShift = _mm_cvtsi32_si128(wide ? 16 : scale.shift);
  const __m128i highShift = _mm_cvtsi32_si128(wide ? scale.shift - 16 : 16 - scale.shift);
  auto expand = [zero](uint32_t pixel) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixel)), zero); };
  auto write = [&](int j, __m128i sum) {
    const __m128i lo = _mm_mullo_epi16(sum, mult);
    const __m128i hi = _mm_mulhi_epu16(sum, mult);
    // The product is below 2^23 and shift at least 9: the result fits 16 bits.
    __m128i v =
        wide ? _mm_srl_epi16(hi, highShift) : _mm_or_si128(_mm_sll_epi16(hi, highShift), _mm_srl_epi16(lo, lowShift));
    const __m128i saturated = _mm_cmplt_epi16(sum, zero);  // S >= 32768
    v = _mm_or_si128(_mm_andnot_si128(saturated, v), _mm_and_si128(saturated, full));
    p[j] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero)));
  };
  __m128i sum = zero;
  for (int j = 0; j < r; ++j) sum = _mm_add_epi16(sum, expand(p[j]));
  for (int j = 0; j <= r; ++j) {
    sum = _mm_adds_epu16(sum, expand(p[j + r]));
    write(j, sum);
  }
  for (int j = r + 1; j <= n - r - 1; ++j) {
    sum = _mm_subs_epu16(sum, expand(q[j - r - 1]));
    sum = _mm_adds_epu16(sum, expand(p[j + r]));
    write(j, sum);
  }
  for (int j = n - r; j < n; ++j) {
    sum = _mm_subs_epu16(sum, expand(q[j - r - 1]));
    write(j, sum);
  }
}

}  // namespace

void TKSurface::BlurH(uint32_t radius) {
  const int r = static_cast<int>(radius & 0xFFFFu);
  if (r < 1 || 2 * r + 1 > width || !pixels || !columnSums) return;
  const BlurScale scale = ScaleFor(static_cast<uint32_t>(r));
  // The row copy lives in the column sums' storage (16 bytes per column).
  uint32_t* rowCopy = reinterpret_cast<uint32_t*>(columnSums);
  const bool plain = UsePlainKernels();
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * width;
    if (plain)
      BlurRow(row, rowCopy, width, r, scale);
    else
      BlurRowSse2(row, rowCopy, width, r, scale);
  }
}

void TKSurface::BlurV(uint32_t radius) {
  const int r = static_cast<int>(radius & 0xFFFFu);
  if (r < 1 || 2 * r + 1 > height || !pixels || !columnSums || !copyBuffer) return;
  const BlurScale scale = ScaleFor(static_cast<uint32_t>(r));
  const int w = width;
  ColumnSum* sums = columnSums;
  uint32_t* copy = copyBuffer;
  auto row = [w](uint32_t* base, int y) { return base + static_cast<size_t>(y) * w; };
  auto add = [&](const uint32_t* src) {
    for (int x = 0; x < w; ++x) {
      sums[x].red += (src[x] >> 16) & 0xFF;
      sums[x].green += (src[x] >> 8) & 0xFF;
      sums[x].blue += src[x] & 0xFF;
    }
  };
  auto subtract = [&](const uint32_t* src) {
    for (int x = 0; x < w; ++x) {
      sums[x].red -= (src[x] >> 16) & 0xFF;
      sums[x].green -= (src[x] >> 8) & 0xFF;
      sums[x].blue -= src[x] & 0xFF;
    }
  };
  auto copyRow = [&](int y) { std::memcpy(row(copy, y), row(pixels, y), sizeof(uint32_t) * static_cast<size_t>(w)); };
  // Red, green and blue only: the written alpha is 0.
  auto writeRow = [&](int y) {
    uint32_t* dst = row(pixels, y);
    for (int x = 0; x < w; ++x) {
      const uint32_t red = static_cast<uint32_t>((static_cast<int64_t>(sums[x].red) * scale.mult) >> scale.shift);
      const uint32_t green = static_cast<uint32_t>((static_cast<int64_t>(sums[x].green) * scale.mult) >> scale.shift);
      const uint32_t blue = static_cast<uint32_t>((static_cast<int64_t>(sums[x].blue) * scale.mult) >> scale.shift);
      dst[x] = red << 16 | green << 8 | blue;
    }
  };

  std::memset(sums, 0, sizeof(ColumnSum) * static_cast<size_t>(w));
  for (int y = 0; y < r; ++y) {
    copyRow(y);
    add(row(pixels, y));
  }
  for (int y = 0; y <= r; ++y) {
    copyRow(y + r);
    add(row(pixels, y + r));
    writeRow(y);
  }
  for (int y = r + 1; y <= height - r - 1; ++y) {
    copyRow(y + r);
    subtract(row(copy, y - r - 1));
    add(row(pixels, y + r));
    writeRow(y);
  }
  for (int y = height - r; y < height; ++y) {
    subtract(row(copy, y - r - 1));
    writeRow(y);
  }
}

void TKSurface::BoxBlur(uint32_t radius) {
  const int r = static_cast<int>(radius & 0xFFFFu);
  if (r < 1 || 2 * r + 1 > width || 2 * r + 1 > height) return;
  BlurV(radius);
  BlurH(radius);
}
