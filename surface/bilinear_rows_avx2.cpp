// Eight bilinear samples per step (AVX2, chosen at run time where the
// processor has it). Columns, rows, texel indices and the four weights of
// the eight pixels are worked out in 32-bit lanes; the weights fit 16 bits
// (iu * iv <= 255 * 255), so 16-bit multiplies of the zero-extended lanes
// give them exactly. The (upper, right neighbour) and (lower, right
// neighbour) pairs are loaded as 64-bit words, in the order 0 1 4 5 and
// 2 3 6 7 so that each 128-bit half filters pixels whose weights lie in the
// same half; the filter is bilinear::SamplePlain on 16-bit lanes, whose sums
// stay below 2^16, and the pack puts the pixels back in order. (Loads one
// by one: the processor's gather instructions were slower here.)

#include <immintrin.h>

#include "surface/bilinear_rows.h"

namespace bilinear {

namespace {

#define TK_AVX2 __attribute__((target("avx2")))

constexpr int kStep = 8;

template <Outside kOutside>
TK_AVX2 void RowsAvx2(const TexelMap& map, uint32_t* out, ptrdiff_t pitch, int n, const Line* lines, int count) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m128i ushift = _mm_cvtsi32_si128(map.ushift), vshift = _mm_cvtsi32_si128(map.vshift);
  const __m128i fushift = _mm_cvtsi32_si128(map.fushift), fvshift = _mm_cvtsi32_si128(map.fvshift);
  const __m256i umask = _mm256_set1_epi32(static_cast<int>(map.umask));
  const __m256i vmask = _mm256_set1_epi32(static_cast<int>(map.vmask));
  const __m256i texturePitch = _mm256_set1_epi32(static_cast<int>(map.pitch));
  const __m256i channel = _mm256_set1_epi32(0xFF);
  const __m256i limit = _mm256_set1_epi32(static_cast<int>(kInsideLimit));
  // Pixels 0 1 4 5, then 2 3 6 7.
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  // The weights of 32-bit lanes 0, 1 (2, 3) of each half, each over four 16-bit lanes.
  const __m256i firstPair = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0, -1, 0, -1, 0,
                                             -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
  const __m256i secondPair = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8, -1, 8, -1,
                                              8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);

  // The whole steps of one line.
  auto line = [&](uint32_t* target, const Line& l) TK_AVX2 {
    __m256i us = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(l.u)),
                                  _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(l.su))));
    __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(l.v)),
                                  _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(l.sv))));
    const __m256i uStep = _mm256_set1_epi32(static_cast<int>(l.su * kStep));
    const __m256i vStep = _mm256_set1_epi32(static_cast<int>(l.sv * kStep));
    for (int i = 0; i + kStep <= n; i += kStep) {
      const __m256i column = _mm256_and_si256(_mm256_srl_epi32(us, ushift), umask);
      const __m256i row = _mm256_and_si256(_mm256_srl_epi32(vs, vshift), vmask);
      const __m256i index =
          _mm256_permutevar8x32_epi32(_mm256_add_epi32(_mm256_mullo_epi32(row, texturePitch), column), order);
      const __m256i fu = _mm256_and_si256(_mm256_srl_epi32(us, fushift), channel);
      const __m256i fv = _mm256_and_si256(_mm256_srl_epi32(vs, fvshift), channel);
      const __m256i iu = _mm256_sub_epi32(channel, fu), iv = _mm256_sub_epi32(channel, fv);
      __m256i w00 = _mm256_srli_epi32(_mm256_mullo_epi16(iu, iv), 8);
      __m256i w01 = _mm256_srli_epi32(_mm256_mullo_epi16(iu, fv), 8);
      __m256i w10 = _mm256_srli_epi32(_mm256_mullo_epi16(fu, iv), 8);
      __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi16(fu, fv), 8);

      __m256i loadIndex = index;
      if constexpr (kOutside == Outside::kBlack) {
        const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(us, limit), limit),
                                                _mm256_cmpeq_epi32(_mm256_max_epu32(vs, limit), limit));
        loadIndex = _mm256_and_si256(index, _mm256_permutevar8x32_epi32(inside, order));
        w00 = _mm256_and_si256(w00, inside);
        w01 = _mm256_and_si256(w01, inside);
        w10 = _mm256_and_si256(w10, inside);
        w11 = _mm256_and_si256(w11, inside);
      }
      alignas(32) int32_t at[kStep];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), loadIndex);
      auto four = [&](const uint32_t* base, int k) TK_AVX2 {
        const __m128i lo = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[k])),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[k + 1])));
        const __m128i hi = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[k + 2])),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[k + 3])));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
      };
      const __m256i upperA = four(map.tex, 0), lowerA = four(map.tex + map.pitch, 0);
      const __m256i upperB = four(map.tex, 4), lowerB = four(map.tex + map.pitch, 4);
      // Per half: (pixel, right neighbour) twice -> both pixels, then both
      // neighbours, widened to 16-bit lanes and weighted.
      auto filter = [&](__m256i upper, __m256i lower, __m256i pick) TK_AVX2 {
        upper = _mm256_shuffle_epi32(upper, _MM_SHUFFLE(3, 1, 2, 0));
        lower = _mm256_shuffle_epi32(lower, _MM_SHUFFLE(3, 1, 2, 0));
        __m256i sum = _mm256_mullo_epi16(_mm256_unpacklo_epi8(upper, zero), _mm256_shuffle_epi8(w00, pick));
        sum = _mm256_add_epi16(sum,
                               _mm256_mullo_epi16(_mm256_unpackhi_epi8(upper, zero), _mm256_shuffle_epi8(w10, pick)));
        sum = _mm256_add_epi16(sum,
                               _mm256_mullo_epi16(_mm256_unpacklo_epi8(lower, zero), _mm256_shuffle_epi8(w01, pick)));
        sum = _mm256_add_epi16(sum,
                               _mm256_mullo_epi16(_mm256_unpackhi_epi8(lower, zero), _mm256_shuffle_epi8(w11, pick)));
        return _mm256_srli_epi16(sum, 8);
      };
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i),
                          _mm256_packus_epi16(filter(upperA, lowerA, firstPair), filter(upperB, lowerB, secondPair)));
      us = _mm256_add_epi32(us, uStep);
      vs = _mm256_add_epi32(vs, vStep);
    }
  };
  const int whole = n - n % kStep;
  for (int r = 0; r < count; ++r) line(out + r * pitch, lines[r]);
  _mm256_zeroupper();
  if (whole == n) return;
  // The pixels after the last whole step, by the SSE2 rows.
  const RowKernels rest = Sse2Rows();
  const RowOp tail = kOutside == Outside::kBlack ? rest.blackOutside : rest.tiled;
  const uint32_t done = static_cast<uint32_t>(whole);
  for (int r = 0; r < count; ++r) {
    const Line& l = lines[r];
    const Line after = {l.u + done * l.su, l.v + done * l.sv, l.su, l.sv};
    tail(map, out + r * pitch + whole, pitch, n - whole, &after, 1);
  }
}

}  // namespace

RowKernels Avx2Rows() { return {RowsAvx2<Outside::kBlack>, RowsAvx2<Outside::kTiled>}; }

}  // namespace bilinear
