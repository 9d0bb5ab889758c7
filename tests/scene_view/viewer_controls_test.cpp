// The viewer's keys and mouse as calls: each moves the orbit, flips an
// option or steps the clock as it says.

#include <gtest/gtest.h>

#include "scene_view/viewer_controls.h"

namespace {

// The start orbit of the tests here. Yaw and pitch keep their defaults, which the checks below
// expect to be zero. The target lies off the origin, so a reset that merely went back to the
// origin would show.
Orbit Home() {
  Orbit home;
  home.target = CVector3(1, 0, 0);
  home.distance = 20.0f;
  return home;
}

TEST(ViewerControls, KeysTurnTheOrbitAndHomeComesBack) {
  ViewerControls c(Home(), 100, 25);
  c.command(ViewerCommand::kOrbitLeft);
  EXPECT_FLOAT_EQ(c.orbit().yaw, ViewerControls::kKeyTurn);
  // One left turn is already in the yaw, so two rights pass through zero and end one step on the
  // other side.
  c.command(ViewerCommand::kOrbitRight);
  c.command(ViewerCommand::kOrbitRight);
  EXPECT_FLOAT_EQ(c.orbit().yaw, -ViewerControls::kKeyTurn);
  c.command(ViewerCommand::kOrbitUp);
  EXPECT_FLOAT_EQ(c.orbit().pitch, ViewerControls::kKeyTurn);
  c.command(ViewerCommand::kOrbitDown);
  c.command(ViewerCommand::kOrbitDown);
  EXPECT_FLOAT_EQ(c.orbit().pitch, -ViewerControls::kKeyTurn);
  // Drag, wheel and pan move yaw, pitch, distance and target off their start values, so kHome has
  // something to undo in each. A wheel step scales the distance by 0.9: two steps give 20 * 0.81 =
  // 16.2.
  c.drag(100, -50);
  c.wheel(2);
  c.pan(30, 0);
  EXPECT_FLOAT_EQ(c.orbit().distance, 20.0f * 0.81f);
  EXPECT_NE(c.orbit().target, Home().target);
  // Started just before kHome, because going home must also stop the turntable.
  c.command(ViewerCommand::kTurntable);
  c.command(ViewerCommand::kHome);
  EXPECT_EQ(c.orbit().yaw, 0.0f);
  EXPECT_EQ(c.orbit().pitch, 0.0f);
  EXPECT_EQ(c.orbit().distance, 20.0f);
  EXPECT_EQ(c.orbit().target, Home().target);
  EXPECT_FALSE(c.turning());
}

TEST(ViewerControls, MouseDragsOrbitWheelZoomsRightDragPans) {
  ViewerControls c(Home(), 100, 25);
  // One pixel is 0.01 radians, and yaw runs against x: -50 gives +0.5, while 20 down gives a pitch
  // of +0.2.
  c.drag(-50, 20);
  EXPECT_FLOAT_EQ(c.orbit().yaw, 0.5f);
  EXPECT_FLOAT_EQ(c.orbit().pitch, 0.2f);
  c.wheel(-1);
  EXPECT_FLOAT_EQ(c.orbit().distance, 20.0f / 0.9f);
  // A second set of controls, so that the yaw from the drag above does not turn the direction of
  // the pan.
  ViewerControls p(Home(), 100, 25);
  p.pan(100, 0);  // the model follows the pointer: the target moves left
  EXPECT_LT(p.orbit().target.x, 1.0f);
  EXPECT_EQ(p.orbit().yaw, 0.0f);
}

TEST(ViewerControls, OptionKeysFlipTheirOption) {
  ViewerControls c(Home(), 100, 25);
  c.command(ViewerCommand::kWireframe);
  c.command(ViewerCommand::kKeyLight);
  // Shadows start on and the other three options off, so the same flip gives false here.
  c.command(ViewerCommand::kShadows);
  c.command(ViewerCommand::kNormals);
  EXPECT_TRUE(c.options().wireframe);
  EXPECT_TRUE(c.options().keyLight);
  EXPECT_FALSE(c.options().shadows);
  EXPECT_TRUE(c.options().normals);
  // The first and last counts, 2 and 0, do not appear in the line. 4.25 is exact in binary, and
  // the tie rounds to the even digit, 4.2.
  const std::string line = c.infoLine(SceneCounts{2, 12, 8, 1, 3, 0}, 4.25f);
  EXPECT_EQ(line, "faces 12  vertices 8  materials 1  lights 3  4.2 ms  0.00 s  wire  key light  no shadows  normals");
  for (ViewerCommand k :
       {ViewerCommand::kWireframe, ViewerCommand::kKeyLight, ViewerCommand::kShadows, ViewerCommand::kNormals})
    c.command(k);
  EXPECT_EQ(c.infoLine(SceneCounts{}, 0.0f).find("wire"), std::string::npos);
}

TEST(ViewerControls, TheClockPausesStepsAndWrapsOverTheScene) {
  ViewerControls c(Home(), 100, 25);
  c.advance(1.0f);
  EXPECT_FLOAT_EQ(c.sceneTime(), 25.0f);
  c.command(ViewerCommand::kPause);
  c.advance(1.0f);
  EXPECT_FLOAT_EQ(c.sceneTime(), 25.0f);
  c.command(ViewerCommand::kStepForward);
  EXPECT_FLOAT_EQ(c.sceneTime(), 26.0f);
  c.command(ViewerCommand::kPause);
  c.advance(3.0f);  // 75 frames on: past the end, round to the start
  EXPECT_FLOAT_EQ(c.sceneTime(), 1.0f);
  // From frame 1 the steps go to 0 and then round to 99. The clock was running again, so stepping
  // also pauses it; 99 / 25 is the 3.96 s shown.
  c.command(ViewerCommand::kStepBack);
  c.command(ViewerCommand::kStepBack);
  EXPECT_TRUE(c.paused());
  EXPECT_FLOAT_EQ(c.sceneTime(), 99.0f);
  EXPECT_NE(c.infoLine(SceneCounts{}, 0.0f).find("3.96 s  paused"), std::string::npos);
}

TEST(ViewerControls, TheTurntableTurnsOnceInItsTime) {
  ViewerControls c(Home(), 0, 0);  // a still scene keeps a clock of its own
  c.startTurntable(4.0f);
  // Forty steps of 0.05 s are half of the four-second turn, so yaw falls by pi. The next forty
  // reach -2 pi, which is not wrapped to zero.
  for (int i = 0; i < 40; ++i) c.advance(0.05f);
  EXPECT_NEAR(c.orbit().yaw, -3.1415927f, 1e-4f);
  for (int i = 0; i < 40; ++i) c.advance(0.05f);
  EXPECT_NEAR(c.orbit().yaw, -6.2831855f, 1e-4f);
  c.command(ViewerCommand::kTurntable);
  // The turntable is off but the clock runs on: 2 + 2 + 1 seconds make 125 frames, with no wrap as
  // the scene length is 0.
  c.advance(1.0f);
  EXPECT_NEAR(c.orbit().yaw, -6.2831855f, 1e-4f);
  EXPECT_FLOAT_EQ(c.sceneTime(), 125.0f);  // five seconds at 25 frames
}

}  // namespace
