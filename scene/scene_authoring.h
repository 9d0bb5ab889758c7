#pragma once

// Scenes built in code, for the generators, the tests and the benchmarks:
// meshes from triangles with data of their own at each corner, nodes from
// lists of keys.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "maths/quaternion.h"
#include "maths/vector3.h"
#include "scene/node.h"
#include "scene/null_scene.h"

// One corner of a triangle: the point it stands on and what it carries there.
struct MeshCorner {
  uint16_t point = 0;
  CVector3 normal;
  float u = 0.0f;
  float v = 0.0f;
  uint32_t colour = 0xFFFFFFFFu;
};

// Collects positions and triangles, then fills a mesh of the vertex format
// asked for (one normal, texture pair and colour per corner).
class CMeshBuilder {
 public:
  uint16_t point(const CVector3& p);
  const CVector3& position(uint16_t i) const { return positions_[i]; }

  // Wound so that the side `facing` points to is the front; `facing` is also
  // the face's normal. `edges` flags (0, 1), (1, 2), (0, 2) as visible.
  void triangle(MeshCorner a, MeshCorner b, MeshCorner c, const CVector3& facing, int32_t material,
                const uint8_t edges[3]);
  // Two triangles, the diagonal c0-c2 hidden from the wireframe.
  void quad(const MeshCorner& c0, const MeshCorner& c1, const MeshCorner& c2, const MeshCorner& c3,
            const CVector3& facing, int32_t material);

  // The file data of a mesh of this name and vertex format.
  void fill(CMesh& mesh, const std::string& name, int32_t format) const;
  std::unique_ptr<CNullMesh> build(const std::string& name, int32_t format) const;

 private:
  std::vector<CVector3> positions_;
  std::vector<MeshFace> faces_;
  std::vector<MeshCorner> corners_;
};

// The TCB keys of a node's three channels, (frame, value) in time order. An
// empty rotation list holds the identity, an empty scale list (1, 1, 1).
struct NodeKeys {
  std::vector<std::pair<float, CVector3>> positions;
  std::vector<std::pair<float, CQuaternion>> rotations;
  std::vector<std::pair<float, CVector3>> scales;
};

// A node with TCB controllers posing the object of that name and type.
std::unique_ptr<CNode> MakeNode(const std::string& objectName, int32_t objectType, const NodeKeys& keys);
// A node holding one key per channel.
std::unique_ptr<CNode> MakePosedNode(const std::string& objectName, int32_t objectType, const CVector3& position,
                                     const CQuaternion& rotation = CQuaternion(),
                                     const CVector3& scale = CVector3(1, 1, 1));
