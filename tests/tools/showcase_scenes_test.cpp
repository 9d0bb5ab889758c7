// The showcase's 3D scenes, written by make_scenes during the build: each one
// passes tkftool's check, and its camera is rolled only where the demo means it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/null_scene.h"
#include "tests/tools/tools_test_util.h"

namespace {

using tools_test::Scratch;
using tools_test::Shell;
using tools_test::ShowcaseDir;

// Runs two checks over one table of scene files: tkftool must accept each of them, and the camera,
// sampled through the animation with CNullScene, must roll exactly as far as the table says. A
// scene added to the table gets both checks.
struct SceneCase {
  const char* file;
  float largestRoll;  // radians
};

const SceneCase kScenes[] = {
    {"lights.tkf", 0.0f},    {"shadow.tkf", 0.0f}, {"maps.tkf", 0.35f},
    {"modifiers.tkf", 0.0f}, {"waves.tkf", 0.0f},  {"explosion.tkf", 0.0f},
};

TEST(ShowcaseScenes, PassTheCheck) {
  Scratch dir;
  for (const SceneCase& c : kScenes) {
    const std::string log = dir / "check.txt";
    const std::string command = "cd '" + ShowcaseDir() + "' && '" + std::string(TK_BIN_DIR) + "/tkftool' check " +
                                c.file + " >'" + log + "' 2>&1";
    EXPECT_EQ(Shell(command), 0) << c.file;
    EXPECT_NE(tools_test::ReadText(log).find("0 errors, 0 message boxes, 0 problems"), std::string::npos)
        << tools_test::ReadText(log);
  }
}

TEST(ShowcaseScenes, CamerasRollOnlyWhereMeant) {
  for (const SceneCase& c : kScenes) {
    CNullScene scene;
    ASSERT_EQ(scene.load((ShowcaseDir() + "/" + c.file).c_str()), 0) << c.file;
    scene.init(nullptr);
    ASSERT_EQ(scene.cameras().size(), 1u) << c.file;
    float largest = 0.0f, smallest = 0.0f;
    // Both ends start at 0 and every fifth frame is sampled, so a shorter peak between samples can
    // be missed.
    for (int frame = 0; frame <= scene.frameCount(); frame += 5) {
      scene.update(static_cast<float>(frame));
      largest = std::fmax(largest, scene.cameras()[0]->roll());
      smallest = std::fmin(smallest, scene.cameras()[0]->roll());
    }
    // The roll must swing equally both ways: maps.tkf has to reach about 0.35 and -0.35, the
    // others stay within 0.01 of level.
    EXPECT_NEAR(largest, c.largestRoll, 0.01f) << c.file;
    EXPECT_NEAR(smallest, -c.largestRoll, 0.01f) << c.file;
  }
}

}  // namespace
