// The SSE2 box blurs: the sums of one, two or four pixels in the 16-bit
// lanes of a register, saturating adds and subtracts per lane as the plain
// kernels do.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "surface/blur_kernels.h"
#include "surface/pixel.h"

namespace tk_blur {

namespace {

using pixel::Load4;
using pixel::Store4;

// The per-column steps are small lambdas; inlined, the sums stay in registers.
#define TK_INLINE __attribute__((always_inline))

constexpr int kLaneBits = 16;
constexpr int kBand = 4;  // rows blurred together by the horizontal kernel
// The longest vertical window whose sums (N * 255) fit 16-bit lanes; its
// shift stays below 16 as well.
constexpr int kLongestPackedWindow = 255;

// (S * mult) >> shift on 16-bit lanes, 255 where S >= 32768. With shift <= 16,
// mult << (16 - shift) still fits 16 bits (it is about 2^16 / N), so the
// high half of one 16-bit product gives the quotient; a longer shift takes
// the rest after it.
class ScaleLanes {
 public:
  explicit ScaleLanes(const BlurScale& scale)
      : factor_(_mm_set1_epi16(
            static_cast<short>(scale.shift <= kLaneBits ? scale.mult << (kLaneBits - scale.shift) : scale.mult))),
        rest_(_mm_cvtsi32_si128(scale.shift <= kLaneBits ? 0 : scale.shift - kLaneBits)) {}

  // Without the S >= 32768 rule, for sums that never reach it.
  TK_INLINE __m128i Unsaturated(__m128i sum) const { return _mm_srl_epi16(_mm_mulhi_epu16(sum, factor_), rest_); }

  TK_INLINE __m128i Saturated(__m128i sum) const {
    const __m128i full = _mm_set1_epi16(static_cast<short>(pixel::kChannelMax));
    const __m128i saturated = _mm_cmplt_epi16(sum, _mm_setzero_si128());  // S >= 32768
    return _mm_or_si128(_mm_andnot_si128(saturated, Unsaturated(sum)), _mm_and_si128(saturated, full));
  }

  template <bool kCanSaturate>
  TK_INLINE __m128i Out(__m128i sum) const {
    if constexpr (kCanSaturate)
      return Saturated(sum);
    else
      return Unsaturated(sum);
  }

 private:
  __m128i factor_;
  __m128i rest_;
};

// Sums of a window this long can reach 32768 (N * 255 >= 2^15).
constexpr int kShortestSaturatingWindow = 129;

inline __m128i Expand(uint32_t p) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), _mm_setzero_si128());
}

// One row of n pixels, the four sums in lanes 0..3; q receives the row copy.
template <bool kCanSaturate>
void BlurRow(uint32_t* p, uint32_t* q, int n, int r, const ScaleLanes& lanes) {
  std::memcpy(q, p, sizeof(uint32_t) * static_cast<size_t>(n));
  const __m128i zero = _mm_setzero_si128();
  auto write = [&](int j, __m128i sum) {
    p[j] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes.Out<kCanSaturate>(sum), zero)));
  };
  __m128i sum = zero;
  for (int j = 0; j < r; ++j) sum = _mm_add_epi16(sum, Expand(p[j]));
  for (int j = 0; j <= r; ++j) {
    sum = _mm_adds_epu16(sum, Expand(p[j + r]));
    write(j, sum);
  }
  for (int j = r + 1; j <= n - r - 1; ++j) {
    sum = _mm_subs_epu16(sum, Expand(q[j - r - 1]));
    sum = _mm_adds_epu16(sum, Expand(p[j + r]));
    write(j, sum);
  }
  for (int j = n - r; j < n; ++j) {
    sum = _mm_subs_epu16(sum, Expand(q[j - r - 1]));
    write(j, sum);
  }
}

// 4 x 4 words: row k of the result is column k of the input.
inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  const __m128i ab0 = _mm_unpacklo_epi32(a, b), cd0 = _mm_unpacklo_epi32(c, d);
  const __m128i ab1 = _mm_unpackhi_epi32(a, b), cd1 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(ab0, cd0);
  b = _mm_unpackhi_epi64(ab0, cd0);
  c = _mm_unpacklo_epi64(ab1, cd1);
  d = _mm_unpackhi_epi64(ab1, cd1);
}

// Four rows of n pixels at pitch w. columns receives the four rows' pixel j
// side by side at 4 * j; the sums of rows 0, 1 ride in one register and those
// of rows 2, 3 in another, and each finished column of four pixels waits in
// done until four columns can be stored row by row.
template <bool kCanSaturate>
void BlurBand(uint32_t* p, int w, int n, int r, const ScaleLanes& lanes, uint32_t* columns) {
  uint32_t* row[kBand] = {p, p + w, p + 2 * static_cast<size_t>(w), p + 3 * static_cast<size_t>(w)};
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    __m128i a = Load4(row[0] + j), b = Load4(row[1] + j), c = Load4(row[2] + j), d = Load4(row[3] + j);
    Transpose4(a, b, c, d);
    Store4(columns + 4 * j, a);
    Store4(columns + 4 * j + 4, b);
    Store4(columns + 4 * j + 8, c);
    Store4(columns + 4 * j + 12, d);
  }
  for (; j < n; ++j)
    for (int k = 0; k < kBand; ++k) columns[4 * j + k] = row[k][j];

  const __m128i zero = _mm_setzero_si128();
  __m128i low = zero, high = zero;  // sums of rows 0, 1 and of rows 2, 3
  __m128i done[4] = {zero, zero, zero, zero};
  auto column = [columns](int k) TK_INLINE { return Load4(columns + 4 * k); };
  auto write = [&](int k) TK_INLINE {
    done[k & 3] = _mm_packus_epi16(lanes.Out<kCanSaturate>(low), lanes.Out<kCanSaturate>(high));
    if ((k & 3) != 3) return;
    __m128i a = done[0], b = done[1], c = done[2], d = done[3];
    Transpose4(a, b, c, d);
    Store4(row[0] + k - 3, a);
    Store4(row[1] + k - 3, b);
    Store4(row[2] + k - 3, c);
    Store4(row[3] + k - 3, d);
  };
  auto add = [&](int k, bool saturate) TK_INLINE {
    const __m128i x = column(k);
    const __m128i xl = _mm_unpacklo_epi8(x, zero), xh = _mm_unpackhi_epi8(x, zero);
    low = saturate ? _mm_adds_epu16(low, xl) : _mm_add_epi16(low, xl);
    high = saturate ? _mm_adds_epu16(high, xh) : _mm_add_epi16(high, xh);
  };
  auto subtract = [&](int k) TK_INLINE {
    const __m128i x = column(k);
    low = _mm_subs_epu16(low, _mm_unpacklo_epi8(x, zero));
    high = _mm_subs_epu16(high, _mm_unpackhi_epi8(x, zero));
  };
  for (int k = 0; k < r; ++k) add(k, false);
  for (int k = 0; k <= r; ++k) {
    add(k + r, true);
    write(k);
  }
  for (int k = r + 1; k <= n - r - 1; ++k) {
    subtract(k - r - 1);
    add(k + r, true);
    write(k);
  }
  for (int k = n - r; k < n; ++k) {
    subtract(k - r - 1);
    write(k);
  }
  // Columns after the last group of four.
  for (int k = n & ~3; k < n; ++k) {
    alignas(16) uint32_t words[kBand];
    _mm_store_si128(reinterpret_cast<__m128i*>(words), done[k & 3]);
    for (int b = 0; b < kBand; ++b) row[b][k] = words[b];
  }
}

// The running column sums of four columns in two registers (two columns'
// four 16-bit lanes each), one call per output row: leave subtracts a row
// of the copy, enter adds a row of the picture and copies it, out (when
// kWrite) receives the scaled sums with alpha 0.
template <bool kLeave, bool kEnter, bool kWrite>
void ColumnStep(__m128i* sums, int w, const uint32_t* leave, const uint32_t* enter, uint32_t* enterCopy, uint32_t* out,
                const ScaleLanes& lanes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  int x = 0;
  for (; x + 4 <= w; x += 4, sums += 2) {
    __m128i lo = _mm_loadu_si128(sums), hi = _mm_loadu_si128(sums + 1);
    if constexpr (kLeave) {
      const __m128i l = Load4(leave + x);
      lo = _mm_sub_epi16(lo, _mm_unpacklo_epi8(l, zero));
      hi = _mm_sub_epi16(hi, _mm_unpackhi_epi8(l, zero));
    }
    if constexpr (kEnter) {
      const __m128i e = Load4(enter + x);
      Store4(enterCopy + x, e);
      lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(e, zero));
      hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(e, zero));
    }
    _mm_storeu_si128(sums, lo);
    _mm_storeu_si128(sums + 1, hi);
    if constexpr (kWrite)
      Store4(out + x, _mm_and_si128(_mm_packus_epi16(lanes.Unsaturated(lo), lanes.Unsaturated(hi)), colour));
  }
  // The last columns, one in the low half of a register each.
  uint64_t* tail = reinterpret_cast<uint64_t*>(sums);
  for (; x < w; ++x, ++tail) {
    __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tail));
    if constexpr (kLeave) s = _mm_sub_epi16(s, Expand(leave[x]));
    if constexpr (kEnter) {
      enterCopy[x] = enter[x];
      s = _mm_add_epi16(s, Expand(enter[x]));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(tail), s);
    if constexpr (kWrite)
      out[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes.Unsaturated(s), zero))) & 0x00FFFFFFu;
  }
}

}  // namespace

namespace {

template <bool kCanSaturate>
void BlurRows(uint32_t* pixels, int w, int h, int r, const ScaleLanes& lanes, uint32_t* scratch) {
  int y = 0;
  for (; y + kBand <= h; y += kBand)
    BlurBand<kCanSaturate>(pixels + static_cast<size_t>(y) * w, w, w, r, lanes, scratch);
  for (; y < h; ++y) BlurRow<kCanSaturate>(pixels + static_cast<size_t>(y) * w, scratch, w, r, lanes);
}

}  // namespace

void BlurRowsSse2(uint32_t* pixels, int w, int h, int r, const BlurScale& scale, uint32_t* scratch) {
  const ScaleLanes lanes(scale);
  if (2 * r + 1 >= kShortestSaturatingWindow)
    BlurRows<true>(pixels, w, h, r, lanes, scratch);
  else
    BlurRows<false>(pixels, w, h, r, lanes, scratch);
}

void BlurColumnsSse2(uint32_t* pixels, int pitch, int w, int h, int r, const BlurScale& scale, uint32_t* copy,
                     ColumnSum* sums) {
  if (2 * r + 1 > kLongestPackedWindow) {
    BlurColumnsPlain(pixels, pitch, w, h, r, scale, copy, sums);
    return;
  }
  const ScaleLanes lanes(scale);
  // Four 16-bit sums per column fill half of each 16-byte record.
  __m128i* packed = reinterpret_cast<__m128i*>(sums);
  std::memset(sums, 0, sizeof(ColumnSum) * static_cast<size_t>(w));
  auto row = [pitch](uint32_t* base, int y) { return base + static_cast<size_t>(y) * pitch; };
  for (int y = 0; y < r; ++y)
    ColumnStep<false, true, false>(packed, w, nullptr, row(pixels, y), row(copy, y), nullptr, lanes);
  for (int y = 0; y <= r; ++y)
    ColumnStep<false, true, true>(packed, w, nullptr, row(pixels, y + r), row(copy, y + r), row(pixels, y), lanes);
  for (int y = r + 1; y <= h - r - 1; ++y)
    ColumnStep<true, true, true>(packed, w, row(copy, y - r - 1), row(pixels, y + r), row(copy, y + r), row(pixels, y),
                                 lanes);
  for (int y = h - r; y < h; ++y)
    ColumnStep<true, false, true>(packed, w, row(copy, y - r - 1), nullptr, nullptr, row(pixels, y), lanes);
}

}  // namespace tk_blur
