/*
 * Builds small scenes in memory and compares the poses, views, messages and device calls that come
 * out with values worked out by hand. The pose tests add objects and nodes, call link so that
 * nodes find their objects by name and kind, then call update with a time and read matrices from
 * the objects. Mesh, camera, light and shape tests run their own init or compute steps with a null
 * device. The error log is global state, so the fixture clears it around every test, and its box
 * capture holds the message boxes a test raises.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/error_log.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/box_capture.h"
#include "tests/support/logged.h"

using namespace scene_test;

namespace {

constexpr float kPi = 3.14159265f;

class PosingTest : public ::testing::Test {
 protected:
  // Cleared on entry as well as on exit, so a message logged outside this fixture cannot leak into
  // a check on the last message.
  void SetUp() override { TKError::Destroy(); }
  void TearDown() override { TKError::Destroy(); }
  test_support::BoxCapture boxes_;
};

// The scene takes ownership; the returned pointer is a plain view, good for as long as the scene
// keeps the helper.
CHelper* AddHelper(CScene& scene, const std::string& name) {
  auto helper = std::make_unique<CHelper>();
  helper->setName(name);
  return scene.addHelper(std::move(helper));
}

// The tolerance absorbs rounding from sines, cosines and normalising; tests whose arithmetic stays
// in small whole numbers compare exactly instead.
void ExpectNear(const CVector3& a, const CVector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Moves every point by `shift`; counts the points it saw.
class ShiftModifier : public CModifier {
 public:
  // The twist kind merely gives the base class a valid kind; no twist is computed, since the
  // override below decides where points go.
  ShiftModifier() : CModifier(kModifierTwist) {}
  // Adds 5 along z whatever the index, so a point that went through the modifier can be told by
  // its z.
  void deformPoint(const CVector3& input, CVector3& output, int) override { output = input + CVector3(0, 0, 5); }
};

}  // namespace

TEST_F(PosingTest, ParentScaleDoublesTheChildOffset) {
  CNullScene scene;
  CHelper* parent = AddHelper(scene, "parent");
  CHelper* child = AddHelper(scene, "child");
  auto root = PosedNode("parent", kNodeHelper, CVector3(10, 0, 0), CQuaternion(), CVector3(2, 2, 2));
  root->addChild(PosedNode("child", kNodeHelper, CVector3(1, 1, 0)));
  scene.addNode(std::move(root));
  // Linking comes after all nodes and objects are in, because it pairs what the scene holds at
  // that moment; update then poses the paired objects.
  scene.link();
  scene.update(0.0f);
  // The parent's scale acts on the child's offset before its position is added: (1, 1, 0) doubles
  // to (2, 2, 0), and adding (10, 0, 0) gives (12, 2, 0).
  EXPECT_EQ(TransformPoint(CVector3(0, 0, 0), child->worldMatrix()), CVector3(12, 2, 0));
  EXPECT_EQ(TransformPoint(CVector3(0, 0, 0), parent->worldMatrix()), CVector3(10, 0, 0));
  // position() stays relative to the parent; the scaled and moved result shows in the world
  // matrix.
  EXPECT_EQ(child->position(), CVector3(1, 1, 0));
  EXPECT_EQ(scene.nodes()[0]->children()[0]->parent(), scene.nodes()[0].get());
}

TEST_F(PosingTest, RotationIsAppliedAfterScaleThenPosition) {
  CNullScene scene;
  CHelper* helper = AddHelper(scene, "h");
  // A quaternion stores half the angle, so a turn of pi/2 takes the sine and cosine of pi/4.
  const CQuaternion quarterTurnAboutZ(0, 0, std::sin(kPi / 4), std::cos(kPi / 4));
  scene.addNode(PosedNode("h", kNodeHelper, CVector3(0, 0, 7), quarterTurnAboutZ, CVector3(3, 1, 1)));
  scene.link();
  scene.update(0.0f);
  // (1, 0, 0) scales to (3, 0, 0), turns to (0, 3, 0) and moves to (0, 3, 7). Turning first would
  // give (0, 1, 7), because y has scale 1.
  ExpectNear(TransformPoint(CVector3(1, 0, 0), helper->worldMatrix()), CVector3(0, 3, 7));
}

TEST_F(PosingTest, NodeWithoutControllersPosesWithConstants) {
  CNullScene scene;
  CHelper* helper = AddHelper(scene, "h");
  // A half turn about x, clearly different from the identity, so the check below would fail if the
  // initial matrix took the place of the missing rotation.
  helper->setInitialMatrix(QuatToMatrix(CQuaternion(1, 0, 0, 0)));
  auto node = std::make_unique<CNode>();
  node->createControllers(kNodeTCBPosition);  // no rotation, no scale
  node->setObjectName("h");
  node->setObjectType(kNodeHelper);
  // The cast relies on the flag passed to createControllers having made a TCB position track. Its
  // single key at time 0 also supplies the position at time 3.
  static_cast<CTCBPointController*>(node->positionController())->AddKey(0.0f, CVector3(4, 5, 6));
  scene.addNode(std::move(node));
  scene.addNode(std::make_unique<CNode>());  // nothing at all, no object
  scene.link();
  scene.update(3.0f);
  CMatrix4 expected;
  expected.m[3][0] = 4;
  expected.m[3][1] = 5;
  expected.m[3][2] = 6;
  EXPECT_EQ(helper->worldMatrix(), expected);
  EXPECT_EQ(helper->scale(), CVector3(1, 1, 1));
  EXPECT_EQ(scene.nodes()[1]->worldMatrix(), CMatrix4());
}

TEST_F(PosingTest, LookupsArePerKindFirstInListAndNeedAName) {
  CNullScene scene;
  CHelper* first = AddHelper(scene, "twin");
  // Same name, later in the list: every lookup of "twin" has to return the earlier helper.
  AddHelper(scene, "twin");
  scene.addHelper(std::make_unique<CHelper>());  // no name
  auto light = std::make_unique<CLight>();
  light->setName("lamp");
  auto lightTarget = std::make_unique<CSceneObject>();
  lightTarget->setName("aim");
  light->setTarget(std::move(lightTarget));
  CLight* lamp = scene.addLight(std::move(light));
  auto camera = std::make_unique<CCamera>();
  camera->setName("eye");
  scene.addCamera(std::move(camera));  // no target: skipped by findTarget
  auto aiming = std::make_unique<CCamera>();
  auto cameraTarget = std::make_unique<CSceneObject>();
  cameraTarget->setName("focus");
  aiming->setTarget(std::move(cameraTarget));
  CCamera* focus = scene.addCamera(std::move(aiming));
  auto shape = std::make_unique<CShape>();
  shape->setName("");  // an empty name is still a name
  CShape* empty = scene.addShape(std::move(shape));
  auto secondLight = std::make_unique<CLight>();
  auto secondTarget = std::make_unique<CSceneObject>();
  secondTarget->setName("focus");  // after every camera's target
  secondLight->setTarget(std::move(secondTarget));
  scene.addLight(std::move(secondLight));

  // The tables that linking builds answer as the searches of the lists do.
  for (const bool tables : {false, true}) {
    SCOPED_TRACE(tables ? "name tables" : "list search");
    // Nothing reads this pointer; it keeps the tables alive for the second pass, so the same find
    // calls are checked with and without them.
    std::unique_ptr<CScene::NameTables> names = tables ? std::make_unique<CScene::NameTables>(scene) : nullptr;
    EXPECT_EQ(scene.findHelper("twin"), first);
    EXPECT_EQ(scene.findHelper("Twin"), nullptr);
    EXPECT_EQ(scene.findHelper("twin "), nullptr);
    EXPECT_EQ(scene.findHelper(""), nullptr);
    EXPECT_EQ(scene.findShape(""), empty);
    EXPECT_EQ(scene.findCamera("lamp"), nullptr);
    EXPECT_EQ(scene.findLight("lamp"), lamp);
    EXPECT_EQ(scene.findTarget("aim"), lamp->target());
    // A camera and a light both have a target named "focus", and the camera's wins.
    EXPECT_EQ(scene.findTarget("focus"), focus->target());
    // "eye" names a camera, not a target, and that camera has no target, so the search must step
    // over it without following a null pointer.
    EXPECT_EQ(scene.findTarget("eye"), nullptr);
  }

  // Names alone do not link: "lamp" belongs to a light but this node is of camera kind, and the
  // "twin" node has kind 42, so both end up without an object. Only "aim" matches in name and
  // kind.
  scene.addNode(PosedNode("lamp", kNodeCamera, CVector3(1, 0, 0)));
  scene.addNode(PosedNode("aim", kNodeLightTarget, CVector3(0, 3, 0)));
  scene.addNode(PosedNode("twin", 42, CVector3(0, 3, 0)));
  scene.link();
  EXPECT_EQ(scene.nodes()[0]->object(), nullptr);
  EXPECT_EQ(scene.nodes()[1]->object(), lamp->target());
  EXPECT_EQ(scene.nodes()[2]->object(), nullptr);
  scene.update(0.0f);
  EXPECT_EQ(lamp->target()->position(), CVector3(0, 3, 0));
  // Nodes left without an object are tolerated silently, both when linking and when updating.
  EXPECT_TRUE(test_support::LastMessage().empty());
}

TEST_F(PosingTest, MaterialMapOffsetsFollowTheirControllers) {
  CNullScene scene;
  auto material = std::make_unique<CMaterial>();
  auto map = std::make_unique<CMaterialMap>();
  auto first = std::make_unique<CTCBFloatController>();
  first->AddKey(0.0f, 0.0f);
  first->AddKey(10.0f, 1.0f);
  map->setOffsetController(0, std::move(first));
  auto sub = std::make_unique<CMaterialMap>();
  auto subTrack = std::make_unique<CTCBFloatController>();
  // A value of 9 would show up at once if update went down into sub-maps.
  subTrack->AddKey(0.0f, 9.0f);
  sub->setOffsetController(0, std::move(subTrack));
  CMaterialMap* subPointer = map->addSubMap(std::move(sub));
  CMaterialMap* mapPointer = material->addMap(std::move(map));
  scene.addMaterial(std::move(material));
  // Time 10 is the ramp's last key, so the expected offset is exactly 1. Offset 1 has no
  // controller and stays 0.
  scene.update(10.0f);
  EXPECT_EQ(mapPointer->offset(0), 1.0f);
  EXPECT_EQ(mapPointer->offset(1), 0.0f);
  EXPECT_EQ(subPointer->offset(0), 0.0f);  // sub-maps keep theirs
}

TEST_F(PosingTest, ModifierPointsFollowTheFirstEqualFilePosition) {
  CNullScene scene;
  auto mesh = std::make_unique<CNullMesh>();
  // Position 2 repeats position 0 (with -0 for 0); vertex index 9 is out of
  // range, so its corner sits at the origin, which no file position holds.
  mesh->setFilePositions({CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(1, -0.0f, 0)});
  // Each corner becomes one mesh point. Corner 0 uses position 2, which equals position 0 because
  // -0 compares equal to 0, so it maps to 0; corner 1 maps to 1.
  mesh->setFileFaces({Face(2, 1, 9)});
  mesh->addModifier(std::make_unique<ShiftModifier>());
  CMesh* built = scene.addMesh(std::move(mesh));
  scene.init(nullptr);
  ASSERT_EQ(built->pointMap().size(), 3u);
  EXPECT_EQ(built->pointMap()[0], 0);
  EXPECT_EQ(built->pointMap()[1], 1);
  // The origin matches no file position, so the search fails, the map falls back to 0 and the
  // message names point 2.
  EXPECT_EQ(built->pointMap()[2], 0);
  EXPECT_EQ(test_support::LastMessage(), "LibTKF : Cannot find the 2th Modifier-Point");
  EXPECT_EQ(built->deformedPoints()[1], CVector3(0, 1, 5));
  // The box is taken from the deformed points: the file positions all have z 0, and the modifier
  // lifts them to 5.
  EXPECT_EQ(built->boxMax().z, 5.0f);
}

TEST_F(PosingTest, CameraViewsByLookAtOrTheRolledPath) {
  struct Case {
    float roll;
    CVector3 point;
    CVector3 view;
  };
  const Case cases[] = {
      {0.0f, CVector3(0, 0, 0), CVector3(0, 0, 50)},
      {kPi / 2, CVector3(0, 0, 0), CVector3(0, 0, 50)},
      {kPi / 2, CVector3(1, 0, 0), CVector3(0, -1, 50)},
      {0.0f, CVector3(1, 0, 0), CVector3(1, 0, 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    CCamera camera;
    camera.setTarget(std::make_unique<CSceneObject>());
    // The target stays at the origin, so the camera looks along +z and the origin appears 50 ahead
    // whatever the roll.
    camera.setPosition(CVector3(0, 0, -50));
    // The camera takes its roll, in radians, from the quaternion's fourth component; this is not a
    // normal rotation.
    camera.setRotation(CQuaternion(0, 0, 0, c.roll));
    camera.init(nullptr, nullptr);
    ExpectNear(TransformPoint(c.point, camera.viewMatrix()), c.view);
  }
}

TEST_F(PosingTest, UnposedCameraRollsOneRadian) {
  CCamera camera;
  camera.setTarget(std::make_unique<CSceneObject>());
  camera.setPosition(CVector3(0, 0, -50));
  // An identity rotation has 1 as its fourth component, which the camera reads as the roll, hence
  // one radian and not zero.
  EXPECT_EQ(camera.roll(), 1.0f);
  camera.computeView();
  // +x turns by one radian about the view direction.
  ExpectNear(TransformPoint(CVector3(1, 0, 0), camera.viewMatrix()), CVector3(std::cos(1.0f), -std::sin(1.0f), 50));
}

TEST_F(PosingTest, CameraWithoutTargetOrAtItsTargetStaysDefined) {
  CCamera noTarget;
  noTarget.setPosition(CVector3(0, 0, -50));
  noTarget.setRotation(CQuaternion(0, 0, 0, 0));
  noTarget.computeView();
  ExpectNear(TransformPoint(CVector3(0, 0, 0), noTarget.viewMatrix()), CVector3(0, 0, 50));

  for (float roll : {0.0f, 0.5f}) {
    CCamera camera;
    camera.setTarget(std::make_unique<CSceneObject>());
    camera.setRotation(CQuaternion(0, 0, 0, roll));
    // Camera and target both sit at the origin, so there is no direction to normalise, and
    // dividing by the zero length would fill the matrix with NaN.
    camera.computeView();  // at the target: the identity view
    EXPECT_EQ(camera.viewMatrix(), CMatrix4());
    camera.setPosition(CVector3(0, 0, -5));
    camera.computeView();
    // Copied before the target moves onto the camera, since the next computeView acts on the same
    // matrix.
    const CMatrix4 seen = camera.viewMatrix();
    camera.target()->setPosition(CVector3(0, 0, -5));
    camera.computeView();  // at the target again: the last view stays
    EXPECT_EQ(camera.viewMatrix(), seen);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_FALSE(std::isnan(camera.viewMatrix().m[r][k]));
  }
}

namespace {

class RecordingLight : public CLight {
 public:
  std::vector<int> registered;

 protected:
  // Replaces the device call with a record of the index, which lets the lights run with a null
  // device.
  void registerDeviceLight(CRenderDevice*, int index) override { registered.push_back(index); }
};

}  // namespace

TEST_F(PosingTest, OnlyRangedPointLightsRegisterAtTheirListPosition) {
  RecordingLight unranged, spot, ranged;
  unranged.setLightType(kLightPoint);
  spot.setLightType(kLightShadowSpot);
  // Having a range too, the spot can be kept out by nothing but its type.
  spot.setRange(1, 0, 10);
  ranged.setLightType(kLightPoint);
  ranged.setRange(1, 5.0f, 80.0f);
  RecordingLight* lights[] = {&unranged, &spot, &ranged};
  int index = 0;
  for (RecordingLight* light : lights) {
    light->init(nullptr, nullptr);
    // The index advances for lights that do not register as well, so the third light gets 2, its
    // place in the list, and not 0.
    index += light->addToDevice(nullptr, index);
  }
  EXPECT_EQ(index, 3);
  EXPECT_TRUE(unranged.registered.empty());
  EXPECT_TRUE(spot.registered.empty());
  EXPECT_EQ(ranged.registered, std::vector<int>{2});
}

TEST_F(PosingTest, ShapeKeepsItsAnnouncedLinesAndChecksThem) {
  auto bytes = ChunkBytes([](FileSaver& saver) {
    saver.FSBeginChunk(kTKFShapeChunk);
    WriteValueChunk(saver, kShapeLineCountChunk, int32_t{2});
    // Two lines are announced but three follow, with 2, 0 and 1 points. The first two are kept,
    // and the third raises the message about too many lines.
    for (uint8_t points : {uint8_t{2}, uint8_t{0}, uint8_t{1}}) {
      saver.FSBeginChunk(kShapeLineChunk);
      saver.FSBeginChunk(kShapePointsChunk);
      // The count is a single byte ahead of the points, so its type must stay uint8_t.
      saver.WriteValue(points);
      for (uint8_t p = 0; p < points; ++p) saver.WriteValue(ShapePoint{1.0f * p, 2, 3, 0xABCDu});
      saver.FSEndChunk();
      saver.FSEndChunk();
    }
    saver.FSEndChunk();
  });
  auto scene = LoadBytes(bytes);
  ASSERT_EQ(scene->shapes().size(), 1u);
  const CShape& shape = *scene->shapes()[0];
  ASSERT_EQ(shape.lineCount(), 2);
  EXPECT_EQ(shape.lines()[0]->points().size(), 2u);
  EXPECT_EQ(shape.lines()[0]->points()[1].extra, 0xABCDu);
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"LibTKF : A CShape has too many lines"}));
  // Drops the loading message so that the next check sees just what init reports.
  boxes_.clear();
  // The empty second line is reported in a box, yet init still returns 0.
  EXPECT_EQ(scene->shapes()[0]->init(nullptr, scene.get()), 0);
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"LibTKF : A Shape has less than one point!"}));
}
