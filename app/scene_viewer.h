#pragma once

// The scene viewer of `demoplayer --scene`: a TKF scene, or any model assimp
// reads (imported with the importer's defaults), drawn by the player's own
// scene classes from an orbit that frames it, turned by the mouse and keys.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/event_pump.h"
#include "scene_view/scene_view.h"
#include "scene_view/viewer_controls.h"

class CRenderDevice;

// Seconds a scene without animation (no frame count or frame rate) takes
// before its clock starts again.
inline constexpr float kStillSceneSeconds = 10.0f;
// The clear colour behind the scene: opaque, dark blue-grey.
inline constexpr uint32_t kSceneBackground = 0xFF181820u;

// The scene's length in seconds: frame count / frame rate, or
// kStillSceneSeconds without animation.
float SceneSeconds(int32_t frameCount, int32_t frameRate);

// Whether the viewer reads the file as a TKF scene (by its name) rather than
// importing it.
bool IsTkfFile(const std::string& path);

class CSceneViewer {
 public:
  // Loads the scene (a model other than TKF is imported first, its report on
  // standard output) and frames it on the device. Null, with the reasons in
  // the error log, when it cannot be read. With turntable seconds the camera
  // starts turning, once round in that time. With sceneCamera the view starts
  // at the scene's own camera (its first, or the default one) until the orbit
  // is moved.
  static std::unique_ptr<CSceneViewer> Open(const std::string& path, CRenderDevice& device, float turntableSeconds,
                                            bool sceneCamera = false);

  // The viewer's own keys; false for every other key.
  bool HandleKey(AppKey key);
  // A drag with the PointerButton bits held; wheel steps away from the user zoom in.
  void HandlePointer(int buttons, int dx, int dy);
  void HandleWheel(int steps);

  // Moves the clock on to the tick count `milliseconds`, then clears and draws the frame.
  void Draw(CRenderDevice& device, uint32_t milliseconds);

  // The picture changes by itself: the animation plays or the turntable turns.
  bool Moving() const;

  // What the info line shows.
  std::string InfoLine() const;
  // Seconds of the animation being shown.
  float AnimationSeconds() const;
  // How long a run that shows everything lasts: one turn of the turntable,
  // or the scene's animation once.
  float RunSeconds() const;

 private:
  CSceneViewer() = default;

  SceneView view_;
  std::unique_ptr<ViewerControls> controls_;
  float runSeconds_ = 0.0f;
  bool sceneCamera_ = false;
  bool clockStarted_ = false;
  bool wasMoving_ = false;
  uint32_t lastMilliseconds_ = 0;
  float frameMilliseconds_ = 0.0f;
};
