/*
 * Turns geometry and animation keys given in code into meshes and nodes. The builder gathers
 * positions through point, whose returned indices the corners given to triangle or quad must
 * carry; fill then copies everything gathered into a mesh. Filling changes nothing in the builder,
 * so one builder can fill several meshes of different formats. Nodes are made apart from it: the
 * controllers come first, then the keys of each channel.
 */
#include "scene/scene_authoring.h"

#include "maths/point_controller.h"
#include "maths/rotation_controller.h"

// Equal points are not merged: adding the same position twice gives two indices.
uint16_t CMeshBuilder::point(const CVector3& p) {
  positions_.push_back(p);
  return static_cast<uint16_t>(positions_.size() - 1);
}

void CMeshBuilder::triangle(MeshCorner a, MeshCorner b, MeshCorner c, const CVector3& facing, int32_t material,
                            const uint8_t edges[3]) {
  const CVector3 pa = positions_[a.point], pb = positions_[b.point], pc = positions_[c.point];
  uint8_t edge[3] = {edges[0], edges[1], edges[2]};
  // The cross product turns round with the order of the corners, so a negative dot means they run
  // the wrong way for facing. Points (0,0,0), (1,0,0), (0,1,0) give (0,0,1); with facing (0,0,-1)
  // the dot is -1 and b and c swap. A dot of 0, as from a triangle without area, keeps the order
  // given.
  if (Dot(Cross(pb - pa, pc - pa), facing) < 0.0f) {
    std::swap(b, c);
    // Edge (1, 2) joins the same two points either way and keeps its flag: {1, 1, 0} becomes {0,
    // 1, 1}.
    std::swap(edge[0], edge[2]);  // (0, 1) and (0, 2) trade places
  }
  MeshFace face;
  face.index[0] = a.point;
  face.index[1] = b.point;
  face.index[2] = c.point;
  face.normal[0] = facing.x;
  face.normal[1] = facing.y;
  face.normal[2] = facing.z;
  for (int k = 0; k < 3; ++k) face.edge[k] = edge[k];
  face.material = material;
  faces_.push_back(face);
  // Added after any swap, so that corner k of face f is entry 3 * f + k.
  for (const MeshCorner* corner : {&a, &b, &c}) corners_.push_back(*corner);
}

void CMeshBuilder::quad(const MeshCorner& c0, const MeshCorner& c1, const MeshCorner& c2, const MeshCorner& c3,
                        const CVector3& facing, int32_t material) {
  // The diagonal is edge (0, 2) of the first triangle but edge (0, 1) of the second, so the 0 sits
  // in a different slot of each.
  const uint8_t first[3] = {1, 1, 0};
  const uint8_t second[3] = {0, 1, 1};
  triangle(c0, c1, c2, facing, material, first);
  triangle(c0, c2, c3, facing, material, second);
}

void CMeshBuilder::fill(CMesh& mesh, const std::string& name, int32_t format) const {
  mesh.setName(name);
  mesh.setVertexFormat(format);
  mesh.setFilePositions(positions_);
  mesh.setFileFaces(faces_);
  std::vector<float> normals, uv;
  std::vector<uint16_t> uvIndex, colourIndex;
  std::vector<uint32_t> colours;
  for (size_t i = 0; i < corners_.size(); ++i) {
    const MeshCorner& c = corners_[i];
    normals.insert(normals.end(), {c.normal.x, c.normal.y, c.normal.z});
    uv.insert(uv.end(), {c.u, c.v});
    colours.push_back(c.colour);
    uvIndex.push_back(static_cast<uint16_t>(i));
    colourIndex.push_back(static_cast<uint16_t>(i));
  }
  mesh.setCornerNormals(normals);
  if (format & kFormatUVBit) mesh.setTexCoords(uv, uvIndex);
  if (format & kFormatColourBit) mesh.setColours(colours, colourIndex);
}

std::unique_ptr<CNullMesh> CMeshBuilder::build(const std::string& name, int32_t format) const {
  auto mesh = std::make_unique<CNullMesh>();
  fill(*mesh, name, format);
  return mesh;
}

std::unique_ptr<CNode> MakeNode(const std::string& objectName, int32_t objectType, const NodeKeys& keys) {
  auto node = std::make_unique<CNode>();
  // Must come before the keys: the casts below rely on all three channels having TCB controllers.
  node->createControllers(kNodeTCBPosition | kNodeTCBRotation | kNodeTCBScale);
  node->setObjectName(objectName);
  node->setObjectType(objectType);
  auto* position = static_cast<CTCBPointController*>(node->positionController());
  // An empty position list adds no key; unlike the other two channels, this one gets no default.
  for (const auto& [t, p] : keys.positions) position->AddKey(t, p);
  auto* rotation = static_cast<CTCBRotationController*>(node->rotationController());
  if (keys.rotations.empty()) rotation->AddKey(0.0f, QuatIdentity());
  for (const auto& [t, q] : keys.rotations) rotation->AddKey(t, q);
  auto* scale = static_cast<CTCBPointController*>(node->scaleController());
  if (keys.scales.empty()) scale->AddKey(0.0f, CVector3(1, 1, 1));
  for (const auto& [t, s] : keys.scales) scale->AddKey(t, s);
  return node;
}

std::unique_ptr<CNode> MakePosedNode(const std::string& objectName, int32_t objectType, const CVector3& position,
                                     const CQuaternion& rotation, const CVector3& scale) {
  return MakeNode(objectName, objectType, NodeKeys{{{0.0f, position}}, {{0.0f, rotation}}, {{0.0f, scale}}});
}
