// What the scene's update poses: objects without nodes, shapes, space warps
// and the meshes bound to them, skin bones; and the targets of lights.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/error_log.h"
#include "maths/float_controller.h"
#include "scene/modifier_explode.h"
#include "scene/modifier_skin.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/box_capture.h"

using namespace scene_test;

namespace {

class SceneUpdate : public ::testing::Test {
 protected:
  void SetUp() override { TKError::Destroy(); }
  void TearDown() override { TKError::Destroy(); }
  test_support::BoxCapture boxes_;
};

// A turn of 0.5 about the y axis with the position in row 3, where these matrices keep it. The
// turn matters: with a pure translation, a lost or reset rotation would go unnoticed.
CMatrix4 Placed(float x, float y, float z) {
  CMatrix4 m = QuatToMatrix(QuatFromAxisAngle(0.0f, 1.0f, 0.0f, 0.5f));
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

void ExpectNear(const CVector3& a, const CVector3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(SceneUpdate, WithoutNodesEveryObjectKeepsItsInitialMatrix) {
  CNullScene scene;
  auto mesh = std::make_unique<CNullMesh>();
  MakeCube(*mesh, false);
  mesh->setInitialMatrix(Placed(1, 2, 3));
  CMesh* cube = scene.addMesh(std::move(mesh));
  auto camera = std::make_unique<CCamera>();
  camera->setName("eye");
  camera->setInitialMatrix(Placed(0, 0, -40));
  CCamera* eye = scene.addCamera(std::move(camera));
  auto light = std::make_unique<CLight>();
  light->setName("lamp");
  light->setInitialMatrix(Placed(-5, 9, 0));
  CLight* lamp = scene.addLight(std::move(light));
  auto helper = std::make_unique<CHelper>();
  helper->setName("pin");
  helper->setInitialMatrix(Placed(7, 7, 7));
  CHelper* pin = scene.addHelper(std::move(helper));
  // The reloaded scene is checked against the initial matrices of the original, so they have to
  // survive the file as well as the update.
  auto reloaded = LoadBytes(SceneBytes(scene));
  ASSERT_EQ(reloaded->init(nullptr), 0);
  // Two times, compared exactly: without a node, the time must not change the matrix at all.
  for (const float t : {0.0f, 12.5f}) {
    reloaded->update(t);
    EXPECT_EQ(reloaded->meshes()[0]->worldMatrix(), cube->initialMatrix()) << t;
    EXPECT_EQ(reloaded->findCamera("eye")->worldMatrix(), eye->initialMatrix()) << t;
    EXPECT_EQ(reloaded->findLight("lamp")->worldMatrix(), lamp->initialMatrix()) << t;
    EXPECT_EQ(reloaded->findHelper("pin")->worldMatrix(), pin->initialMatrix()) << t;
  }
}

// Nothing draws a shape, but its node poses it like any object.
TEST_F(SceneUpdate, AShapeFollowsItsNode) {
  CNullScene scene;
  auto shape = std::make_unique<CShape>();
  shape->setName("path");
  CShape* path = scene.addShape(std::move(shape));
  // The node slides from (1, 0, 0) at time 0 to (9, 4, 0) at time 10 with a constant scale of 2
  // and no rotation, which is why m[0][0] is plain 2 below.
  scene.addNode(test_support::SlidingNode("path", kNodeShape, CVector3(1, 0, 0), CVector3(9, 4, 0), 10.0f,
                                          CQuaternion(), CVector3(2, 2, 2)));
  ASSERT_EQ(scene.init(nullptr), 0);
  scene.update(10.0f);
  EXPECT_EQ(path->position(), CVector3(9, 4, 0));
  EXPECT_EQ(path->worldMatrix().m[3][0], 9.0f);
  EXPECT_EQ(path->worldMatrix().m[3][1], 4.0f);
  EXPECT_EQ(path->worldMatrix().m[0][0], 2.0f);
  // Going back in time must give the start again: a pose depends on the time passed in, not on the
  // update before it.
  scene.update(0.0f);
  EXPECT_EQ(path->worldMatrix().m[3][0], 1.0f);
}

// --- skin bones --------------------------------------------------------------------------

struct BoneCase {
  const char* name;
  bool boneIsMesh, boneIsHelper;
  int initResult;
  bool boxShown;
};

class SkinBone : public testing::TestWithParam<BoneCase> {};

// A bone is looked up among the meshes, then the helpers; a mesh found
// there is posed but no longer drawn; a bone found nowhere fails the
// mesh's init with a box.
TEST_P(SkinBone, IsAMeshOrAHelperOrFailsTheInit) {
  const BoneCase& c = GetParam();
  test_support::BoxCapture boxes;
  CNullScene scene;
  auto mesh = std::make_unique<CNullMesh>();
  MakeCube(*mesh, false);
  auto skin = std::make_unique<CModifierSkin>();
  skin->addBone("arm", CMatrix4());
  // One entry for each of the cube's eight positions, tied with full weight 1 to bone 0, so every
  // point moves exactly as the bone does.
  for (int i = 0; i < 8; ++i) skin->addVertex({{1.0f, 0}});
  mesh->addModifier(std::move(skin));
  CMesh* skinned = scene.addMesh(std::move(mesh));
  CMesh* boneMesh = nullptr;
  if (c.boneIsMesh) {
    auto bone = std::make_unique<CNullMesh>();
    MakeCube(*bone, true);
    // Set after MakeCube, which gives the mesh a name of its own; the skin finds its bone by the
    // name arm.
    bone->setName("arm");
    boneMesh = scene.addMesh(std::move(bone));
    boneMesh->buildVertexBuffer();
  }
  if (c.boneIsHelper) {
    auto helper = std::make_unique<CHelper>();
    helper->setName("arm");
    scene.addHelper(std::move(helper));
  }
  // With both a mesh and a helper present the node poses the mesh, the one the skin is meant to
  // pick. In the Missing case it names an object that does not exist, but the test returns before
  // the nodes are linked.
  scene.addNode(PosedNode("arm", c.boneIsMesh ? kNodeMesh : kNodeHelper, CVector3(0, 3, 0)));
  skinned->buildVertexBuffer();
  // Called on the mesh itself instead of through scene.init, to see this mesh's own result. That
  // is why the vertex buffer is built and the nodes are linked by hand around it.
  EXPECT_EQ(skinned->init(nullptr, &scene), c.initResult);
  EXPECT_EQ(boxes.texts(),
            c.boxShown ? std::vector<std::string>{"LibTKF : Cannot find the bone : arm"} : std::vector<std::string>{});
  if (boneMesh) {
    EXPECT_EQ(boneMesh->visible(), 0);
    EXPECT_EQ(skinned->visible(), 1);
  }
  if (c.initResult != 0) return;
  // The bone's node moves it up by 3, and the skin's points with it.
  scene.link();
  scene.update(0.0f);
  if (boneMesh) {
    EXPECT_EQ(boneMesh->worldMatrix().m[3][1], 3.0f);
  }
  // Must follow the update, since it uses the bone's current matrix. A corner at (1, -1, 1) has to
  // end at (1, 2, 1).
  skinned->deform();
  for (size_t i = 0; i < skinned->restPoints().size(); ++i)
    ExpectNear(skinned->deformedPoints()[i], skinned->restPoints()[i] + CVector3(0, 3, 0), 1e-5f);
}

// MeshBeforeHelper holds both kinds under one name: it fails if the helper is taken, because the
// bone mesh then stays visible.
const BoneCase kBoneCases[] = {
    {"Mesh", true, false, 0, false},
    {"Helper", false, true, 0, false},
    {"MeshBeforeHelper", true, true, 0, false},
    {"Missing", false, false, 1, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, SkinBone, testing::ValuesIn(kBoneCases),
                         [](const testing::TestParamInfo<BoneCase>& info) { return std::string(info.param.name); });

// --- space warps ---------------------------------------------------------------------------

// One face of an unwelded mesh around (0, 0, 5): with no chaos, spin or
// gravity it flies straight away from the explosion's centre.
std::unique_ptr<CNullMesh> Shard(const std::string& name, const std::string& bomb) {
  auto mesh = std::make_unique<CNullMesh>();
  mesh->setName(name);
  mesh->setFilePositions({CVector3(-1, -1, 5), CVector3(0, 1, 5), CVector3(1, -1, 5)});
  mesh->setFileFaces({Face(0, 1, 2)});
  mesh->setCornerNormals(std::vector<float>(9, 0.0f));
  // The binding is by name and refers to the space warp object that AddBomb adds under the same
  // one.
  mesh->addWSMBinding(bomb);
  return mesh;
}

// Adds a space warp whose explosion strength is keyed from 0 at time 0 to `strengthAt10` at time
// 10. The controller has to be attached before the modifier is moved into the space warp.
CWSMObject* AddBomb(CScene& scene, const std::string& name, float strengthAt10) {
  auto explode = std::make_unique<CModifierExplode>();
  auto strength = std::make_unique<CTCBFloatController>();
  strength->AddKey(0.0f, 0.0f);
  strength->AddKey(10.0f, strengthAt10);
  explode->parameter(CModifierExplode::kStrength)->controller = std::move(strength);
  auto wsm = std::make_unique<CWSMObject>();
  wsm->setName(name);
  wsm->setModifier(std::move(explode));
  return scene.addWSMObject(std::move(wsm));
}

CVector3 Centroid(const std::vector<CVector3>& points) { return (points[0] + points[1] + points[2]) * (1.0f / 3.0f); }

// The space warp's node places the explosion's centre, and every bound
// mesh's update evaluates its own explosion at the scene's time.
TEST_F(SceneUpdate, SpaceWarpsArePosedByTheirNodesAndUpdatedForTheirMeshes) {
  CNullScene scene;
  CWSMObject* near = AddBomb(scene, "near", 2.0f);
  CWSMObject* far = AddBomb(scene, "far", 8.0f);
  CMesh* first = scene.addMesh(Shard("first", "near"));
  CMesh* second = scene.addMesh(Shard("second", "far"));
  const CVector3 centres[2] = {CVector3(4, 0, 5), CVector3(0, -6, 1)};
  scene.addNode(PosedNode("near", kNodeWSMObject, centres[0]));
  scene.addNode(PosedNode("far", kNodeWSMObject, centres[1]));
  ASSERT_EQ(scene.init(nullptr), 0);
  // Time 10 falls on the last strength key, so the values can be compared exactly with 2 and 8.
  const float t = 10.0f;
  scene.update(t);
  CMesh* meshes[2] = {first, second};
  const CWSMObject* bombs[2] = {near, far};
  const float strengths[2] = {2.0f, 8.0f};
  for (int k = 0; k < 2; ++k) {
    const CModifierExplode& explode = *bombs[k]->modifier();
    EXPECT_EQ(explode.time(), t) << k;
    EXPECT_EQ(explode.parameter(CModifierExplode::kStrength)->value, strengths[k]) << k;
    EXPECT_EQ(bombs[k]->position(), centres[k]) << k;
    // deform reads the explosion as the update left it.
    meshes[k]->deform();
    const CVector3 m = Centroid(meshes[k]->restPoints());
    const CVector3 d = m - centres[k];
    // The shift points along d and has length strength * t * 160 / |d|, so it shrinks with
    // distance. For the first shard d is (-4, -1/3, 0) and its squared length 16.11; the factor is
    // 2 * 10 * 160 / 16.11, about 198.6, and x moves by about -794.
    const CVector3 expected = d * (strengths[k] * t * 160.0f / d.LengthSquared());
    ExpectNear(Centroid(meshes[k]->deformedPoints()) - m, expected, 0.01f);  // about 800 units away
  }
}

// --- light targets ---------------------------------------------------------------------------

// A light of any type may carry a target in its file; a node of a light's
// target poses it.
TEST_F(SceneUpdate, APointLightReadFromAFileKeepsItsTarget) {
  // Written by hand because the scene's own save leaves out the target of a point light, as
  // LightTargetWrite checks.
  const std::vector<uint8_t> bytes = ChunkBytes([](FileSaver& saver) {
    saver.FSBeginChunk(kTKFLightChunk);
    // The light's name is kept in a plain scene object nested in its own chunk; the target uses
    // the same layout under a different chunk.
    CSceneObject base;
    base.setName("bulb");
    saver.FSBeginChunk(kLightObjectChunk);
    base.Save(saver);
    saver.FSEndChunk();
    WriteValueChunk(saver, kLightTypeChunk, int32_t{kLightPoint});
    CSceneObject aim;
    aim.setName("bulb aim");
    saver.FSBeginChunk(kLightTargetChunk);
    aim.Save(saver);
    saver.FSEndChunk();
    saver.FSEndChunk();
    saver.FSBeginChunk(kTKFNodeChunk);
    PosedNode("bulb aim", kNodeLightTarget, CVector3(2, 4, 8))->Save(saver);
    saver.FSEndChunk();
  });
  auto scene = LoadBytes(bytes);
  ASSERT_EQ(scene->lights().size(), 1u);
  const CLight& bulb = *scene->lights()[0];
  EXPECT_EQ(bulb.lightType(), kLightPoint);
  ASSERT_NE(bulb.target(), nullptr);
  EXPECT_EQ(bulb.target()->name(), "bulb aim");
  ASSERT_EQ(scene->init(nullptr), 0);
  // No update has run: init alone must have linked and posed the target.
  EXPECT_EQ(bulb.target()->position(), CVector3(2, 4, 8));
}

struct TargetWriteCase {
  int32_t type;
  bool written;
};

class LightTargetWrite : public testing::TestWithParam<TargetWriteCase> {};

// The target chunk is written for the types that have one, whatever the
// light holds.
TEST_P(LightTargetWrite, OnlyForTheTypesWithATarget) {
  CNullScene scene;
  auto light = std::make_unique<CLight>();
  light->setName("lamp");
  light->setLightType(GetParam().type);
  auto target = std::make_unique<CSceneObject>();
  target->setName("lamp aim");
  // Every case gets a target, so a missing one after the reload comes from how its type is saved.
  light->setTarget(std::move(target));
  scene.addLight(std::move(light));
  auto reloaded = LoadBytes(SceneBytes(scene));
  ASSERT_EQ(reloaded->lights().size(), 1u);
  EXPECT_EQ(reloaded->lights()[0]->target() != nullptr, GetParam().written);
}

// The test names come from the type number, so two cases of the same type would clash.
INSTANTIATE_TEST_SUITE_P(Types, LightTargetWrite,
                         testing::Values(TargetWriteCase{0, false}, TargetWriteCase{kLightPoint, false},
                                         TargetWriteCase{kLightShadowSpot, true}, TargetWriteCase{3, false},
                                         TargetWriteCase{kLightTargeted, true}),
                         [](const testing::TestParamInfo<TargetWriteCase>& info) {
                           return "Type" + std::to_string(info.param.type);
                         });

}  // namespace
