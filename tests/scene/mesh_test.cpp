/*
 * Tests how a mesh turns file faces into a vertex buffer and what init adds to it. The early tests
 * fill a CNullMesh by hand, call buildVertexBuffer() and look at the welded vertices, the face
 * order and the message boxes. The later ones put the mesh in a scene, which owns it, and call
 * init to get material groups, edges and modifiers. The weld is also compared with a pairwise
 * model kept here, which reads the same file data as the mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/error_log.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/box_capture.h"

using namespace scene_test;

namespace {

// Each test gets a new fixture, so the captured box texts start empty. Within one test they pile
// up until clear() is called. TKError is destroyed at both ends so that its state does not pass
// between tests.
class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override { TKError::Destroy(); }
  void TearDown() override { TKError::Destroy(); }
  test_support::BoxCapture boxes_;
};

// One face per entry of `normals` (the same triangle each time), corner
// normals all equal to the entry.
void MakeRepeatedTriangle(CMesh& mesh, const std::vector<CVector3>& normals) {
  // The positions are the same for each face, so only the normals decide whether corners of
  // different faces weld.
  mesh.setFilePositions({CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)});
  std::vector<MeshFace> faces;
  std::vector<float> cornerNormals;
  for (const CVector3& n : normals) {
    faces.push_back(Face(0, 1, 2));
    for (int c = 0; c < 3; ++c) AppendNormal(cornerNormals, n);
  }
  mesh.setFileFaces(faces);
  mesh.setCornerNormals(cornerNormals);
}

// The weld as pairwise comparisons: every earlier vertex, the last equal wins.
std::vector<uint16_t> PairwiseWeldIndices(const CMesh& mesh) {
  std::vector<std::array<float, 6>> vertices;
  std::vector<uint16_t> indices;
  for (int f = 0; f < mesh.fileFaceCount(); ++f) {
    // The count is taken before the face adds anything, so its corners are never compared with
    // each other, even when they are equal.
    const size_t existing = vertices.size();
    for (int c = 0; c < 3; ++c) {
      const CVector3& p = mesh.filePositions()[mesh.fileFaces()[static_cast<size_t>(f)].index[c]];
      // There are nine floats per face and three per corner: face 2, corner 1 starts at 21. The
      // mesh must have normals for all its file faces, and position indices in range.
      const float* n = &mesh.cornerNormals()[static_cast<size_t>(9 * f + 3 * c)];
      const std::array<float, 6> v = {p.x, p.y, p.z, n[0], n[1], n[2]};
      int found = -1;
      for (size_t i = 0; i < existing; ++i) {
        bool equal = true;
        // Each of the six components has to be within the tolerance, limit included. Equality is
        // not transitive: a vertex can equal two others that differ from each other.
        for (int k = 0; k < 6; ++k) equal = equal && std::fabs(vertices[i][k] - v[k]) <= 0.00001f;
        // There is no break, so a later match replaces an earlier one.
        if (equal) found = static_cast<int>(i);
      }
      if (found < 0) {
        found = static_cast<int>(vertices.size());
        vertices.push_back(v);
      }
      indices.push_back(static_cast<uint16_t>(found));
    }
  }
  return indices;
}

// The indices come in drawing order. They can be set against file order only when grouping moves
// no face, as when all faces have one material.
std::vector<uint16_t> BuiltIndices(const CMesh& mesh) {
  std::vector<uint16_t> indices;
  for (const MeshFace& f : mesh.faces()) indices.insert(indices.end(), f.index, f.index + 3);
  return indices;
}

}  // namespace

TEST_F(MeshTest, CubeWeldsToTwentyFourFlatOrEightSmoothVertices) {
  for (bool smooth : {false, true}) {
    CNullMesh mesh;
    MakeCube(mesh, smooth);
    mesh.buildVertexBuffer();
    // Flat normals differ from side to side, so each of the 6 sides keeps its own 4 corners.
    // Smooth normals agree at a corner, which leaves 8.
    EXPECT_EQ(mesh.vertexCount(), smooth ? 8 : 24);
    EXPECT_EQ(mesh.faceCount(), 12);
    EXPECT_EQ(mesh.vertexBuffer().size(), static_cast<size_t>(mesh.vertexCount()) * 24u);
  }
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(MeshTest, WeldToleranceIsOneHundredThousandth) {
  struct Case {
    float difference;
    int vertices;
  };
  // Half the tolerance welds the second triangle onto the first, leaving 3 vertices; twice the
  // tolerance keeps all 6.
  for (const Case& c : {Case{0.000005f, 3}, Case{0.00002f, 6}}) {
    SCOPED_TRACE(c.difference);
    CNullMesh mesh;
    MakeRepeatedTriangle(mesh, {CVector3(0, 0, 1), CVector3(c.difference, 0, 1)});
    mesh.buildVertexBuffer();
    EXPECT_EQ(mesh.vertexCount(), c.vertices);
  }
}

TEST_F(MeshTest, WeldTakesTheLastEqualVertexAndNeverTheSameFace) {
  // Normals 0 and 0.000016 are two vertices; 0.000008 is equal to both and
  // takes the later one.
  CNullMesh mesh;
  MakeRepeatedTriangle(mesh, {CVector3(0, 0, 1), CVector3(0.000016f, 0, 1), CVector3(0.000008f, 0, 1)});
  mesh.buildVertexBuffer();
  EXPECT_EQ(mesh.vertexCount(), 6);
  EXPECT_EQ(BuiltIndices(mesh), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 3, 4, 5}));

  // A face whose three corners are one vertex keeps three.
  CNullMesh degenerate;
  degenerate.setFilePositions({CVector3(2, 2, 2)});
  degenerate.setFileFaces({Face(0, 0, 0), Face(0, 0, 0)});
  degenerate.setCornerNormals(std::vector<float>(18, 0.0f));
  degenerate.buildVertexBuffer();
  EXPECT_EQ(degenerate.vertexCount(), 3);
  // The first face adds vertices 0, 1 and 2. Each corner of the second equals all three and takes
  // the last, 2.
  EXPECT_EQ(BuiltIndices(degenerate), (std::vector<uint16_t>{0, 1, 2, 2, 2, 2}));
}

TEST_F(MeshTest, HashedWeldMatchesPairwiseComparison) {
  std::mt19937 random(99);
  // Steps of 0.000004, 0.000006 and 0.000007 put neighbouring values inside the tolerance and
  // values three steps apart outside it, so many vertices are equal to some neighbours and not to
  // others.
  std::uniform_int_distribution<int> coarse(0, 3);
  std::uniform_int_distribution<int> jitter(-3, 3);
  CNullMesh mesh;
  std::vector<CVector3> positions;
  for (int i = 0; i < 60; ++i) {
    // Clustered values around cell edges: steps of 0.00001 across 0.0002-wide cells.
    positions.emplace_back(
        0.0002f * static_cast<float>(coarse(random)) + 0.000004f * static_cast<float>(jitter(random)),
        static_cast<float>(coarse(random)), -0.0002f + 0.000006f * static_cast<float>(jitter(random)));
  }
  std::vector<MeshFace> faces;
  std::vector<float> normals;
  for (int f = 0; f < 400; ++f) {
    // The order in which the three arguments are drawn is left to the compiler, so the faces may
    // vary between builds. The comparison still holds, as both sides read this mesh. A face may
    // also name one position twice.
    faces.push_back(Face(static_cast<uint16_t>(random() % 60), static_cast<uint16_t>(random() % 60),
                         static_cast<uint16_t>(random() % 60)));
    for (int c = 0; c < 3; ++c) AppendNormal(normals, CVector3(0.000007f * static_cast<float>(jitter(random)), 0, 1));
  }
  mesh.setFilePositions(positions);
  mesh.setFileFaces(faces);
  mesh.setCornerNormals(normals);
  mesh.buildVertexBuffer();
  EXPECT_EQ(BuiltIndices(mesh), PairwiseWeldIndices(mesh));
}

TEST_F(MeshTest, FacesAreGroupedByMaterialWithTheSwapRule) {
  struct Case {
    std::vector<int32_t> materials;
    std::vector<int32_t> grouped;
  };
  const Case cases[] = {
      {{1, 2, 1, 3, 2}, {1, 1, 2, 2, 3}},
      {{4, 4, 4, 4}, {4, 4, 4, 4}},
      {{1, 2, 1, 2, 1, 2}, {1, 1, 1, 2, 2, 2}},
      {{-1, 0, -1, 0}, {-1, -1, 0, 0}},
  };
  for (const Case& c : cases) {
    CNullMesh mesh;
    std::vector<CVector3> positions;
    std::vector<MeshFace> faces;
    for (size_t f = 0; f < c.materials.size(); ++f) {
      // Distinct positions per face: the face's vertex 3f tells where it came from.
      for (int k = 0; k < 3; ++k) positions.emplace_back(static_cast<float>(f), static_cast<float>(k), 0.0f);
      faces.push_back(Face(static_cast<uint16_t>(3 * f), static_cast<uint16_t>(3 * f + 1),
                           static_cast<uint16_t>(3 * f + 2), c.materials[f]));
    }
    mesh.setFilePositions(positions);
    mesh.setFileFaces(faces);
    mesh.buildVertexBuffer();
    std::vector<int32_t> grouped;
    for (const MeshFace& f : mesh.faces()) grouped.push_back(f.material);
    EXPECT_EQ(grouped, c.grouped);
  }
  // The exact order of 1, 2, 1, 3, 2: faces 0, 2, 1, 4, 3.
  CNullMesh mesh;
  std::vector<CVector3> positions;
  std::vector<MeshFace> faces;
  const int32_t materials[] = {1, 2, 1, 3, 2};
  for (uint16_t f = 0; f < 5; ++f) {
    for (int k = 0; k < 3; ++k) positions.emplace_back(static_cast<float>(f), static_cast<float>(k), 0.0f);
    faces.push_back(Face(3 * f, 3 * f + 1, 3 * f + 2, materials[f]));
  }
  mesh.setFilePositions(positions);
  mesh.setFileFaces(faces);
  mesh.buildVertexBuffer();
  std::vector<int> origins;
  for (const MeshFace& f : mesh.faces()) origins.push_back(static_cast<int>(mesh.vertexPosition(f.index[0]).x));
  // Position 0 pulls face 2 forward and gives 0, 2, 1, 3, 4. Position 2, now with material 2, then
  // exchanges faces 3 and 4.
  EXPECT_EQ(origins, (std::vector<int>{0, 2, 1, 4, 3}));
}

TEST_F(MeshTest, BadIndicesShowABoxAndReadNothingOutside) {
  CNullMesh mesh;
  mesh.setFilePositions({CVector3(1, 1, 1)});
  // Corners 0 and 2 are good and corner 1 is out of range. The bad texture index is also on corner
  // 1, the bad colour index on corner 2.
  mesh.setFileFaces({Face(0, 5, 0)});
  mesh.setVertexFormat(kFormatNormalColourUV);
  mesh.setTexCoords({0.25f, 0.75f}, {0, 3, 0});
  mesh.setColours({0xFF00FF00u}, {0, 0, 2});
  mesh.buildVertexBuffer();
  ASSERT_EQ(boxes_.texts().size(), 3u);
  EXPECT_EQ(boxes_.texts()[0], "LibTKF : Bad vertex index 5 in face 0 (1 positions)");
  EXPECT_EQ(boxes_.texts()[1], "TVerts : Bad format of point");
  EXPECT_EQ(boxes_.texts()[2], "CVerts : Bad format of point");
  // A bad index does not drop the face. The corner gets position zero, UV zero or white instead,
  // and its other data stays.
  ASSERT_EQ(mesh.vertexCount(), 3);
  float u, v;
  mesh.vertexUV(1, u, v);
  EXPECT_EQ(u, 0.0f);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(mesh.vertexPosition(1), CVector3(0, 0, 0));
  EXPECT_EQ(mesh.vertexColour(2), 0xFFFFFFFFu);
  mesh.vertexUV(0, u, v);
  EXPECT_EQ(u, 0.25f);
  EXPECT_EQ(mesh.vertexColour(0), 0xFF00FF00u);
}

TEST_F(MeshTest, FormatWarningsDropWhatTheFormatCannotHold) {
  struct Case {
    int32_t format;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {0x112 | 0x800, {"LibTKF : Using a wrong Vertex Format for Texture Coordinates"}},
      {0x052 | 0x800, {"LibTKF : Using a wrong Vertex Format for Vertex Colors"}},
      {kFormatNormalUV, {"LibTKF : The mesh  has no texture coordinates for its vertex format"}},
  };
  for (const Case& c : cases) {
    // The whole list of texts is compared below, so boxes from the case before must go first.
    boxes_.clear();
    CNullMesh mesh;
    mesh.setFilePositions({CVector3(1, 1, 1)});
    mesh.setFileFaces({Face(0, 0, 0)});
    mesh.setVertexFormat(c.format);
    mesh.buildVertexBuffer();
    EXPECT_EQ(boxes_.texts(), c.boxes);
    // A missing set of texture coordinates brings a warning but the format stays, so the vertex
    // keeps its 8 bytes of UV: 24 + 8 = 32.
    EXPECT_EQ(mesh.vertexSize(), c.format == kFormatNormalUV ? 32 : 24);
  }
}

TEST_F(MeshTest, InitBuildsGroupsBoxAndTransparency) {
  CNullScene scene;
  auto opaque = std::make_unique<CMaterial>();
  auto clear = std::make_unique<CMaterial>();
  MaterialHeader header;
  header.transparency = 0.5f;
  clear->setHeader(header);
  CMaterial* opaquePointer = scene.addMaterial(std::move(opaque));
  CMaterial* clearPointer = scene.addMaterial(std::move(clear));
  auto mesh = std::make_unique<CNullMesh>();
  MakeCube(*mesh, true);
  std::vector<MeshFace> faces = mesh->fileFaces();
  // Face materials are indices in the order of addMaterial: 4 faces of the opaque one, 6 of the
  // clear one and 2 with none. The second group therefore starts at index 4 * 3 = 12.
  for (size_t f = 0; f < faces.size(); ++f) faces[f].material = f < 4 ? 0 : (f < 10 ? 1 : -1);
  mesh->setFileFaces(faces);
  CMesh* built = scene.addMesh(std::move(mesh));
  ASSERT_EQ(scene.init(nullptr), 0);
  ASSERT_EQ(built->faceGroups().size(), 3u);
  EXPECT_EQ(built->faceGroups()[0].material, opaquePointer);
  EXPECT_EQ(built->faceGroups()[1].material, clearPointer);
  EXPECT_EQ(built->faceGroups()[1].firstIndex, 12);
  EXPECT_EQ(built->faceGroups()[1].faceCount, 6);
  EXPECT_EQ(built->faceGroups()[2].material, nullptr);
  // Two triangles touch at most 6 vertices, so this is not the number the group uses; it equals
  // the vertex count of the whole smooth cube.
  EXPECT_EQ(built->faceGroups()[2].vertexCount, 8);
  // One group with a transparent material is enough to mark the mesh.
  EXPECT_EQ(built->transparent(), 1);
  EXPECT_EQ(built->boxMin(), CVector3(-1, -1, -1));
  EXPECT_EQ(built->boxMax(), CVector3(1, 1, 1));
  EXPECT_EQ(built->initialIndices().size(), 36u);
  EXPECT_TRUE(built->modifiers().empty());
  EXPECT_EQ(built->modifierPointCount(), 0);
}

TEST_F(MeshTest, DrawingSupportListsFacesAndSharesEdges) {
  CNullScene scene;
  auto mesh = std::make_unique<CNullMesh>();
  MakeCube(*mesh, false);
  CMesh* built = scene.addMesh(std::move(mesh));
  ASSERT_EQ(scene.init(nullptr), 0);
  // Flat cube: 24 vertices, each in the 1 or 2 faces of its side.
  size_t entries = 0;
  for (const VertexFaceList& list : built->vertexFaceLists()) entries += list.faces.size();
  EXPECT_EQ(entries, 36u);
  // All edges flagged: 12 cube edges and 6 diagonals, shared across sides by position.
  EXPECT_EQ(built->edges().size(), 18u);
  for (const FaceEdges& record : built->faceEdges()) {
    for (int e = 0; e < 3; ++e) EXPECT_GE(record.edge[e], 0);
  }
  EXPECT_EQ(built->savedTexCoords().size(), 48u);
}

TEST_F(MeshTest, MissingSpaceWarpStopsInit) {
  CNullScene scene;
  auto mesh = std::make_unique<CNullMesh>();
  MakeCube(*mesh, false);
  mesh->addWSMBinding("nowhere");
  CMesh* built = scene.addMesh(std::move(mesh));
  // The mesh is initialised directly here, not through the scene, so the test builds the vertex
  // buffer itself first.
  built->buildVertexBuffer();
  EXPECT_EQ(built->init(nullptr, &scene), 1);
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"LibTKF : Cannot Retrieve the modifier object : nowhere"}));
  auto wsm = std::make_unique<CWSMObject>();
  wsm->setName("nowhere");
  scene.addWSMObject(std::move(wsm));
  boxes_.clear();
  // The failed init can be repeated on the same mesh. The name is now found, but the object has no
  // modifier, so the result is 1 again with another text.
  EXPECT_EQ(built->init(nullptr, &scene), 1);
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"LibTKF : Cannot modifier object : nowhere , has no modifier"}));
}

TEST_F(MeshTest, ExplosionUnweldsToThreeVerticesPerFace) {
  CNullScene scene;
  auto wsm = std::make_unique<CWSMObject>();
  wsm->setName("bomb");
  wsm->setModifier(std::make_unique<CModifierExplode>());
  scene.addWSMObject(std::move(wsm));
  auto mesh = std::make_unique<CNullMesh>();
  MakeCube(*mesh, true);
  mesh->addWSMBinding("bomb");
  CMesh* built = scene.addMesh(std::move(mesh));
  ASSERT_EQ(scene.init(nullptr), 0);
  // The smooth cube would weld to 8 vertices. With the explode modifier bound, each of the 12
  // faces has 3 of its own, so the point map and the indices both count straight from 0 to 35.
  EXPECT_EQ(built->vertexCount(), 36);
  EXPECT_EQ(built->modifierPointCount(), 36);
  for (int i = 0; i < 36; ++i) {
    EXPECT_EQ(built->pointMap()[static_cast<size_t>(i)], i);
    EXPECT_EQ(built->initialIndices()[static_cast<size_t>(i)], i);
  }
}
