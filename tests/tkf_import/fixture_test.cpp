// Conversions checked on a model written here: where a unit cube at a known
// place ends in the player's space, the winding, framing, and bad files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "maths/quaternion.h"
#include "scene/camera.h"
#include "tests/support/image_files.h"
#include "tests/tkf_import/import_test_util.h"

using namespace import_test;

namespace {

template <typename T>
void Append(std::vector<uint8_t>& bytes, const std::vector<T>& values) {
  const size_t at = bytes.size();
  bytes.resize(at + values.size() * sizeof(T));
  std::memcpy(bytes.data() + at, values.data(), values.size() * sizeof(T));
}

// The cube's node stands at (2, 3, 4), at the scene's root.
constexpr const char* kCubeAtRoot =
    R"("scenes":[{"nodes":[0]}],"nodes":[{"name":"cube","mesh":0,"translation":[2,3,4]}])";
// The same node under a stand turned a quarter about z.
constexpr const char* kCubeOnTurnedStand =
    R"("scenes":[{"nodes":[0]}],"nodes":[{"name":"stand","rotation":[0,0,0.70710678,0.70710678],"children":[1]},
       {"name":"cube","mesh":0,"translation":[2,3,4]}])";

// A unit cube centred on its node; faces wound counter-clockwise seen from
// outside, as glTF wants.
void WriteCubeGltf(const std::string& path, const char* nodes = kCubeAtRoot) {
  const std::vector<float> positions = {-0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f,
                                        -0.5f, -0.5f, 0.5f,  0.5f, -0.5f, 0.5f,  0.5f, 0.5f, 0.5f,  -0.5f, 0.5f, 0.5f};
  const std::vector<uint16_t> indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                         3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
  std::vector<uint8_t> buffer;
  Append(buffer, positions);
  Append(buffer, indices);
  std::ofstream out(path);
  out << R"({"asset":{"version":"2.0"},"scene":0,)" << nodes << R"(,
  "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
  "buffers":[{"byteLength":)"
      << buffer.size() << R"(,"uri":"data:application/octet-stream;base64,)" << Base64(buffer) << R"("}],
  "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":96},{"buffer":0,"byteOffset":96,"byteLength":72}],
  "accessors":[{"bufferView":0,"componentType":5126,"count":8,"type":"VEC3","min":[-0.5,-0.5,-0.5],"max":[0.5,0.5,0.5]},
               {"bufferView":1,"componentType":5123,"count":36,"type":"SCALAR"}]})";
}

struct WorldBox {
  CVector3 min{1e9f, 1e9f, 1e9f};
  CVector3 max{-1e9f, -1e9f, -1e9f};
};

// Every file position of every mesh through its mesh's world matrix.
WorldBox BoxOf(const CScene& scene) {
  WorldBox box;
  for (const auto& mesh : scene.meshes()) {
    for (const CVector3& p : mesh->filePositions()) {
      const CVector3 w = TransformPoint(p, mesh->worldMatrix());
      box.min = CVector3(std::min(box.min.x, w.x), std::min(box.min.y, w.y), std::min(box.min.z, w.z));
      box.max = CVector3(std::max(box.max.x, w.x), std::max(box.max.y, w.y), std::max(box.max.z, w.z));
    }
  }
  return box;
}

CVector3 FaceCross(const CVector3& a, const CVector3& b) {
  return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

CVector3 Difference(const CVector3& a, const CVector3& b) { return CVector3(a.x - b.x, a.y - b.y, a.z - b.z); }

// A direction through a matrix: its translation left out.
CVector3 Turned(const CVector3& v, const CMatrix4& m) {
  return Difference(TransformPoint(v, m), TransformPoint(CVector3(0.0f, 0.0f, 0.0f), m));
}

CVector3 Unit(const CVector3& v) {
  const float length = std::sqrt(Dot(v, v));
  return CVector3(v.x / length, v.y / length, v.z / length);
}

}  // namespace

TEST(ImportFixture, UnitCubeLandsMirroredAndScaledWhereExpected) {
  test_support::ScratchDir dir;
  WriteCubeGltf(dir / "cube.gltf");
  std::string out;
  ASSERT_EQ(RunTool(dir, "import cube.gltf -o cube.tkf --scale 2", &out), 0) << out;
  EXPECT_NE(out.find("1 metre = 2 scene units"), std::string::npos) << out;
  auto scene = LoadScene(dir / "cube.tkf");
  ASSERT_TRUE(scene);
  ASSERT_EQ(scene->meshes().size(), 1u);
  EXPECT_EQ(scene->meshes()[0]->fileFaceCount(), 12);
  // x and y keep their sense, z turns round (the player looks along +z);
  // lengths are doubled.
  const WorldBox box = BoxOf(*scene);
  const float expectedMin[3] = {3.0f, 5.0f, -9.0f}, expectedMax[3] = {5.0f, 7.0f, -7.0f};
  const float gotMin[3] = {box.min.x, box.min.y, box.min.z}, gotMax[3] = {box.max.x, box.max.y, box.max.z};
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(gotMin[axis], expectedMin[axis], 1e-5f) << "axis " << axis;
    EXPECT_NEAR(gotMax[axis], expectedMax[axis], 1e-5f) << "axis " << axis;
  }
  // Every face still faces out of the cube: its winding, taken in the
  // player's left-handed space, agrees with the way from the centre.
  const CMesh& mesh = *scene->meshes()[0];
  const CVector3 centre(4.0f, 6.0f, -8.0f);
  for (const MeshFace& face : mesh.fileFaces()) {
    CVector3 p[3];
    for (int c = 0; c < 3; ++c) p[c] = TransformPoint(mesh.filePositions()[face.index[c]], mesh.worldMatrix());
    const CVector3 n = FaceCross(Difference(p[1], p[0]), Difference(p[2], p[0]));
    const CVector3 out = Difference(p[0], centre);
    EXPECT_GT(n.x * out.x + n.y * out.y + n.z * out.z, 0.0f);
  }
}

TEST(ImportFixture, WithoutCameraTheModelIsCentredAndFramed) {
  test_support::ScratchDir dir;
  WriteCubeGltf(dir / "cube.gltf");
  std::string out;
  ASSERT_EQ(RunTool(dir, "import cube.gltf -o cube.tkf --fps 30", &out), 0) << out;
  auto scene = LoadScene(dir / "cube.tkf");
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->frameRate(), 30);
  EXPECT_EQ(scene->frameCount(), 300);  // a still model plays 10 seconds
  const WorldBox box = BoxOf(*scene);
  // Half the cube's diagonal is the framed radius, 22 units.
  const float side = 2.0f * 22.0f / std::sqrt(3.0f);
  for (float low : {box.min.x, box.min.y, box.min.z}) EXPECT_NEAR(low, -side / 2.0f, 1e-3f);
  for (float high : {box.max.x, box.max.y, box.max.z}) EXPECT_NEAR(high, side / 2.0f, 1e-3f);
}

TEST(ImportFixture, UnreadableModelsFailWithAClearMessage) {
  test_support::ScratchDir dir;
  test_support::WriteBytes(dir / "broken.gltf", {'{', '"', 'a', 's', 's', 'e', 't', '"', ':'});
  test_support::WriteBytes(dir / "noise.3ds", std::vector<uint8_t>(64, 0xA5));
  std::string out;
  for (const char* model : {"broken.gltf", "noise.3ds", "missing.obj"}) {
    EXPECT_EQ(RunTool(dir, std::string("import ") + model + " -o out.tkf", &out), 1) << model;
    EXPECT_NE(out.find(std::string("tkftool: cannot read ") + model), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.tkf")) << model;
  }
  EXPECT_EQ(RunTool(dir, "import", &out), 2);
}

// The player turns a mesh's normals by the rotation its own node gives it,
// not by its parents': under a turned parent the normals must still agree
// with the faces as they stand in the world, or the mesh is lit from behind.
TEST(ImportFixture, MeshesUnderTurnedParentsAreLitAsTheyStand) {
  test_support::ScratchDir dir;
  WriteCubeGltf(dir / "cube.gltf", kCubeOnTurnedStand);
  std::string out;
  ASSERT_EQ(RunTool(dir, "import cube.gltf -o cube.tkf --scale 1", &out), 0) << out;
  auto scene = LoadScene(dir / "cube.tkf");
  ASSERT_TRUE(scene);
  ASSERT_EQ(scene->meshes().size(), 1u);
  const CMesh& mesh = *scene->meshes()[0];
  // Turned a quarter about z then mirrored, the node's (2, 3, 4) stands at (-3, 2, -4).
  const CVector3 centre = TransformPoint(CVector3(0.0f, 0.0f, 0.0f), mesh.worldMatrix());
  EXPECT_NEAR(centre.x, -3.0f, 1e-5f);
  EXPECT_NEAR(centre.y, 2.0f, 1e-5f);
  EXPECT_NEAR(centre.z, -4.0f, 1e-5f);
  // Every corner normal turned as the player turns it, and as the world
  // matrix turns the mesh.
  const CMatrix4 normalTurn = QuatToMatrix(mesh.rotation());
  const std::vector<float>& normals = mesh.cornerNormals();
  ASSERT_EQ(normals.size(), mesh.fileFaces().size() * 9);
  for (size_t corner = 0; corner < normals.size() / 3; ++corner) {
    const CVector3 n(normals[corner * 3], normals[corner * 3 + 1], normals[corner * 3 + 2]);
    const CVector3 lit = Unit(Turned(n, normalTurn));
    const CVector3 standing = Unit(Turned(n, mesh.worldMatrix()));
    EXPECT_GT(Dot(lit, standing), 0.9999f) << "corner " << corner;
  }
}

// Without a camera of its own, the scene gets one that frames the whole
// model from its front (the side towards -z), raised and upright: posed by
// nodes, so that it is not rolled by the one radian an unposed camera stands for.
TEST(ImportFixture, WithoutCameraTheModelIsFramedFromItsFrontAbove) {
  test_support::ScratchDir dir;
  WriteCubeGltf(dir / "cube.gltf");
  std::string out;
  ASSERT_EQ(RunTool(dir, "import cube.gltf -o cube.tkf", &out), 0) << out;
  EXPECT_NE(out.find("camera \"camera\": framing the whole model"), std::string::npos) << out;
  auto scene = LoadScene(dir / "cube.tkf");
  ASSERT_TRUE(scene);
  ASSERT_EQ(scene->cameras().size(), 1u);
  CCamera& camera = *scene->cameras()[0];
  camera.computeView();
  EXPECT_EQ(camera.name(), "camera");
  EXPECT_EQ(camera.roll(), 0.0f);
  EXPECT_GT(camera.position().y, 0.0f);
  EXPECT_LT(camera.position().z, 0.0f);
  ASSERT_TRUE(camera.target());
  const CVector3& target = camera.target()->position();
  EXPECT_NEAR(Dot(target, target), 0.0f, 1e-6f);
  // Upright: the world's +y stays up in the view, with no sideways lean.
  const CVector3 up = Turned(CVector3(0.0f, 1.0f, 0.0f), camera.viewMatrix());
  EXPECT_NEAR(up.x, 0.0f, 1e-6f);
  EXPECT_GT(up.y, 0.5f);
  // Every corner of the cube within the 2:1 view, in front of the near plane.
  const float tanHalf = std::tan(camera.fieldOfView() * 0.5f);
  const WorldBox box = BoxOf(*scene);
  for (int corner = 0; corner < 8; ++corner) {
    const CVector3 p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                     (corner & 4) ? box.max.z : box.min.z);
    const CVector3 v = TransformPoint(p, camera.viewMatrix());
    EXPECT_GT(v.z, 2.0f) << corner;
    EXPECT_LE(std::fabs(v.x), v.z * tanHalf) << corner;
    EXPECT_LE(std::fabs(v.y), v.z * tanHalf / 2.0f) << corner;
  }

  // A model with a camera of its own gets none added.
  const std::filesystem::path duck = kModels / "Collada/duck.dae";
  if (!std::filesystem::exists(duck)) GTEST_SKIP() << "the assimp test models are not installed: " << duck;
  ASSERT_EQ(RunTool(dir, "import '" + duck.string() + "' -o duck.tkf", &out), 0) << out;
  EXPECT_EQ(out.find("framing the whole model"), std::string::npos) << out;
}
