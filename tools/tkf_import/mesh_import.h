#pragma once

#include <assimp/matrix4x4.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct aiMesh;
class AxisFrame;
class CMesh;
class ImportReport;

// The most positions, texture coordinates or colours one mesh can index.
inline constexpr unsigned kMaxMeshVertices = 65535;

// What one player mesh is made of: the model's meshes of one node (one per
// material), their node's world matrix at rest and, for skins, the name of
// the helper that stands for each bone node.
struct MeshParts {
  std::string name;
  std::vector<const aiMesh*> parts;
  aiMatrix4x4 restWorld;
  std::function<std::string(const std::string& boneNode)> boneHelper;
};

// Positions, per-corner normals, one texture-coordinate set and colours,
// triangles only, faces naming their material; a skin modifier when the
// parts have bones. The format is the smallest that holds what the parts carry.
std::unique_ptr<CMesh> ImportMesh(const MeshParts& mesh, const AxisFrame& frame, ImportReport& report);
