// Frames drawn on several threads must hold the bytes of one thread: every
// raster family, blend and filter over random triangles (small and large,
// clipped and not, enough of them for the set-up to be shared out and for
// band sets to fill up), and a mesh's edges as lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/worker_pool.h"
#include "tests/render/render_test_util.h"

namespace {

using rendertest::kOpaque, rendertest::kAdd, rendertest::kSub, rendertest::kHalf, rendertest::kMix,
    rendertest::kAddScaled, rendertest::kAlphaMix;

// How a case draws: a fill code through drawTriangles, or a list called directly.
enum Draw { kSelected, kVertexColoured, kPerspectiveVertexColoured, kDecal, kSilhouette, kEdges };

struct Case {
  Draw draw;
  int mode;
  int blend;
  bool depth;
  int filter;
};

std::string Name(const Case& c) {
  return "draw " + std::to_string(c.draw) + " mode " + std::to_string(c.mode) + " blend " + std::to_string(c.blend) +
         (c.depth ? " depth" : " no depth") + " filter " + std::to_string(c.filter);
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (int b : {kOpaque, kAdd, kSub, kHalf, kMix, kAddScaled, kAlphaMix}) {
    for (bool depth : {true, false}) {
      cases.push_back({kSelected, kRenderFlat, b, depth, 0});
      cases.push_back({kSelected, kRenderGouraud, b, depth, 0});
      for (int f : {0, 1}) cases.push_back({kSelected, kRenderAffine, b, depth, f});
    }
    for (int f : {0, 1}) {
      cases.push_back({kSelected, kRenderPerspectiveFloat, b, true, f});
      cases.push_back({kSelected, kRenderBump, b, true, f});
    }
  }
  for (int f : {0, 1}) {
    cases.push_back({kSelected, kRenderPerspectiveInt, kOpaque, true, f});
    cases.push_back({kSelected, kRenderTextureGouraud, kOpaque, true, f});
    cases.push_back({kVertexColoured, 0, kOpaque, true, f});
    cases.push_back({kDecal, 0, kSub, true, f});
  }
  cases.push_back({kSelected, kRenderTextureFace, kOpaque, true, 0});
  cases.push_back({kSelected, kRenderEnvironment, kOpaque, true, 0});
  cases.push_back({kPerspectiveVertexColoured, 0, kOpaque, true, 0});
  cases.push_back({kSilhouette, 0, kOpaque, false, 0});
  cases.push_back({kEdges, 0, kOpaque, true, 0});
  return cases;
}

// Enough triangles for a list to be shared out over the threads.
constexpr int kTriangles = 4200;

// A mesh of random triangles: most small, some covering much of the frame,
// some crossing the near plane or the sides.
struct Mesh {
  std::vector<RenderVertex> vertices;
  std::vector<RenderFace> faces;
  std::vector<RenderEdge> edges;
  std::vector<RenderFaceEdges> faceEdges;
};

Mesh RandomMesh(std::mt19937& rng, int triangles, bool decal) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Mesh m;
  for (int t = 0; t < triangles; ++t) {
    const float spread = t % 5 == 0 ? 60.0f : 24.0f;
    const float cx = (unit(rng) - 0.5f) * spread, cy = (unit(rng) - 0.5f) * spread * 0.5f;
    const float cz = (t % 13 == 0) ? -28.0f : (unit(rng) - 0.5f) * 20.0f;
    const float size = t % 61 == 0 ? 30.0f : 0.5f + 2.5f * unit(rng);
    for (int k = 0; k < 3; ++k) m.vertices.push_back(rendertest::RandomVertexNear(rng, cx, cy, cz, size, decal));
    m.faces.push_back(rendertest::Face(static_cast<uint16_t>(3 * t), static_cast<uint16_t>(3 * t + 1),
                                       static_cast<uint16_t>(3 * t + 2), unit(rng) - 0.5f, unit(rng) - 0.5f,
                                       unit(rng) - 0.5f));
  }
  m.edges.resize(m.faces.size() * 3);
  for (size_t f = 0; f < m.faces.size(); ++f)
    m.faceEdges.push_back({{&m.edges[3 * f], &m.edges[3 * f + 1], &m.edges[3 * f + 2]}});
  return m;
}

struct Result {
  std::vector<uint32_t> frame, depth;
  int changed = 0;  // pixels the drawing changed
};

// The case drawn from the seed on the threads in force: the same scene,
// frame and depth words for every thread count.
Result DrawCase(const Case& c, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  rendertest::RandomTextures tex(64, 64, rng);
  CRenderDevice d(512, 256);
  d.init();
  d.setFieldOfView(50.0f + 30.0f * unit(rng));
  CMatrix4 view;
  LookAt(view, CVector3(3.0f * unit(rng), 2.0f, -30.0f), CVector3(0.0f, 0.0f, 0.0f), CVector3(0.2f, 1.0f, 0.0f));
  d.viewMatrix = view;
  d.normalMatrix = view;
  d.normalMatrix.m[3][0] = d.normalMatrix.m[3][1] = d.normalMatrix.m[3][2] = 0.0f;
  ShadeMaterial material;
  for (uint32_t& e : material.shadeTable) e = static_cast<uint32_t>(rng()) & 0x00FFFFFFu;
  material.diffuse[3] = 200.0f;
  d.setMaterial(material);
  int32_t opacity = 77;
  d.setOpacity(&opacity);
  d.setTexture(&tex.texture);
  d.setEnvironmentTexture(&tex.environment);
  d.setBumpTexture(&tex.bump);
  d.setCullBackFaces(c.blend % 2 == 0 ? 1 : 0);
  for (int i = 0; i < d.pixelCount; ++i) {
    d.frame().pixels[i] = static_cast<uint32_t>(rng());
    d.depth()[i] = (rng() % 3 == 0) ? 0u : static_cast<uint32_t>(rng()) % 0x0C000000u;
  }
  const std::vector<uint32_t> before(d.frame().pixels, d.frame().pixels + d.pixelCount);
  Mesh m = RandomMesh(rng, kTriangles, c.draw == kDecal);
  RenderVertex* v = m.vertices.data();
  const int vn = static_cast<int>(m.vertices.size()), fn = static_cast<int>(m.faces.size());
  const RenderFace* f = m.faces.data();
  switch (c.draw) {
    case kSelected:
      rendertest::Select(d, c.mode, c.blend, c.filter, c.depth ? kDepthModeTested : rendertest::kDepthModeUntested);
      d.drawTriangles(v, vn, f, fn);
      break;
    case kVertexColoured:
      rendertest::Select(d, kRenderTextureGouraud, kOpaque, c.filter);
      d.drawVertexColoured(v, vn, f, fn);
      break;
    case kPerspectiveVertexColoured:
      d.drawPerspectiveVertexColoured(v, vn, f, fn);
      break;
    case kDecal:
      rendertest::Select(d, kRenderAffine, c.blend, c.filter);
      d.drawProjectedDecal(v, vn, f, fn);
      break;
    case kSilhouette:
      d.drawSilhouette(v, vn, f, fn, 0x00123456u);
      break;
    case kEdges:
      d.drawMeshEdges(v, vn, f, m.faceEdges.data(), fn);
      break;
  }
  Result r;
  r.frame.assign(d.frame().pixels, d.frame().pixels + d.pixelCount);
  r.depth.assign(d.depth(), d.depth() + d.pixelCount);
  for (int i = 0; i < d.pixelCount; ++i) r.changed += r.frame[static_cast<size_t>(i)] != before[static_cast<size_t>(i)];
  return r;
}

class ThreadsTest : public ::testing::Test {
 protected:
  void TearDown() override { workers::SetThreadCount(initial_); }
  const int initial_ = workers::ThreadCount();
};

int FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<int>(i);
  return -1;
}

TEST_F(ThreadsTest, EveryFamilyDrawsTheBytesOfOneThread) {
  const std::vector<Case> cases = AllCases();
  const uint32_t seed = 20270105;
  workers::SetThreadCount(1);
  std::vector<Result> one;
  for (size_t i = 0; i < cases.size(); ++i) {
    one.push_back(DrawCase(cases[i], seed + static_cast<uint32_t>(i)));
    // Not vacuous: the scene changes a good part of the frame.
    EXPECT_GT(one.back().changed, 5000) << Name(cases[i]);
  }
  for (int threads : {2, 3, 8, workers::ProcessorsAvailable()}) {
    workers::SetThreadCount(threads);
    for (size_t i = 0; i < cases.size(); ++i) {
      const Result many = DrawCase(cases[i], seed + static_cast<uint32_t>(i));
      const int frameAt = FirstDifference(one[i].frame, many.frame),
                depthAt = FirstDifference(one[i].depth, many.depth);
      EXPECT_EQ(frameAt, -1) << Name(cases[i]) << " on " << threads << " threads, first at " << frameAt % 512 << ","
                             << frameAt / 512;
      EXPECT_EQ(depthAt, -1) << Name(cases[i]) << " on " << threads << " threads, first at " << depthAt % 512 << ","
                             << depthAt / 512;
    }
  }
}

}  // namespace

// The vertex work is shared out too: every vertex, also one no face uses
// and one past the faces' reach, ends with the camera position, turned
// normal and light level of one thread, faces with an index past the
// vertices are skipped.
TEST_F(ThreadsTest, EveryVertexIsWorkedOutAsOnOneThread) {
  auto draw = [](std::vector<RenderVertex>& out) {
    std::mt19937 rng(20270106);
    rendertest::RandomTextures tex(64, 64, rng);
    CRenderDevice d(512, 256);
    d.init();
    d.setFieldOfView(60.0f);
    CMatrix4 view;
    LookAt(view, CVector3(1.0f, 2.0f, -30.0f), CVector3(0.0f, 0.0f, 0.0f), CVector3(0.2f, 1.0f, 0.0f));
    d.viewMatrix = view;
    d.normalMatrix = view;
    d.normalMatrix.m[3][0] = d.normalMatrix.m[3][1] = d.normalMatrix.m[3][2] = 0.0f;
    d.setTexture(&tex.texture);
    Mesh m = RandomMesh(rng, kTriangles, false);
    // Vertices no face uses, at the end and (by moving the faces' indices up) at the start.
    const uint16_t shift = 40;
    for (RenderFace& f : m.faces) {
      f.a = static_cast<uint16_t>(f.a + shift);
      f.b = static_cast<uint16_t>(f.b + shift);
      f.c = static_cast<uint16_t>(f.c + shift);
    }
    std::vector<RenderVertex> unused(m.vertices.begin(), m.vertices.begin() + shift);
    m.vertices.insert(m.vertices.begin(), unused.begin(), unused.end());
    m.vertices.insert(m.vertices.end(), unused.begin(), unused.end());
    m.faces.push_back(rendertest::Face(0, 1, static_cast<uint16_t>(m.vertices.size()), 0.0f, 0.0f, -1.0f));
    rendertest::Select(d, kRenderTextureGouraud, kOpaque, 0);
    d.drawTriangles(m.vertices.data(), static_cast<int>(m.vertices.size()), m.faces.data(),
                    static_cast<int>(m.faces.size()));
    out = m.vertices;
    return std::vector<uint32_t>(d.frame().pixels, d.frame().pixels + d.pixelCount);
  };
  auto same = [](const RenderVertex& a, const RenderVertex& b) {
    return std::memcmp(&a.cx, &b.cx, sizeof(float) * 7) == 0;  // cx .. level
  };
  workers::SetThreadCount(1);
  std::vector<RenderVertex> one;
  const std::vector<uint32_t> frame = draw(one);
  EXPECT_NE(one.front().cz, 0.0f);  // not vacuous: the unused vertices are worked out
  EXPECT_NE(one.back().cz, 0.0f);
  for (int threads : {2, 3, 8, workers::ProcessorsAvailable()}) {
    workers::SetThreadCount(threads);
    std::vector<RenderVertex> many;
    EXPECT_EQ(draw(many), frame) << threads << " threads";
    ASSERT_EQ(many.size(), one.size());
    int differing = 0;
    for (size_t i = 0; i < one.size(); ++i) differing += !same(one[i], many[i]);
    EXPECT_EQ(differing, 0) << threads << " threads";
  }
}
