// Gouraud spans: a shadeTable entry per pixel from the interpolated level.

#include "render/raster.h"

namespace raster {
namespace {

// Drawn when zbuf < z (signed); only the opaque span writes depth.
template <int Op, bool Depth>
void GouraudSpanT(const CRenderDevice& device, const SpanBlock& b) {
  uint32_t* p = b.frame;
  uint32_t* zb = b.depth;
  uint32_t z = b.z;                                 // 0.32
  const uint32_t dz = static_cast<uint32_t>(b.dz);  // 0.32 per pixel
  uint32_t level = static_cast<uint32_t>(b.value[0]);        // 8.16
  const uint32_t dlevel = static_cast<uint32_t>(b.step[0]);  // 8.16 per pixel
  const uint32_t* shade = device.material.shadeTable;
  const uint32_t opacity = static_cast<uint32_t>(device.opacity);
  for (int32_t n = b.count; n > 0; --n, ++p, level += dlevel) {
    const uint32_t s = shade[(level >> 16) & 0xFF];
    if constexpr (Depth) {
      const bool pass = DepthPasses<kSignedLess>(*zb, z);
      if (pass) {
        *p = Blend<Op>(s, *p, opacity);
        if constexpr (Op == kOpaque) *zb = z;
      }
      ++zb;
      z += dz;
    } else {
      *p = Blend<Op>(s, *p, opacity);
    }
  }
}

}  // namespace

SpanFn GouraudSpan(int blendMode, bool depth) {
  switch (blendMode) {
    case 0: return depth ? GouraudSpanT<kOpaque, true> : GouraudSpanT<kOpaque, false>;
    case 1: return depth ? GouraudSpanT<kAdd, true> : GouraudSpanT<kAdd, false>;
    case 2: return depth ? GouraudSpanT<kSub, true> : GouraudSpanT<kSub, false>;
    case 4: return depth ? GouraudSpanT<kHalf, true> : GouraudSpanT<kHalf, false>;
    case 16: return depth ? GouraudSpanT<kAddScaled, true> : GouraudSpanT<kAddScaled, false>;
    case 8:
    case 64: return depth ? GouraudSpanT<kMix, true> : GouraudSpanT<kMix, false>;
    default: return nullptr;
  }
}

}  // namespace raster
