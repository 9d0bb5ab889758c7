// The SSE2 blend rows: four pixels per step, the plain rows for the rest.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "surface/blend_kernels.h"
#include "surface/pixel.h"

namespace tk_blend {

namespace {

using pixel::Load4;
using pixel::Store4;

// Masks the factor as the plain rows do, so the packed steps and the plain tail agree: 65664 acts
// as 128 in both.
__m128i Factor16(uint32_t factor) { return _mm_set1_epi16(static_cast<int16_t>(factor & pixel::kLane16Mask)); }

}  // namespace

// The index carries through the loops: n = 15 takes eight pixels, then four, and leaves three to
// the plain row.
void AddRowSse2(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    Store4(d + i, _mm_adds_epu8(Load4(d + i), Load4(s + i)));
    Store4(d + i + 4, _mm_adds_epu8(Load4(d + i + 4), Load4(s + i + 4)));
  }
  for (; i + 4 <= n; i += 4) Store4(d + i, _mm_adds_epu8(Load4(d + i), Load4(s + i)));
  AddRowPlain(d + i, s + i, n - i);
}

void SubRowSse2(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    Store4(d + i, _mm_subs_epu8(Load4(d + i), Load4(s + i)));
    Store4(d + i + 4, _mm_subs_epu8(Load4(d + i + 4), Load4(s + i + 4)));
  }
  for (; i + 4 <= n; i += 4) Store4(d + i, _mm_subs_epu8(Load4(d + i), Load4(s + i)));
  SubRowPlain(d + i, s + i, n - i);
}

void MixRowSse2(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const __m128i f = Factor16(factor);
  // Wraps for factors above 255: 256 gives 0xFFFF, which acts as -1 in 16-bit sums, just as in
  // MixRowPlain.
  const __m128i g = Factor16(pixel::kChannelMax - (factor & pixel::kLane16Mask));
  int i = 0;
  for (; i + 4 <= n; i += 4) Store4(d + i, pixel::MixOnce4(Load4(s + i), Load4(d + i), f, g));
  MixRowPlain(d + i, s + i, n - i, factor);
}

void AddScaledRowSse2(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const __m128i f = Factor16(factor);
  int i = 0;
  // Scales before saturating: source 200 at factor 128 becomes 100, and added to 180 it clamps to
  // 255.
  for (; i + 4 <= n; i += 4) Store4(d + i, _mm_adds_epu8(Load4(d + i), pixel::Scale4(Load4(s + i), f)));
  AddScaledRowPlain(d + i, s + i, n - i, factor);
}

void SubScaledRowSse2(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const __m128i f = Factor16(factor);
  int i = 0;
  for (; i + 4 <= n; i += 4) Store4(d + i, _mm_subs_epu8(Load4(d + i), pixel::Scale4(Load4(s + i), f)));
  SubScaledRowPlain(d + i, s + i, n - i, factor);
}

void AlphaRowSse2(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  // The shift divides by 256, so source channel 200 at alpha 255 yields 199 (51000 >> 8).
  for (; i + 4 <= n; i += 4) Store4(d + i, pixel::AlphaMixOnce4(Load4(s + i), Load4(d + i)));
  AlphaRowPlain(d + i, s + i, n - i);
}

void CopyRowSse2(uint32_t* d, const uint32_t* s, int n) {
  // The guard keeps a negative n from becoming a huge size_t. TKSurface::Blit compares the table's
  // copy entry with this function's address before merging full-width rows into one run.
  if (n > 0) std::memmove(d, s, static_cast<size_t>(n) * 4);
}

// The compiler leaves the plain loop one word a store: a word of four equal
// bytes goes to memset, any other is stored four at a time.
void FillRowSse2(uint32_t* d, int n, uint32_t value) {
  if (n <= 0) return;
  // The product repeats the low byte: 0x80808080 matches, 0xFF000000 does not.
  if (value == (value & 0xFFu) * 0x01010101u) {
    std::memset(d, static_cast<int>(value & 0xFFu), static_cast<size_t>(n) * 4);
    return;
  }
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  int i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
  FillRowPlain(d + i, n - i, value);
}

// Entries follow the field order of RowKernels; several share a type, so the compiler would accept
// a swapped pair.
RowKernels Sse2Kernels() {
  return {AddRowSse2,       SubRowSse2,   MixRowSse2,  AddScaledRowSse2,
          SubScaledRowSse2, AlphaRowSse2, CopyRowSse2, FillRowSse2};
}

}  // namespace tk_blend
