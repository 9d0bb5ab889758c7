// Affine textured spans (mode 5) and the projected-decal span: u, v in 8.24
// (one texture period = 2^24) stepped linearly.

#include "render/raster.h"

namespace raster {
namespace {

template <bool Filter>
inline uint32_t Sample(const TexAddress& t, int32_t u, int32_t v) {
  const uint32_t i = t.Index(u, v);
  if constexpr (Filter) return Bilinear(t.pixels, i, t.maskW + 1, t.FracU(u), t.FracV(v));
  else return t.pixels[i];
}

// Point sampled: zbuf <= z (signed); bilinear: z > zbuf (unsigned). Only the
// opaque span writes depth.
template <int Op, bool Filter, bool Depth>
void AffineSpanT(const CRenderDevice& device, const SpanBlock& b) {
  const TexAddress t(device.texture1);
  uint32_t* p = b.frame;
  uint32_t* zb = b.depth;
  uint32_t z = b.z;                                 // 0.32
  const uint32_t dz = static_cast<uint32_t>(b.dz);  // 0.32 per pixel
  int32_t u = b.value[0], v = b.value[1];           // 8.24
  const int32_t du = b.step[0], dv = b.step[1];     // 8.24 per pixel
  const uint32_t opacity = static_cast<uint32_t>(device.opacity);
  constexpr int kTest = Filter ? kUnsignedGreater : kSignedLessEqual;
  for (int32_t n = b.count; n > 0; --n, ++p) {
    if constexpr (Depth) {
      if (DepthPasses<kTest>(*zb, z)) {
        *p = Blend<Op>(Sample<Filter>(t, u, v), *p, opacity);
        if constexpr (Op == kOpaque) *zb = z;
      }
      ++zb;
      z += dz;
    } else {
      *p = Blend<Op>(Sample<Filter>(t, u, v), *p, opacity);
    }
    u = WrapAdd(u, du);
    v = WrapAdd(v, dv);
  }
}

template <bool Filter, bool Depth>
SpanFn ByCode(int blendMode) {
  constexpr int kHalfOp = Filter ? kHalfAlpha : kHalf;
  switch (blendMode) {
    case 0: return AffineSpanT<kOpaque, Filter, Depth>;
    case 1: return AffineSpanT<kAdd, Filter, Depth>;
    case 2: return AffineSpanT<kSub, Filter, Depth>;
    case 4: return AffineSpanT<kHalfOp, Filter, Depth>;
    case 8: return AffineSpanT<kMix, Filter, Depth>;
    case 16: return AffineSpanT<kAddScaled, Filter, Depth>;
    case 64: return AffineSpanT<kAlphaMix, Filter, Depth>;
    default: return nullptr;
  }
}

// Projected image: drawn where z > zbuf (unsigned) and 0 < u, v < 2^24; the
// filtered sample (weights out of 256) is subtracted from the frame; depth
// is not written.
void DecalSpanT(const CRenderDevice& device, const SpanBlock& b) {
  const TexAddress t(device.texture1);
  const uint32_t width = t.maskW + 1;
  uint32_t* p = b.frame;
  uint32_t* zb = b.depth;
  uint32_t z = b.z;                                 // 0.32
  const uint32_t dz = static_cast<uint32_t>(b.dz);  // 0.32 per pixel
  int32_t u = b.value[0], v = b.value[1];           // 8.24
  const int32_t du = b.step[0], dv = b.step[1];
  for (int32_t n = b.count; n > 0; --n, ++p, ++zb, z += dz, u = WrapAdd(u, du), v = WrapAdd(v, dv)) {
    const uint32_t uu = static_cast<uint32_t>(u), vv = static_cast<uint32_t>(v);
    if (!(z > *zb && uu - 1u < 0xFFFFFFu && vv - 1u < 0xFFFFFFu)) continue;
    const uint32_t i = t.Index(u, v);
    const uint32_t fu = t.FracU(u), fv = t.FracV(v);
    const uint32_t a = 256 - fu, c = 256 - fv;
    const uint32_t w00 = (c * a) >> 8, w10 = (c * fu) >> 8, w01 = (a * fv) >> 8, w11 = (fv * fu) >> 8;
    const uint32_t* s = t.pixels;
    uint32_t sample = 0;
    for (int k = 0; k < 24; k += 8)
      sample |= ((w00 * Lane(s[i], k) + w10 * Lane(s[i + 1], k) + w01 * Lane(s[i + width], k) +
                  w11 * Lane(s[i + width + 1], k)) >> 8) << k;
    *p = SubSat(*p, sample);
  }
}

}  // namespace

SpanFn AffineSpan(int blendMode, bool depth, bool bilinear) {
  if (depth) return bilinear ? ByCode<true, true>(blendMode) : ByCode<false, true>(blendMode);
  // Without depth the filtered member adds for every code.
  if (bilinear) return AffineSpanT<kAdd, true, false>;
  return ByCode<false, false>(blendMode);
}

SpanFn DecalSpan() { return DecalSpanT; }

}  // namespace raster
