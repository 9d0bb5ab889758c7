#pragma once

// The four-tap bilinear sample with 8-bit weights that the stretches, the
// rasterizer and the deformation grid share: fu, fv are the 8-bit fractions
// towards the right and the lower neighbour, and each weight is its product
// truncated to 8 bits, ((255 - fu) * (255 - fv)) >> 8 and so on. Each channel
// is (sum of channel * weight) >> 8. The weights add up to at most 254, so
// every channel sum stays below 2^16 and the packed twins, working on 16-bit
// lanes, need no carries between lanes.
//
// upper points at the top-left pixel of the four and lower at the pixel
// below it; both are read with their right neighbour.

#include <emmintrin.h>

#include <cstdint>

#include "surface/pixel.h"

namespace bilinear {

struct Weights {
  uint32_t w00, w01, w10, w11;  // top-left, bottom-left, top-right, bottom-right
};

inline Weights WeightsOf(uint32_t fu, uint32_t fv) {
  const uint32_t iu = pixel::kChannelMax - fu, iv = pixel::kChannelMax - fv;
  return {(iu * iv) >> 8, (iu * fv) >> 8, (fu * iv) >> 8, (fu * fv) >> 8};
}

// ---- plain -----------------------------------------------------------------------------

inline uint32_t SamplePlain(const uint32_t* upper, const uint32_t* lower, uint32_t fu, uint32_t fv) {
  const Weights w = WeightsOf(fu, fv);
  const uint32_t c00 = upper[0], c10 = upper[1], c01 = lower[0], c11 = lower[1];
  uint32_t out = 0;
  for (int shift = 0; shift < pixel::kWordBits; shift += pixel::kChannelBits) {
    const uint32_t sum = pixel::Channel(c00, shift) * w.w00 + pixel::Channel(c01, shift) * w.w01 +
                         pixel::Channel(c10, shift) * w.w10 + pixel::Channel(c11, shift) * w.w11;
    out |= (sum >> 8) << shift;
  }
  return out;
}

// ---- packed (SSE2) -------------------------------------------------------------------------

// One sample. (upper, its right neighbour) and (lower, its right neighbour)
// are one 64-bit load each; the four weights come out of one 16-bit multiply:
// (255 - fu, 255 - fu, fu, fu) times (255 - fv, fv, 255 - fv, fv), >> 8.
inline uint32_t SamplePacked(const uint32_t* upper, const uint32_t* lower, uint32_t fu, uint32_t fv) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)), zero);
  const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower)), zero);
  const uint64_t iu = pixel::kChannelMax - fu, iv = pixel::kChannelMax - fv;
  // (iu, iu, fu, fu) and (iv, fv, iv, fv) as 16-bit lanes, by duplicating multiplies.
  const uint64_t horizontal = (iu | (static_cast<uint64_t>(fu) << 32)) * 0x10001u;
  const uint64_t vertical = (iv | (static_cast<uint64_t>(fv) << 16)) * 0x100000001ull;
  const __m128i w = pixel::MulShift(_mm_cvtsi64_si128(static_cast<long long>(horizontal)),
                                    _mm_cvtsi64_si128(static_cast<long long>(vertical)));
  const __m128i pairs = _mm_unpacklo_epi16(w, w);                        // w00 w00 w01 w01 w10 w10 w11 w11
  const __m128i wt = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 2, 0, 0));  // w00 x4, w10 x4
  const __m128i wb = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(3, 3, 1, 1));  // w01 x4, w11 x4
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, wt), _mm_mullo_epi16(bottom, wb));
  sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), 8);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}

// Two samples at once, out[0] from (upper0, lower0, fu0, fv0) and out[1]
// from (upper1, lower1, fu1, fv1): the eight weights from one 16-bit
// multiply, both pixels filtered in the 16-bit lanes of one register per
// neighbour. The same words as two calls of SamplePlain.
inline void SamplePairPacked(const uint32_t* upper0, const uint32_t* lower0, uint32_t fu0, uint32_t fv0,
                             const uint32_t* upper1, const uint32_t* lower1, uint32_t fu1, uint32_t fv1,
                             uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  // Fractions (fu0, fu1, fv0, fv1) and their complements as 16-bit lanes.
  const uint64_t packed = fu0 | (fu1 << 16) | (static_cast<uint64_t>(fv0 | (fv1 << 16)) << 32);
  const __m128i f = _mm_cvtsi64_si128(static_cast<long long>(packed));
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(static_cast<int16_t>(pixel::kChannelMax)), f);
  const __m128i mixed = _mm_unpacklo_epi32(inv, f);                      // iu0 iu1 fu0 fu1 iv0 iv1 fv0 fv1
  const __m128i ua = _mm_shuffle_epi32(mixed, _MM_SHUFFLE(1, 1, 0, 0));  // iu iu fu fu (pairs)
  const __m128i vb = _mm_shuffle_epi32(mixed, _MM_SHUFFLE(3, 2, 3, 2));  // iv fv iv fv (pairs)
  const __m128i w = pixel::MulShift(ua, vb);                             // w00 w00' w01 w01' w10 w10' w11 w11'
  const __m128i wlo = _mm_unpacklo_epi16(w, w);                          // w00 w00 w00' w00' w01 w01 w01' w01'
  const __m128i whi = _mm_unpackhi_epi16(w, w);                          // the same for w10, w11
  const __m128i w00 = _mm_shuffle_epi32(wlo, _MM_SHUFFLE(1, 1, 0, 0));
  const __m128i w01 = _mm_shuffle_epi32(wlo, _MM_SHUFFLE(3, 3, 2, 2));
  const __m128i w10 = _mm_shuffle_epi32(whi, _MM_SHUFFLE(1, 1, 0, 0));
  const __m128i w11 = _mm_shuffle_epi32(whi, _MM_SHUFFLE(3, 3, 2, 2));
  const __m128i top = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper0)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper1)));
  const __m128i bottom = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower0)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower1)));
  __m128i sum = _mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), w00);                 // upper
  sum = _mm_add_epi16(sum, _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), w01));  // lower
  sum = _mm_add_epi16(sum, _mm_mullo_epi16(_mm_unpackhi_epi8(top, zero), w10));     // upper right
  sum = _mm_add_epi16(sum, _mm_mullo_epi16(_mm_unpackhi_epi8(bottom, zero), w11));  // lower right
  sum = _mm_srli_epi16(sum, 8);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(sum, sum));
}

// The sample with its horizontal weights worked out ahead (for columns that
// every row shares): horizontal holds 255 - fu in lanes 0..3 and fu in lanes
// 4..7, top and bottom hold 255 - fv and fv in every lane. Gives the 16-bit
// channel sums (before the >> 8) in lanes 0..3.
inline __m128i SampleSumsPacked(const uint32_t* upper, const uint32_t* lower, __m128i horizontal, __m128i top,
                                __m128i bottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i up = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)), zero);
  const __m128i down = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower)), zero);
  const __m128i wUpper = pixel::MulShift(horizontal, top);     // w00 x4, w10 x4
  const __m128i wLower = pixel::MulShift(horizontal, bottom);  // w01 x4, w11 x4
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(up, wUpper), _mm_mullo_epi16(down, wLower));
  return _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
}

// Four samples' sums from SampleSumsPacked as four packed pixels.
inline __m128i PackSums4(__m128i s0, __m128i s1, __m128i s2, __m128i s3) {
  return _mm_packus_epi16(_mm_srli_epi16(_mm_unpacklo_epi64(s0, s1), 8), _mm_srli_epi16(_mm_unpacklo_epi64(s2, s3), 8));
}

}  // namespace bilinear
