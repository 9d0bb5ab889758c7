#pragma once

// Runs of the textured spans drawn four pixels at once in SSE2 lanes, the
// packed twins of their pixel loops. Only the raster span files include
// this header.

#include <cstdint>

#include "render/raster.h"

namespace raster {

constexpr int kSamplesPerStep = 4;  // pixels, or filtered samples, taken together
// Shorter runs cost less pixel by pixel than their lanes cost to set up.
constexpr int kLeastLaneRun = 8;

// Four pixels of a run at once in SSE2 lanes (the packed twins of the pixel
// loops): lane k holds u + k du, v + k dv and z + k dz, which equal the
// values the loops step to. With F fraction bits below the texture period
// (16 for 16.16 positions, 24 for 8.24), the column bits the loops read
// (bits 24 and up of u << (lw + 24 - F)) are bits F - lw and up of u while
// lw <= F, and the 8 filter bits below them bits F - 8 - lw and up while
// lw <= F - 8; rows alike. The row bits land where the index wants them,
// lw up, from one shift by F - lh - lw while lw + lh <= F.
template <int F>
struct RunLanes {
  __m128i u, v, z, du4, dv4, dz4;
  __m128i shiftU, shiftRow, fracU, fracV, maskW, maskRow;
  template <class T>
  static bool FitsPoint(const T& t) {
    return t.lw + t.lh <= F;
  }
  template <class T>
  static bool FitsFiltered(const T& t) {
    return FitsPoint(t) && t.lw <= F - 8 && t.lh <= F - 8;
  }
  template <class T>
  RunLanes(const T& t, int32_t u0, int32_t du, int32_t v0, int32_t dv, uint32_t z0, uint32_t dz)
      : u(Lanes(static_cast<uint32_t>(u0), static_cast<uint32_t>(du))),
        v(Lanes(static_cast<uint32_t>(v0), static_cast<uint32_t>(dv))),
        z(Lanes(z0, dz)),
        du4(_mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(du) * 4u))),
        dv4(_mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(dv) * 4u))),
        dz4(_mm_set1_epi32(static_cast<int32_t>(dz * 4u))),
        shiftU(_mm_cvtsi32_si128(static_cast<int>(F - t.lw))),
        shiftRow(_mm_cvtsi32_si128(FitsPoint(t) ? static_cast<int>(F - t.lh - t.lw) : 0)),
        fracU(_mm_cvtsi32_si128(FracShift(t.lw))),
        fracV(_mm_cvtsi32_si128(FracShift(t.lh))),
        maskW(_mm_set1_epi32(static_cast<int32_t>(t.maskW))),
        maskRow(_mm_set1_epi32(static_cast<int32_t>(t.maskH << t.lw))) {}
  static __m128i Lanes(uint32_t start, uint32_t step) {
    return _mm_set_epi32(static_cast<int32_t>(start + 3u * step), static_cast<int32_t>(start + 2u * step),
                         static_cast<int32_t>(start + step), static_cast<int32_t>(start));
  }
  // Only read where the texture fits the filter.
  static int FracShift(uint32_t log2) { return log2 <= F - 8 ? static_cast<int>(F - 8 - log2) : 0; }
  // (row << lw) + column of the four.
  TK_ALWAYS_INLINE void Index(uint32_t* index) const {
    const __m128i column = _mm_and_si128(_mm_srl_epi32(u, shiftU), maskW);
    const __m128i row = _mm_and_si128(_mm_srl_epi32(v, shiftRow), maskRow);
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_add_epi32(row, column));
  }
  // The filter fractions as Bilinear4Packed takes them: fu of the four, then fv.
  TK_ALWAYS_INLINE __m128i Fractions() const {
    const __m128i byte = _mm_set1_epi32(0xFF);
    return _mm_packs_epi32(_mm_and_si128(_mm_srl_epi32(u, fracU), byte), _mm_and_si128(_mm_srl_epi32(v, fracV), byte));
  }
  TK_ALWAYS_INLINE void Step() {
    u = _mm_add_epi32(u, du4);
    v = _mm_add_epi32(v, dv4);
    z = _mm_add_epi32(z, dz4);
  }
};

// new where the depth test passes, old elsewhere, lane by lane: the test is
// zbuf <= z signed, or z > zbuf unsigned (compared with the sign bits
// flipped).
template <int Test>
TK_ALWAYS_INLINE __m128i WhereDepthPasses(__m128i zbuf, __m128i z, __m128i fresh, __m128i old) {
  if constexpr (Test == kSignedLessEqual) {
    const __m128i fail = _mm_cmpgt_epi32(zbuf, z);
    return _mm_or_si128(_mm_and_si128(fail, old), _mm_andnot_si128(fail, fresh));
  } else {
    static_assert(Test == kUnsignedGreater);
    const __m128i sign = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    const __m128i pass = _mm_cmpgt_epi32(_mm_xor_si128(z, sign), _mm_xor_si128(zbuf, sign));
    return _mm_or_si128(_mm_and_si128(pass, fresh), _mm_andnot_si128(pass, old));
  }
}

// A run of n >= 1 pixels from its lanes: samples s (point or filtered),
// depth test Test, then s blended by Op (an opaque write also stores z).
// Whole groups of an opaque run are written by mask; a last group of fewer
// than four pixels, and other blends, pixel by pixel.
template <Sampling S, int Test, int Op, int F, class T>
TK_ALWAYS_INLINE void DrawRunLanes(const T& t, RunLanes<F>& lanes, uint32_t* p, uint32_t* zb, int32_t n,
                                   uint32_t opacity) {
  for (;;) {
    alignas(16) uint32_t index[4];
    lanes.Index(index);
    __m128i s;
    if constexpr (S == Sampling::kPoint) {
      const uint32_t* texels = t.pixels;
      s = _mm_set_epi32(static_cast<int32_t>(texels[index[3]]), static_cast<int32_t>(texels[index[2]]),
                        static_cast<int32_t>(texels[index[1]]), static_cast<int32_t>(texels[index[0]]));
    } else {
      s = Bilinear4Packed(t.pixels, t.maskW + 1, index, lanes.Fractions());
    }
    if (Op == kOpaque && n >= kSamplesPerStep) {
      const __m128i oldZ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zb));
      const __m128i oldP = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), WhereDepthPasses<Test>(oldZ, lanes.z, s, oldP));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(zb), WhereDepthPasses<Test>(oldZ, lanes.z, lanes.z, oldZ));
    } else {
      alignas(16) uint32_t sample[4], depth[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(sample), s);
      _mm_store_si128(reinterpret_cast<__m128i*>(depth), lanes.z);
      const int32_t few = n < kSamplesPerStep ? n : kSamplesPerStep;
      for (int32_t k = 0; k < few; ++k) {
        if (!DepthPasses<Test>(zb[k], depth[k])) continue;
        p[k] = Blend<Op, Packed>(sample[k], p[k], opacity);
        if constexpr (Op == kOpaque) zb[k] = depth[k];
      }
    }
    if (n <= kSamplesPerStep) return;
    n -= kSamplesPerStep;
    p += kSamplesPerStep;
    zb += kSamplesPerStep;
    lanes.Step();
  }
}

}  // namespace raster
