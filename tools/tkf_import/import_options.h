#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One of the model's axes: x, y or z (0..2), positive or negative.
struct ModelAxis {
  int index = 1;
  int sign = 1;
};
// "x", "+y", "-z", ...; nothing for anything else.
std::optional<ModelAxis> ParseModelAxis(const std::string& text);

// Which camera the scene is seen through.
enum class CameraChoice {
  kFileOrAuto,  // the model's own camera when it shows the whole model, otherwise framed
  kFile,        // the model's own camera, as it stands
  kAuto,        // framed from the model's front, three-quarter above
};

// What the command line chooses for one import.
struct ImportOptions {
  int framesPerSecond = 25;
  // The scene length in frames; by default the longest animation's.
  std::optional<int> frameCount;
  // Scene units per metre; by default the model is centred and scaled to fill
  // the view (when it is framed rather than seen by its own camera).
  std::optional<float> scale;
  // Folder for the converted textures, relative to the output file's folder.
  std::string textureDir;

  // The model's up and front axes, where the format's own are wrong; then a
  // turn in degrees about the x, y and z axes of the upright model.
  std::optional<ModelAxis> up;
  std::optional<ModelAxis> front;
  float turnDegrees[3] = {0.0f, 0.0f, 0.0f};

  CameraChoice camera = CameraChoice::kFileOrAuto;
  // Normals made for meshes without them are smooth across edges whose faces
  // meet at less than this angle, hard across the others.
  float creaseDegrees = 60.0f;
  // A shadow-casting spot light over the model, a floor that receives, and
  // meshes that shadow themselves too.
  bool shadow = false;
  bool floor = false;
  bool selfShadow = false;

  // Larger models are refused before assimp's post-processing, which slows
  // past use on them.
  uint64_t maxFaces = 4'000'000;
  uint64_t maxVertices = 12'000'000;
};
