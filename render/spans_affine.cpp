// Affine textured spans (mode 5) and the projected-decal span: u, v in 8.24
// (one texture period = 2^24) stepped linearly.

#include "core/kernel_mode.h"
#include "render/raster.h"
#include "render/span_lanes.h"

namespace raster {
namespace {

// U = u << lw, V = v << lh (see TexAddress).
template <class K, Sampling S>
inline uint32_t Sample(const TexAddress& t, uint64_t U, uint64_t V) {
  const uint32_t i = t.IndexShifted(U, V);
  if constexpr (S == Sampling::kBilinear)
    return Bilinear<K>(t.pixels, i, t.maskW + 1, TexAddress::FracShifted(U), TexAddress::FracShifted(V));
  else
    return t.pixels[i];
}

// Point sampled: zbuf <= z (signed); bilinear: z > zbuf (unsigned). Only the
// opaque span writes depth.
template <class K, int Op, Sampling S, DepthBuffer D>
void AffineSpanT(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const TexAddress t(device.texture1);
  const uint32_t opacity = static_cast<uint32_t>(device.opacity);
  constexpr bool kFilter = S == Sampling::kBilinear;
  constexpr bool kDepth = D == DepthBuffer::kTested;
  constexpr int kTest = kFilter ? kUnsignedGreater : kSignedLessEqual;
  // DrawRunLanes reads and tests zb for every pixel, so a span without depth has to stay with the
  // loops below, and the Plain kernel stays there as well.
  constexpr bool kLanes = std::is_same_v<K, Packed> && kDepth;
  // With 24 fraction bits, point sampling needs lw + lh <= 24, and filtering also needs lw and lh
  // <= 16. A 256 by 256 texture (lw = lh = 8) passes both, with its row bits reached by a shift of
  // 24 - 8 - 8 = 8.
  const bool lanesFit = kFilter ? RunLanes<24>::FitsFiltered(t) : RunLanes<24>::FitsPoint(t);
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    uint32_t* p = b.frame;
    uint32_t* zb = b.depth;
    uint32_t z = b.z;                                 // 0.32
    const uint32_t dz = static_cast<uint32_t>(b.dz);  // 0.32 per pixel
    if constexpr (kLanes) {
      // The length test also keeps an empty block away from DrawRunLanes, which draws before it
      // looks at the count and so needs n >= 1.
      if (lanesFit && b.count >= kLeastLaneRun) {
        RunLanes<24> lanes(t, b.value[0], b.step[0], b.value[1], b.step[1], z, dz);
        DrawRunLanes<S, kTest, Op>(t, lanes, p, zb, b.count, opacity);
        // p, zb and z need no advance here, since the next block loads its own.
        continue;
      }
    }
    // 8.24 u, v (one texture period = 2^24), kept shifted left by lw, lh.
    uint64_t u = t.ShiftU(b.value[0]), v = t.ShiftV(b.value[1]);
    // The steps take the same shifts as the positions, so one addition per pixel keeps the shifted
    // values exact.
    const uint64_t du = t.ShiftU(b.step[0]), dv = t.ShiftV(b.step[1]);
    int32_t n = b.count;
    if constexpr (kFilter) {
      // Four filtered samples per step; every texel is read whatever the
      // depth test says (every position addresses inside the block).
      const uint32_t width = t.maskW + 1;
      // A count of 10 gives two groups here and leaves two pixels to the single-pixel loop below,
      // which goes on from the same p, zb, z, u and v.
      for (; n >= kSamplesPerStep; n -= kSamplesPerStep, p += kSamplesPerStep) {
        uint32_t index[kSamplesPerStep], fu[kSamplesPerStep], fv[kSamplesPerStep], s[kSamplesPerStep];
        for (int k = 0; k < kSamplesPerStep; ++k, u += du, v += dv) {
          index[k] = t.IndexShifted(u, v);
          fu[k] = TexAddress::FracShifted(u);
          fv[k] = TexAddress::FracShifted(v);
        }
        Bilinear4<K>(t.pixels, width, index, fu, fv, s);
        for (int k = 0; k < kSamplesPerStep; ++k) {
          if constexpr (kDepth) {
            if (DepthPasses<kTest>(zb[k], z)) {
              p[k] = Blend<Op, K>(s[k], p[k], opacity);
              if constexpr (Op == kOpaque) zb[k] = z;
            }
            // Stepped outside the test, so that a hidden pixel still moves z on to its neighbour's
            // depth.
            z += dz;
          } else {
            p[k] = Blend<Op, K>(s[k], p[k], opacity);
          }
        }
        if constexpr (kDepth) zb += kSamplesPerStep;
      }
    }
    // Draws whole point-sampled spans and the last one to three pixels of filtered ones. Here the
    // texture is read after the depth test, so a hidden pixel costs no sample.
    for (; n > 0; --n, ++p) {
      if constexpr (kDepth) {
        if (DepthPasses<kTest>(*zb, z)) {
          *p = Blend<Op, K>(Sample<K, S>(t, u, v), *p, opacity);
          if constexpr (Op == kOpaque) *zb = z;
        }
        ++zb;
        z += dz;
      } else {
        *p = Blend<Op, K>(Sample<K, S>(t, u, v), *p, opacity);
      }
      u += du;
      v += dv;
    }
  }
}

// Turns the run-time blend code into a span compiled for it, which keeps the choice out of the
// pixel loops. A code outside the listed ones gives nullptr.
template <class K, Sampling S, DepthBuffer D>
SpanFn ByCode(int blendMode) {
  // A request for kHalf is met by a different blend when filtered: kHalfAlpha instead of kHalf.
  constexpr int kHalfOp = S == Sampling::kBilinear ? kHalfAlpha : kHalf;
  switch (blendMode) {
    case kOpaque:
      return AffineSpanT<K, kOpaque, S, D>;
    case kAdd:
      return AffineSpanT<K, kAdd, S, D>;
    case kSub:
      return AffineSpanT<K, kSub, S, D>;
    case kHalf:
      return AffineSpanT<K, kHalfOp, S, D>;
    case kMix:
      return AffineSpanT<K, kMix, S, D>;
    case kAddScaled:
      return AffineSpanT<K, kAddScaled, S, D>;
    case kAlphaMix:
      return AffineSpanT<K, kAlphaMix, S, D>;
    default:
      return nullptr;
  }
}

// Projected image: drawn where z > zbuf (unsigned) and 0 < u, v < 2^24; the
// filtered sample (weights out of 256) is subtracted from the frame; depth
// is not written.
void DecalSpanT(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const TexAddress t(device.texture1);
  const uint32_t width = t.maskW + 1;
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    uint32_t* p = b.frame;
    uint32_t* zb = b.depth;
    uint32_t z = b.z;                                 // 0.32
    const uint32_t dz = static_cast<uint32_t>(b.dz);  // 0.32 per pixel
    int32_t u = b.value[0], v = b.value[1];           // 8.24
    const int32_t du = b.step[0], dv = b.step[1];
    // The steps sit in the loop header, so the continue for a rejected pixel still advances
    // everything.
    for (int32_t n = b.count; n > 0; --n, ++p, ++zb, z += dz, u = WrapAdd(u, du), v = WrapAdd(v, dv)) {
      const uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
      // Subtracting 1 as unsigned folds both bounds into one comparison: 0 wraps to 0xFFFFFFFF and
      // fails, 1 becomes 0 and passes, 0xFFFFFF passes, 0x1000000 fails, and negative positions
      // are huge values that fail too.
      if (!(z > *zb && uu - 1u < 0xFFFFFFu && vv - 1u < 0xFFFFFFu)) continue;
      const uint32_t i = t.Index(u, v);
      const uint32_t fu = t.FracU(u), fv = t.FracV(v);
      // Taking the fractions from 256 lets the weights add up to at most 256, so a channel stays
      // within 255 after the final shift and cannot spill into the next. With fu = 64 and fv =
      // 128, w00 = 96, w10 = 32, w01 = 96 and w11 = 32. Truncation can lose a little: fu = fv = 1
      // gives 254 in all.
      const uint32_t a = 256 - fu, c = 256 - fv;
      const uint32_t w00 = (c * a) >> 8, w10 = (c * fu) >> 8, w01 = (a * fv) >> 8, w11 = (fv * fu) >> 8;
      const uint32_t* s = t.pixels;
      uint32_t sample = 0;
      // k takes 0, 8 and 16, so the top byte of sample stays 0.
      for (int k = 0; k < 24; k += 8)
        sample |= ((w00 * Channel(s[i], k) + w10 * Channel(s[i + 1], k) + w01 * Channel(s[i + width], k) +
                    w11 * Channel(s[i + width + 1], k)) >>
                   8)
                  << k;
      *p = pixel::SatSub(*p, sample);
    }
  }
}

template <class K>
SpanFn AffineSpanK(int blendMode, DepthBuffer depth, Sampling sampling) {
  constexpr Sampling kPoint = Sampling::kPoint, kBilinear = Sampling::kBilinear;
  constexpr DepthBuffer kTested = DepthBuffer::kTested, kIgnored = DepthBuffer::kIgnored;
  if (depth == kTested)
    return sampling == kBilinear ? ByCode<K, kBilinear, kTested>(blendMode) : ByCode<K, kPoint, kTested>(blendMode);
  // Without depth the filtered member adds for every code.
  if (sampling == kBilinear) return AffineSpanT<K, kAdd, kBilinear, kIgnored>;
  // An unlisted blend code can give nullptr here, unlike on the filtered path just above, which
  // ignores the code.
  return ByCode<K, kPoint, kIgnored>(blendMode);
}

}  // namespace

// The kernel is fixed in the returned pointer: a later change of UsePlainKernels has no effect on
// a span function already picked.
SpanFn AffineSpan(int blendMode, DepthBuffer depth, Sampling sampling) {
  return UsePlainKernels() ? AffineSpanK<Plain>(blendMode, depth, sampling)
                           : AffineSpanK<Packed>(blendMode, depth, sampling);
}

SpanFn DecalSpan() { return DecalSpanT; }

}  // namespace raster
