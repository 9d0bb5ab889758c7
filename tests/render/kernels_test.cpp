// The packed span kernels against their plain per-lane twins on random
// scenes: frames and depth buffers must be identical.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/render/render_test_util.h"
#include "tests/support/kernel_mode_guard.h"

namespace {

using namespace rendertest;

// Builds one random scene from a fixed seed, draws it and hands back copies of the colour and
// depth buffers. The test runs this twice for each row of its table, changing nothing but the
// kernel flag, and compares the two results word for word. The plain result is the reference, so a
// change that alters both kinds of span alike goes unnoticed here.
struct Drawn {
  std::vector<uint32_t> frame, depth;
};

Drawn DrawScene(bool plain, int mode, int blend, int filter, int depthMode, int textureWidth, int textureHeight) {
  // A named local, so it lives until the function returns and covers both draws; an unnamed
  // temporary would end at its own semicolon.
  const test_support::KernelModeGuard kernels(plain);
  // The constant seed gives both runs the same texels, background and vertices. A draw from rng
  // that depended on plain would shift every later value and make the scenes differ.
  std::mt19937 rng(99);
  auto d = MakeDevice();
  CTexture texture(textureWidth, textureHeight);
  for (int i = 0; i < textureWidth * textureHeight; ++i) texture.pixels[i] = static_cast<uint32_t>(rng());
  texture.BuildGuardRow();
  CBumpTexture bump;
  bump.Create(128, 64);
  for (int i = 0; i < 128 * 64; ++i) bump.pixels[i] = static_cast<uint32_t>(rng());
  bump.MakePowerOfTwo();
  bump.BuildGuardRow();
  bump.BuildDeltaTable();
  d->setTexture(&texture);
  d->setEnvironmentTexture(&texture);
  d->setBumpTexture(&bump);
  ShadeMaterial m;
  // Random entries instead of a smooth ramp: a lane that looks up a neighbouring level then most
  // likely shows a different colour.
  for (uint32_t& e : m.shadeTable) e = static_cast<uint32_t>(rng()) & 0x00FFFFFFu;
  d->setMaterial(m);
  int32_t opacity = 150;
  d->setOpacity(&opacity);
  // Random corners come in either winding; with culling on, the back-facing triangles would be
  // dropped.
  d->setCullBackFaces(0);
  // A varied background makes the blending spans' results depend on the pixel they read back.
  for (int i = 0; i < d->pixelCount; ++i) d->frame().pixels[i] = static_cast<uint32_t>(rng());
  Select(*d, mode, blend, filter, depthMode);
  // Depths from 3 up stay beyond the near plane at 2, and texture coordinates from -2 to 3 reach
  // outside 0 to 1 on both sides.
  std::uniform_real_distribution<float> x(0.0f, 511.0f), y(0.0f, 255.0f), z(3.0f, 30.0f), uv(-2.0f, 3.0f);
  std::vector<RenderVertex> v;
  std::vector<RenderFace> f;
  for (int t = 0; t < 40; ++t) {
    for (int k = 0; k < 3; ++k) {
      // The last argument maps -2..3 to levels 0..250.
      RenderVertex r = At(*d, x(rng), y(rng), z(rng), uv(rng), uv(rng), uv(rng) * 50.0f + 100.0f);
      r.nx = uv(rng) - 0.5f;
      r.ny = uv(rng) - 0.5f;
      v.push_back(r);
    }
    // Triangles share no vertices: t = 39 uses 117, 118 and 119.
    f.push_back(Face(static_cast<uint16_t>(3 * t), static_cast<uint16_t>(3 * t + 1), static_cast<uint16_t>(3 * t + 2)));
  }
  d->drawTriangles(v.data(), static_cast<int>(v.size()), f.data(), static_cast<int>(f.size()));
  // Faces 0 to 9 refer only to vertices 0 to 29, so these prefixes form a complete mesh, drawn
  // over what the selected mode left in both buffers.
  d->drawPerspectiveVertexColoured(v.data(), 30, f.data(), 10);
  Drawn out;
  // Copied out because the device is destroyed on return.
  out.frame.assign(d->frame().pixels, d->frame().pixels + d->pixelCount);
  out.depth.assign(d->depth(), d->depth() + d->pixelCount);
  return out;
}

TEST(Kernels, PackedSpansMatchThePlainOnes) {
  // Textures of 128 x 64 unless given: the textured spans work in lanes up
  // to a size that depends on the family and the filter (256 x 256 for the
  // integer perspective one), and pixel by pixel beyond.
  const struct {
    int mode, blend, filter, depthMode;
    int textureWidth = 128, textureHeight = 64;
  } cases[] = {
      {kRenderFlat, kAdd, 0, kDepthModeTested},
      {kRenderFlat, kSub, 0, kDepthModeUntested},
      {kRenderFlat, kMix, 0, kDepthModeTested},
      {kRenderGouraud, kAddScaled, 0, kDepthModeTested},
      {kRenderGouraud, kAlphaMix, 0, kDepthModeUntested},
      {kRenderAffine, kOpaque, 1, kDepthModeTested},
      {kRenderAffine, kAdd, 1, kDepthModeTested},
      {kRenderAffine, kSub, 0, kDepthModeTested},
      {kRenderAffine, kMix, 1, kDepthModeTested},
      {kRenderAffine, kAddScaled, 0, kDepthModeUntested},
      {kRenderAffine, kAlphaMix, 1, kDepthModeTested},
      {kRenderAffine, kHalf, 1, kDepthModeUntested},
      {kRenderPerspectiveInt, kOpaque, 1, kDepthModeTested},
      {kRenderPerspectiveInt, kOpaque, 0, kDepthModeTested},
      {kRenderPerspectiveInt, kOpaque, 1, kDepthModeTested, 512, 16},
      {kRenderPerspectiveInt, kOpaque, 0, kDepthModeTested, 16, 512},
      {kRenderPerspectiveInt, kOpaque, 0, kDepthModeTested, 512, 256},
      {kRenderPerspectiveFloat, kOpaque, 0, kDepthModeTested, 512, 256},
      {kRenderAffine, kOpaque, 1, kDepthModeTested, 512, 256},
      {kRenderPerspectiveFloat, kOpaque, 0, kDepthModeTested},
      {kRenderPerspectiveFloat, kOpaque, 1, kDepthModeTested},
      {kRenderPerspectiveFloat, kOpaque, 1, kDepthModeTested, 512, 16},
      {kRenderPerspectiveFloat, kSub, 1, kDepthModeTested},
      {kRenderPerspectiveFloat, kMix, 1, kDepthModeTested},
      {kRenderPerspectiveFloat, kAdd, 1, kDepthModeTested},
      {kRenderPerspectiveFloat, kAddScaled, 1, kDepthModeTested},
      {kRenderPerspectiveFloat, kAlphaMix, 1, kDepthModeTested},
      {kRenderTextureFace, kOpaque, 0, kDepthModeTested},
      {kRenderTextureGouraud, kOpaque, 1, kDepthModeTested},
      {kRenderTextureGouraud, kOpaque, 0, kDepthModeTested},
      {kRenderBump, kMix, 1, kDepthModeTested},
      {kRenderBump, kOpaque, 0, kDepthModeTested},
      {kRenderEnvironment, kOpaque, 0, kDepthModeTested},
  };
  for (const auto& c : cases) {
    const Drawn plain = DrawScene(true, c.mode, c.blend, c.filter, c.depthMode, c.textureWidth, c.textureHeight);
    const Drawn packed = DrawScene(false, c.mode, c.blend, c.filter, c.depthMode, c.textureWidth, c.textureHeight);
    // EXPECT rather than ASSERT, so a differing frame still lets the depth check and the remaining
    // rows run.
    EXPECT_EQ(plain.frame, packed.frame) << c.mode << " " << c.blend << " " << c.filter << " " << c.textureWidth;
    EXPECT_EQ(plain.depth, packed.depth) << c.mode << " " << c.blend << " " << c.filter << " " << c.textureWidth;
  }
}

}  // namespace
