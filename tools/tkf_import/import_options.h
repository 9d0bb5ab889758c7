#pragma once

#include <optional>
#include <string>

// What the command line chooses for one import.
struct ImportOptions {
  int framesPerSecond = 25;
  // The scene length in frames; by default the longest animation's.
  std::optional<int> frameCount;
  // Scene units per metre; by default the model is centred and scaled to fill
  // the player's default view (when it has no camera).
  std::optional<float> scale;
  // Folder for the converted textures, relative to the output file's folder.
  std::string textureDir;
};
