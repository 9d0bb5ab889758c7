// The AVX2 blend rows (chosen at run time where the processor has AVX2):
// the SSE2 arithmetic on eight pixels per step, the SSE2 rows for the rest.
// Unpacking and packing work within each 128-bit half, so pixel order holds.
// Each row clears the upper register halves before its SSE2 tail: legacy SSE
// code after dirty 256-bit state pays a transition penalty on every row.

#include <immintrin.h>

#include <cstdint>

#include "surface/blend_kernels.h"
#include "surface/pixel.h"

namespace tk_blend {

namespace {

// Built for AVX2; run only where HasAvx2().
#define TK_AVX2 __attribute__((target("avx2")))

TK_AVX2 inline __m256i Load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
TK_AVX2 inline void Store8(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

TK_AVX2 inline __m256i Factor16(uint32_t factor) {
  return _mm256_set1_epi16(static_cast<int16_t>(factor & pixel::kLane16Mask));
}

// pixel::MixOnce4 on eight pixels.
TK_AVX2 inline __m256i MixOnce8(__m256i s, __m256i d, __m256i f, __m256i g) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), f),
                                      _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), g));
  const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), f),
                                      _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), g));
  return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

// pixel::Scale4 on eight pixels.
TK_AVX2 inline __m256i Scale8(__m256i s, __m256i f) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), f), 8);
  const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), f), 8);
  return _mm256_packus_epi16(lo, hi);
}

// pixel::AlphaLanes on eight pixels.
TK_AVX2 inline __m256i AlphaLanes8(__m256i s16) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// pixel::AlphaMixOnce4 on eight pixels.
TK_AVX2 inline __m256i AlphaMixOnce8(__m256i s, __m256i d) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(static_cast<int16_t>(pixel::kChannelMax));
  const __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
  const __m256i alo = AlphaLanes8(slo), ahi = AlphaLanes8(shi);
  const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(slo, alo),
                                      _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, alo)));
  const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(shi, ahi),
                                      _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, ahi)));
  return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

TK_AVX2 void AddRowAvx2(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(d + i, _mm256_adds_epu8(Load8(d + i), Load8(s + i)));
  _mm256_zeroupper();
  AddRowSse2(d + i, s + i, n - i);
}

TK_AVX2 void SubRowAvx2(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(d + i, _mm256_subs_epu8(Load8(d + i), Load8(s + i)));
  _mm256_zeroupper();
  SubRowSse2(d + i, s + i, n - i);
}

TK_AVX2 void MixRowAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const __m256i f = Factor16(factor);
  const __m256i g = Factor16(pixel::kChannelMax - (factor & pixel::kLane16Mask));
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(d + i, MixOnce8(Load8(s + i), Load8(d + i), f, g));
  _mm256_zeroupper();
  MixRowSse2(d + i, s + i, n - i, factor);
}

TK_AVX2 void AddScaledRowAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const __m256i f = Factor16(factor);
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(d + i, _mm256_adds_epu8(Load8(d + i), Scale8(Load8(s + i), f)));
  _mm256_zeroupper();
  AddScaledRowSse2(d + i, s + i, n - i, factor);
}

TK_AVX2 void SubScaledRowAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const __m256i f = Factor16(factor);
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(d + i, _mm256_subs_epu8(Load8(d + i), Scale8(Load8(s + i), f)));
  _mm256_zeroupper();
  SubScaledRowSse2(d + i, s + i, n - i, factor);
}

TK_AVX2 void AlphaRowAvx2(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(d + i, AlphaMixOnce8(Load8(s + i), Load8(d + i)));
  _mm256_zeroupper();
  AlphaRowSse2(d + i, s + i, n - i);
}

}  // namespace

RowKernels Avx2Kernels() {
  return {AddRowAvx2,       SubRowAvx2,   MixRowAvx2,  AddScaledRowAvx2,
          SubScaledRowAvx2, AlphaRowAvx2, CopyRowSse2, FillRowSse2};
}

}  // namespace tk_blend
