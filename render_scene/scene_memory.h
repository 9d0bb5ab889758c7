#pragma once

#include <cstdint>

class CScene;

// What the software renderer's initialisation of a loaded scene allocates,
// worked out from the scene's lists and its textures' headers before any of
// it is allocated, so that a small file cannot make the player ask for more
// memory than a demo may use.
struct SceneMemory {
  int projectorLights = 0;  // lights of every type but the point light
  uint64_t projectorBytes = 0;
  uint64_t textureBytes = 0;  // after the power-of-two rule and the fit to the diffuse map, bump tables included
  uint64_t meshBytes = 0;     // the arrays built from the file's faces, at most three vertices per face
  uint64_t Total() const { return projectorBytes + textureBytes + meshBytes; }
};

// Only a hostile file comes near these: refused before anything is worked
// out. Each projector is a 256 x 256 device; each material loads its own
// copy of a texture. Transparent faces are not limited: stored scenes may
// hold many, and each costs only the pixels it covers.
inline constexpr int kMaxProjectorLights = 64;
inline constexpr uint64_t kMaxSceneTextureSide = 4096;

// 0 with the figures, or 1 with the reason logged (naming `fileName`) when
// the scene has more projector lights, or a texture
// with more pixels, than the limits above allow.
int MeasureScene(const CScene& scene, const char* fileName, SceneMemory* memory);
