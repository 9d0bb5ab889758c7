#pragma once

#include <cstdint>

// The device's fill codes as the scene renderer sets them.
enum RenderModeCode : int32_t {
  kModeWireframe = 1,  // selects nothing: the mesh's edges are drawn as lines
  kModeFlat = 2,
  kModeGouraud = 3,
  kModeAffine = 5,
  kModePerspective = 7,
  kModeTextureFace = 8,
  kModeTextureGouraud = 9,
  kModeBump = 10,
  kModeDirectList = 11,  // selects nothing: a list is called directly
  kModeEnvironment = 14,
};

enum BlendModeCode : int32_t {
  kBlendOpaque = 0,
  kBlendSubtract = 2,
  kBlendMix = 8,
  kBlendAddScaled = 16,
  kBlendTextureAlpha = 64,
};

inline constexpr int32_t kDepthTested = 2;
