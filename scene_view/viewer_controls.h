#pragma once

// What the viewer's keys and mouse do to the view: an orbit about the model,
// the viewer options, a turntable and the scene's clock. Input arrives as
// these calls, whatever the window system; time advances by what the caller
// measures (or its virtual clock gives).

#include <string>

#include "scene_view/orbit.h"
#include "scene_view/scene_view.h"

enum class ViewerCommand {
  kOrbitLeft,
  kOrbitRight,
  kOrbitUp,
  kOrbitDown,
  kHome,       // back to the framed front view
  kTurntable,  // T
  kWireframe,  // W
  kKeyLight,   // L
  kShadows,    // S
  kNormals,    // N
  kPause,      // space
  kStepForward,
  kStepBack,
};

class ViewerControls {
 public:
  // A turn of the arrow keys, and of a mouse drag per pixel, in radians.
  static constexpr float kKeyTurn = 0.2617994f;  // 15 degrees
  static constexpr float kDragTurn = 0.01f;
  // The share of the distance a wheel step zooms by, and a pan pixel moves.
  static constexpr float kWheelZoom = 0.9f;
  static constexpr float kPanPerPixel = 0.002f;
  // One turn of the turntable takes this long unless told otherwise.
  static constexpr float kTurntableSeconds = 8.0f;

  // `home` is the framed front view; frames and rate are the scene's.
  ViewerControls(const Orbit& home, int frameCount, int frameRate);

  void command(ViewerCommand c);
  // Mouse: a drag with the left button orbits, with the right one pans; the wheel zooms.
  void drag(int dx, int dy);
  void pan(int dx, int dy);
  void wheel(int steps);
  // Starts the turntable at one turn per `seconds`.
  void startTurntable(float seconds);

  // The clock: the animation (unless paused) and the turntable move on.
  void advance(float seconds);

  const Orbit& orbit() const { return orbit_; }
  const ViewOptions& options() const { return options_; }
  // Scene time in frames, within the scene's length.
  float sceneTime() const { return sceneTime_; }
  // The same in seconds.
  float seconds() const { return sceneTime_ / frameRate_; }
  bool paused() const { return paused_; }
  bool turning() const { return turning_; }

  // "faces F  vertices V  materials M  lights L  12.5 ms  3.20 s" and the
  // options that are on.
  std::string infoLine(const SceneCounts& counts, float frameMilliseconds) const;

 private:
  void step(float frames);

  Orbit home_, orbit_;
  ViewOptions options_;
  float frameCount_, frameRate_;
  float sceneTime_ = 0.0f;
  bool paused_ = false;
  bool turning_ = false;
  float turnSeconds_ = kTurntableSeconds;
};
