// The plain per-channel loops of the scaled blits: the reference.

#include "surface/bilinear.h"
#include "surface/scale_kernels.h"

namespace tk_scale {

namespace {

// Source positions are 16.16 and advance by addition, with the top half as the index. With uStart
// and du both 0x8000, the columns run 0, 1, 1, 2, so each source pixel inside the row is drawn
// twice.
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

// The top half of u and v picks the upper-left source pixel, and the next eight bits are the
// weights handed to the sampler: v = 0x00014000 gives row 1 with fv = 64. Only the index is
// clamped, so on the last row src1 still points one row past srcH, which the caller must provide.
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
    for (int32_t i = 0; i < span.columns; ++i, u += span.du) {
      const uint32_t x = ClampIndex(u >> 16, srcW);
      out[i] = Combine::One(bilinear::SamplePlain(src0 + x, src1 + x, (u >> 8) & 255u, fv), out[i], w);
    }
  }
}

}  // namespace

// Value initialisation leaves the unset bilinear slots, SubScaled and Alpha, at nullptr. Bilinear
// Mix rounds once: with factor 128 and both channels 201 it gives 200, where the nearest form
// gives 99 + 100 = 199.
StretchKernels PlainStretchKernels() {
  StretchKernels k{};
  k.nearest[kStretchCopy] = PlainNearest<CombineCopy>;
  k.nearest[kStretchAdd] = PlainNearest<CombineAdd>;
  k.nearest[kStretchSub] = PlainNearest<CombineSub>;
  k.nearest[kStretchMix] = PlainNearest<CombineMix>;
  k.nearest[kStretchAddScaled] = PlainNearest<CombineAddScaled>;
  k.nearest[kStretchSubScaled] = PlainNearest<CombineSubScaled>;
  k.nearest[kStretchAlpha] = PlainNearest<CombineAlpha>;
  k.bilinear[kStretchCopy] = PlainBilinear<CombineCopy>;
  k.bilinear[kStretchAdd] = PlainBilinear<CombineAdd>;
  k.bilinear[kStretchSub] = PlainBilinear<CombineReverseSub>;
  k.bilinear[kStretchMix] = PlainBilinear<CombineMixOnce>;
  k.bilinear[kStretchAddScaled] = PlainBilinear<CombineAddScaled>;
  return k;
}

}  // namespace tk_scale
