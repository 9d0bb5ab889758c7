// Rasterizer rules through the device: fill rule, near-plane clipping, back
// faces, depth rules, blend arithmetic and the selection table.

#include "render/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/raster_setup.h"
#include "tests/render/render_test_util.h"

namespace {

using namespace rendertest;

// A shade table whose every entry is the same colour.
ShadeMaterial Uniform(uint32_t colour) {
  ShadeMaterial m;
  for (uint32_t& e : m.shadeTable) e = colour;
  return m;
}

std::vector<uint32_t> Frame(const CRenderDevice& d) {
  return std::vector<uint32_t>(d.frame().pixels, d.frame().pixels + d.pixelCount);
}

int CountNonZero(const CRenderDevice& d) {
  int n = 0;
  for (int i = 0; i < d.pixelCount; ++i) n += d.frame().pixels[i] != 0;
  return n;
}

struct Tri {
  float x[3], y[3];
};

void DrawScreenTriangles(CRenderDevice& d, const std::vector<Tri>& tris, float z = 4.0f) {
  std::vector<RenderVertex> v;
  std::vector<RenderFace> f;
  for (const Tri& t : tris) {
    const uint16_t base = static_cast<uint16_t>(v.size());
    for (int k = 0; k < 3; ++k) v.push_back(At(d, t.x[k], t.y[k], z));
    f.push_back(Face(base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)));
  }
  d.drawTriangles(v.data(), static_cast<int>(v.size()), f.data(), static_cast<int>(f.size()));
}

TEST(RasterFill, SharedEdgesAreDrawnOnce) {
  // Quads split along a diagonal, with fractional corners: adding 1 per
  // draw without depth, every covered pixel must hold exactly 1, and the two
  // halves must not overlap.
  const Tri quads[][2] = {
      {{{10, 40, 40}, {10, 10, 30}}, {{10, 40, 10}, {10, 30, 30}}},
      {{{100.25f, 140.75f, 120.5f}, {20.5f, 30.25f, 60.75f}}, {{100.25f, 120.5f, 80.125f}, {20.5f, 60.75f, 50.5f}}},
      {{{200.5f, 260.5f, 230.5f}, {100.5f, 100.5f, 160.5f}}, {{200.5f, 230.5f, 170.5f}, {100.5f, 160.5f, 160.5f}}},
  };
  for (const auto& q : quads) {
    auto d = MakeDevice();
    d->setMaterial(Uniform(0x00010101u));
    Select(*d, kRenderFlat, kAdd, 0, kDepthModeUntested);
    DrawScreenTriangles(*d, {q[0]});
    const std::vector<uint32_t> first = Frame(*d);
    d->clear(0);
    DrawScreenTriangles(*d, {q[1]});
    const std::vector<uint32_t> second = Frame(*d);
    d->clear(0);
    DrawScreenTriangles(*d, {q[0], q[1]});
    int covered = 0;
    for (int i = 0; i < d->pixelCount; ++i) {
      ASSERT_FALSE(first[i] && second[i]) << "pixel " << i % 512 << "," << i / 512 << " drawn by both";
      const uint32_t want = (first[i] || second[i]) ? 0x00010101u : 0u;
      ASSERT_EQ(d->frame().pixels[i], want) << i % 512 << "," << i / 512;
      covered += want != 0;
    }
    EXPECT_GT(covered, 500);
  }
}

TEST(RasterFill, RowsAndColumnsFollowTheCeilRule) {
  const struct {
    Tri t;
    int firstRow, lastRow;
  } cases[] = {
      // Top two vertices on one row: the horizontal edge has height 0.
      {{{10.5f, 30.5f, 20.0f}, {5.25f, 5.25f, 20.5f}}, 6, 20},
      // Top edge on a whole row: that row is drawn (ceil of 8 is 8), the
      // bottom row 20 is not.
      {{{10.0f, 30.0f, 20.0f}, {8.0f, 8.0f, 20.0f}}, 8, 19},
      // A single apex has no pixel centre on its own row.
      {{{20.0f, 40.0f, 0.5f}, {8.0f, 30.0f, 30.0f}}, 9, 29},
  };
  for (const auto& c : cases) {
    auto d = MakeDevice();
    d->setMaterial(Uniform(0x00FFFFFFu));
    Select(*d, kRenderFlat);
    DrawScreenTriangles(*d, {c.t});
    int first = -1, last = -1;
    for (int y = 0; y < d->height; ++y)
      for (int x = 0; x < d->width; ++x)
        if (Pixel(*d, x, y)) {
          if (first < 0) first = y;
          last = y;
        }
    EXPECT_EQ(first, c.firstRow);
    EXPECT_EQ(last, c.lastRow);
  }
  // Columns: a pixel (c, r) is drawn when ceil(left x) <= c < ceil(right x).
  auto d = MakeDevice();
  d->setMaterial(Uniform(0x00FFFFFFu));
  Select(*d, kRenderFlat);
  DrawScreenTriangles(*d, {{{10.5f, 20.0f, 10.5f}, {10.0f, 10.0f, 30.0f}}});
  EXPECT_EQ(Pixel(*d, 10, 10), 0u);
  EXPECT_NE(Pixel(*d, 11, 10), 0u);
  EXPECT_NE(Pixel(*d, 19, 10), 0u);
  EXPECT_EQ(Pixel(*d, 20, 10), 0u);
}

TEST(RasterClip, NearPlane) {
  auto d = MakeDevice();
  d->setMaterial(Uniform(0x00FFFFFFu));
  Select(*d, kRenderFlat);
  // Entirely in front of z = 2: nothing.
  DrawScreenTriangles(*d, {{{100, 200, 100}, {50, 50, 150}}}, 1.5f);
  EXPECT_EQ(CountNonZero(*d), 0);

  // Crossing z = 2: drawn, and no depth word nearer than z = 2 (2^31).
  RenderVertex v[3] = {At(*d, 100, 50, 1.0f), At(*d, 200, 50, 10.0f), At(*d, 100, 150, 10.0f)};
  RenderFace f[1] = {Face(0, 1, 2)};
  d->drawTriangles(v, 3, f, 1);
  EXPECT_GT(CountNonZero(*d), 1000);
  uint32_t nearest = 0;
  for (int i = 0; i < d->pixelCount; ++i) nearest = std::max(nearest, d->depth()[i]);
  EXPECT_LE(nearest, 0x80000000u);
  EXPECT_GT(nearest, 0x70000000u);  // the cut edge lies close to z = 2
}

TEST(RasterBackFaces, CullingAndExchange) {
  auto front = MakeDevice();
  front->setMaterial(GreyRamp());
  Select(*front, kRenderFlat);
  // The light's own direction as the face normal: level 230 as a front face.
  const CVector3 L = front->lightDirection;
  RenderVertex v[3] = {At(*front, 50, 20, 4), At(*front, 90, 20, 4), At(*front, 50, 60, 4)};
  RenderFace cw[1] = {Face(0, 1, 2, L.x, L.y, L.z)};
  front->drawTriangles(v, 3, cw, 1);
  EXPECT_EQ(Pixel(*front, 55, 25), 230u * 0x010101u);

  // The other winding with the normal facing away (level 20 as a front face).
  RenderFace ccw[1] = {Face(0, 2, 1, -L.x, -L.y, -L.z)};
  auto culled = MakeDevice();
  culled->setMaterial(GreyRamp());
  Select(*culled, kRenderFlat);
  culled->drawTriangles(v, 3, ccw, 1);
  EXPECT_EQ(CountNonZero(*culled), 0);

  culled->setCullBackFaces(0);
  culled->drawTriangles(v, 3, ccw, 1);
  // Drawn with b and c exchanged (the same pixels as the front face) and the
  // negated normal (level 230, not 20).
  EXPECT_EQ(Frame(*culled), Frame(*front));
}

TEST(RasterDepth, StrictForFlatAndNotForPointTextures) {
  auto d = MakeDevice();
  d->setMaterial(Uniform(0x00010101u));
  CTexture texture(4, 4);
  texture.Fill(0x00020202u);
  texture.BuildGuardRow();
  d->setTexture(&texture);
  RenderVertex v[3] = {At(*d, 50, 20, 4, 0.1f, 0.1f), At(*d, 90, 20, 4, 0.9f, 0.1f), At(*d, 50, 60, 4, 0.1f, 0.9f)};
  RenderFace f[1] = {Face(0, 1, 2)};
  auto draw = [&](int mode, int blend, int filter) {
    Select(*d, mode, blend, filter);
    d->drawTriangles(v, 3, f, 1);
  };
  draw(kRenderFlat, kOpaque, 0);  // over an empty depth buffer: drawn, depth written
  const int drawn = CountNonZero(*d);
  EXPECT_GT(drawn, 500);
  EXPECT_EQ(Pixel(*d, 55, 25), 0x00010101u);
  EXPECT_NE(Depth(*d, 55, 25), 0u);
  draw(kRenderFlat, kAdd, 0);  // flat again, adding: zbuf < z fails everywhere
  EXPECT_EQ(Pixel(*d, 55, 25), 0x00010101u);
  draw(kRenderGouraud, kAdd, 0);  // Gouraud: also strict
  EXPECT_EQ(Pixel(*d, 55, 25), 0x00010101u);
  draw(kRenderAffine, kAdd, 1);  // bilinear affine: z > zbuf, strict too
  EXPECT_EQ(Pixel(*d, 55, 25), 0x00010101u);
  draw(kRenderAffine, kAdd, 0);  // point-sampled affine: zbuf <= z draws again
  EXPECT_EQ(Pixel(*d, 55, 25), 0x00030303u);
  int again = 0;
  for (int i = 0; i < d->pixelCount; ++i) again += d->frame().pixels[i] == 0x00030303u;
  EXPECT_EQ(again, drawn);
}

// One triangle over a frame filled with `background`, pixel (55, 25) read.
uint32_t DrawOne(int mode, int blend, int filter, uint32_t background, uint32_t colour, uint32_t texel,
                 int opacity = 255, int depthMode = kDepthModeTested) {
  auto d = MakeDevice();
  d->setMaterial(Uniform(colour));
  CTexture texture(4, 4);
  texture.Fill(texel);
  texture.BuildGuardRow();
  d->setTexture(&texture);
  d->setEnvironmentTexture(&texture);
  d->setOpacity(&opacity);
  d->clear(background);
  RenderVertex v[3] = {At(*d, 50, 20, 4, 0.1f, 0.1f), At(*d, 90, 20, 4, 0.9f, 0.1f), At(*d, 50, 60, 4, 0.1f, 0.9f)};
  RenderFace f[1] = {Face(0, 1, 2)};
  Select(*d, mode, blend, filter, depthMode);
  d->drawTriangles(v, 3, f, 1);
  return Pixel(*d, 55, 25);
}

TEST(RasterBlend, CodesPerFamily) {
  const struct {
    const char* what;
    int mode, blend, filter, depthMode;
    uint32_t background, colour, texel;
    int opacity;
    uint32_t want;
  } cases[] = {
      {"flat half drops alpha", kRenderFlat, kHalf, 0, kDepthModeTested, 0xFFFFFFFFu, 0x00FFFFFFu, 0, 255, 0x00FEFEFEu},
      {"gouraud half", kRenderGouraud, kHalf, 0, kDepthModeTested, 0xFFFFFFFFu, 0x00FFFFFFu, 0, 255, 0x00FEFEFEu},
      {"point affine half", kRenderAffine, kHalf, 0, kDepthModeTested, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 255, 0x00FEFEFEu},
      // The filter never returns 255 (its weights sum to at most 254): white
      // texels give 0xFBFBFBFB at this pixel, averaged with white on all four
      // bytes.
      {"bilinear affine half keeps alpha", kRenderAffine, kHalf, 1, kDepthModeTested, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 255,
       0xFCFCFCFCu},
      {"bilinear float perspective half", kRenderPerspectiveFloat, kHalf, 1, kDepthModeTested, 0xFFFFFFFFu, 0,
       0xFFFFFFFFu, 255, 0xFCFCFCFCu},
      {"flat mix 255", kRenderFlat, kMix, 0, kDepthModeTested, 0xFF000000u, 0x00FFFFFFu, 0, 255, 0x00FEFEFEu},
      {"flat 64 mixes by opacity", kRenderFlat, kAlphaMix, 0, kDepthModeTested, 0x00000000u, 0x00FFFFFFu, 0, 128,
       0x007F7F7Fu},
      {"flat 16 mixes by opacity", kRenderFlat, kAddScaled, 0, kDepthModeTested, 0x00000000u, 0x00FFFFFFu, 0, 128,
       0x007F7F7Fu},
      {"gouraud 16 adds scaled", kRenderGouraud, kAddScaled, 0, kDepthModeTested, 0x00101010u, 0x00FFFFFFu, 0, 128,
       0x008F8F8Fu},
      {"affine mix 255", kRenderAffine, kMix, 0, kDepthModeTested, 0x00000000u, 0, 0xFFFFFFFFu, 255, 0xFEFEFEFEu},
      {"affine add saturates", kRenderAffine, kAdd, 0, kDepthModeTested, 0x80808080u, 0, 0x90909090u, 255, 0xFFFFFFFFu},
      {"affine subtract floors", kRenderAffine, kSub, 0, kDepthModeTested, 0x10203040u, 0, 0x20202020u, 255,
       0x00001020u},
      {"affine alpha mix", kRenderAffine, kAlphaMix, 0, kDepthModeTested, 0x00000000u, 0, 0x80FFFFFFu, 255,
       0x407F7F7Fu},
      {"affine 16", kRenderAffine, kAddScaled, 0, kDepthModeTested, 0x01010101u, 0, 0xFFFFFFFFu, 64, 0x40404040u},
      {"bilinear no depth always adds", kRenderAffine, kOpaque, 1, kDepthModeUntested, 0x01010101u, 0, 0x10101010u, 255,
       0x10101010u},
      {"flat no depth fill repeats the low byte", kRenderFlat, kOpaque, 0, kDepthModeUntested, 0, 0x00123456u, 0, 255,
       0x56565656u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DrawOne(c.mode, c.blend, c.filter, c.background, c.colour, c.texel, c.opacity, c.depthMode), c.want)
        << c.what;
}

TEST(RasterBlend, ModesThatIgnoreTheBlendCode) {
  for (int mode : {kRenderPerspectiveInt, kRenderTextureFace, kRenderTextureGouraud, kRenderEnvironment}) {
    const uint32_t opaque = DrawOne(mode, kOpaque, 0, 0x40404040u, 0x00808080u, 0x00C0C0C0u);
    EXPECT_NE(opaque, 0x40404040u) << mode;
    for (int blend : {kAdd, kSub, kHalf, kMix, kAddScaled, kAlphaMix})
      EXPECT_EQ(DrawOne(mode, blend, 0, 0x40404040u, 0x00808080u, 0x00C0C0C0u), opaque) << mode;
  }
}

TEST(RasterSelect, CodesWithoutASpanKeepTheEarlierOne) {
  auto d = MakeDevice();
  d->setMaterial(Uniform(0x00010101u));
  d->clear(0x00100000u);
  Select(*d, kRenderFlat, kAdd, 0, kDepthModeUntested);  // flat, add, no depth
  const TriangleListFn flatList = d->triangleList();
  const SpanFn add = d->span(kSlotFlatNoDepth);
  constexpr int kNotABlendCode = 32;
  Select(*d, kRenderFlat, kNotABlendCode, 0, kDepthModeUntested);  // no flat span: add stays
  EXPECT_EQ(d->span(kSlotFlatNoDepth), add);
  for (int notAFillCode : {1, 11}) Select(*d, notAFillCode, kOpaque, 0, kDepthModeUntested);  // nothing changes
  Select(*d, kRenderTextureGouraud, kOpaque, 2, kDepthModeUntested);  // a filter beyond 0 and 1 changes nothing
  Select(*d, kRenderBump, kOpaque, 5, kDepthModeUntested);
  EXPECT_EQ(d->triangleList(), flatList);
  RenderVertex v[3] = {At(*d, 50, 20, 4), At(*d, 90, 20, 4), At(*d, 50, 60, 4)};
  RenderFace f[1] = {Face(0, 1, 2)};
  d->drawTriangles(v, 3, f, 1);
  d->drawTriangles(v, 3, f, 1);
  EXPECT_EQ(Pixel(*d, 55, 25), 0x00120202u);
}

TEST(RasterDirect, SilhouetteInstallsTheFillSpan) {
  auto d = MakeDevice();
  Select(*d, kRenderFlat, kAdd, 0, kDepthModeUntested);
  RenderVertex v[3] = {At(*d, 50, 20, 4), At(*d, 90, 20, 4), At(*d, 50, 60, 4)};
  RenderFace f[1] = {Face(0, 1, 2)};
  d->clear(0x01010101u);
  d->drawSilhouette(v, 3, f, 1, 0x00ABCD40u);
  EXPECT_EQ(Pixel(*d, 55, 25), 0x40404040u);
  EXPECT_EQ(Pixel(*d, 10, 10), 0x01010101u);
  EXPECT_EQ(Depth(*d, 55, 25), 0u);
}

}  // namespace

namespace {

// An edge spanning one row over a tiny height has a slope too large for 32
// bits; its x can then land hundreds of pixels off. The run must stay inside
// its row: here the left edge's x lands about 476 pixels left of column 0 on
// row 0 (before the frame's first pixel).
TEST(RasterFill, SteepOneRowEdgeStaysInsideTheRow) {
  auto d = MakeDevice();
  d->clear(0);
  raster::FixedVertex tri[3] = {};
  tri[0].x = 10 << 16;  // top
  tri[0].y = -976;
  tri[1].x = 60 << 16;  // next: the right edge runs to it
  tri[1].y = 40 << 16;
  tri[2].x = 507 << 16;  // previous: the left edge, one row, dy = 989 units
  tri[2].y = -976 + 989;
  for (raster::FixedVertex& v : tri) v.v[0] = 0x10000000;
  raster::SetupStandard<0>(*d, tri, raster::FlatSpan(kOpaque, raster::DepthBuffer::kTested), 0x00FFFFFFu);
  int drawnRow0 = 0;
  for (int x = 0; x < d->width; ++x) drawnRow0 += Pixel(*d, x, 0) != 0;
  EXPECT_GT(drawnRow0, 0);
  EXPECT_LE(drawnRow0, 11);  // clipped at column 0; it ends near x = 10
  EXPECT_EQ(Pixel(*d, 511, 0), 0u);
}

}  // namespace

// The divide-free quotients of the run steps must equal the truncating
// division for every divisor and the extreme dividends.
TEST(RasterArithmetic, RunLengthQuotientIsExact) {
  std::vector<int32_t> fixed = {0,  1,   -1,        15,        -15,           16,           -16,
                                17, -17, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
  uint32_t r = 0x9E3779B9u;
  for (int i = 0; i < 4000; ++i) {
    r = r * 1664525u + 1013904223u;
    fixed.push_back(static_cast<int32_t>(r));
    fixed.push_back(static_cast<int32_t>(r >> (i % 31)));
  }
  for (int32_t d = 1; d <= raster::kQuotientDivisors + 100; ++d) {
    std::vector<int32_t> xs = fixed;
    // Multiples of d and their neighbours are where a rounded quotient slips.
    const int64_t stride = std::max<int64_t>(1, (int64_t{1} << 32) / d / 2000);
    for (int64_t k = INT32_MIN / d; k <= INT32_MAX / d; k += stride)
      for (int64_t e = -1; e <= 1; ++e) {
        const int64_t x = k * d + e;
        if (x >= INT32_MIN && x <= INT32_MAX) xs.push_back(static_cast<int32_t>(x));
      }
    for (int64_t e = -1; e <= 1; ++e) {
      xs.push_back(static_cast<int32_t>(INT32_MAX / d * d + e));
      xs.push_back(static_cast<int32_t>(INT32_MIN / d * d - e));
    }
    for (int32_t x : xs) {
      const int32_t want = x / d;
      if (d <= 16) {
        ASSERT_EQ(raster::DivSmall(x, d), want) << x << " / " << d;
      }
      ASSERT_EQ(raster::DivByCount(x, d), want) << x << " / " << d;
    }
  }
}
