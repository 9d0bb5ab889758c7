// The scene view: framed orbits keep the model inside the frame and fill it;
// its own camera draws exactly what the player draws; each viewer option
// changes the frame the way it says.

#include <gtest/gtest.h>

#include "scene_view/scene_view.h"
#include "tests/render_scene/render_scene_fixture.h"
#include "tests/scene/scene_fixture.h"

using namespace rs_test;

namespace {

constexpr uint32_t kBackground = 0xFF181820u;
constexpr int kWidth = 256, kHeight = 128;

std::unique_ptr<CSoftScene> Loaded(CNullScene& data) { return Reload(data); }

// A cube stretched to `size` and moved to `centre`, lit by the camera's light.
void AddBox(CNullScene& data, const CVector3& centre, const CVector3& size) {
  data.addMaterial(Material(Colour(0.8f, 0.6f, 0.4f)));
  auto mesh = std::make_unique<CNullMesh>();
  scene_test::MakeCube(*mesh, false);
  CMatrix4 placed;
  placed.m[0][0] = size.x * 0.5f;
  placed.m[1][1] = size.y * 0.5f;
  placed.m[2][2] = size.z * 0.5f;
  placed.m[3][0] = centre.x;
  placed.m[3][1] = centre.y;
  placed.m[3][2] = centre.z;
  mesh->setInitialMatrix(placed);
  data.addMesh(std::move(mesh));
}

struct Frame {
  std::vector<uint32_t> pixels;
  // The rectangle of pixels that are not the background.
  int left = kWidth, right = -1, top = kHeight, bottom = -1;
  int covered = 0;
};

Frame Draw(SceneView& view, CRenderDevice& device, const Orbit* orbit, const ViewOptions& options = {}) {
  device.clear(kBackground);
  device.clearDepth();
  view.draw(device, 0.0f, orbit, options);
  Frame f;
  const uint32_t* p = device.frame().pixels;
  f.pixels.assign(p, p + device.pixelCount);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (p[y * kWidth + x] == kBackground) continue;
      ++f.covered;
      f.left = std::min(f.left, x);
      f.right = std::max(f.right, x);
      f.top = std::min(f.top, y);
      f.bottom = std::max(f.bottom, y);
    }
  return f;
}

struct View {
  CRenderDevice device{kWidth, kHeight};
  SceneView scene;
  explicit View(CNullScene& data) {
    device.init();
    EXPECT_EQ(scene.attach(Loaded(data), device), 0);
  }
};

}  // namespace

namespace {

TEST(SceneView, FramedOrbitsShowTheWholeModelAndFillTheView) {
  struct Case {
    CVector3 centre, size;
  };
  const Case boxes[] = {
      {{0, 0, 0}, {2, 2, 2}}, {{30, -4, 12}, {40, 3, 5}}, {{0, 0, 0}, {0.5f, 9, 0.5f}}, {{-3, 2, 1}, {6, 1, 14}}};
  const float angles[][2] = {{0, 0}, {-1.5707964f, 0}, {0, Orbit::kSteepestPitch}, {-0.7853982f, 0.45f}, {2.5f, -0.6f}};
  for (const Case& box : boxes) {
    CNullScene data;
    AddBox(data, box.centre, box.size);
    View v(data);
    const SceneBounds bounds = v.scene.bounds();
    EXPECT_NEAR(bounds.min.x, box.centre.x - box.size.x * 0.5f, 1e-4f);
    EXPECT_NEAR(bounds.max.z, box.centre.z + box.size.z * 0.5f, 1e-4f);
    for (const auto& a : angles) {
      const Orbit orbit = v.scene.framed(a[0], a[1]);
      const Frame f = Draw(v.scene, v.device, &orbit);
      SCOPED_TRACE(testing::Message() << "box at " << box.centre.x << " size " << box.size.x << "x" << box.size.y << "x"
                                      << box.size.z << ", yaw " << a[0] << " pitch " << a[1]);
      ASSERT_GT(f.covered, 0);
      // Inside the frame with a margin, and large in it.
      EXPECT_GT(f.left, 1);
      EXPECT_GT(f.top, 1);
      EXPECT_LT(f.right, kWidth - 2);
      EXPECT_LT(f.bottom, kHeight - 2);
      EXPECT_TRUE(f.right - f.left > kWidth / 2 || f.bottom - f.top > kHeight / 2)
          << f.left << ".." << f.right << " x " << f.top << ".." << f.bottom;
    }
  }
}

TEST(SceneView, OrbitTurnsZoomsAndPansAboutItsTarget) {
  Orbit orbit;
  orbit.target = CVector3(1, 2, 3);
  orbit.distance = 10.0f;
  EXPECT_EQ(orbit.eye(), CVector3(1, 2, -7));  // yaw 0 looks along +z
  orbit.turn(-1.5707964f, 0.0f);
  EXPECT_NEAR(orbit.eye().x, 11.0f, 1e-4f);  // side: from +x
  orbit.turn(0.0f, 10.0f);
  EXPECT_EQ(orbit.pitch, Orbit::kSteepestPitch);
  EXPECT_GT(orbit.eye().y, 11.0f);
  orbit.zoom(0.5f);
  EXPECT_EQ(orbit.distance, 5.0f);
  orbit.zoom(0.0001f);
  EXPECT_EQ(orbit.distance, Orbit::kNearest);
  Orbit level;
  level.distance = 10.0f;
  level.pan(0.5f, 0.25f);
  EXPECT_NEAR(level.target.x, 5.0f, 1e-5f);
  EXPECT_NEAR(level.target.y, 2.5f, 1e-5f);
  EXPECT_NEAR(level.eye().z, -10.0f, 1e-5f);
}

// Without an orbit the view is the player's: the same pixels as the scene's
// own render after the player's field of view.
TEST(SceneView, OwnCameraDrawsWhatThePlayerDraws) {
  CNullScene data;
  AddBox(data, CVector3(0, 0, 0), CVector3(8, 5, 3));
  data.addMesh(Quad("card", -20, -10, 20, 10, 6, 0));
  auto camera = std::make_unique<CCamera>();
  camera->setName("camera");
  camera->setFieldOfView(0.9f);
  auto target = std::make_unique<CSceneObject>();
  target->setName("camera target");
  camera->setTarget(std::move(target));
  data.addCamera(std::move(camera));
  data.addNode(PosedNode("camera", kNodeCamera, CVector3(5, 8, -25)));
  data.addNode(PosedNode("camera target", kNodeCameraTarget, CVector3(0, 0, 0)));
  View v(data);
  const Orbit orbit = v.scene.framed(1.0f, 0.3f);
  Draw(v.scene, v.device, &orbit);  // an orbit first: the camera must come back
  const Frame own = Draw(v.scene, v.device, nullptr);

  auto player = Loaded(data);
  CRenderDevice device(kWidth, kHeight);
  device.init();
  ASSERT_EQ(player->init(&device), 0);
  device.clear(kBackground);
  device.clearDepth();
  device.setFieldOfView(0.9f * 0.31831014f * 180.0f);
  player->update(0.0f);
  player->render(&device);
  EXPECT_EQ(own.pixels, std::vector<uint32_t>(device.frame().pixels, device.frame().pixels + device.pixelCount));
  EXPECT_GT(own.covered, 1000);
}

TEST(SceneView, EachOptionChangesTheFrameAsItSays) {
  CNullScene data;
  data.addMaterial(Material(Colour(0.9f, 0.9f, 0.9f)));
  AddShadowedCard(data, 1.0f);
  View v(data);
  const Orbit orbit = v.scene.framed(0.0f, 0.0f);
  const Frame plain = Draw(v.scene, v.device, &orbit);

  // Shadows off: nothing darker than with them, and some pixels lighter.
  ViewOptions noShadows;
  noShadows.shadows = false;
  const Frame lit = Draw(v.scene, v.device, &orbit, noShadows);
  int lighter = 0;
  for (size_t i = 0; i < plain.pixels.size(); ++i) {
    for (int k = 0; k < 3; ++k) ASSERT_GE(Lane(lit.pixels[i], k), Lane(plain.pixels[i], k)) << i;
    lighter += lit.pixels[i] != plain.pixels[i];
  }
  EXPECT_GT(lighter, 40);

  // Wireframe: the middle of the wall is background, its edges are drawn;
  // off again, the frame is the first one.
  ViewOptions wire;
  wire.wireframe = true;
  const Frame edges = Draw(v.scene, v.device, &orbit, wire);
  EXPECT_LT(edges.covered, plain.covered / 4);
  EXPECT_GT(edges.covered, 100);
  EXPECT_EQ(Draw(v.scene, v.device, &orbit).pixels, plain.pixels);

  // Normals: short yellow lines over the grey scene, seen from aside (head
  // on they are points).
  ViewOptions normals;
  normals.normals = true;
  normals.shadows = false;
  const Orbit aside = v.scene.framed(0.8f, 0.3f);
  const auto yellow = [](const Frame& f) {
    return std::count_if(f.pixels.begin(), f.pixels.end(), [](uint32_t p) { return Lane(p, 2) > Lane(p, 0) + 60; });
  };
  EXPECT_EQ(yellow(Draw(v.scene, v.device, &aside, noShadows)), 0);
  EXPECT_GT(yellow(Draw(v.scene, v.device, &aside, normals)), 8);

  // The key light: point lighting from above left of the view, brighter on
  // the wall's upper left than its lower right; off again, the first frame.
  ViewOptions key;
  key.keyLight = true;
  key.shadows = false;
  const Frame keyLit = Draw(v.scene, v.device, &orbit, key);
  EXPECT_NE(keyLit.pixels, lit.pixels);
  const int upperLeft = (keyLit.top + 3) * kWidth + keyLit.left + 3;
  const int lowerRight = (keyLit.bottom - 3) * kWidth + keyLit.right - 3;
  EXPECT_GT(Lane(keyLit.pixels[static_cast<size_t>(upperLeft)], 1),
            Lane(keyLit.pixels[static_cast<size_t>(lowerRight)], 1));
  EXPECT_EQ(Draw(v.scene, v.device, &orbit, noShadows).pixels, lit.pixels);
  EXPECT_EQ(v.scene.counts().lights, 1);
}

}  // namespace
