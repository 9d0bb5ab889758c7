#pragma once

#include <memory>
#include <string>

#include "tools/tkf_import/model_box.h"

class CMesh;
class CMaterial;

// A square floor under the box, in the player's space: a grid of faces
// (projected shadows are placed by the corners, so a floor of two faces
// would smear them), facing up, sides a few times the box's size. It
// receives shadows and casts none.
std::unique_ptr<CMesh> MakeFloorMesh(const ModelBox& box, const std::string& name, int materialIndex);
// The floor's plain light grey material.
std::unique_ptr<CMaterial> MakeFloorMaterial(int materialIndex);
