// Scenes built in code: the mesh builder's winding and file data, nodes from
// key lists.

#include <gtest/gtest.h>

#include "maths/point_controller.h"
#include "maths/rotation_controller.h"
#include "scene/scene_authoring.h"

namespace {

// A triangle given the wrong way round for the side it faces is turned:
// corners 1 and 2 trade places, and with them edges (0, 1) and (0, 2).
TEST(MeshBuilder, TurnsATriangleToFaceTheWayAsked) {
  for (const float facingZ : {-1.0f, 1.0f}) {
    CMeshBuilder b;
    MeshCorner c[3];
    const CVector3 points[3] = {CVector3(0, 0, 0), CVector3(0, 1, 0), CVector3(1, 1, 0)};  // wound towards -z
    for (int k = 0; k < 3; ++k) {
      c[k].point = b.point(points[k]);
      c[k].u = static_cast<float>(k);
      c[k].colour = 0xFF000000u + static_cast<uint32_t>(k);
    }
    const uint8_t edges[3] = {1, 0, 0};
    b.triangle(c[0], c[1], c[2], CVector3(0, 0, facingZ), 4, edges);
    const auto mesh = b.build("tri", kFormatNormalColourUV);
    ASSERT_EQ(mesh->fileFaces().size(), 1u);
    const MeshFace& face = mesh->fileFaces()[0];
    const bool turned = facingZ > 0.0f;
    EXPECT_EQ(face.index[1], turned ? 2 : 1) << facingZ;
    EXPECT_EQ(face.edge[0], turned ? 0 : 1) << facingZ;
    EXPECT_EQ(face.edge[2], turned ? 1 : 0) << facingZ;
    EXPECT_EQ(face.normal[2], facingZ);
    EXPECT_EQ(face.material, 4);
    // The corner data follows its corner.
    EXPECT_EQ(mesh->texCoords()[2], turned ? 2.0f : 1.0f) << facingZ;
    EXPECT_EQ(mesh->colours()[1], turned ? 0xFF000002u : 0xFF000001u) << facingZ;
    EXPECT_EQ(mesh->name(), "tri");
  }
}

TEST(MakeNode, EmptyRotationAndScaleListsHoldTheIdentity) {
  NodeKeys keys;
  keys.positions = {{0.0f, CVector3(0, 0, 0)}, {10.0f, CVector3(10, 0, 0)}};
  const auto node = MakeNode("ball", kNodeMesh, keys);
  EXPECT_EQ(node->objectName(), "ball");
  EXPECT_EQ(node->objectType(), kNodeMesh);
  EXPECT_EQ(node->positionController()->Evaluate(10.0f), CVector3(10, 0, 0));
  EXPECT_EQ(node->scaleController()->Evaluate(3.0f), CVector3(1, 1, 1));
  const CQuaternion q = node->rotationController()->Evaluate(3.0f);
  EXPECT_EQ(q.w, QuatIdentity().w);
  EXPECT_EQ(q.x, 0.0f);
}

}  // namespace
