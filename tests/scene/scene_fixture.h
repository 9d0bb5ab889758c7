#pragma once

// Scenes built in memory, written with the scene's own Save and read back.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scene_nodes.h"
#include "maths/point_controller.h"
#include "maths/rotation_controller.h"
#include "scene/null_scene.h"
#include "scene/tkf_format.h"
#include "core/stream.h"

namespace scene_test {

inline std::vector<uint8_t> SceneBytes(CScene& scene) {
  return SaveToBytes([&](FileSaver& saver) { scene.Save(saver); }).value();
}

// Loads bytes as a scene file; the result of load in `result`.
inline std::unique_ptr<CNullScene> LoadBytes(const std::vector<uint8_t>& bytes, int* result = nullptr) {
  auto scene = std::make_unique<CNullScene>();
  CStream stream;
  stream.SetData(bytes);
  const int r = scene->load(stream, "memory.tkf");
  if (result) *result = r;
  return scene;
}

// Bytes of top-level chunks written by hand (for files our Save would not write).
template <typename Write>
std::vector<uint8_t> ChunkBytes(Write&& write) {
  return SaveToBytes(write).value();
}

inline MeshFace Face(uint16_t a, uint16_t b, uint16_t c, int32_t material = 0) {
  MeshFace face;
  face.index[0] = a;
  face.index[1] = b;
  face.index[2] = c;
  face.edge[0] = face.edge[1] = face.edge[2] = 1;
  face.material = material;
  return face;
}

inline void AppendNormal(std::vector<float>& normals, const CVector3& n) {
  normals.push_back(n.x);
  normals.push_back(n.y);
  normals.push_back(n.z);
}

// A unit cube of 12 faces: flat normals (each corner the face's normal) or
// smooth ones (each corner the normalised position).
inline void MakeCube(CMesh& mesh, bool smooth) {
  std::vector<CVector3> positions;
  for (int i = 0; i < 8; ++i)
    positions.emplace_back((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
  // Two triangles per side: quad corners in order, and the side's normal.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const CVector3 sideNormals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  std::vector<MeshFace> faces;
  std::vector<float> normals;
  const float inverseRoot3 = 0.57735026f;
  for (int s = 0; s < 6; ++s) {
    const int tri[2][3] = {{quads[s][0], quads[s][1], quads[s][2]}, {quads[s][0], quads[s][2], quads[s][3]}};
    for (const auto& t : tri) {
      faces.push_back(Face(static_cast<uint16_t>(t[0]), static_cast<uint16_t>(t[1]), static_cast<uint16_t>(t[2])));
      for (int c = 0; c < 3; ++c) AppendNormal(normals, smooth ? positions[t[c]] * inverseRoot3 : sideNormals[s]);
    }
  }
  mesh.setName(smooth ? "smooth cube" : "flat cube");
  mesh.setFilePositions(positions);
  mesh.setFileFaces(faces);
  mesh.setCornerNormals(normals);
}

using test_support::PosedNode;

}  // namespace scene_test
