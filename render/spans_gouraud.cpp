// Gouraud spans: a shadeTable entry per pixel from the interpolated level.

#include "core/kernel_mode.h"
#include "render/raster.h"

namespace raster {
namespace {

// Drawn when zbuf < z (signed); only the opaque span writes depth.
template <class K, int Op, bool Depth>
void GouraudSpanT(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const uint32_t* shade = device.material.shadeTable;
  const uint32_t opacity = static_cast<uint32_t>(device.opacity);
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    uint32_t* p = b.frame;
    uint32_t* zb = b.depth;
    uint32_t z = b.z;                                          // 0.32
    const uint32_t dz = static_cast<uint32_t>(b.dz);           // 0.32 per pixel
    uint32_t level = static_cast<uint32_t>(b.value[0]);        // 8.16
    const uint32_t dlevel = static_cast<uint32_t>(b.step[0]);  // 8.16 per pixel
    for (int32_t n = b.count; n > 0; --n, ++p, level += dlevel) {
      const uint32_t s = shade[(level >> 16) & 0xFF];
      if constexpr (Depth) {
        const bool pass = DepthPasses<kSignedLess>(*zb, z);
        if (pass) {
          *p = Blend<Op, K>(s, *p, opacity);
          if constexpr (Op == kOpaque) *zb = z;
        }
        ++zb;
        z += dz;
      } else {
        *p = Blend<Op, K>(s, *p, opacity);
      }
    }
  }
}

template <class K>
SpanFn GouraudSpanK(int blendMode, bool depth) {
  switch (blendMode) {
    case 0:
      return depth ? GouraudSpanT<K, kOpaque, true> : GouraudSpanT<K, kOpaque, false>;
    case 1:
      return depth ? GouraudSpanT<K, kAdd, true> : GouraudSpanT<K, kAdd, false>;
    case 2:
      return depth ? GouraudSpanT<K, kSub, true> : GouraudSpanT<K, kSub, false>;
    case 4:
      return depth ? GouraudSpanT<K, kHalf, true> : GouraudSpanT<K, kHalf, false>;
    case 16:
      return depth ? GouraudSpanT<K, kAddScaled, true> : GouraudSpanT<K, kAddScaled, false>;
    case 8:
    case 64:
      return depth ? GouraudSpanT<K, kMix, true> : GouraudSpanT<K, kMix, false>;
    default:
      return nullptr;
  }
}

}  // namespace

SpanFn GouraudSpan(int blendMode, bool depth) {
  return UsePlainKernels() ? GouraudSpanK<Plain>(blendMode, depth) : GouraudSpanK<Packed>(blendMode, depth);
}

}  // namespace raster
