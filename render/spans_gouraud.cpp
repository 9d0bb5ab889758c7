// Gouraud spans: a shadeTable entry per pixel from the interpolated level.

#include "core/kernel_mode.h"
#include "render/raster.h"

namespace raster {
namespace {

// Drawn when zbuf < z (signed); only the opaque span writes depth.
template <class K, int Op, DepthBuffer Depth>
void GouraudSpanT(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const uint32_t* shade = device.material.shadeTable;
  const uint32_t opacity = static_cast<uint32_t>(device.opacity);
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    uint32_t* p = b.frame;
    uint32_t* zb = b.depth;
    uint32_t z = b.z;                                          // 0.32
    const uint32_t dz = static_cast<uint32_t>(b.dz);           // 0.32 per pixel
    // The level is held unsigned so that stepping wraps instead of overflowing; a negative step
    // works as its two's complement.
    uint32_t level = static_cast<uint32_t>(b.value[0]);        // 8.16
    const uint32_t dlevel = static_cast<uint32_t>(b.step[0]);  // 8.16 per pixel
    for (int32_t n = b.count; n > 0; --n, ++p, level += dlevel) {
      // Bits 16..23 are the table entry: 0x7F8000 reads entry 127, and one step of 0x8000 later
      // 0x800000 reads entry 128. The mask keeps the index within 0..255 even when the level has
      // run past either end.
      const uint32_t s = shade[(level >> 16) & 0xFF];
      if constexpr (Depth == DepthBuffer::kTested) {
        const bool pass = DepthPasses<kSignedLess>(*zb, z);
        if (pass) {
          *p = Blend<Op, K>(s, *p, opacity);
          if constexpr (Op == kOpaque) *zb = z;
        }
        // These advance outside the pass test, so a hidden pixel still moves the depth on. They
        // are not in the loop header because the untested variant does not use depth.
        ++zb;
        z += dz;
      } else {
        *p = Blend<Op, K>(s, *p, opacity);
      }
    }
  }
}

template <class K, DepthBuffer Depth>
SpanFn GouraudSpanK(int blendMode) {
  switch (blendMode) {
    case kOpaque:
      return GouraudSpanT<K, kOpaque, Depth>;
    case kAdd:
      return GouraudSpanT<K, kAdd, Depth>;
    case kSub:
      return GouraudSpanT<K, kSub, Depth>;
    case kHalf:
      return GouraudSpanT<K, kHalf, Depth>;
    case kAddScaled:
      return GouraudSpanT<K, kAddScaled, Depth>;
    // kAlphaMix shares the kMix span, while kAddScaled keeps its own, unlike in FlatSpanK.
    case kMix:
    case kAlphaMix:
      return GouraudSpanT<K, kMix, Depth>;
    // An unlisted code gives a null pointer, which must not be called.
    default:
      return nullptr;
  }
}

template <class K>
SpanFn GouraudSpanK(int blendMode, DepthBuffer depth) {
  return depth == DepthBuffer::kTested ? GouraudSpanK<K, DepthBuffer::kTested>(blendMode)
                                       : GouraudSpanK<K, DepthBuffer::kIgnored>(blendMode);
}

}  // namespace

SpanFn GouraudSpan(int blendMode, DepthBuffer depth) {
  return UsePlainKernels() ? GouraudSpanK<Plain>(blendMode, depth) : GouraudSpanK<Packed>(blendMode, depth);
}

}  // namespace raster
