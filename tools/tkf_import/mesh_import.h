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
  // The scale of the node's rest world matrix along the mesh's own axes,
  // negative along x when the node mirrors what it places. The geometry
  // takes it on and the player's node is left a rotation and a translation:
  // the player lights by distances in a mesh's own space, and turns its
  // normals by the node's rotation alone.
  aiVector3D baked{1.0f, 1.0f, 1.0f};
  // Normals made for parts without them are smooth between faces that meet
  // at less than this angle.
  float creaseDegrees = 60.0f;
  std::function<std::string(const std::string& boneNode)> boneHelper;
};

// Positions, per-corner normals, one texture-coordinate set and colours,
// triangles only (parts of lines and points are left to the caller), faces
// naming their material; a skin modifier when the parts have bones. The
// format is the smallest that holds what the parts carry.
std::unique_ptr<CMesh> ImportMesh(const MeshParts& mesh, const AxisFrame& frame, ImportReport& report);

// The scale (and mirror) a mesh placed by this rest world matrix takes on.
aiVector3D BakedScale(const aiMatrix4x4& restWorld);
// A world matrix of the mesh's node as the player's node poses it: without
// the scale the geometry took on.
aiMatrix4x4 Unbaked(const aiMatrix4x4& world, const aiVector3D& baked);
aiMatrix4x4 PosedRestWorld(const MeshParts& mesh);

// Triangles of the part (its lines and points not counted).
unsigned TriangleCount(const aiMesh& part);
