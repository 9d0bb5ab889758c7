#include "tools/tkf_import/floor_mesh.h"

#include <cmath>

#include "scene/material.h"
#include "scene/null_scene.h"

namespace {

constexpr int kCells = 16;
// The floor's side in box radii, and how far below the box it lies (a
// fraction of the radius, so that the model's base does not flicker into it).
constexpr float kSideInRadii = 5.0f;
constexpr float kDropInRadii = 0.002f;
constexpr float kFloorGrey = 0.75f;
constexpr float kMinimumRadius = 1.0e-6f;

}  // namespace

std::unique_ptr<CMesh> MakeFloorMesh(const ModelBox& box, const std::string& name, int materialIndex) {
  const float radius = std::fmax(box.radius(), kMinimumRadius);
  const aiVector3D centre = box.empty() ? aiVector3D() : box.centre();
  const float y = (box.empty() ? 0.0f : box.min.y) - radius * kDropInRadii;
  const float side = radius * kSideInRadii, step = side / kCells;
  std::vector<CVector3> positions;
  for (int row = 0; row <= kCells; ++row) {
    for (int column = 0; column <= kCells; ++column) {
      positions.emplace_back(centre.x - side * 0.5f + step * static_cast<float>(column), y,
                             centre.z - side * 0.5f + step * static_cast<float>(row));
    }
  }
  std::vector<MeshFace> faces;
  auto corner = [](int row, int column) { return static_cast<uint16_t>(row * (kCells + 1) + column); };
  // Seen from above, (b − a) × (c − a) points up for the corners a, the one
  // further along z, the one further along x: the player's front face.
  auto addFace = [&faces, materialIndex](uint16_t a, uint16_t b, uint16_t c) {
    MeshFace face;
    face.index[0] = a;
    face.index[1] = b;
    face.index[2] = c;
    for (uint8_t& edge : face.edge) edge = 1;
    face.material = materialIndex;
    faces.push_back(face);
  };
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < kCells; ++column) {
      addFace(corner(row, column), corner(row + 1, column), corner(row, column + 1));
      addFace(corner(row, column + 1), corner(row + 1, column), corner(row + 1, column + 1));
    }
  }
  std::vector<float> normals;
  for (size_t i = 0; i < faces.size() * 3; ++i) normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
  auto mesh = std::make_unique<CNullMesh>();
  mesh->setName(name);
  mesh->setVertexFormat(kFormatNormal);
  mesh->setFilePositions(std::move(positions));
  mesh->setFileFaces(std::move(faces));
  mesh->setCornerNormals(std::move(normals));
  mesh->setShadowBytes(0, 1);
  return mesh;
}

std::unique_ptr<CMaterial> MakeFloorMaterial(int materialIndex) {
  auto material = std::make_unique<CMaterial>();
  MaterialHeader header;
  header.identifier = materialIndex;
  header.name = "floor";
  header.diffuse = CColour4{kFloorGrey, kFloorGrey, kFloorGrey, 1.0f};
  header.ambient = CColour4{0.0f, 0.0f, 0.0f, 1.0f};
  header.specular = CColour4{0.0f, 0.0f, 0.0f, 1.0f};
  material->setHeader(header);
  return material;
}
