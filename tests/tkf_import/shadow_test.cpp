// A shadow without writing code: a model of the test set imported with
// --shadow --floor and played. The floor is darker where the model's shadow
// falls and nowhere far from it, the model itself stays lit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scene/camera.h"
#include "scene/light.h"
#include "tests/tkf_import/import_test_util.h"

using namespace import_test;

namespace {

int Luminance(uint32_t pixel) {
  const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF);
  return (77 * r + 150 * g + 29 * static_cast<int>(pixel & 0xFF)) >> 8;
}

struct ScreenBox {
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  void add(float x, float y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
};

// Where the shadow of the model's points falls: each point projected from
// the light onto the floor's plane, then onto the player's frame.
ScreenBox ExpectedShadow(CScene& scene) {
  const CLight* shadow = nullptr;
  for (const auto& light : scene.lights()) {
    if (light->lightType() == kLightShadowSpot) shadow = light.get();
  }
  float floorY = 0.0f;
  for (const auto& mesh : scene.meshes()) {
    if (mesh->name() == "floor") floorY = mesh->filePositions()[0].y;
  }
  CCamera& camera = *scene.cameras()[0];
  camera.computeView();
  const float focal = 256.0f / std::tan(camera.fieldOfView() * 0.5f);
  ScreenBox box;
  if (!shadow) return box;
  const CVector3 l = shadow->position();
  for (const auto& mesh : scene.meshes()) {
    if (mesh->name() == "floor") continue;
    for (const CVector3& p : mesh->filePositions()) {
      const CVector3 w = TransformPoint(p, mesh->worldMatrix());
      const float t = (l.y - floorY) / (l.y - w.y);
      const CVector3 onFloor(l.x + (w.x - l.x) * t, floorY, l.z + (w.z - l.z) * t);
      const CVector3 v = TransformPoint(onFloor, camera.viewMatrix());
      box.add(focal * v.x / v.z + 256.0f, 128.0f - focal * v.y / v.z);
    }
  }
  return box;
}

}  // namespace

TEST(ImportShadow, TheModelsShadowFallsOnTheFloorAndTheModelStaysLit) {
  const std::filesystem::path model = kModels / "PLY/Wuson.ply";
  if (!std::filesystem::exists(model)) GTEST_SKIP() << "the assimp test models are not installed: " << model;
  test_support::ScratchDir dir;
  std::string out;
  ASSERT_EQ(RunTool(dir, "import '" + model.string() + "' -o alone.tkf", &out), 0) << out;
  ASSERT_EQ(RunTool(dir, "import '" + model.string() + "' -o floor.tkf --floor", &out), 0) << out;
  ASSERT_EQ(RunTool(dir, "import '" + model.string() + "' -o shadow.tkf --floor --shadow", &out), 0) << out;
  EXPECT_NE(out.find("shadow light \"shadow light\": casts the model's shadow, density 0.6"), std::string::npos);
  const std::vector<uint32_t> alone = PlaySceneFrame(dir, "alone.tkf");
  const std::vector<uint32_t> floor = PlaySceneFrame(dir, "floor.tkf");
  const std::vector<uint32_t> shadowed = PlaySceneFrame(dir, "shadow.tkf");
  ASSERT_FALSE(alone.empty() || floor.empty() || shadowed.empty());

  auto scene = LoadScene(dir / "shadow.tkf");
  ASSERT_TRUE(scene);
  const ScreenBox expected = ExpectedShadow(*scene);
  ASSERT_LT(expected.minX, expected.maxX);

  long modelPixels = 0, modelChanged = 0, shadowPixels = 0, floorPixels = 0;
  long shadowLuminance = 0, floorLuminance = 0, strays = 0;
  ScreenBox shadow;
  for (size_t i = 0; i < alone.size(); ++i) {
    if (OnFrameBorder(i)) continue;
    const float x = static_cast<float>(i % kFrameWidth), y = static_cast<float>(i / kFrameWidth);
    if ((alone[i] & kRgbMask) != kSceneClearColour) {
      ++modelPixels;
      modelChanged += (floor[i] & kRgbMask) != (shadowed[i] & kRgbMask) ? 1 : 0;
      continue;
    }
    if ((floor[i] & kRgbMask) == kSceneClearColour) continue;
    const int lit = Luminance(floor[i]), seen = Luminance(shadowed[i]);
    if (lit - seen > 8) {
      ++shadowPixels;
      shadowLuminance += seen;
      shadow.add(x, y);
      const float margin = 6.0f;
      if (x < expected.minX - margin || x > expected.maxX + margin || y < expected.minY - margin ||
          y > expected.maxY + margin) {
        ++strays;
      }
    } else {
      ++floorPixels;
      floorLuminance += lit;
    }
  }
  ASSERT_GT(modelPixels, 1000);
  ASSERT_GT(shadowPixels, 300);
  ASSERT_GT(floorPixels, 10000);
  // The caster casts and does not receive: not a pixel of it changes.
  EXPECT_EQ(modelChanged, 0);
  // Clearly darker than the lit floor around it.
  EXPECT_LT(shadowLuminance / shadowPixels, floorLuminance / floorPixels * 3 / 4);
  // Within the model's projected outline, and spread over much of it (the
  // model hides part of its shadow from the camera).
  EXPECT_LT(strays, shadowPixels / 50) << "shadow " << shadow.minX << ".." << shadow.maxX << " x " << shadow.minY
                                       << ".." << shadow.maxY << ", expected " << expected.minX << ".." << expected.maxX
                                       << " x " << expected.minY << ".." << expected.maxY;
  EXPECT_GT(shadow.maxX - shadow.minX, (expected.maxX - expected.minX) * 0.5f);
}
