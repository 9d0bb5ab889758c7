#pragma once

// Per-channel arithmetic on 0xAARRGGBB words: the four 8-bit channels are
// independent (alpha is a lane like the others), products are 16 bits wide
// and truncated by >> 8, adds and subtracts saturate. Each operation has a
// plain per-channel form and, beside it, its packed twin on four pixels
// (SSE2 16-bit lanes) or on one pixel in the 16-bit fields of a 64-bit word;
// twins give identical results.
//
// "Once" forms add both products before the >> 8; "Each" forms shift each
// product on its own. The two round differently and are both in use.

#include <emmintrin.h>

#include <cstdint>

namespace pixel {

constexpr uint32_t kChannelMax = 255;
constexpr uint32_t kChannelMask = 0xFF;
constexpr uint32_t kLane16Mask = 0xFFFF;
constexpr int kChannelBits = 8;
constexpr int kWordBits = 32;

inline uint32_t Channel(uint32_t word, int shift) { return (word >> shift) & kChannelMask; }

// op(channel of a, channel of b) for the four channels, each result cut to 8 bits.
template <typename Op>
inline uint32_t EachChannel(uint32_t a, uint32_t b, Op op) {
  uint32_t out = 0;
  for (int shift = 0; shift < kWordBits; shift += kChannelBits)
    out |= (op(Channel(a, shift), Channel(b, shift)) & kChannelMask) << shift;
  return out;
}

// ---- one channel --------------------------------------------------------------------

inline uint32_t SatAddChannel(uint32_t a, uint32_t b) { return a + b > kChannelMax ? kChannelMax : a + b; }
inline uint32_t SatSubChannel(uint32_t a, uint32_t b) { return a > b ? a - b : 0u; }

// (c * f) >> 8 with the product kept to 16 bits, as a packed lane keeps it.
inline uint32_t ScaleChannel(uint32_t c, uint32_t f) { return ((c * f) & kLane16Mask) >> 8; }

// (s * f + d * g) >> 8 with the sum kept to 16 bits.
inline uint32_t MixOnceChannel(uint32_t s, uint32_t d, uint32_t f, uint32_t g) {
  return ((s * f + d * g) & kLane16Mask) >> 8;
}

// ((s * f) >> 8) + ((d * g) >> 8).
inline uint32_t MixEachChannel(uint32_t s, uint32_t d, uint32_t f, uint32_t g) {
  return ((s * f) >> 8) + ((d * g) >> 8);
}

// ---- whole words, plain -----------------------------------------------------------------

// sat(d + s), sat(d - s).
inline uint32_t SatAdd(uint32_t d, uint32_t s) { return EachChannel(d, s, SatAddChannel); }
inline uint32_t SatSub(uint32_t d, uint32_t s) { return EachChannel(d, s, SatSubChannel); }

// sat(d + ((s * f) >> 8)), sat(d - ((s * f) >> 8)).
inline uint32_t SatAddScaled(uint32_t d, uint32_t s, uint32_t f) {
  return EachChannel(d, s, [f](uint32_t a, uint32_t b) { return SatAddChannel(a, ScaleChannel(b, f)); });
}
inline uint32_t SatSubScaled(uint32_t d, uint32_t s, uint32_t f) {
  return EachChannel(d, s, [f](uint32_t a, uint32_t b) { return SatSubChannel(a, ScaleChannel(b, f)); });
}

// (t * c) >> 8 channel by channel; (t * l) >> 8 with one factor.
inline uint32_t Modulate(uint32_t t, uint32_t c) {
  return EachChannel(t, c, [](uint32_t a, uint32_t b) { return (a * b) >> 8; });
}
inline uint32_t Scale(uint32_t t, uint32_t l) {
  return EachChannel(t, 0, [l](uint32_t a, uint32_t) { return ScaleChannel(a, l); });
}

inline uint32_t MixOnce(uint32_t s, uint32_t d, uint32_t f, uint32_t g) {
  return EachChannel(s, d, [f, g](uint32_t a, uint32_t b) { return MixOnceChannel(a, b, f, g); });
}
inline uint32_t MixEach(uint32_t s, uint32_t d, uint32_t f, uint32_t g) {
  return EachChannel(s, d, [f, g](uint32_t a, uint32_t b) { return MixEachChannel(a, b, f, g); });
}

// By the source's own alpha a: (s * a + d * (255 - a)) >> 8, and the form
// with each product shifted.
inline uint32_t AlphaMixOnce(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  return MixOnce(s, d, a, kChannelMax - a);
}
inline uint32_t AlphaMixEach(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  return MixEach(s, d, a, kChannelMax - a);
}

// ---- one pixel in the 16-bit fields of a 64-bit word --------------------------------------------

// 0xAARRGGBB -> 16-bit lanes B | R << 16 | G << 32 | A << 48, and back.
inline uint64_t Expand(uint32_t p) { return (p & 0x00FF00FFu) | (static_cast<uint64_t>(p & 0xFF00FF00u) << 24); }
inline uint32_t Compact(uint64_t x) { return static_cast<uint32_t>((x & 0x00FF00FFu) | ((x >> 24) & 0xFF00FF00u)); }
constexpr uint64_t kLaneLow = 0x00FF00FF00FF00FFull;
constexpr uint64_t kLaneOne = 0x0001000100010001ull;

// ---- four pixels, SSE2 ---------------------------------------------------------------------

inline __m128i Load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// (x * w) >> 8 on eight 16-bit lanes.
inline __m128i MulShift(__m128i x16, __m128i w) { return _mm_srli_epi16(_mm_mullo_epi16(x16, w), 8); }

// Each pixel's alpha (lane 3 of its four) spread over its four 16-bit lanes.
inline __m128i AlphaLanes(__m128i s16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Twins of Scale, MixOnce and MixEach; f and g in every 16-bit lane.
inline __m128i Scale4(__m128i s, __m128i f) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(MulShift(_mm_unpacklo_epi8(s, zero), f), MulShift(_mm_unpackhi_epi8(s, zero), f));
}

inline __m128i MixOnce4(__m128i s, __m128i d, __m128i f, __m128i g) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo =
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), f), _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), g));
  const __m128i hi =
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), f), _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), g));
  return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

inline __m128i MixEach4(__m128i s, __m128i d, __m128i f, __m128i g) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_add_epi16(MulShift(_mm_unpacklo_epi8(s, zero), f), MulShift(_mm_unpacklo_epi8(d, zero), g));
  const __m128i hi = _mm_add_epi16(MulShift(_mm_unpackhi_epi8(s, zero), f), MulShift(_mm_unpackhi_epi8(d, zero), g));
  return _mm_packus_epi16(lo, hi);
}

// MixOnce4 with factors per pixel: fLo, gLo hold those of pixels 0 and 1
// (four lanes each), fHi, gHi those of pixels 2 and 3.
inline __m128i MixOnce4PerPixel(__m128i s, __m128i d, __m128i fLo, __m128i gLo, __m128i fHi, __m128i gHi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo =
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), fLo), _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), gLo));
  const __m128i hi =
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), fHi), _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), gHi));
  return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

// Twins of AlphaMixOnce and AlphaMixEach.
inline __m128i AlphaMixOnce4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(static_cast<int16_t>(kChannelMax));
  const __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
  const __m128i alo = AlphaLanes(slo), ahi = AlphaLanes(shi);
  const __m128i lo =
      _mm_add_epi16(_mm_mullo_epi16(slo, alo), _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, alo)));
  const __m128i hi =
      _mm_add_epi16(_mm_mullo_epi16(shi, ahi), _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, ahi)));
  return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

inline __m128i AlphaMixEach4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(static_cast<int16_t>(kChannelMax));
  auto half = [full](__m128i s16, __m128i d16) {
    const __m128i a = AlphaLanes(s16);
    return _mm_add_epi16(MulShift(s16, a), MulShift(d16, _mm_sub_epi16(full, a)));
  };
  return _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                          half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
}

// Twins of Modulate on one pixel.
inline uint32_t Modulate1(uint32_t t, uint32_t c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(t)), zero);
  const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), zero);
  const __m128i m = _mm_srli_epi16(_mm_mullo_epi16(a, b), 8);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(m, zero)));
}

}  // namespace pixel
