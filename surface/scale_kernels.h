#pragma once

// Row loops behind the scaled blits of TKSurface, one table per instruction
// set (scale_plain.cpp, scale_sse2.cpp, scale_avx2.cpp), and the combines
// they share: each combine has its plain per-channel form (the reference)
// beside its four-pixel SSE2 twin. s is the sample (nearest or bilinear),
// d the destination.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "surface/pixel.h"
#include "surface/surface.h"

namespace tk_scale {

// Where a scaled blit lands: the destination block from column x0, row y0
// (whole pixels), and the source position of its first pixel with the steps.
struct StretchSpan {
  int32_t x0, y0, columns, rows;
  uint32_t uStart, vStart, du, dv;  // 16.16 source columns / rows
};

// The weights of a factor call: the destination gets f, the source 255 - f.
struct Weights {
  explicit Weights(uint32_t factor)
      : f(factor),
        g(pixel::kChannelMax - factor),
        vf(_mm_set1_epi16(static_cast<int16_t>(factor))),
        vg(_mm_set1_epi16(static_cast<int16_t>(pixel::kChannelMax - factor))) {}
  uint32_t f, g;
  __m128i vf, vg;
};

inline uint32_t ClampIndex(uint32_t index, int count) {
  // 16.16 rounding can push the last step onto the count itself.
  return index < static_cast<uint32_t>(count) ? index : static_cast<uint32_t>(count - 1);
}

inline uint32_t* DestinationRow(TKSurface& dst, const StretchSpan& span, int32_t j) {
  return dst.pixels + static_cast<size_t>(span.y0 + j) * static_cast<size_t>(dst.width) + span.x0;
}

struct CombineCopy {
  static uint32_t One(uint32_t s, uint32_t, const Weights&) { return s; }
  static __m128i Four(__m128i s, __m128i, const Weights&) { return s; }
};
struct CombineAdd {  // sat(d + s)
  static uint32_t One(uint32_t s, uint32_t d, const Weights&) { return pixel::SatAdd(d, s); }
  static __m128i Four(__m128i s, __m128i d, const Weights&) { return _mm_adds_epu8(d, s); }
};
struct CombineSub {  // sat(d - s)
  static uint32_t One(uint32_t s, uint32_t d, const Weights&) { return pixel::SatSub(d, s); }
  static __m128i Four(__m128i s, __m128i d, const Weights&) { return _mm_subs_epu8(d, s); }
};
struct CombineReverseSub {  // sat(s - d)
  static uint32_t One(uint32_t s, uint32_t d, const Weights&) { return pixel::SatSub(s, d); }
  static __m128i Four(__m128i s, __m128i d, const Weights&) { return _mm_subs_epu8(s, d); }
};
struct CombineMix {  // ((s * (255 - f)) >> 8) + ((d * f) >> 8)
  static uint32_t One(uint32_t s, uint32_t d, const Weights& w) { return pixel::MixEach(s, d, w.g, w.f); }
  static __m128i Four(__m128i s, __m128i d, const Weights& w) { return pixel::MixEach4(s, d, w.vg, w.vf); }
};
struct CombineMixOnce {  // (s * (255 - f) + d * f) >> 8; both products stay below 255 * 255
  static uint32_t One(uint32_t s, uint32_t d, const Weights& w) { return pixel::MixOnce(s, d, w.g, w.f); }
  static __m128i Four(__m128i s, __m128i d, const Weights& w) { return pixel::MixOnce4(s, d, w.vg, w.vf); }
};
struct CombineAddScaled {  // sat(d + ((s * (255 - f)) >> 8))
  static uint32_t One(uint32_t s, uint32_t d, const Weights& w) { return pixel::SatAddScaled(d, s, w.g); }
  static __m128i Four(__m128i s, __m128i d, const Weights& w) { return _mm_adds_epu8(d, pixel::Scale4(s, w.vg)); }
};
struct CombineSubScaled {  // sat(d - ((s * (255 - f)) >> 8))
  static uint32_t One(uint32_t s, uint32_t d, const Weights& w) { return pixel::SatSubScaled(d, s, w.g); }
  static __m128i Four(__m128i s, __m128i d, const Weights& w) { return _mm_subs_epu8(d, pixel::Scale4(s, w.vg)); }
};
struct CombineAlpha {  // a = alpha of s: ((s * a) >> 8) + ((d * (255 - a)) >> 8)
  static uint32_t One(uint32_t s, uint32_t d, const Weights&) { return pixel::AlphaMixEach(s, d); }
  static __m128i Four(__m128i s, __m128i d, const Weights&) { return pixel::AlphaMixEach4(s, d); }
};

// The combines of the scaled blits; the bilinear forms of Sub and Mix differ
// from the nearest ones (Sub takes the destination from the sample, Mix
// rounds once over both products).
enum StretchOp {
  kStretchCopy,
  kStretchAdd,
  kStretchSub,
  kStretchMix,
  kStretchAddScaled,
  kStretchSubScaled,
  kStretchAlpha,
  kStretchOps
};

using StretchFn = void (*)(TKSurface& dst, const uint32_t* source, int srcW, int srcH, const StretchSpan& span,
                           const Weights& w);

// nullptr where the op has no form with that sampling.
struct StretchKernels {
  StretchFn nearest[kStretchOps];
  StretchFn bilinear[kStretchOps];
};

StretchKernels PlainStretchKernels();
StretchKernels Sse2StretchKernels();
// The SSE2 table with the eight-pixel bilinear loops; only where
// WideBilinearAvailable().
StretchKernels Avx2StretchKernels();

// The table in force, chosen once (plain, AVX2 when the processor has it and
// the wide loops are enabled, else SSE2) and again when the kernel switch moves.
const StretchKernels& StretchTable();
void SelectStretchKernels();

// Whether this processor runs the eight-pixel loops, and a switch that lets
// tests and benchmarks fall back to the four-pixel ones (it chooses the
// table again).
bool WideBilinearAvailable();
bool WideBilinearEnabled();
void SetWideBilinearEnabled(bool enabled);

}  // namespace tk_scale
