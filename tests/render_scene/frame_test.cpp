// Whole frames of a small scene: textured, lit, transparent, wireframe and
// shadowed objects together, guarded by a hash of the pixels; and the frame
// path allocates nothing once the first frame is drawn.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "core/worker_pool.h"
#include "render_scene/soft_material.h"
#include "render_scene_fixture.h"
#include "tests/support/image_files.h"
#include "tests/support/scratch_dir.h"

using namespace rs_test;

namespace {

std::unique_ptr<CSoftScene> MixedScene(const std::string& picture) {
  CNullScene data;
  data.addMaterial(Material(Colour(0.8f, 0.8f, 0.7f)));  // 0 wall, Gouraud
  auto textured = Material(Colour(1, 1, 1));             // 1 card, texture x Gouraud
  AddMap(*textured, kMapDiffuse, picture);
  textured->setShading(ShadingBlock{1, 0, 2});
  data.addMaterial(std::move(textured));
  data.addMaterial(Material(Colour(0.2f, 0.4f, 1.0f), 0.4f, 0));  // 2 glass
  auto wire = Material(Colour(1, 1, 0));                          // 3 wire
  wire->header().wireframe = 1;
  data.addMaterial(std::move(wire));
  auto wall = Grid("wall", -120, -60, 120, 60, 20, 24, 12, 0);
  wall->setShadowBytes(0, 1);
  data.addMesh(std::move(wall));
  auto card = Quad("card", -12, -8, 4, 8, 5, 1);
  card->setShadowBytes(1, 0);
  data.addMesh(std::move(card));
  data.addMesh(Quad("glass", 0, -12, 16, 4, 0, 2));
  data.addMesh(Quad("wire", -30, -14, -18, -2, 2, 3));
  AddShadowLight(data, CVector3(15, 10, -25), CVector3(0, 0, 20), 0.7f);
  return Reload(data);
}

TEST(SoftSceneGolden, MixedSceneFrame) {
  test_support::ScratchDir dir;
  auto scene = MixedScene(Checker(dir));
  Device d(256, 128);
  ASSERT_EQ(scene->init(&d.device), 0);
  Unroll(*scene);
  d.Frame(*scene);
  const std::vector<uint32_t> pixels = d.Pixels();
  int drawn = 0;
  for (uint32_t p : pixels) drawn += p != 0;
  EXPECT_GT(drawn, 256 * 128 * 3 / 4);  // the wall fills most of the view
  // Drawing the same pose again gives the same frame.
  d.Frame(*scene);
  EXPECT_EQ(d.Pixels(), pixels);
  if (const char* dump = std::getenv("TK_DUMP_FRAME")) {
    FILE* f = std::fopen(dump, "wb");
    if (f) {
      std::fprintf(f, "P6 256 128 255\n");
      for (uint32_t p : pixels)
        std::fputc((p >> 16) & 0xFF, f), std::fputc((p >> 8) & 0xFF, f), std::fputc(p & 0xFF, f);
      std::fclose(f);
    }
  }
  // Recorded from a reviewed frame (TK_DUMP_FRAME=path.ppm writes it): the
  // checker card with its soft shadow to the lower left, the glass over its
  // right edge and the wall, the yellow wire square with its diagonal.
  EXPECT_EQ(Fnv1a(pixels), 0xa936b62cb29a89f5ull) << std::hex << Fnv1a(pixels);
}

// On one thread and on several (the bands' storage is made with the first frame).
class SoftSceneFrame : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { workers::SetThreadCount(GetParam()); }
  void TearDown() override { workers::SetThreadCount(threads_); }
  const int threads_ = workers::ThreadCount();
};

TEST_P(SoftSceneFrame, LaterFramesAllocateNothing) {
  test_support::ScratchDir dir;
  auto scene = MixedScene(Checker(dir));
  Device d(256, 128);
  ASSERT_EQ(scene->init(&d.device), 0);
  scene->update(3.0f);
  d.Frame(*scene);  // warms the rasterizer's work space
  alloc_counter::Start();
  for (int frame = 0; frame < 3; ++frame) {
    scene->update(static_cast<float>(frame));
    d.Frame(*scene);
  }
  EXPECT_EQ(alloc_counter::Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, SoftSceneFrame, ::testing::Values(1, 4));

}  // namespace
