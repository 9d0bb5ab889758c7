// The SSE2 loops of the scaled blits: four destination pixels per step.
// Every row steps through the same source columns, so they are worked out
// once per block of columns; the rows then only look them up.

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "surface/bilinear.h"
#include "surface/scale_kernels.h"

namespace tk_scale {

namespace {

// Bounds the lookup arrays on the stack, so a span of any width is drawn in vertical strips of at
// most this many columns.
constexpr int32_t kColumnBlock = 1024;

// The intrinsic takes its highest lane first, so index[3] is passed first and index[0] lands in
// the lowest lane. A store then writes the pixels in left-to-right order.
inline __m128i Gather4(const uint32_t* src, const uint32_t* index) {
  return _mm_set_epi32(static_cast<int>(src[index[3]]), static_cast<int>(src[index[2]]),
                       static_cast<int>(src[index[1]]), static_cast<int>(src[index[0]]));
}

// Draws the span strip by strip, with the column lookups of a strip shared by its rows. Results
// must match PlainNearest pixel for pixel, which is why the leftover columns go through the same
// Combine::One.
template <typename Combine>
void FastNearest(TKSurface& dst, const uint32_t* source, int srcW, int srcH, const StretchSpan& span,
                 const Weights& w) {
  constexpr bool kCopy = std::is_same_v<Combine, CombineCopy>;
  uint32_t index[kColumnBlock];
  for (int32_t first = 0; first < span.columns; first += kColumnBlock) {
    const int32_t n = std::min(kColumnBlock, span.columns - first);
    // The product wraps modulo 2^32 just as repeated addition does, so a strip starts at exactly
    // the u the plain loop would have reached.
    uint32_t u = span.uStart + static_cast<uint32_t>(first) * span.du;
    for (int32_t i = 0; i < n; ++i, u += span.du) index[i] = ClampIndex(u >> 16, srcW);

    uint32_t v = span.vStart;
    // v >> 16 is at most 65535, so with a non-empty source this start value matches no row and the
    // first row of each strip is really drawn.
    uint32_t previousRow = UINT32_MAX;
    const uint32_t* previousOut = nullptr;
    for (int32_t j = 0; j < span.rows; ++j, v += span.dv) {
      const uint32_t row = ClampIndex(v >> 16, srcH);
      uint32_t* out = DestinationRow(dst, span, j) + first;
      // Only the copy may reuse a finished row: the other combines also depend on what the
      // destination row already held.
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

// Same strip scheme as FastNearest, but the horizontal weights are kept per column as well, since
// they too are the same on every row. Vertical weights are set once per row.
template <typename Combine>
void FastBilinear(TKSurface& dst, const uint32_t* source, int srcW, int srcH, const StretchSpan& span,
                  const Weights& w) {
  uint32_t index[kColumnBlock];
  alignas(16) __m128i horizontal[kColumnBlock];
  for (int32_t first = 0; first < span.columns; first += kColumnBlock) {
    const int32_t n = std::min(kColumnBlock, span.columns - first);
    uint32_t u = span.uStart + static_cast<uint32_t>(first) * span.du;
    for (int32_t i = 0; i < n; ++i, u += span.du) {
      const int16_t fu = static_cast<int16_t>((u >> 8) & 255u);
      const int16_t gu = static_cast<int16_t>(255 - fu);
      index[i] = ClampIndex(u >> 16, srcW);
      // Low four lanes hold 255 - fu for one pixel's channels, high four hold fu for its right
      // neighbour's. For u = 0x00028000 the index is 2 and the weights are 127 and 128; a pair
      // sums to 255, not 256.
      horizontal[i] = _mm_set_epi16(fu, fu, fu, fu, gu, gu, gu, gu);
    }

    uint32_t v = span.vStart;
    for (int32_t j = 0; j < span.rows; ++j, v += span.dv) {
      const uint32_t fv = (v >> 8) & 255u;
      // The row weights also sum to 255: fv = 64 gives 191 for the upper row and 64 for the lower.
      const __m128i top = _mm_set1_epi16(static_cast<int16_t>(255u - fv));
      const __m128i bottom = _mm_set1_epi16(static_cast<int16_t>(fv));
      const uint32_t* src0 = source + static_cast<size_t>(ClampIndex(v >> 16, srcH)) * static_cast<size_t>(srcW);
      const uint32_t* src1 = src0 + srcW;
      uint32_t* out = DestinationRow(dst, span, j) + first;
      int32_t i = 0;
      for (; i + 4 <= n; i += 4) {
        // Each call handles one destination pixel at 16 bits per channel; the four results are
        // then packed into one register, in column order, for the combine.
        const __m128i s0 = bilinear::SampleSumsPacked(src0 + index[i], src1 + index[i], horizontal[i], top, bottom);
        const __m128i s1 =
            bilinear::SampleSumsPacked(src0 + index[i + 1], src1 + index[i + 1], horizontal[i + 1], top, bottom);
        const __m128i s2 =
            bilinear::SampleSumsPacked(src0 + index[i + 2], src1 + index[i + 2], horizontal[i + 2], top, bottom);
        const __m128i s3 =
            bilinear::SampleSumsPacked(src0 + index[i + 3], src1 + index[i + 3], horizontal[i + 3], top, bottom);
        const __m128i b = bilinear::PackSums4(s0, s1, s2, s3);
        __m128i* o = reinterpret_cast<__m128i*>(out + i);
        if constexpr (std::is_same_v<Combine, CombineCopy>)
          _mm_storeu_si128(o, b);
        else
          _mm_storeu_si128(o, Combine::Four(b, _mm_loadu_si128(o), w));
      }
      // The strip keeps only the clamped index and the vector weights, so the tail rebuilds u from
      // the absolute column first + i to get the fraction the plain sampler wants.
      uint32_t ut = span.uStart + static_cast<uint32_t>(first + i) * span.du;
      for (; i < n; ++i, ut += span.du)
        out[i] = Combine::One(bilinear::SamplePlain(src0 + index[i], src1 + index[i], (ut >> 8) & 255u, fv), out[i], w);
    }
  }
}

}  // namespace

// Must fill the same slots with the same combines as PlainStretchKernels, so that changing tables
// never changes the picture or turns a valid slot into nullptr.
StretchKernels Sse2StretchKernels() {
  StretchKernels k{};
  k.nearest[kStretchCopy] = FastNearest<CombineCopy>;
  k.nearest[kStretchAdd] = FastNearest<CombineAdd>;
  k.nearest[kStretchSub] = FastNearest<CombineSub>;
  k.nearest[kStretchMix] = FastNearest<CombineMix>;
  k.nearest[kStretchAddScaled] = FastNearest<CombineAddScaled>;
  k.nearest[kStretchSubScaled] = FastNearest<CombineSubScaled>;
  k.nearest[kStretchAlpha] = FastNearest<CombineAlpha>;
  k.bilinear[kStretchCopy] = FastBilinear<CombineCopy>;
  k.bilinear[kStretchAdd] = FastBilinear<CombineAdd>;
  k.bilinear[kStretchSub] = FastBilinear<CombineReverseSub>;
  k.bilinear[kStretchMix] = FastBilinear<CombineMixOnce>;
  k.bilinear[kStretchAddScaled] = FastBilinear<CombineAddScaled>;
  return k;
}

}  // namespace tk_scale
