// Texture times a colour: the face's shadeTable colour (mode 8) or the
// Gouraud shadeTable colour (mode 9). Opaque, depth written.

#include "core/kernel_mode.h"
#include "render/raster.h"

namespace raster {
namespace {

// Point sampled, zbuf <= z (signed).
template <class K>
void TextureFaceSpanT(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const TexAddress t(device.texture1);
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    uint32_t* p = b.frame;
    uint32_t* zb = b.depth;
    uint32_t z = b.z;                                 // 0.32
    const uint32_t dz = static_cast<uint32_t>(b.dz);  // 0.32 per pixel
    // The slot order differs between spans: here u, v are slots 0 and 1, while TextureGouraudSpanT
    // has the level in slot 0 and u, v in 1 and 2.
    int32_t u = b.value[0], v = b.value[1];           // 8.24
    const int32_t du = b.step[0], dv = b.step[1];
    const uint32_t c = b.colour;  // 0x00RRGGBB
    // All stepping sits in the loop header so that the continue for a hidden pixel still moves
    // depth and texture position on.
    for (int32_t n = b.count; n > 0; --n, ++p, ++zb, z += dz, u = WrapAdd(u, du), v = WrapAdd(v, dv)) {
      // Equal depth passes, so a face drawn again at the same depth replaces the earlier pixel.
      // The test comes before the texture read, which hidden pixels therefore skip.
      if (!DepthPasses<kSignedLessEqual>(*zb, z)) continue;
      *p = Modulate<K>(t.pixels[t.Index(u, v)], c);
      *zb = z;
    }
  }
}

// Point: zbuf <= z (signed); bilinear: z > zbuf (unsigned).
template <class K, Sampling S>
void TextureGouraudSpanT(const CRenderDevice& device, const SpanBlock* blocks, int spanCount) {
  const TexAddress t(device.texture1);
  const uint32_t* shade = device.material.shadeTable;
  for (int spanIndex = 0; spanIndex < spanCount; ++spanIndex) {
    const SpanBlock& b = blocks[spanIndex];
    uint32_t* p = b.frame;
    uint32_t* zb = b.depth;
    uint32_t z = b.z;                                          // 0.32
    const uint32_t dz = static_cast<uint32_t>(b.dz);           // 0.32 per pixel
    uint32_t level = static_cast<uint32_t>(b.value[0]);        // 8.16
    const uint32_t dlevel = static_cast<uint32_t>(b.step[0]);  // 8.16 per pixel
    int32_t u = b.value[1], v = b.value[2];                    // 8.24
    const int32_t du = b.step[1], dv = b.step[2];
    constexpr bool kFilter = S == Sampling::kBilinear;
    // The two tests differ in more than the equal case. With 0x10000000 stored and z = 0x80000000,
    // the signed test sees a negative z and rejects the pixel, while the unsigned one draws it.
    constexpr int kTest = kFilter ? kUnsignedGreater : kSignedLessEqual;
    for (int32_t n = b.count; n > 0; --n, ++p, ++zb, z += dz, level += dlevel, u = WrapAdd(u, du), v = WrapAdd(v, dv)) {
      if (!DepthPasses<kTest>(*zb, z)) continue;
      // The index is shared by both branches: the point sample reads it directly, and the filter
      // uses it as the base texel along with the row width and the fractions.
      const uint32_t i = t.Index(u, v);
      uint32_t texel;
      if constexpr (kFilter)
        texel = Bilinear<K>(t.pixels, i, t.maskW + 1, t.FracU(u), t.FracV(v));
      else
        texel = t.pixels[i];
      *p = Modulate<K>(texel, shade[(level >> 16) & 0xFF]);
      *zb = z;
    }
  }
}

}  // namespace

SpanFn TextureFaceSpan() { return UsePlainKernels() ? TextureFaceSpanT<Plain> : TextureFaceSpanT<Packed>; }
SpanFn TextureGouraudSpan(Sampling sampling) {
  constexpr Sampling kPoint = Sampling::kPoint, kBilinear = Sampling::kBilinear;
  // Sampling and kernel are settled here, once, by choosing an instance, so the pixel loop carries
  // no branch for either.
  const bool filter = sampling == kBilinear;
  if (UsePlainKernels()) return filter ? TextureGouraudSpanT<Plain, kBilinear> : TextureGouraudSpanT<Plain, kPoint>;
  return filter ? TextureGouraudSpanT<Packed, kBilinear> : TextureGouraudSpanT<Packed, kPoint>;
}

}  // namespace raster
