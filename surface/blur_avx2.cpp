// The AVX2 box blurs (chosen at run time where the processor has it). The
// horizontal one takes four rows at once as in the SSE2 kernel, but the
// sixteen 16-bit sums of a four-row column ride in one register, each
// column widened by one zero-extending load; the vertical one keeps a strip
// of columns' sums in registers down the whole picture. The same adds and
// subtracts per lane and the same scaling as the SSE2 kernels, so the same
// words as the plain ones.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "surface/blur_kernels.h"
#include "surface/pixel.h"

namespace tk_blur {

namespace {

#define TK_AVX2 __attribute__((target("avx2")))
#define TK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

constexpr int kLaneBits = 16;
constexpr int kBand = 4;  // rows blurred together
// Sums of a window this long can reach 32768 (N * 255 >= 2^15).
constexpr int kShortestSaturatingWindow = 129;
// The longest vertical window whose sums (N * 255) fit 16-bit lanes.
constexpr int kLongestPackedWindow = 255;

// (S * mult) >> shift on 16-bit lanes, 255 where S >= 32768: the high half
// of one 16-bit product by mult << (16 - shift), and for a longer shift the
// rest after it (as in the SSE2 kernel).
struct ScaleLanes8 {
  __m256i factor;
  __m128i rest;

  template <bool kCanSaturate>
  TK_AVX2_INLINE __m256i Out(__m256i sum) const {
    const __m256i scaled = _mm256_srl_epi16(_mm256_mulhi_epu16(sum, factor), rest);
    if constexpr (!kCanSaturate) return scaled;
    const __m256i saturated = _mm256_cmpgt_epi16(_mm256_setzero_si256(), sum);  // S >= 32768
    return _mm256_blendv_epi8(scaled, _mm256_set1_epi16(static_cast<short>(pixel::kChannelMax)), saturated);
  }
};

TK_AVX2_INLINE __m128i Load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
TK_AVX2_INLINE void Store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// 4 x 4 words: row k of the result is column k of the input.
TK_AVX2_INLINE void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  const __m128i ab0 = _mm_unpacklo_epi32(a, b), cd0 = _mm_unpacklo_epi32(c, d);
  const __m128i ab1 = _mm_unpackhi_epi32(a, b), cd1 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(ab0, cd0);
  b = _mm_unpackhi_epi64(ab0, cd0);
  c = _mm_unpacklo_epi64(ab1, cd1);
  d = _mm_unpackhi_epi64(ab1, cd1);
}

// Four rows of n pixels at pitch w. columns receives the four rows' pixel j
// side by side at 4 * j; each finished column of four pixels waits in done
// until four columns can be stored row by row.
template <bool kCanSaturate>
TK_AVX2 void BlurBand(uint32_t* p, int w, int n, int r, const ScaleLanes8& lanes, uint32_t* columns) {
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

  __m256i sum = _mm256_setzero_si256();
  __m128i done[4];
  auto column = [columns](int k) TK_AVX2 { return _mm256_cvtepu8_epi16(Load4(columns + 4 * k)); };
  auto write = [&](int k) TK_AVX2 {
    const __m256i out = lanes.Out<kCanSaturate>(sum);
    done[k & 3] = _mm_packus_epi16(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
    if ((k & 3) != 3) return;
    __m128i a = done[0], b = done[1], c = done[2], d = done[3];
    Transpose4(a, b, c, d);
    Store4(row[0] + k - 3, a);
    Store4(row[1] + k - 3, b);
    Store4(row[2] + k - 3, c);
    Store4(row[3] + k - 3, d);
  };
  for (int k = 0; k < r; ++k) sum = _mm256_add_epi16(sum, column(k));
  for (int k = 0; k <= r; ++k) {
    sum = _mm256_adds_epu16(sum, column(k + r));
    write(k);
  }
  for (int k = r + 1; k <= n - r - 1; ++k) {
    sum = _mm256_adds_epu16(_mm256_subs_epu16(sum, column(k - r - 1)), column(k + r));
    write(k);
  }
  for (int k = n - r; k < n; ++k) {
    sum = _mm256_subs_epu16(sum, column(k - r - 1));
    write(k);
  }
  // Columns after the last group of four.
  for (int k = n & ~3; k < n; ++k) {
    alignas(16) uint32_t words[kBand];
    _mm_store_si128(reinterpret_cast<__m128i*>(words), done[k & 3]);
    for (int b = 0; b < kBand; ++b) row[b][k] = words[b];
  }
}

template <bool kCanSaturate>
TK_AVX2 void BlurBands(uint32_t* pixels, int w, int bands, int r, const ScaleLanes8& lanes, uint32_t* scratch) {
  for (int band = 0; band < bands; ++band)
    BlurBand<kCanSaturate>(pixels + static_cast<size_t>(band) * kBand * w, w, w, r, lanes, scratch);
}

// The vertical blur down a strip of kStripColumns columns, the sums of four
// columns (four 16-bit lanes each) in each of kStripSums registers for the
// whole walk, so that no sum goes through memory: per row the entering
// row is read and copied, the leaving one read from the copy. Short
// windows keep the copies of their rows in a ring on the stack instead of
// the picture's copy buffer. As in the SSE2 kernel the sums wrap on 16 bits
// (windows up to 255 rows, N * 255 < 2^16) and the written alpha is 0.
constexpr int kStripSums = 8;
constexpr int kStripColumns = 4 * kStripSums;
// Rows of the ring: a power of two of at least 2r + 2 rows.
constexpr int kRingRows = 32;
constexpr int kLongestRingRadius = (kRingRows - 2) / 2;

struct ColumnStrip {
  uint32_t* pixels;
  uint32_t* copy;  // the copy buffer's strip, or the ring
  int pitch;
  bool ring;

  uint32_t* Row(int y) const { return pixels + static_cast<size_t>(y) * pitch; }
  uint32_t* CopyRow(int y) const {
    return ring ? copy + (y & (kRingRows - 1)) * kStripColumns : copy + static_cast<size_t>(y) * pitch;
  }
};

template <bool kLeave, bool kEnter, bool kWrite>
TK_AVX2_INLINE void StripStep(const ColumnStrip& strip, __m256i* sums, int y, int r, const ScaleLanes8& lanes) {
  const uint32_t* leave = kLeave ? strip.CopyRow(y - r - 1) : nullptr;
  const uint32_t* enter = kEnter ? strip.Row(y + r) : nullptr;
  uint32_t* enterCopy = kEnter ? strip.CopyRow(y + r) : nullptr;
  for (int k = 0; k < kStripSums; ++k) {
    if constexpr (kLeave) sums[k] = _mm256_sub_epi16(sums[k], _mm256_cvtepu8_epi16(Load4(leave + 4 * k)));
    if constexpr (kEnter) {
      const __m128i e = Load4(enter + 4 * k);
      Store4(enterCopy + 4 * k, e);
      sums[k] = _mm256_add_epi16(sums[k], _mm256_cvtepu8_epi16(e));
    }
  }
  if constexpr (kWrite) {
    uint32_t* out = strip.Row(y);
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    for (int k = 0; k < kStripSums; k += 2) {
      // Columns 4k .. 4k + 7, in order after the pack's lane interleave.
      const __m256i packed = _mm256_packus_epi16(lanes.Out<false>(sums[k]), lanes.Out<false>(sums[k + 1]));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * k),
                          _mm256_and_si256(_mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)), colour));
    }
  }
}

TK_AVX2 void BlurStrip(const ColumnStrip& strip, int h, int r, const ScaleLanes8& lanes) {
  __m256i sums[kStripSums];
  for (__m256i& s : sums) s = _mm256_setzero_si256();
  for (int y = 0; y < r; ++y) StripStep<false, true, false>(strip, sums, y - r, r, lanes);
  for (int y = 0; y <= r; ++y) StripStep<false, true, true>(strip, sums, y, r, lanes);
  for (int y = r + 1; y <= h - r - 1; ++y) StripStep<true, true, true>(strip, sums, y, r, lanes);
  for (int y = h - r; y < h; ++y) StripStep<true, false, true>(strip, sums, y, r, lanes);
}

TK_AVX2_INLINE ScaleLanes8 LanesFor(const BlurScale& scale) {
  return {_mm256_set1_epi16(
              static_cast<short>(scale.shift <= kLaneBits ? scale.mult << (kLaneBits - scale.shift) : scale.mult)),
          _mm_cvtsi32_si128(scale.shift <= kLaneBits ? 0 : scale.shift - kLaneBits)};
}

}  // namespace

TK_AVX2 void BlurColumnsAvx2(uint32_t* pixels, int pitch, int w, int h, int r, const BlurScale& scale, uint32_t* copy,
                             ColumnSum* sums) {
  if (2 * r + 1 > kLongestPackedWindow) {
    BlurColumnsPlain(pixels, pitch, w, h, r, scale, copy, sums);
    return;
  }
  const ScaleLanes8 lanes = LanesFor(scale);
  alignas(32) uint32_t ring[kRingRows * kStripColumns];
  const bool inRing = r <= kLongestRingRadius;
  int x = 0;
  for (; x + kStripColumns <= w; x += kStripColumns)
    BlurStrip({pixels + x, inRing ? ring : copy + x, pitch, inRing}, h, r, lanes);
  _mm256_zeroupper();
  // The columns after the last whole strip.
  if (x < w) BlurColumnsSse2(pixels + x, pitch, w - x, h, r, scale, copy + x, sums + x);
}

TK_AVX2 void BlurRowsAvx2(uint32_t* pixels, int w, int h, int r, const BlurScale& scale, uint32_t* scratch) {
  const ScaleLanes8 lanes = LanesFor(scale);
  const int bands = h / kBand;
  if (2 * r + 1 >= kShortestSaturatingWindow)
    BlurBands<true>(pixels, w, bands, r, lanes, scratch);
  else
    BlurBands<false>(pixels, w, bands, r, lanes, scratch);
  _mm256_zeroupper();
  // The rows left over, one by one.
  const int y = bands * kBand;
  if (y < h) BlurRowsSse2(pixels + static_cast<size_t>(y) * w, w, h - y, r, scale, scratch);
}

}  // namespace tk_blur
