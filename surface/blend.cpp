// Whole-surface blends and clipped blits. Every formula works on the four
// 8-bit channels of a 0xAARRGGBB word independently (alpha is a lane like
// the others): products at 16-bit width, truncating >> 8, saturating adds
// and subtracts. The packed kernels (SSE2, and AVX2 where the processor has
// it) and the plain per-channel ones give identical results for every input,
// factors outside 0..255 included (both keep only the low 16 bits of products
// and sums, as the packed lanes do).

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/kernel_mode.h"
#include "surface/blend_kernels.h"
#include "surface/surface.h"

namespace tk_blend {

namespace {

inline uint32_t Channel(uint32_t word, int c) { return (word >> (8 * c)) & 0xFF; }

template <typename Op>
inline uint32_t PerChannel(uint32_t d, uint32_t s, Op op) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= (op(Channel(d, c), Channel(s, c)) & 0xFF) << (8 * c);
  return out;
}

// --- packed pieces --------------------------------------------------------------

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// (s*f + d*g) >> 8 in 16-bit lanes, four pixels.
inline __m128i MixPacked(__m128i d, __m128i s, __m128i f, __m128i g) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), f),
                             _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), g));
  __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), f),
                             _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), g));
  return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

// (s*f) >> 8 in 16-bit lanes, four pixels.
inline __m128i ScalePacked(__m128i s, __m128i f) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), f), 8);
  __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), f), 8);
  return _mm_packus_epi16(lo, hi);
}

// Each pixel's alpha spread over its four 16-bit lanes.
inline __m128i AlphaLanes(__m128i s16) {
  s16 = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
  return _mm_shufflehi_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
}

inline __m128i AlphaPacked(__m128i d, __m128i s) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
  __m128i alo = AlphaLanes(slo), ahi = AlphaLanes(shi);
  __m128i lo = _mm_add_epi16(_mm_mullo_epi16(slo, alo),
                             _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, alo)));
  __m128i hi = _mm_add_epi16(_mm_mullo_epi16(shi, ahi),
                             _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, ahi)));
  return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

// Built for AVX2; run only where HasAvx2().
#define TK_AVX2 __attribute__((target("avx2")))

// The two saturating combines, per channel and packed: add and subtract
// share every row loop below.
struct SatAdd {
  static uint32_t One(uint32_t a, uint32_t b) { return std::min(a + b, 255u); }
  static __m128i Four(__m128i d, __m128i s) { return _mm_adds_epu8(d, s); }
  TK_AVX2 static __m256i Eight(__m256i d, __m256i s) { return _mm256_adds_epu8(d, s); }
};
struct SatSub {
  static uint32_t One(uint32_t a, uint32_t b) { return a > b ? a - b : 0u; }
  static __m128i Four(__m128i d, __m128i s) { return _mm_subs_epu8(d, s); }
  TK_AVX2 static __m256i Eight(__m256i d, __m256i s) { return _mm256_subs_epu8(d, s); }
};

// sat(d op s).
template <class Sat>
void SatRowPlain(uint32_t* d, const uint32_t* s, int n) {
  for (int i = 0; i < n; ++i) d[i] = PerChannel(d[i], s[i], [](uint32_t a, uint32_t b) { return Sat::One(a, b); });
}

// sat(d op ((s*f) >> 8)), the product kept to 16 bits.
template <class Sat>
void SatScaledRowPlain(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const uint32_t f = factor & 0xFFFF;
  for (int i = 0; i < n; ++i)
    d[i] = PerChannel(d[i], s[i], [f](uint32_t a, uint32_t b) { return Sat::One(a, ((b * f) & 0xFFFF) >> 8); });
}

}  // namespace

// --- plain per-channel rows ------------------------------------------------------

void AddRowPlain(uint32_t* d, const uint32_t* s, int n) { SatRowPlain<SatAdd>(d, s, n); }

void SubRowPlain(uint32_t* d, const uint32_t* s, int n) { SatRowPlain<SatSub>(d, s, n); }

void MixRowPlain(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const uint32_t f = factor & 0xFFFF;
  const uint32_t g = (255u - f) & 0xFFFF;
  for (int i = 0; i < n; ++i)
    d[i] = PerChannel(d[i], s[i], [f, g](uint32_t a, uint32_t b) { return ((b * f + a * g) & 0xFFFF) >> 8; });
}

void AddScaledRowPlain(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  SatScaledRowPlain<SatAdd>(d, s, n, factor);
}

void SubScaledRowPlain(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  SatScaledRowPlain<SatSub>(d, s, n, factor);
}

void AlphaRowPlain(uint32_t* d, const uint32_t* s, int n) {
  for (int i = 0; i < n; ++i) {
    const uint32_t a = s[i] >> 24;
    d[i] = PerChannel(d[i], s[i], [a](uint32_t dc, uint32_t sc) { return (sc * a + dc * (255 - a)) >> 8; });
  }
}

void CopyRowPlain(uint32_t* d, const uint32_t* s, int n) {
  // Overlapping rows copy as memmove does, like the packed twin.
  if (d > s && d < s + n) {
    for (int i = n - 1; i >= 0; --i) d[i] = s[i];
    return;
  }
  for (int i = 0; i < n; ++i) d[i] = s[i];
}

// --- packed rows ---------------------------------------------------------------

namespace {

template <class Sat>
void SatRowPacked(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    Store(d + i, Sat::Four(Load(d + i), Load(s + i)));
    Store(d + i + 4, Sat::Four(Load(d + i + 4), Load(s + i + 4)));
  }
  for (; i + 4 <= n; i += 4) Store(d + i, Sat::Four(Load(d + i), Load(s + i)));
  SatRowPlain<Sat>(d + i, s + i, n - i);
}

void MixRowPacked(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const uint32_t f16 = factor & 0xFFFF;
  const __m128i f = _mm_set1_epi16(static_cast<int16_t>(f16));
  const __m128i g = _mm_set1_epi16(static_cast<int16_t>((255u - f16) & 0xFFFF));
  int i = 0;
  for (; i + 4 <= n; i += 4) Store(d + i, MixPacked(Load(d + i), Load(s + i), f, g));
  MixRowPlain(d + i, s + i, n - i, factor);
}

template <class Sat>
void SatScaledRowPacked(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const __m128i f = _mm_set1_epi16(static_cast<int16_t>(factor & 0xFFFF));
  int i = 0;
  for (; i + 4 <= n; i += 4) Store(d + i, Sat::Four(Load(d + i), ScalePacked(Load(s + i), f)));
  SatScaledRowPlain<Sat>(d + i, s + i, n - i, factor);
}

void AlphaRowPacked(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) Store(d + i, AlphaPacked(Load(d + i), Load(s + i)));
  AlphaRowPlain(d + i, s + i, n - i);
}

void CopyRowPacked(uint32_t* d, const uint32_t* s, int n) {
  if (n > 0) std::memmove(d, s, static_cast<size_t>(n) * 4);
}

}  // namespace

// --- AVX2 rows (chosen at run time): the SSE2 arithmetic on eight pixels ---------
// Unpacking and packing work within each 128-bit half, so pixel order holds.
// Each row clears the upper register halves before its SSE2 tail: legacy SSE
// code after dirty 256-bit state pays a transition penalty on every row.

namespace {

TK_AVX2 inline __m256i Load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
TK_AVX2 inline void Store8(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

TK_AVX2 inline __m256i MixPacked8(__m256i d, __m256i s, __m256i f, __m256i g) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), f),
                                _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), g));
  __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), f),
                                _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), g));
  return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

TK_AVX2 inline __m256i ScalePacked8(__m256i s, __m256i f) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), f), 8);
  __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), f), 8);
  return _mm256_packus_epi16(lo, hi);
}

TK_AVX2 inline __m256i AlphaLanes8(__m256i s16) {
  s16 = _mm256_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
  return _mm256_shufflehi_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
}

TK_AVX2 inline __m256i AlphaPacked8(__m256i d, __m256i s) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(255);
  __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
  __m256i alo = AlphaLanes8(slo), ahi = AlphaLanes8(shi);
  __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(slo, alo),
                                _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, alo)));
  __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(shi, ahi),
                                _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, ahi)));
  return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

template <class Sat>
TK_AVX2 void SatRowAvx2(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(d + i, Sat::Eight(Load8(d + i), Load8(s + i)));
  _mm256_zeroupper();
  SatRowPacked<Sat>(d + i, s + i, n - i);
}

TK_AVX2 void MixRowAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const uint32_t f16 = factor & 0xFFFF;
  const __m256i f = _mm256_set1_epi16(static_cast<int16_t>(f16));
  const __m256i g = _mm256_set1_epi16(static_cast<int16_t>((255u - f16) & 0xFFFF));
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(d + i, MixPacked8(Load8(d + i), Load8(s + i), f, g));
  _mm256_zeroupper();
  MixRowPacked(d + i, s + i, n - i, factor);
}

template <class Sat>
TK_AVX2 void SatScaledRowAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const __m256i f = _mm256_set1_epi16(static_cast<int16_t>(factor & 0xFFFF));
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(d + i, Sat::Eight(Load8(d + i), ScalePacked8(Load8(s + i), f)));
  _mm256_zeroupper();
  SatScaledRowPacked<Sat>(d + i, s + i, n - i, factor);
}

TK_AVX2 void AlphaRowAvx2(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(d + i, AlphaPacked8(Load8(d + i), Load8(s + i)));
  _mm256_zeroupper();
  AlphaRowPacked(d + i, s + i, n - i);
}

}  // namespace

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// --- selection -----------------------------------------------------------------

RowKernels PlainKernels() {
  return {AddRowPlain, SubRowPlain, MixRowPlain, AddScaledRowPlain, SubScaledRowPlain, AlphaRowPlain, CopyRowPlain};
}

RowKernels Sse2Kernels() {
  return {SatRowPacked<SatAdd>,       SatRowPacked<SatSub>, MixRowPacked, SatScaledRowPacked<SatAdd>,
          SatScaledRowPacked<SatSub>, AlphaRowPacked,       CopyRowPacked};
}

RowKernels Avx2Kernels() {
  return {SatRowAvx2<SatAdd>,       SatRowAvx2<SatSub>, MixRowAvx2,   SatScaledRowAvx2<SatAdd>,
          SatScaledRowAvx2<SatSub>, AlphaRowAvx2,       CopyRowPacked};
}

RowKernels Kernels() {
  if (UsePlainKernels()) return PlainKernels();
  return HasAvx2() ? Avx2Kernels() : Sse2Kernels();
}

bool ClipBlock(int destW, int destH, const uint32_t*& source, int w, int h, int& x, int& y, int& copyWidth,
               int& rows) {
  if (!source) return false;
  // 64-bit so that far-away positions cannot overflow the edge tests.
  int64_t cw = w;
  if (static_cast<int64_t>(x) + cw > destW) cw = static_cast<int64_t>(destW) - x;
  int64_t sourceOffset = 0;
  int64_t cx = x;
  if (cx < 0) {
    sourceOffset -= cx;
    cw += cx;
    cx = 0;
  }
  if (cw <= 0) return false;
  int64_t r = h;
  if (static_cast<int64_t>(y) + r > destH) r = static_cast<int64_t>(destH) - y;
  int64_t cy = y;
  if (cy < 0) {
    sourceOffset -= cy * w;
    r += cy;
    cy = 0;
  }
  if (r <= 0) return false;
  source += sourceOffset;
  x = static_cast<int>(cx);
  y = static_cast<int>(cy);
  copyWidth = static_cast<int>(cw);
  rows = static_cast<int>(r);
  return true;
}

}  // namespace tk_blend

using namespace tk_blend;

namespace {

// Pixels a whole-surface blend processes: the source's count, never more
// than the destination holds.
int BlendCount(const TKSurface& dest, const TKSurface& source) {
  if (!source.pixels || !dest.pixels) return 0;
  const int n = source.width * source.height;
  return std::max(0, std::min(n, dest.width * dest.height));
}

template <typename Row>
void BlitRows(TKSurface& dest, const uint32_t* source, int w, int h, int x, int y, Row row) {
  int copyWidth = 0, rows = 0;
  if (!dest.pixels || !ClipBlock(dest.width, dest.height, source, w, h, x, y, copyWidth, rows)) return;
  uint32_t* d = dest.pixels + static_cast<int64_t>(y) * dest.width + x;
  for (int r = 0; r < rows; ++r) {
    row(d, source, copyWidth);
    source += w;
    d += dest.width;
  }
}

}  // namespace

void TKSurface::Add(const TKSurface& source) { Kernels().add(pixels, source.pixels, BlendCount(*this, source)); }

void TKSurface::Sub(const TKSurface& source) { Kernels().sub(pixels, source.pixels, BlendCount(*this, source)); }

void TKSurface::Mix(const TKSurface& source, uint32_t factor) {
  Kernels().mix(pixels, source.pixels, BlendCount(*this, source), factor);
}

void TKSurface::AddScaled(const TKSurface& source, uint32_t factor) {
  Kernels().addScaled(pixels, source.pixels, BlendCount(*this, source), factor);
}

void TKSurface::SubScaled(const TKSurface& source, uint32_t factor) {
  Kernels().subScaled(pixels, source.pixels, BlendCount(*this, source), factor);
}

void TKSurface::AlphaBlend(const TKSurface& source) {
  Kernels().alpha(pixels, source.pixels, BlendCount(*this, source));
}

void TKSurface::Blit(const uint32_t* source, int w, int h, int x, int y) {
  // Whole rows of a block as wide as this surface are one run of words.
  // (Only when the block does not overlap the picture: an overlapping block
  // is copied row by row, top to bottom, in every kernel mode.)
  if (w == width && x == 0 && pixels && source && !UsePlainKernels()) {
    int copyWidth = 0, rows = 0;
    const uint32_t* first = source;
    int cx = x, cy = y;
    if (!ClipBlock(width, height, first, w, h, cx, cy, copyWidth, rows)) return;
    uint32_t* target = pixels + static_cast<int64_t>(cy) * width;
    const int64_t count = static_cast<int64_t>(copyWidth) * rows;
    if (first + count <= target || target + count <= first) {
      CopyRowPacked(target, first, static_cast<int>(count));
      return;
    }
  }
  BlitRows(*this, source, w, h, x, y, Kernels().copy);
}

void TKSurface::BlitAdd(const uint32_t* source, int w, int h, int x, int y) {
  BlitRows(*this, source, w, h, x, y, Kernels().add);
}

void TKSurface::BlitSub(const uint32_t* source, int w, int h, int x, int y) {
  BlitRows(*this, source, w, h, x, y, Kernels().sub);
}

void TKSurface::BlitMix(const uint32_t* source, int w, int h, int x, int y, uint32_t factor) {
  auto mix = Kernels().mix;
  BlitRows(*this, source, w, h, x, y, [mix, factor](uint32_t* d, const uint32_t* s, int n) { mix(d, s, n, factor); });
}

void TKSurface::BlitAddScaled(const uint32_t* source, int w, int h, int x, int y, uint32_t factor) {
  auto add = Kernels().addScaled;
  BlitRows(*this, source, w, h, x, y, [add, factor](uint32_t* d, const uint32_t* s, int n) { add(d, s, n, factor); });
}

void TKSurface::BlitSubScaled(const uint32_t* source, int w, int h, int x, int y, uint32_t factor) {
  auto sub = Kernels().subScaled;
  BlitRows(*this, source, w, h, x, y, [sub, factor](uint32_t* d, const uint32_t* s, int n) { sub(d, s, n, factor); });
}

void TKSurface::BlitAlpha(const uint32_t* source, int w, int h, int x, int y) {
  BlitRows(*this, source, w, h, x, y, Kernels().alpha);
}
