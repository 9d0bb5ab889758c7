/*
 * Turns the viewer's input into state that a drawing caller reads back: an orbit, the view options
 * and a scene time in frames. Commands and mouse moves change that state at once, while advance()
 * moves the clock and the turntable by elapsed seconds. Nothing here touches the scene or a
 * device.
 */
#include "scene_view/viewer_controls.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kFullTurn = 6.2831855f;
// A scene without animation still has a clock: ten seconds at 25 frames.
constexpr int kStillFrameRate = 25;
constexpr int kStillFrameCount = 250;

}  // namespace

// Count and rate are replaced together when either is not positive: 0 frames at 30 becomes 250 at
// 25. Both stay above zero, as step() and seconds() divide by them.
ViewerControls::ViewerControls(const Orbit& home, int frameCount, int frameRate)
    : home_(home),
      orbit_(home),
      frameCount_(static_cast<float>(frameCount > 0 && frameRate > 0 ? frameCount : kStillFrameCount)),
      frameRate_(static_cast<float>(frameCount > 0 && frameRate > 0 ? frameRate : kStillFrameRate)) {}

void ViewerControls::command(ViewerCommand c) {
  switch (c) {
    case ViewerCommand::kOrbitLeft:
      orbit_.turn(kKeyTurn, 0.0f);
      break;
    case ViewerCommand::kOrbitRight:
      orbit_.turn(-kKeyTurn, 0.0f);
      break;
    case ViewerCommand::kOrbitUp:
      orbit_.turn(0.0f, kKeyTurn);
      break;
    case ViewerCommand::kOrbitDown:
      orbit_.turn(0.0f, -kKeyTurn);
      break;
    // Options, pause and scene time survive a return home.
    case ViewerCommand::kHome:
      orbit_ = home_;
      turning_ = false;
      break;
    case ViewerCommand::kTurntable:
      turning_ = !turning_;
      break;
    case ViewerCommand::kWireframe:
      options_.wireframe = !options_.wireframe;
      break;
    case ViewerCommand::kKeyLight:
      options_.keyLight = !options_.keyLight;
      break;
    case ViewerCommand::kShadows:
      options_.shadows = !options_.shadows;
      break;
    case ViewerCommand::kNormals:
      options_.normals = !options_.normals;
      break;
    case ViewerCommand::kPause:
      paused_ = !paused_;
      break;
    case ViewerCommand::kStepForward:
      // Pausing first keeps the next advance() from running past the chosen frame.
      paused_ = true;
      step(1.0f);
      break;
    case ViewerCommand::kStepBack:
      paused_ = true;
      step(-1.0f);
      break;
  }
}

// A drag of 100 pixels to the right lowers yaw by 1 radian.
void ViewerControls::drag(int dx, int dy) {
  orbit_.turn(-static_cast<float>(dx) * kDragTurn, static_cast<float>(dy) * kDragTurn);
}

void ViewerControls::pan(int dx, int dy) {
  orbit_.pan(-static_cast<float>(dx) * kPanPerPixel, static_cast<float>(dy) * kPanPerPixel);
}

// Steps multiply: 2 give 0.81 of the distance, -1 gives about 1.11.
void ViewerControls::wheel(int steps) { orbit_.zoom(std::pow(kWheelZoom, static_cast<float>(steps))); }

// advance() divides by this duration, so it must not be zero.
void ViewerControls::startTurntable(float seconds) {
  turning_ = true;
  turnSeconds_ = seconds;
}

void ViewerControls::advance(float seconds) {
  // Pausing stops only the animation; the turntable keeps turning.
  if (!paused_) step(seconds * frameRate_);
  // Clockwise seen from above, as a turntable under a camera turns.
  if (turning_) orbit_.turn(-seconds / turnSeconds_ * kFullTurn, 0.0f);
}

void ViewerControls::step(float frames) {
  // fmod keeps the sign of its dividend, so stepping back from 0 in 250 frames gives -1, which
  // wraps to 249.
  sceneTime_ = std::fmod(sceneTime_ + frames, frameCount_);
  if (sceneTime_ < 0.0f) sceneTime_ += frameCount_;
}

std::string ViewerControls::infoLine(const SceneCounts& counts, float frameMilliseconds) const {
  char text[160];
  std::snprintf(text, sizeof text, "faces %d  vertices %d  materials %d  lights %d  %.1f ms  %.2f s", counts.faces,
                counts.vertices, counts.materials, counts.lights, static_cast<double>(frameMilliseconds),
                static_cast<double>(seconds()));
  std::string line = text;
  if (paused_) line += "  paused";
  if (turning_) line += "  turntable";
  if (options_.wireframe) line += "  wire";
  if (options_.keyLight) line += "  key light";
  // Shadows are on by default, so their absence is what gets reported.
  if (!options_.shadows) line += "  no shadows";
  if (options_.normals) line += "  normals";
  return line;
}
