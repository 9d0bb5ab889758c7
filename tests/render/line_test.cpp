// Anti-aliased lines: coverage at the ends and between, clipping, depth and
// the mesh edge rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "tests/render/render_test_util.h"

namespace {

using namespace rendertest;

TEST(Lines, HorizontalLineCoverage) {
  auto d = MakeDevice();
  d->clear(0x80808080u);
  d->drawLine(5.0f, 10.0f, 20.0f, 10.0f, 0x10000000u, 0x10000000u, 0xFFFFFFFFu);
  // Weight a over 0x80: ((255 * a) >> 8) + ((128 * (255 - a)) >> 8) per byte.
  auto mixed = [](uint32_t a) { return (((255 * a) >> 8) + ((128 * (255 - a)) >> 8)) * 0x01010101u; };
  EXPECT_EQ(Pixel(*d, 5, 10), mixed(127));  // gap 0.5 at each end
  EXPECT_EQ(Pixel(*d, 20, 10), mixed(127));
  EXPECT_EQ(Pixel(*d, 5, 11), mixed(0));  // below the ends: weight 0, (d * 255) >> 8
  EXPECT_EQ(Pixel(*d, 20, 11), mixed(0));
  for (int x = 6; x <= 19; ++x) {
    EXPECT_EQ(Pixel(*d, x, 10), mixed(255)) << x;
    EXPECT_EQ(Pixel(*d, x, 11), mixed(0)) << x;
  }
  EXPECT_EQ(Pixel(*d, 4, 10), 0x80808080u);
  EXPECT_EQ(Pixel(*d, 21, 10), 0x80808080u);
  EXPECT_EQ(Pixel(*d, 12, 9), 0x80808080u);
}

TEST(Lines, SteepAndShallowLinesShareTheirCoverage) {
  // Between the ends, the two pixels across the line take 255 - h and h.
  for (bool steep : {false, true}) {
    auto d = MakeDevice();
    const float a = 10.0f, b = 70.0f, c = 20.0f, e = 35.0f;  // slope 0.25
    if (steep)
      d->drawLine(c, a, e, b, 0x10000000u, 0x10000000u, 0xFF000000u);
    else
      d->drawLine(a, c, b, e, 0x10000000u, 0x10000000u, 0xFF000000u);
    int pairs = 0;
    for (int m = 12; m <= 68; ++m) {
      uint32_t sum = 0;
      for (int n = 15; n < 40; ++n) sum += (steep ? Pixel(*d, n, m) : Pixel(*d, m, n)) >> 24;
      // Each weight w gives (255 * w) >> 8; the pair's weights add up to 255.
      EXPECT_GE(sum, 252u) << m;
      EXPECT_LE(sum, 254u) << m;
      ++pairs;
    }
    EXPECT_EQ(pairs, 57);
  }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Lines, ClipToTheInnerRectangle) {
  auto d = MakeDevice();
  const struct {
    LinePoint a, b;
    bool visible;
    float ax, ay;
  } cases[] = {
      {{10, -5, 0.5f}, {300, 0.5f, 0.5f}, false, 0, 0},        // wholly above row 1
      {{-10, 50, 0.25f}, {30, 90, 0.75f}, true, 1.0f, 61.0f},  // crosses the left border
      {{600, 10, 0.5f}, {700, 20, 0.5f}, false, 0, 0},
      {{100, 300, 0.5f}, {110, 250, 0.5f}, true, 100.0f + 10.0f * (46.0f / 50.0f), 254.0f},  // bottom bound 254
      // Ends that are no number, or infinitely far, leave nothing to draw.
      {{kNaN, 50, 0.5f}, {30, 90, 0.5f}, false, 0, 0},
      {{10, 50, 0.5f}, {30, kNaN, 0.5f}, false, 0, 0},
      {{kInf, 50, 0.5f}, {30, 90, 0.5f}, false, 0, 0},
      {{10, -kInf, 0.5f}, {30, 90, 0.5f}, false, 0, 0},
      {{-kInf, 50, 0.5f}, {kInf, 90, 0.5f}, false, 0, 0},
  };
  for (const auto& c : cases) {
    LinePoint a = c.a, b = c.b;
    EXPECT_EQ(d->clipSegment(a, b), c.visible);
    if (!c.visible) continue;
    EXPECT_NEAR(a.x, c.ax, 1e-4f);
    EXPECT_NEAR(a.y, c.ay, 1e-4f);
  }
  LinePoint a{-10, 50, 0.25f}, b{30, 90, 0.75f};
  ASSERT_TRUE(d->clipSegment(a, b));
  EXPECT_NEAR(a.w, 0.25f + (11.0f / 40.0f) * 0.5f, 1e-6f);  // w follows along the segment
}

TEST(Lines, DepthBiasLetsAnEdgeOverItsFaceThrough) {
  auto d = MakeDevice();
  ShadeMaterial m = GreyRamp();
  m.diffuse[0] = 255.0f;
  m.diffuse[1] = m.diffuse[2] = 0.0f;
  m.diffuse[3] = 255.0f;
  d->setMaterial(m);
  EXPECT_EQ(d->lineColour(), 0xFFFF0000u);
  Select(*d, kRenderFlat);
  RenderVertex v[4] = {At(*d, 50, 20, 4), At(*d, 150, 20, 4), At(*d, 50, 120, 4), At(*d, 150, 120, 4)};
  RenderFace f[2] = {Face(0, 1, 2), Face(1, 3, 2)};
  d->drawTriangles(v, 4, f, 2);
  const uint32_t face = Pixel(*d, 100, 40);

  // Edges: 0-1, 1-2 (shared by both faces), 2-0, 1-3, 3-2.
  RenderEdge e01, e12, e20, e13, e32;
  RenderFaceEdges edges[2] = {{{&e01, &e12, &e20}}, {{&e13, &e32, &e12}}};
  d->drawMeshEdges(v, 4, f, edges, 2);
  for (RenderEdge* e : {&e01, &e12, &e20, &e13, &e32}) EXPECT_EQ(e->drawn, 1);
  // The top edge lies on the face's depth and still shows.
  EXPECT_NE(Pixel(*d, 100, 20), face);
  EXPECT_EQ(Pixel(*d, 100, 40), face);

  // Marked edges are skipped: drawing the second face's edges again changes
  // nothing, while unmarking the shared edge draws it a second time.
  const std::vector<uint32_t> once(d->frame().pixels, d->frame().pixels + d->pixelCount);
  RenderFaceEdges second[1] = {{{&e13, &e32, &e12}}};
  d->drawMeshEdges(v, 4, f + 1, second, 1);
  EXPECT_TRUE(std::equal(once.begin(), once.end(), d->frame().pixels));
  e12.drawn = 0;
  d->drawMeshEdges(v, 4, f + 1, second, 1);
  EXPECT_FALSE(std::equal(once.begin(), once.end(), d->frame().pixels));
  EXPECT_EQ(e12.drawn, 1);
}

TEST(Lines, EdgesToACornerBehindTheCameraOrAtNoNumberAreNotDrawn) {
  // A corner behind the camera, at NaN, or so close to the camera's plane
  // that it projects to infinity: the edges to it are skipped, the third one
  // is drawn.
  struct Case {
    const char* label;
    std::optional<float> x;  // the corner's own when absent
    float z;
  };
  for (const Case& c :
       {Case{"behind", std::nullopt, -1.0f}, Case{"NaN", kNaN, 4}, Case{"projected to infinity", 1e10f, 1e-30f}}) {
    SCOPED_TRACE(c.label);
    auto d = MakeDevice();
    d->setCullBackFaces(0);
    RenderVertex v[3] = {At(*d, 50, 20, 4), At(*d, 150, 20, 4), At(*d, 50, 120, 4)};
    if (c.x) v[1].x = *c.x;
    v[1].z = c.z;
    RenderFace f[1] = {Face(0, 1, 2)};
    RenderEdge e01, e12, e20;
    RenderFaceEdges edges[1] = {{{&e01, &e12, &e20}}};
    d->drawMeshEdges(v, 3, f, edges, 1);
    EXPECT_EQ(e01.drawn, 0);
    EXPECT_EQ(e12.drawn, 0);
    EXPECT_EQ(e20.drawn, 1);
    if (c.z < 0.0f) {
      EXPECT_FLOAT_EQ(v[1].cz, 0.0001f);  // a corner behind is put just in front
    }
  }
}

}  // namespace
