// Flat spans: one colour per face, every blend code of the family, with and
// without the depth buffer.

#include "core/kernel_mode.h"
#include "render/raster.h"

namespace raster {
namespace {

// Depth-tested: drawn when zbuf < z (signed); only the opaque span writes depth.
template <class K, int Op>
void FlatDepth(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const uint32_t opacity = static_cast<uint32_t>(device.opacity);
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    uint32_t* p = b.frame;
    uint32_t* zb = b.depth;
    uint32_t z = b.z;                                 // 0.32
    const uint32_t dz = static_cast<uint32_t>(b.dz);  // 0.32 per pixel
    const uint32_t s = b.colour;
    for (int32_t n = b.count; n > 0; --n, ++p, ++zb, z += dz) {
      if (!DepthPasses<kSignedLess>(*zb, z)) continue;
      *p = Blend<Op, K>(s, *p, opacity);
      if constexpr (Op == kOpaque) *zb = z;
    }
  }
}

template <class K, int Op>
void FlatNoDepth(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const uint32_t opacity = static_cast<uint32_t>(device.opacity);
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    uint32_t* p = b.frame;
    const uint32_t s = b.colour;
    for (int32_t n = b.count; n > 0; --n, ++p) *p = Blend<Op, K>(s, *p, opacity);
  }
}

// The opaque no-depth fill repeats the colour's lowest byte in all four
// bytes (the silhouette pass draws grey levels with it).
void FlatFill(const CRenderDevice&, const SpanBlock* blocks, int spanCount) {
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    const uint32_t s = (b.colour & 0xFFu) * 0x01010101u;
    uint32_t* p = b.frame;
    for (int32_t n = b.count; n > 0; --n) *p++ = s;
  }
}

template <class K>
SpanFn FlatSpanK(int blendMode, DepthBuffer depthBuffer) {
  const bool depth = depthBuffer == DepthBuffer::kTested;
  switch (blendMode) {
    case kOpaque:
      return depth ? FlatDepth<K, kOpaque> : FlatFill;
    case kAdd:
      return depth ? FlatDepth<K, kAdd> : FlatNoDepth<K, kAdd>;
    case kSub:
      return depth ? FlatDepth<K, kSub> : FlatNoDepth<K, kSub>;
    case kHalf:
      return depth ? FlatDepth<K, kHalf> : FlatNoDepth<K, kHalf>;
    case kMix:
    case kAddScaled:
    case kAlphaMix:
      return depth ? FlatDepth<K, kMix> : FlatNoDepth<K, kMix>;
    default:
      return nullptr;
  }
}

}  // namespace

SpanFn FlatSpan(int blendMode, DepthBuffer depth) {
  return UsePlainKernels() ? FlatSpanK<Plain>(blendMode, depth) : FlatSpanK<Packed>(blendMode, depth);
}

SpanFn FlatFillNoDepthSpan() { return FlatFill; }

}  // namespace raster
