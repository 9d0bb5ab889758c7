/*
 * Builds a flat, level grid of square faces centred under a box, and the grey material to go with
 * it. The points are made first, row by row, so that neighbouring faces can share them; the faces
 * then look them up by row and column. Both functions take the material index: one writes it into
 * the faces, the other into the header.
 */
#include "tools/tkf_import/floor_mesh.h"

#include <cmath>

#include "scene/material.h"
#include "scene/null_scene.h"
#include "scene/scene_authoring.h"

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
  // The lower bound keeps the side above zero for a box with no extent, whose grid would otherwise
  // collapse into one point.
  const float radius = std::fmax(box.radius(), kMinimumRadius);
  const aiVector3D centre = box.empty() ? aiVector3D() : box.centre();
  // With a radius of 2 and min.y at 0 the floor lies at -0.004, is 10 wide and has steps of 0.625.
  const float y = (box.empty() ? 0.0f : box.min.y) - radius * kDropInRadii;
  const float side = radius * kSideInRadii, step = side / kCells;
  CMeshBuilder builder;
  std::vector<uint16_t> points;
  for (int row = 0; row <= kCells; ++row) {
    for (int column = 0; column <= kCells; ++column) {
      points.push_back(builder.point(CVector3(centre.x - side * 0.5f + step * static_cast<float>(column), y,
                                              centre.z - side * 0.5f + step * static_cast<float>(row))));
    }
  }
  const CVector3 up(0.0f, 1.0f, 0.0f);
  auto corner = [&points, &up](int row, int column) {
    MeshCorner c;
    // A row holds 17 points, one more than its cells, so row 1, column 2 is entry 19.
    c.point = points[static_cast<size_t>(row * (kCells + 1) + column)];
    c.normal = up;
    return c;
  };
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < kCells; ++column) {
      builder.quad(corner(row, column), corner(row, column + 1), corner(row + 1, column + 1), corner(row + 1, column),
                   up, materialIndex);
    }
  }
  std::unique_ptr<CMesh> mesh = builder.build(name, kFormatNormal);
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
