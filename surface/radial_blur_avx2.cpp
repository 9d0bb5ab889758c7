// The steps of a group of four rows of the radial blur with the four rows'
// pixels of one step in the 16-bit lanes of one AVX2 register (row r in
// 64-bit lane r): the arithmetic of RadialStep in surface/radial_blur.cpp,
// lane by lane. The rows of a step read only pixels of earlier steps, so
// they are independent of each other. (Reading the row above back from
// memory made every step wait for the stores of the one before: slower
// than the SSE2 rows.)

#include <immintrin.h>

#include "surface/radial_kernels.h"

namespace tk_radial {

namespace {

#define TK_AVX2 __attribute__((target("avx2")))

// Four pixels, one per 64-bit lane, as 16-bit channels.
TK_AVX2 inline __m256i Widen(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return _mm256_cvtepu8_epi16(
      _mm_setr_epi32(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d)));
}

// Row r's results moved to lane r + 1, lane 0 the pixel given.
TK_AVX2 inline __m256i OneLaneOn(__m256i results, uint32_t first) {
  return _mm256_blend_epi32(_mm256_permute4x64_epi64(results, _MM_SHUFFLE(2, 1, 0, 0)),
                            _mm256_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(first))), 0x03);
}

}  // namespace

TK_AVX2 void GroupStepsAvx2(const RadialRow* rows, int first, int end, uint32_t blur, uint32_t self) {
  static_assert(kRadialGroup == 4, "one row per 64-bit lane");
  const int x0 = rows[0].x0, dx = rows[0].dx;
  const RadialRow &r0 = rows[0], &r1 = rows[1], &r2 = rows[2], &r3 = rows[3];
  const __m256i full = _mm256_set1_epi16(0xFF);
  const __m256i blurLanes = _mm256_set1_epi16(static_cast<short>(blur));
  const __m256i selfLanes = _mm256_set1_epi16(static_cast<short>(self));
  const __m256i rowOffsets = _mm256_setr_epi64x(0, 1, 2, 3);
  const __m256i splits = _mm256_setr_epi64x(r0.split, r1.split, r2.split, r3.split);
  // The low 16 bits of each 64-bit lane's weight in its four 16-bit lanes.
  const __m256i spread =
      _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9);
  // Row r's pixel of step s is column xs - r * dx, xs = x0 + s * dx. Row r + 1
  // reads row r's results of the two steps before, kept in registers: the
  // rows' A (above or below) and D (the diagonal) are those results one lane
  // on, row 0's read from the row before the group.
  int xs = x0 + first * dx;
  __m256i previous = Widen(r0.cur[xs - dx], r1.cur[xs - 2 * dx], r2.cur[xs - 3 * dx], r3.cur[xs - 4 * dx]);
  __m256i beforePrevious = Widen(r0.cur[xs - 2 * dx], r1.cur[xs - 3 * dx], r2.cur[xs - 4 * dx], 0);
  for (int s = first; s < end; ++s, xs += dx) {
    const int x1 = xs - dx, x2 = xs - 2 * dx, x3 = xs - 3 * dx;
    const __m256i d = OneLaneOn(beforePrevious, r0.prev[xs - dx]);
    const __m256i up = OneLaneOn(previous, r0.prev[xs]);
    const __m256i own = Widen(r0.cur[xs], r1.cur[x1], r2.cur[x2], r3.cur[x3]);
    const __m256i t = _mm256_shuffle_epi8(
        _mm256_cvtepu32_epi64(_mm_setr_epi32(static_cast<int>(r0.weights[s]), static_cast<int>(r1.weights[s - 1]),
                                             static_cast<int>(r2.weights[s - 2]), static_cast<int>(r3.weights[s - 3]))),
        spread);
    // A is the pixel of prev while i = s - r < split, else the row's previous result.
    const __m256i before = _mm256_cmpgt_epi64(splits, _mm256_sub_epi64(_mm256_set1_epi64x(s), rowOffsets));
    const __m256i a = _mm256_blendv_epi8(previous, up, before);
    const __m256i selfPart = _mm256_mullo_epi16(own, selfLanes);
    const __m256i ray = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(d, t), _mm256_mullo_epi16(a, _mm256_sub_epi16(full, t))), 8);
    beforePrevious = previous;
    previous = _mm256_srli_epi16(_mm256_adds_epu16(_mm256_mullo_epi16(ray, blurLanes), selfPart), 8);
    const __m256i packed = _mm256_packus_epi16(previous, previous);
    const __m128i low = _mm256_castsi256_si128(packed), high = _mm256_extracti128_si256(packed, 1);
    r0.cur[xs] = static_cast<uint32_t>(_mm_cvtsi128_si32(low));
    r1.cur[x1] = static_cast<uint32_t>(_mm_extract_epi32(low, 1));
    r2.cur[x2] = static_cast<uint32_t>(_mm_cvtsi128_si32(high));
    r3.cur[x3] = static_cast<uint32_t>(_mm_extract_epi32(high, 1));
  }
  _mm256_zeroupper();
}

}  // namespace tk_radial
