// Scaled blits of a pixel block into a surface, nearest or bilinear.
//
// Positions and steps are 16.16 fixed point in 32-bit words. The plain
// per-channel loops below are the reference; the packed SSE2 loops beside
// them give the same pixels and run unless UsePlainKernels().

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/float_convert.h"
#include "core/kernel_mode.h"
#include "surface/scale_bilinear_simd.h"
#include "surface/surface.h"

namespace {

// Where a scaled blit lands: the destination block from column x0, row y0
// (whole pixels), and the source position of its first pixel with the steps.
struct StretchSpan {
  int32_t x0, y0, columns, rows;
  uint32_t uStart, vStart, du, dv;  // 16.16 source columns / rows
};

// v as 16.16: values outside the 32-bit range saturate instead of wrapping.
int32_t ToFixed(float v) { return float_convert::RoundNearestSaturated(v * 65536.0f); }

// ((start << 16) - edge) * step >> 16 at 64 bits, low 32 bits kept, + offset.
int32_t StartPosition(int32_t first, int32_t edge, int32_t step, int32_t offset) {
  const int64_t distance = static_cast<int64_t>(static_cast<uint32_t>(first) << 16) - edge;  // 0.16
  const int64_t product = (distance * step) >> 16;
  return static_cast<int32_t>(static_cast<uint32_t>(product) + static_cast<uint32_t>(offset));
}

bool StretchSetup(int dstW, int dstH, int srcW, int srcH, float cx, float cy, float sx, float sy,
                  StretchSpan* span) {
  if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return false;
  // Written as negations so that a NaN scale is rejected too.
  if (!(sx > 0.0001f) || !(sy > 0.0001f)) return false;
  const float W = static_cast<float>(dstW);
  const float H = static_cast<float>(dstH);
  const float sw = static_cast<float>(srcW) * sx;
  const float sh = static_cast<float>(srcH) * sy;
  float left = cx - sw * 0.5f;
  float top = cy - sh * 0.5f;
  float right = left + sw;
  float bottom = top + sh;
  float uOff = 0.0f;
  float vOff = 0.0f;
  if (!(left < W) || right < 0.0f || !(top < H) || bottom < 0.0f) return false;
  const float invX = 1.0f / sx;
  const float invY = 1.0f / sy;
  if (left < 0.0f) {
    uOff = -left * invX;
    left = 0.0f;
  }
  if (right >= W) right = W;
  if (top < 0.0f) {
    vOff = -top * invY;
    top = 0.0f;
  }
  if (bottom >= H) bottom = H;

  const int32_t L = ToFixed(left);  // 16.16
  const int32_t R = ToFixed(right);
  const int32_t T = ToFixed(top);
  const int32_t B = ToFixed(bottom);
  const int32_t U = ToFixed(uOff);
  const int32_t V = ToFixed(vOff);
  const int32_t du = ToFixed(invX);
  const int32_t dv = ToFixed(invY);

  const int32_t x0 = static_cast<int32_t>((static_cast<int64_t>(L) + 65535) >> 16);  // ceiling
  const int32_t columns = static_cast<int32_t>((static_cast<int64_t>(R) + 65535) >> 16) - x0;
  if (columns <= 1) return false;
  const int32_t y0 = static_cast<int32_t>((static_cast<int64_t>(T) + 65535) >> 16);
  const int32_t rows = static_cast<int32_t>((static_cast<int64_t>(B) + 65535) >> 16) - y0;
  if (rows <= 1) return false;

  span->x0 = x0;
  span->y0 = y0;
  span->columns = columns;
  span->rows = rows;
  span->uStart = static_cast<uint32_t>(StartPosition(x0, L, du, U));
  span->vStart = static_cast<uint32_t>(StartPosition(y0, T, dv, V));
  span->du = static_cast<uint32_t>(du);
  span->dv = static_cast<uint32_t>(dv);
  return true;
}

inline uint32_t ClampIndex(uint32_t index, int count) {
  // 16.16 rounding can push the last step onto the count itself.
  return index < static_cast<uint32_t>(count) ? index : static_cast<uint32_t>(count - 1);
}

inline uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFFu; }

template <typename PerChannel>
inline uint32_t EachChannel(uint32_t s, uint32_t d, PerChannel op) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= (op(Channel(s, shift), Channel(d, shift)) & 0xFFu) << shift;
  return out;
}

inline uint32_t SatAdd(uint32_t a, uint32_t b) { return a + b > 255 ? 255 : a + b; }
inline uint32_t SatSub(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }

// The weights of a factor call: the destination gets f, the source 255 - f.
struct Weights {
  explicit Weights(uint32_t factor)
      : f(factor),
        g(255u - factor),
        zero(_mm_setzero_si128()),
        vf(_mm_set1_epi16(static_cast<int16_t>(factor))),
        vg(_mm_set1_epi16(static_cast<int16_t>(255u - factor))) {}
  uint32_t f, g;
  __m128i zero, vf, vg;
};

// (x * w) >> 8 on the eight 16-bit lanes of the low or high half of a packed pixel quad.
inline __m128i MulShift(__m128i x16, __m128i w) { return _mm_srli_epi16(_mm_mullo_epi16(x16, w), 8); }

// Each combine has a per-channel form (the reference) and a four-pixel
// packed form; s is the sample (nearest or bilinear), d the destination.
struct CombineCopy {
  static uint32_t One(uint32_t s, uint32_t, const Weights&) { return s; }
  static __m128i Four(__m128i s, __m128i, const Weights&) { return s; }
};
struct CombineAdd {  // sat(d + s)
  static uint32_t One(uint32_t s, uint32_t d, const Weights&) { return EachChannel(s, d, SatAdd); }
  static __m128i Four(__m128i s, __m128i d, const Weights&) { return _mm_adds_epu8(d, s); }
};
struct CombineSub {  // sat(d - s)
  static uint32_t One(uint32_t s, uint32_t d, const Weights&) {
    return EachChannel(s, d, [](uint32_t a, uint32_t b) { return SatSub(b, a); });
  }
  static __m128i Four(__m128i s, __m128i d, const Weights&) { return _mm_subs_epu8(d, s); }
};
struct CombineReverseSub {  // sat(s - d)
  static uint32_t One(uint32_t s, uint32_t d, const Weights&) { return EachChannel(s, d, SatSub); }
  static __m128i Four(__m128i s, __m128i d, const Weights&) { return _mm_subs_epu8(s, d); }
};
struct CombineMix {  // ((s * (255 - f)) >> 8) + ((d * f) >> 8)
  static uint32_t One(uint32_t s, uint32_t d, const Weights& w) {
    return EachChannel(s, d, [&w](uint32_t a, uint32_t b) { return ((a * w.g) >> 8) + ((b * w.f) >> 8); });
  }
  static __m128i Four(__m128i s, __m128i d, const Weights& w) {
    const __m128i lo = _mm_add_epi16(MulShift(_mm_unpacklo_epi8(s, w.zero), w.vg),
                                     MulShift(_mm_unpacklo_epi8(d, w.zero), w.vf));
    const __m128i hi = _mm_add_epi16(MulShift(_mm_unpackhi_epi8(s, w.zero), w.vg),
                                     MulShift(_mm_unpackhi_epi8(d, w.zero), w.vf));
    return _mm_packus_epi16(lo, hi);
  }
};
struct CombineMixOnce {  // (s * (255 - f) + d * f) >> 8
  static uint32_t One(uint32_t s, uint32_t d, const Weights& w) {
    return EachChannel(s, d, [&w](uint32_t a, uint32_t b) { return (a * w.g + b * w.f) >> 8; });
  }
  static __m128i Four(__m128i s, __m128i d, const Weights& w) {
    // Both products together stay below 255 * 255: no 16-bit overflow.
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, w.zero), w.vg),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(d, w.zero), w.vf)),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, w.zero), w.vg),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(d, w.zero), w.vf)),
                                      8);
    return _mm_packus_epi16(lo, hi);
  }
};
inline __m128i ScaleBySourceWeight(__m128i s, const Weights& w) {
  return _mm_packus_epi16(MulShift(_mm_unpacklo_epi8(s, w.zero), w.vg), MulShift(_mm_unpackhi_epi8(s, w.zero), w.vg));
}
struct CombineAddScaled {  // sat(d + ((s * (255 - f)) >> 8))
  static uint32_t One(uint32_t s, uint32_t d, const Weights& w) {
    return EachChannel(s, d, [&w](uint32_t a, uint32_t b) { return SatAdd(b, (a * w.g) >> 8); });
  }
  static __m128i Four(__m128i s, __m128i d, const Weights& w) { return _mm_adds_epu8(d, ScaleBySourceWeight(s, w)); }
};
struct CombineSubScaled {  // sat(d - ((s * (255 - f)) >> 8))
  static uint32_t One(uint32_t s, uint32_t d, const Weights& w) {
    return EachChannel(s, d, [&w](uint32_t a, uint32_t b) { return SatSub(b, (a * w.g) >> 8); });
  }
  static __m128i Four(__m128i s, __m128i d, const Weights& w) { return _mm_subs_epu8(d, ScaleBySourceWeight(s, w)); }
};
struct CombineAlpha {  // a = alpha of s: ((s * a) >> 8) + ((d * (255 - a)) >> 8)
  static uint32_t One(uint32_t s, uint32_t d, const Weights&) {
    const uint32_t a = s >> 24;
    return EachChannel(s, d, [a](uint32_t x, uint32_t y) { return ((x * a) >> 8) + ((y * (255u - a)) >> 8); });
  }
  static __m128i Half(__m128i s16, __m128i d16) {
    // Each pixel's alpha (lane 3 of its four) spread over its four lanes.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return _mm_add_epi16(MulShift(s16, a), MulShift(d16, ia));
  }
  static __m128i Four(__m128i s, __m128i d, const Weights& w) {
    return _mm_packus_epi16(Half(_mm_unpacklo_epi8(s, w.zero), _mm_unpacklo_epi8(d, w.zero)),
                            Half(_mm_unpackhi_epi8(s, w.zero), _mm_unpackhi_epi8(d, w.zero)));
  }
};

inline uint32_t* DestinationRow(TKSurface& dst, const StretchSpan& span, int32_t j) {
  return dst.pixels + static_cast<size_t>(span.y0 + j) * static_cast<size_t>(dst.width) + span.x0;
}

// --- plain per-channel loops -------------------------------------------------------

template <typename Combine>
void PlainNearest(TKSurface& dst, const uint32_t* source, int srcW, int srcH, const StretchSpan& span,
                  const Weights& w) {
  uint32_t v = span.vStart;
  for (int32_t j = 0; j < span.rows; ++j, v += span.dv) {
    const uint32_t* src = source + static_cast<size_t>(ClampIndex(v >> 16, srcH)) * static_cast<size_t>(srcW);
    uint32_t* out = DestinationRow(dst, span, j);
    uint32_t u = span.uStart;
    for (int32_t i = 0; i < span.columns; ++i, u += span.du)
      out[i] = Combine::One(src[ClampIndex(u >> 16, srcW)], out[i], w);
  }
}

// The four weights of a bilinear sample are each truncated to 8 bits.
inline uint32_t BilinearSample(const uint32_t* src0, const uint32_t* src1, uint32_t x, uint32_t fu, uint32_t fv) {
  const uint32_t w00 = ((255u - fu) * (255u - fv)) >> 8;
  const uint32_t w01 = ((255u - fu) * fv) >> 8;
  const uint32_t w10 = (fu * (255u - fv)) >> 8;
  const uint32_t w11 = (fu * fv) >> 8;
  const uint32_t c00 = src0[x], c10 = src0[x + 1], c01 = src1[x], c11 = src1[x + 1];
  uint32_t b = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // At most 255 * 254: the 16-bit sum never saturates.
    const uint32_t sum = Channel(c00, shift) * w00 + Channel(c01, shift) * w01 + Channel(c10, shift) * w10 +
                         Channel(c11, shift) * w11;
    b |= (sum >> 8) << shift;
  }
  return b;
}

template <typename Combine>
void PlainBilinear(TKSurface& dst, const uint32_t* source, int srcW, int srcH, const StretchSpan& span,
                   const Weights& w) {
  uint32_t v = span.vStart;
  for (int32_t j = 0; j < span.rows; ++j, v += span.dv) {
    const uint32_t fv = (v >> 8) & 255u;
    const uint32_t* src0 = source + static_cast<size_t>(ClampIndex(v >> 16, srcH)) * static_cast<size_t>(srcW);
    const uint32_t* src1 = src0 + srcW;
    uint32_t* out = DestinationRow(dst, span, j);
    uint32_t u = span.uStart;
    for (int32_t i = 0; i < span.columns; ++i, u += span.du)
      out[i] = Combine::One(BilinearSample(src0, src1, ClampIndex(u >> 16, srcW), (u >> 8) & 255u, fv), out[i], w);
  }
}

// --- packed loops ---------------------------------------------------------------------
// Every row steps through the same source columns, so they are worked out
// once per block of columns; the rows then only look them up.

constexpr int32_t kColumnBlock = 1024;

inline __m128i Gather4(const uint32_t* src, const uint32_t* index) {
  return _mm_set_epi32(static_cast<int>(src[index[3]]), static_cast<int>(src[index[2]]),
                       static_cast<int>(src[index[1]]), static_cast<int>(src[index[0]]));
}

template <typename Combine>
void FastNearest(TKSurface& dst, const uint32_t* source, int srcW, int srcH, const StretchSpan& span,
                 const Weights& w) {
  constexpr bool kCopy = std::is_same_v<Combine, CombineCopy>;
  uint32_t index[kColumnBlock];
  for (int32_t first = 0; first < span.columns; first += kColumnBlock) {
    const int32_t n = std::min(kColumnBlock, span.columns - first);
    uint32_t u = span.uStart + static_cast<uint32_t>(first) * span.du;
    for (int32_t i = 0; i < n; ++i, u += span.du) index[i] = ClampIndex(u >> 16, srcW);

    uint32_t v = span.vStart;
    uint32_t previousRow = UINT32_MAX;
    const uint32_t* previousOut = nullptr;
    for (int32_t j = 0; j < span.rows; ++j, v += span.dv) {
      const uint32_t row = ClampIndex(v >> 16, srcH);
      uint32_t* out = DestinationRow(dst, span, j) + first;
      if (kCopy && row == previousRow) {
        // An enlarged copy repeats whole rows: copy the one just drawn.
        std::memcpy(out, previousOut, static_cast<size_t>(n) * sizeof(uint32_t));
        previousOut = out;
        continue;
      }
      const uint32_t* src = source + static_cast<size_t>(row) * static_cast<size_t>(srcW);
      int32_t i = 0;
      for (; i + 4 <= n; i += 4) {
        const __m128i s = Gather4(src, index + i);
        __m128i* o = reinterpret_cast<__m128i*>(out + i);
        if constexpr (kCopy)
          _mm_storeu_si128(o, s);
        else
          _mm_storeu_si128(o, Combine::Four(s, _mm_loadu_si128(o), w));
      }
      for (; i < n; ++i) out[i] = Combine::One(src[index[i]], out[i], w);
      previousRow = row;
      previousOut = out;
    }
  }
}

// Sixteen-bit channel sums of one bilinear sample in the low four lanes.
// hw holds (255 - fu) in lanes 0..3 and fu in lanes 4..7.
inline __m128i SampleSums(const uint32_t* src0, const uint32_t* src1, uint32_t x, __m128i hw, __m128i top,
                          __m128i bottom, __m128i zero) {
  const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src0 + x)), zero);
  const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src1 + x)), zero);
  const __m128i wUpper = MulShift(hw, top);     // w00 x4, w10 x4
  const __m128i wLower = MulShift(hw, bottom);  // w01 x4, w11 x4
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(upper, wUpper), _mm_mullo_epi16(lower, wLower));
  return _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
}

inline __m128i Pack2(__m128i a, __m128i b) { return _mm_srli_epi16(_mm_unpacklo_epi64(a, b), 8); }

template <typename Combine>
void FastBilinear(TKSurface& dst, const uint32_t* source, int srcW, int srcH, const StretchSpan& span,
                  const Weights& w) {
  uint32_t index[kColumnBlock];
  alignas(16) __m128i horizontal[kColumnBlock];
  const __m128i zero = _mm_setzero_si128();
  for (int32_t first = 0; first < span.columns; first += kColumnBlock) {
    const int32_t n = std::min(kColumnBlock, span.columns - first);
    uint32_t u = span.uStart + static_cast<uint32_t>(first) * span.du;
    for (int32_t i = 0; i < n; ++i, u += span.du) {
      const int16_t fu = static_cast<int16_t>((u >> 8) & 255u);
      const int16_t gu = static_cast<int16_t>(255 - fu);
      index[i] = ClampIndex(u >> 16, srcW);
      horizontal[i] = _mm_set_epi16(fu, fu, fu, fu, gu, gu, gu, gu);
    }

    uint32_t v = span.vStart;
    for (int32_t j = 0; j < span.rows; ++j, v += span.dv) {
      const uint32_t fv = (v >> 8) & 255u;
      const __m128i top = _mm_set1_epi16(static_cast<int16_t>(255u - fv));
      const __m128i bottom = _mm_set1_epi16(static_cast<int16_t>(fv));
      const uint32_t* src0 = source + static_cast<size_t>(ClampIndex(v >> 16, srcH)) * static_cast<size_t>(srcW);
      const uint32_t* src1 = src0 + srcW;
      uint32_t* out = DestinationRow(dst, span, j) + first;
      int32_t i = 0;
      for (; i + 4 <= n; i += 4) {
        const __m128i s0 = SampleSums(src0, src1, index[i], horizontal[i], top, bottom, zero);
        const __m128i s1 = SampleSums(src0, src1, index[i + 1], horizontal[i + 1], top, bottom, zero);
        const __m128i s2 = SampleSums(src0, src1, index[i + 2], horizontal[i + 2], top, bottom, zero);
        const __m128i s3 = SampleSums(src0, src1, index[i + 3], horizontal[i + 3], top, bottom, zero);
        const __m128i b = _mm_packus_epi16(Pack2(s0, s1), Pack2(s2, s3));
        __m128i* o = reinterpret_cast<__m128i*>(out + i);
        if constexpr (std::is_same_v<Combine, CombineCopy>)
          _mm_storeu_si128(o, b);
        else
          _mm_storeu_si128(o, Combine::Four(b, _mm_loadu_si128(o), w));
      }
      uint32_t ut = span.uStart + static_cast<uint32_t>(first + i) * span.du;
      for (; i < n; ++i, ut += span.du)
        out[i] = Combine::One(BilinearSample(src0, src1, index[i], (ut >> 8) & 255u, fv), out[i], w);
    }
  }
}

// The eight-pixel kernel of scale_bilinear_simd.cpp where the processor has
// it; false sends the block to the four-pixel loop above.
template <typename Combine>
bool WideBilinear(TKSurface& dst, const uint32_t* source, int srcW, int srcH, const StretchSpan& span,
                  const Weights& w) {
  BilinearCombine combine;
  if constexpr (std::is_same_v<Combine, CombineCopy>)
    combine = BilinearCombine::kCopy;
  else if constexpr (std::is_same_v<Combine, CombineAdd>)
    combine = BilinearCombine::kAdd;
  else if constexpr (std::is_same_v<Combine, CombineReverseSub>)
    combine = BilinearCombine::kReverseSub;
  else if constexpr (std::is_same_v<Combine, CombineMixOnce>)
    combine = BilinearCombine::kMixOnce;
  else if constexpr (std::is_same_v<Combine, CombineAddScaled>)
    combine = BilinearCombine::kAddScaled;
  else
    return false;
  const BilinearBlock block{.source = source,
                            .srcW = srcW,
                            .srcH = srcH,
                            .dest = DestinationRow(dst, span, 0),
                            .destPitch = dst.width,
                            .columns = span.columns,
                            .rows = span.rows,
                            .uStart = span.uStart,
                            .vStart = span.vStart,
                            .du = span.du,
                            .dv = span.dv,
                            .factor = w.f};
  return StretchBilinearWide(combine, block);
}

// Nearest or bilinear sampling of the block under one combine.
template <typename Combine, bool kBilinear>
void RunStretch(TKSurface& dst, const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy,
                uint32_t factor = 0) {
  if (sx > 255.0f || sy > 255.0f) return;
  if (!source || !dst.pixels) return;
  StretchSpan span;
  if (!StretchSetup(dst.width, dst.height, srcW, srcH, cx, cy, sx, sy, &span)) return;
  // Factors above 255 would make the source weight wrap; 255 is the top.
  const Weights w(std::min(factor, 255u));
  const bool plain = UsePlainKernels();
  if constexpr (kBilinear) {
    if (plain)
      PlainBilinear<Combine>(dst, source, srcW, srcH, span, w);
    else if (!WideBilinear<Combine>(dst, source, srcW, srcH, span, w))
      FastBilinear<Combine>(dst, source, srcW, srcH, span, w);
  } else {
    if (plain)
      PlainNearest<Combine>(dst, source, srcW, srcH, span, w);
    else
      FastNearest<Combine>(dst, source, srcW, srcH, span, w);
  }
}

}  // namespace

// The bilinear forms of Sub and Mix differ from the nearest ones: Sub takes
// the destination from the sample, Mix rounds once over both products.
void TKSurface::Stretch(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<CombineCopy, false>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchAdd(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<CombineAdd, false>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchSub(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<CombineSub, false>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchMix(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy, uint32_t f) {
  RunStretch<CombineMix, false>(*this, s, w, h, cx, cy, sx, sy, f);
}
void TKSurface::StretchAddScaled(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy,
                                 uint32_t f) {
  RunStretch<CombineAddScaled, false>(*this, s, w, h, cx, cy, sx, sy, f);
}
void TKSurface::StretchSubScaled(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy,
                                 uint32_t f) {
  RunStretch<CombineSubScaled, false>(*this, s, w, h, cx, cy, sx, sy, f);
}
void TKSurface::StretchAlpha(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<CombineAlpha, false>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchBilinear(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<CombineCopy, true>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchBilinearAdd(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<CombineAdd, true>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchBilinearSub(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy) {
  RunStretch<CombineReverseSub, true>(*this, s, w, h, cx, cy, sx, sy);
}
void TKSurface::StretchBilinearMix(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy,
                                   uint32_t f) {
  RunStretch<CombineMixOnce, true>(*this, s, w, h, cx, cy, sx, sy, f);
}
void TKSurface::StretchBilinearAddScaled(const uint32_t* s, int w, int h, float cx, float cy, float sx, float sy,
                                         uint32_t f) {
  RunStretch<CombineAddScaled, true>(*this, s, w, h, cx, cy, sx, sy, f);
}
