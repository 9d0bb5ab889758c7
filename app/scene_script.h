#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The demo that plays one TKF scene on its own: one visual1 part as long as
// the scene's animation, with one layer that clears colour and depth and
// plays the scene.
struct SceneScript {
  std::vector<uint8_t> bytes;  // the script, as a script file would hold it
  float seconds = 0.0f;        // the part's length
};

// Seconds a scene without animation (no frame count or frame rate) is shown
// before it starts again.
inline constexpr float kStillSceneSeconds = 10.0f;
// The clear colour behind the scene: opaque, dark blue-grey.
inline constexpr uint32_t kSceneBackground = 0xFF181820u;

// The scene's length in seconds: frame count / frame rate, or
// kStillSceneSeconds without animation.
float SceneSeconds(int32_t frameCount, int32_t frameRate);

// Reads the scene's length from the file and writes the script. The classes
// must be registered (CEngine::RegisterClasses). false, with the reasons in
// the error log, when the file does not load.
bool BuildSceneScript(const std::string& tkfPath, SceneScript* script);
