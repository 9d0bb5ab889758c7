// Bump-mapped light (mode 10) and the texture and environment average
// (mode 14). u, v, eu, ev are 8.24 (one texture period = 2^24); the light
// spot is looked up at the top 8 fraction bits of eu, ev moved by the bump
// deltas.

#include "core/kernel_mode.h"
#include "render/raster.h"

namespace raster {
namespace {

// Walks every pixel of the spans that passes z > zbuf (unsigned), with u, v,
// eu, ev stepped in 8.24; pixel(p, zb, z, u, v, eu, ev) draws it.
template <class PixelFn>
inline void ForEachLitPixel(const SpanBlock* blocks, int spanCount, PixelFn&& pixel) {
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    uint32_t* p = b.frame;
    uint32_t* zb = b.depth;
    uint32_t z = b.z;                                                          // 0.32
    const uint32_t dz = static_cast<uint32_t>(b.dz);                           // 0.32 per pixel
    int32_t u = b.value[0], v = b.value[1], eu = b.value[2], ev = b.value[3];  // 8.24
    const int32_t du = b.step[0], dv = b.step[1], deu = b.step[2], dev = b.step[3];
    for (int32_t n = b.count; n > 0; --n, ++p, ++zb, z += dz, u = WrapAdd(u, du), v = WrapAdd(v, dv),
                 eu = WrapAdd(eu, deu), ev = WrapAdd(ev, dev)) {
      if (!DepthPasses<kUnsignedGreater>(*zb, z)) continue;
      pixel(p, zb, z, u, v, eu, ev);
    }
  }
}

// Point sampled: lightSpot with a quarter boost, colour lanes saturate,
// alpha 0; opaque, z > zbuf (unsigned), depth written.
void BumpPointSpan(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const TexAddress t(device.texture1);
  const BumpDelta* deltas = device.bumpDeltas;
  const uint8_t* spot = device.lightSpot.data();
  auto pixel = [&](uint32_t* p, uint32_t* zb, uint32_t z, int32_t u, int32_t v, int32_t eu, int32_t ev) {
    const uint32_t i = t.Index(u, v);
    const uint32_t texel = t.pixels[i];
    const uint32_t column = static_cast<uint32_t>((eu >> 16) + deltas[i].dc) & 0xFF;
    const uint32_t row = static_cast<uint32_t>((ev >> 16) + deltas[i].dr) & 0xFF;
    uint32_t light = spot[row * 256 + column];
    light += light >> 2;
    uint32_t r = 0;
    for (int k = 0; k < 24; k += 8) {
      uint32_t c = (Channel(texel, k) * light) >> 8;
      if (c > 255) c = 255;
      r |= c << k;
    }
    *p = r;
    *zb = z;
  };
  ForEachLitPixel(blocks, spanCount, pixel);
}

// Filtered: texel and deltas with the same four weights; each delta's sum
// keeps its low 16 bits and gives a byte after >> 8. No boost; all four
// lanes lit; then the blend code. z > zbuf (unsigned).
template <class K, int Op>
void BumpBilinearSpan(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const TexAddress t(device.texture1);
  const uint32_t width = t.maskW + 1;
  const BumpDelta* deltas = device.bumpDeltas;
  const uint8_t* spot = device.lightSpot.data();
  const uint32_t opacity = static_cast<uint32_t>(device.opacity);
  auto pixel = [&](uint32_t* p, [[maybe_unused]] uint32_t* zb, [[maybe_unused]] uint32_t z, int32_t u, int32_t v,
                   int32_t eu, int32_t ev) {
    const uint32_t i = t.Index(u, v);
    const uint32_t fu = t.FracU(u), fv = t.FracV(v);
    const uint32_t texel = Bilinear<K>(t.pixels, i, width, fu, fv);
    const int32_t w00 = static_cast<int32_t>(((255 - fu) * (255 - fv)) >> 8);
    const int32_t w01 = static_cast<int32_t>(((255 - fu) * fv) >> 8);
    const int32_t w10 = static_cast<int32_t>((fu * (255 - fv)) >> 8);
    const int32_t w11 = static_cast<int32_t>((fu * fv) >> 8);
    const BumpDelta& a = deltas[i];
    const BumpDelta& bb = deltas[i + width];
    const BumpDelta& c = deltas[i + 1];
    const BumpDelta& d = deltas[i + width + 1];
    const uint32_t sdc = static_cast<uint32_t>(w00 * a.dc + w01 * bb.dc + w10 * c.dc + w11 * d.dc);
    const uint32_t sdr = static_cast<uint32_t>(w00 * a.dr + w01 * bb.dr + w10 * c.dr + w11 * d.dr);
    const uint32_t column = (static_cast<uint32_t>(eu >> 16) + ((sdc & 0xFFFF) >> 8)) & 0xFF;
    const uint32_t row = (static_cast<uint32_t>(ev >> 16) + ((sdr & 0xFFFF) >> 8)) & 0xFF;
    const uint32_t light = spot[row * 256 + column];
    *p = Blend<Op, K>(Scale<K>(texel, light), *p, opacity);
    if constexpr (Op == kOpaque) *zb = z;
  };
  ForEachLitPixel(blocks, spanCount, pixel);
}

// (A + B) >> 1 on the colour lanes, alpha 0; opaque, z > zbuf (unsigned).
void EnvironmentSpanT(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const TexAddress t(device.texture1);
  const uint32_t* env = device.texture2->pixels;
  auto pixel = [&](uint32_t* p, uint32_t* zb, uint32_t z, int32_t u, int32_t v, int32_t eu, int32_t ev) {
    const uint32_t a = t.pixels[t.Index(u, v)];
    const uint32_t e = env[t.Index(eu, ev)];
    uint32_t r = 0;
    for (int k = 0; k < 24; k += 8) r |= ((Channel(a, k) + Channel(e, k)) >> 1) << k;
    *p = r;
    *zb = z;
  };
  ForEachLitPixel(blocks, spanCount, pixel);
}

template <class K>
SpanFn BumpBilinearFor(int blendMode) {
  switch (blendMode) {
    case kAdd:
    case kAddScaled:
      return BumpBilinearSpan<K, kAdd>;
    case kSub:
      return BumpBilinearSpan<K, kSub>;
    case kHalf:
      return BumpBilinearSpan<K, kHalfAlpha>;
    case kMix:
      return BumpBilinearSpan<K, kMix>;
    case kAlphaMix:
      return BumpBilinearSpan<K, kAlphaMix>;
    default:
      return BumpBilinearSpan<K, kOpaque>;
  }
}

}  // namespace

SpanFn BumpSpan(int blendMode, Sampling sampling) {
  if (sampling == Sampling::kPoint) return BumpPointSpan;
  return UsePlainKernels() ? BumpBilinearFor<Plain>(blendMode) : BumpBilinearFor<Packed>(blendMode);
}

SpanFn EnvironmentSpan() { return EnvironmentSpanT; }

}  // namespace raster
