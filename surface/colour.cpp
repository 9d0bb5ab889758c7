// Colour operations of TKSurface: brighten, darken, invert, fade to a colour.
// Every channel, alpha included, is treated alike; the level k is the low 8
// bits of its argument. Each operation has a plain per-channel loop and an
// SSE2 loop that gives exactly the same results (16-bit lanes, truncating).

#include <emmintrin.h>

#include <cstdint>

#include "core/kernel_mode.h"
#include "surface/pixel_ranges.h"
#include "surface/surface.h"

namespace {

inline uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }

// --- plain twins ----------------------------------------------------------------

void IntensifyPlain(uint32_t* p, int count, uint32_t k) {
  const uint32_t mult = 255 + k;
  for (int i = 0; i < count; ++i) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      uint32_t c = (Channel(p[i], shift) * mult) >> 8;
      if (c > 255) c = 255;
      out |= c << shift;
    }
    p[i] = out;
  }
}

void DarkenPlain(uint32_t* p, int count, uint32_t k) {
  for (int i = 0; i < count; ++i) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= ((Channel(p[i], shift) * k) >> 8) << shift;
    p[i] = out;
  }
}

void FadeToPlain(uint32_t* p, int count, uint32_t k, uint32_t colour) {
  uint32_t base[4];  // colourChannel * (255 - k), once per call
  for (int c = 0; c < 4; ++c) base[c] = Channel(colour, c * 8) * (255 - k);
  for (int i = 0; i < count; ++i) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= ((Channel(p[i], c * 8) * k + base[c]) >> 8) << (c * 8);
    p[i] = out;
  }
}

void InvertPlain(uint32_t* p, int count) {
  // Pairs of pixels: an odd count leaves the last pixel as it was.
  const int pairs = count / 2;
  for (int i = 0; i < pairs * 2; ++i) p[i] = ~p[i];
}

// --- SSE2 kernels ---------------------------------------------------------------
// Two pixels per 128-bit register after unpacking the bytes to 16-bit lanes.

inline __m128i Load2(const uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store2(uint32_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

void IntensifySse2(uint32_t* p, int count, uint32_t k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i mult = _mm_set1_epi16(static_cast<short>(255 + k));
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    // (c * (255 + k)) >> 8 == ((c << 8) * (255 + k)) >> 16; the pack saturates at 255.
    __m128i c = _mm_slli_epi16(_mm_unpacklo_epi8(Load2(p + i), zero), 8);
    __m128i r = _mm_mulhi_epu16(c, mult);
    Store2(p + i, _mm_packus_epi16(r, zero));
  }
  if (i < count) IntensifyPlain(p + i, count - i, k);
}

void DarkenSse2(uint32_t* p, int count, uint32_t k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i mult = _mm_set1_epi16(static_cast<short>(k));
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    __m128i c = _mm_unpacklo_epi8(Load2(p + i), zero);
    __m128i r = _mm_srli_epi16(_mm_mullo_epi16(c, mult), 8);
    Store2(p + i, _mm_packus_epi16(r, zero));
  }
  if (i < count) DarkenPlain(p + i, count - i, k);
}

void FadeToSse2(uint32_t* p, int count, uint32_t k, uint32_t colour) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i mult = _mm_set1_epi16(static_cast<short>(k));
  const __m128i inverse = _mm_set1_epi16(static_cast<short>(255 - k));
  const __m128i colours = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
  const __m128i base = _mm_mullo_epi16(colours, inverse);  // at most 65025: fits unsigned 16 bits
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    __m128i c = _mm_unpacklo_epi8(Load2(p + i), zero);
    __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, mult), base), 8);
    Store2(p + i, _mm_packus_epi16(r, zero));
  }
  if (i < count) FadeToPlain(p + i, count - i, k, colour);
}

void InvertSse2(uint32_t* p, int count) {
  const int end = (count / 2) * 2;
  const __m128i ones = _mm_set1_epi32(-1);
  int i = 0;
  for (; i + 4 <= end; i += 4) {
    __m128i* q = reinterpret_cast<__m128i*>(p + i);
    _mm_storeu_si128(q, _mm_xor_si128(_mm_loadu_si128(q), ones));
  }
  for (; i < end; ++i) p[i] = ~p[i];
}

// The loops in force, chosen once like the blend rows: the plain twins when
// UsePlainKernels(), else the SSE2 ones.
struct ColourKernels {
  void (*intensify)(uint32_t* p, int count, uint32_t k);
  void (*darken)(uint32_t* p, int count, uint32_t k);
  void (*fadeTo)(uint32_t* p, int count, uint32_t k, uint32_t colour);
  void (*invert)(uint32_t* p, int count);
};

ColourKernels Choose() {
  if (UsePlainKernels()) return {IntensifyPlain, DarkenPlain, FadeToPlain, InvertPlain};
  return {IntensifySse2, DarkenSse2, FadeToSse2, InvertSse2};
}

ColourKernels& Table() {
  static ColourKernels table = Choose();
  return table;
}

void SelectKernels() { Table() = Choose(); }

// Chooses again whenever the kernel switch moves.
const bool kFollowsKernelMode = (AddKernelModeListener(SelectKernels), true);

}  // namespace

void TKSurface::Intensify(uint32_t level) {
  if (!pixels) return;
  const auto kernel = Table().intensify;
  pixel_ranges::ForPixels(PixelCount(),
                          [&](int64_t b, int64_t e) { kernel(pixels + b, static_cast<int>(e - b), level & 0xFFu); });
}

void TKSurface::Darken(uint32_t level) {
  if (!pixels) return;
  const auto kernel = Table().darken;
  pixel_ranges::ForPixels(PixelCount(),
                          [&](int64_t b, int64_t e) { kernel(pixels + b, static_cast<int>(e - b), level & 0xFFu); });
}

void TKSurface::Invert() {
  if (!pixels) return;
  const auto kernel = Table().invert;
  pixel_ranges::ForPixels(PixelCount(), [&](int64_t b, int64_t e) { kernel(pixels + b, static_cast<int>(e - b)); });
}

void TKSurface::FadeTo(uint32_t level, uint32_t colour) {
  if (!pixels) return;
  const auto kernel = Table().fadeTo;
  pixel_ranges::ForPixels(
      PixelCount(), [&](int64_t b, int64_t e) { kernel(pixels + b, static_cast<int>(e - b), level & 0xFFu, colour); });
}
