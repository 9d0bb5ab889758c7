#pragma once

#include <assimp/types.h>

#include "tools/tkf_import/model_box.h"

// Where a camera stands and what it sees, in the player's space (camera
// looking along +z, y up).
struct CameraView {
  aiVector3D eye;
  aiVector3D target;
  aiVector3D up{0.0f, 1.0f, 0.0f};
  float fieldOfView = 0.0f;  // horizontal, radians, of the player's 2:1 frame
};

// The view that frames the whole box from its front (the side towards -z),
// turned a little to one side and raised, so that the front, one side and
// the top show.
CameraView AutoView(const ModelBox& box);

// Whether every corner of the box lies inside the view, in front of the
// player's near plane.
bool SeesWholeBox(const CameraView& view, const ModelBox& box);
