// Paths of the renderer's scene that stored scenes rely on: bones that are
// meshes, meshes whose init fails, scrolling texture coordinates, wireframe
// groups, the two vertex-coloured lists, several shadow-casting lights.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "maths/float_controller.h"
#include "render_scene/soft_mesh.h"
#include "render_scene_fixture.h"
#include "scene/modifier_skin.h"
#include "tests/support/box_capture.h"
#include "tests/support/image_files.h"
#include "tests/support/scratch_dir.h"

using namespace rs_test;

namespace {

// The screen column of world x on the plane z = 0, seen by the default
// camera through a 128-pixel-wide device (about one pixel per unit).
int Column(float x) { return 64 + static_cast<int>(x * 64.0f / 63.0f); }

CSoftMesh& MeshNamed(CSoftScene& scene, const std::string& name) {
  return static_cast<CSoftMesh&>(*scene.findMesh(name));
}

std::unique_ptr<CSoftScene> Ready(CScene& data, Device& d) {
  auto scene = Reload(data);
  EXPECT_EQ(scene->init(&d.device), 0);
  Unroll(*scene);
  return scene;
}

// --- bones and meshes whose init fails -------------------------------------------------

// The skin's bone is a mesh posed 15 units to the right: the skinned quad
// follows it there, the bone itself is not drawn.
TEST(SoftSceneBones, AMeshServingAsABoneIsPosedButNotDrawn) {
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  auto skinned = Quad("skinned", -20, -5, -10, 5, 0, 0);
  auto skin = std::make_unique<CModifierSkin>();
  skin->addBone("bone", CMatrix4());
  for (int i = 0; i < 4; ++i) skin->addVertex({{1.0f, 0}});
  skinned->addModifier(std::move(skin));
  data.addMesh(std::move(skinned));
  data.addMesh(Quad("bone", 10, -5, 20, 5, 0, 0));
  data.addNode(PosedNode("bone", kNodeMesh, CVector3(15, 0, 0)));
  Device d;
  test_support::BoxCapture boxes;
  auto scene = Ready(data, d);
  EXPECT_TRUE(boxes.texts().empty());
  const CSoftMesh& bone = MeshNamed(*scene, "bone");
  EXPECT_EQ(bone.visible(), 0);
  EXPECT_EQ(bone.worldMatrix().m[3][0], 15.0f);
  d.Frame(*scene);
  EXPECT_NE(d.At(Column(0), 32), 0u);    // the skinned quad, moved by the bone
  EXPECT_EQ(d.At(Column(-15), 32), 0u);  // not where it was bound
  EXPECT_EQ(d.At(Column(30), 32), 0u);   // the bone's own place
  EXPECT_EQ(d.At(Column(15), 32), 0u);   // nor its file place
}

struct FailingMeshCase {
  const char* name;
  void (*spoil)(CMesh& mesh);
  const char* message;
};

class FailingMesh : public testing::TestWithParam<FailingMeshCase> {};

// The scene carries on without the mesh: init succeeds, the box is shown,
// the other mesh is drawn and the failed one is not.
TEST_P(FailingMesh, StaysUndrawnWhileTheSceneCarriesOn) {
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  data.addMesh(Quad("good", -20, -5, -10, 5, 0, 0));
  auto broken = Quad("broken", 10, -5, 20, 5, 0, 0);
  GetParam().spoil(*broken);
  data.addMesh(std::move(broken));
  Device d;
  test_support::BoxCapture boxes;
  auto scene = Ready(data, d);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{GetParam().message});
  d.Frame(*scene);
  EXPECT_NE(d.At(Column(-15), 32), 0u);
  for (int y = 20; y < 44; ++y)
    for (int x = Column(8); x < Column(22); ++x) ASSERT_EQ(d.At(x, y), 0u) << x << "," << y;
  EXPECT_TRUE(MeshNamed(*scene, "broken").renderVertices().empty());
}

const FailingMeshCase kFailingMeshCases[] = {
    {"MissingBone",
     [](CMesh& mesh) {
       auto skin = std::make_unique<CModifierSkin>();
       skin->addBone("ghost", CMatrix4());
       mesh.addModifier(std::move(skin));
     },
     "LibTKF : Cannot find the bone : ghost"},
    {"MissingSpaceWarp", [](CMesh& mesh) { mesh.addWSMBinding("nowhere"); },
     "LibTKF : Cannot Retrieve the modifier object : nowhere"},
};
INSTANTIATE_TEST_SUITE_P(Cases, FailingMesh, testing::ValuesIn(kFailingMeshCases),
                         [](const testing::TestParamInfo<FailingMeshCase>& info) {
                           return std::string(info.param.name);
                         });

// --- scrolling texture coordinates ------------------------------------------------------

// Two quads in one mesh, faces 0-1 and 2-3, four vertices each (0-3, 4-7):
// texture coordinates 0..1 across each, all facing the camera.
std::unique_ptr<CMesh> TwoQuads(int32_t leftMaterial, int32_t rightMaterial) {
  auto mesh = std::make_unique<CNullMesh>();
  mesh->setName("pair");
  mesh->setVertexFormat(kFormatNormalUV);
  std::vector<CVector3> positions;
  for (float x0 : {-20.0f, 5.0f})
    for (const CVector3& p :
         {CVector3(x0, -8, 0), CVector3(x0, 8, 0), CVector3(x0 + 15, 8, 0), CVector3(x0 + 15, -8, 0)})
      positions.push_back(p);
  mesh->setFilePositions(positions);
  std::vector<MeshFace> faces(4);
  const uint16_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int f = 0; f < 4; ++f) {
    for (int c = 0; c < 3; ++c) faces[f].index[c] = static_cast<uint16_t>(corners[f % 2][c] + 4 * (f / 2));
    faces[f].edge[0] = faces[f].edge[1] = faces[f].edge[2] = 1;
    faces[f].material = f < 2 ? leftMaterial : rightMaterial;
  }
  mesh->setFileFaces(faces);
  std::vector<float> normals;
  for (int i = 0; i < 12; ++i) normals.insert(normals.end(), {0.0f, 0.0f, -1.0f});
  mesh->setCornerNormals(normals);
  std::vector<uint16_t> uvIndices;
  for (int f = 0; f < 4; ++f)
    for (int c = 0; c < 3; ++c) uvIndices.push_back(corners[f % 2][c]);
  mesh->setTexCoords({0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f}, uvIndices);
  return mesh;
}

std::unique_ptr<CFloatController> Ramp(float at10) {
  auto track = std::make_unique<CTCBFloatController>();
  track->AddKey(0.0f, 0.0f);
  track->AddKey(10.0f, at10);
  return track;
}

struct ScrollCase {
  const char* name;
  int32_t leftMaterial, rightMaterial;  // 1 scrolls
  int firstShifted;                     // vertices from here to the end move
};

class TextureScroll : public testing::TestWithParam<ScrollCase> {};

// The group's first index (three times its first face) is taken as a vertex
// index: the vertices from there to the end of the array move, whichever
// group's faces use them.
TEST_P(TextureScroll, ShiftsTheVerticesFromTheGroupsFirstIndexOn) {
  const ScrollCase& c = GetParam();
  test_support::ScratchDir dir;
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  auto scrolled = Material(Colour(1, 1, 1));
  AddMap(*scrolled, kMapDiffuse, Checker(dir));
  CMaterialMap& map = *scrolled->maps()[0];
  map.setOffsetController(0, Ramp(0.5f));
  map.setOffsetController(1, Ramp(-0.25f));
  data.addMaterial(std::move(scrolled));
  data.addMesh(TwoQuads(c.leftMaterial, c.rightMaterial));
  Device d;
  auto scene = Ready(data, d);
  CSoftMesh& mesh = MeshNamed(*scene, "pair");
  ASSERT_EQ(mesh.renderVertexCount(), 8);
  const std::vector<RenderVertex> before = mesh.renderVertices();
  const std::vector<float>& file = mesh.savedTexCoords();
  for (const float t : {10.0f, 0.0f}) {
    scene->update(t);
    d.Frame(*scene);
    const float du = t == 10.0f ? 0.5f : 0.0f, dv = t == 10.0f ? -0.25f : 0.0f;
    for (int i = 0; i < 8; ++i) {
      const RenderVertex& v = mesh.renderVertices()[static_cast<size_t>(i)];
      if (i < c.firstShifted) {
        EXPECT_EQ(v.u, before[static_cast<size_t>(i)].u) << i;  // the pulled-in coordinates
        EXPECT_EQ(v.v, before[static_cast<size_t>(i)].v) << i;
      } else {
        EXPECT_EQ(v.u, du + file[2 * static_cast<size_t>(i)]) << i << " at " << t;  // the file's, not pulled in
        EXPECT_EQ(v.v, dv + file[2 * static_cast<size_t>(i) + 1]) << i << " at " << t;
      }
    }
  }
}

const ScrollCase kScrollCases[] = {
    {"ScrolledGroupFirst", 1, 0, 0},   // also the other group's vertices
    {"ScrolledGroupSecond", 0, 1, 6},  // first index 6: two of its own four
};
INSTANTIATE_TEST_SUITE_P(Cases, TextureScroll, testing::ValuesIn(kScrollCases),
                         [](const testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

// --- wireframe groups ---------------------------------------------------------------------

std::unique_ptr<CMaterial> Wire(const CColour4& colour) {
  auto material = Material(colour);
  material->header().wireframe = 1;
  return material;
}

// The pixels of the quad between world x0 and x1 (y -8 to 8) that `pick` takes.
template <typename Pick>
int CountInQuad(const Device& d, float x0, float x1, Pick pick) {
  int count = 0;
  for (int y = 32 - 8; y <= 32 + 8; ++y)
    for (int x = Column(x0); x <= Column(x1); ++x) count += pick(d.At(x, y)) ? 1 : 0;
  return count;
}

struct WireCase {
  const char* name;
  std::unique_ptr<CMaterial> (*left)();  // the right quad's material is a blue wire
  int leftLane;                          // the left material's colour channel
  bool leftWire;
  uint64_t hash;
};

class WireframeGroup : public testing::TestWithParam<WireCase> {};

// A wireframe group draws every edge of its mesh in its colour, the marks
// cleared first: the edges of the other group's faces too, and all of them
// again for a second wireframe group.
TEST_P(WireframeGroup, DrawsEveryEdgeOfTheMesh) {
  const WireCase& c = GetParam();
  CNullScene data;
  data.addMaterial(c.left());
  data.addMaterial(Wire(Colour(0, 0, 1)));
  data.addMesh(TwoQuads(0, 1));
  Device d;
  auto scene = Ready(data, d);
  d.Frame(*scene);
  // The blue lines over the left quad's edges.
  EXPECT_GT(CountInQuad(d, -20, -5, [&](uint32_t p) { return Lane(p, 0) > Lane(p, c.leftLane); }), 30);
  // A left wire's colour is left on the right quad where the blue lines do
  // not cover it; a solid left quad is still there off its edges.
  if (c.leftWire) {
    EXPECT_GT(CountInQuad(d, 5, 20, [&](uint32_t p) { return Lane(p, c.leftLane) != 0; }), 10);
  } else {
    EXPECT_GT(Lane(d.At(Column(-8), 32 + 5), c.leftLane), 200u);
  }
  // Inside the right quad, off its edges, nothing is drawn.
  EXPECT_EQ(d.At(Column(16), 32 + 5), 0u);
  EXPECT_EQ(Fnv1a(d.Pixels()), c.hash) << std::hex << Fnv1a(d.Pixels());
}

const WireCase kWireCases[] = {
    {"SolidAndWire", [] { return Material(Colour(1, 0, 0)); }, 2, false, 0x70220352cad64826ull},
    {"TwoWires", [] { return Wire(Colour(0, 1, 0)); }, 1, true, 0x0eae81493d0dc0cdull},
};
INSTANTIATE_TEST_SUITE_P(Cases, WireframeGroup, testing::ValuesIn(kWireCases),
                         [](const testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

// --- vertex-coloured meshes ---------------------------------------------------------------

struct ColouredCase {
  const char* name;
  bool textured;
  bool withBlock;             // shading block {filter 1, perspective 1, shading 2}
  int32_t renderMode;         // the device's after the frame
  bool followsVertexColours;  // the frame changes with the vertex colours
  bool followsMaterial;       // the frame changes with the material's colour
  uint64_t hash;              // of the reviewed frame
};

std::vector<uint32_t> ColouredFrame(const ColouredCase& c, const std::string& picture, uint32_t corner,
                                    const CColour4& diffuse, int32_t* renderMode = nullptr) {
  CNullScene data;
  auto material = Material(diffuse);
  if (c.textured) AddMap(*material, kMapDiffuse, picture);
  if (c.withBlock) material->setShading(ShadingBlock{1, 1, 2});
  data.addMaterial(std::move(material));
  auto mesh = Quad("coloured", -24, -16, 24, 16, 0, 0, c.textured ? kFormatNormalColourUV : kFormatNormalColour);
  mesh->setColours({0x00FF2020u, 0x0020FF20u, 0x002020FFu, corner}, {0, 1, 2, 0, 2, 3});
  data.addMesh(std::move(mesh));
  Device d;
  auto scene = Ready(data, d);
  d.Frame(*scene);
  if (renderMode) *renderMode = d.device.renderMode;
  return d.Pixels();
}

class VertexColoured : public testing::TestWithParam<ColouredCase> {};

// Perspective-corrected with the material's ramp when its shading block asks
// for perspective; with the mesh's own ramp when the material's mode is a
// textured one; otherwise as any mesh, the colours unused.
TEST_P(VertexColoured, TakesTheListTheSceneChooses) {
  const ColouredCase& c = GetParam();
  test_support::ScratchDir dir;
  const std::string picture = Checker(dir);
  int32_t mode = -1;
  const std::vector<uint32_t> frame = ColouredFrame(c, picture, 0x00FFFFFFu, Colour(1, 1, 1), &mode);
  EXPECT_EQ(mode, c.renderMode);
  int drawn = 0;
  for (uint32_t p : frame) drawn += p != 0;
  EXPECT_GT(drawn, 48 * 32 / 2);
  EXPECT_EQ(ColouredFrame(c, picture, 0x00202020u, Colour(1, 1, 1)) != frame, c.followsVertexColours);
  EXPECT_EQ(ColouredFrame(c, picture, 0x00FFFFFFu, Colour(0.3f, 0.6f, 1)) != frame, c.followsMaterial);
  EXPECT_EQ(Fnv1a(frame), c.hash) << std::hex << Fnv1a(frame);
}

const ColouredCase kColouredCases[] = {
    {"PerspectiveList", true, true, kRenderDirectList, true, true, 0x7f63b72e5b2a81ecull},
    {"OwnRamp", true, false, kRenderTextureGouraud, true, false, 0x0ce14b58c5d1f8dcull},
    {"PlainGouraud", false, false, kRenderGouraud, false, true, 0x2af1ee0d7d2b4ddeull},
};
INSTANTIATE_TEST_SUITE_P(Cases, VertexColoured, testing::ValuesIn(kColouredCases),
                         [](const testing::TestParamInfo<ColouredCase>& info) { return std::string(info.param.name); });

// --- shadows -----------------------------------------------------------------------------

// A wall that receives, a card that casts, and spot lights at the given x,
// all aimed at the wall's centre.
std::vector<uint32_t> ShadowFrame(const std::vector<float>& lightsAt, float density) {
  CNullScene data;
  data.addMaterial(Material(Colour(0.9f, 0.9f, 0.9f)));
  auto wall = Quad("wall", -40, -20, 40, 20, 10, 0);
  wall->setShadowBytes(0, 1);
  data.addMesh(std::move(wall));
  auto card = Quad("card", -3, -3, 3, 3, 0, 0);
  card->setShadowBytes(1, 0);
  data.addMesh(std::move(card));
  for (size_t i = 0; i < lightsAt.size(); ++i) {
    auto light = std::make_unique<CLight>();
    const std::string name = "spot" + std::to_string(i);
    light->setName(name);
    light->setLightType(kLightShadowSpot);
    light->setIntensity(density);
    auto target = std::make_unique<CSceneObject>();
    target->setName(name + " target");
    light->setTarget(std::move(target));
    data.addLight(std::move(light));
    data.addNode(PosedNode(name, kNodeLight, CVector3(lightsAt[i], 0, -20)));
    data.addNode(PosedNode(name + " target", kNodeLightTarget, CVector3(0, 0, 10)));
  }
  Device d;
  auto scene = Ready(data, d);
  d.Frame(*scene);
  return d.Pixels();
}

// Each light casts and then lays its own shadow before the next one casts,
// since the receivers keep one set of projector coordinates: both shadows
// fall where their light puts them.
TEST(SoftSceneShadows, TwoSpotLightsEachLayTheirOwnShadow) {
  const std::vector<uint32_t> lit = ShadowFrame({10.0f, -10.0f}, 0.0f);
  const std::vector<uint32_t> both = ShadowFrame({10.0f, -10.0f}, 1.0f);
  const std::vector<uint32_t> right = ShadowFrame({10.0f}, 1.0f);
  const std::vector<uint32_t> left = ShadowFrame({-10.0f}, 1.0f);
  int fromRight = 0, fromLeft = 0;
  for (size_t i = 0; i < lit.size(); ++i) {
    // Where one light alone shades the wall, the pair shades it too.
    if (right[i] != lit[i]) {
      ++fromRight;
      EXPECT_NE(both[i], lit[i]) << i % 128 << "," << i / 128;
    }
    if (left[i] != lit[i]) {
      ++fromLeft;
      EXPECT_NE(both[i], lit[i]) << i % 128 << "," << i / 128;
    }
  }
  EXPECT_GT(fromRight, 40);
  EXPECT_GT(fromLeft, 40);
  EXPECT_EQ(Fnv1a(both), 0xd44b3734f9533090ull) << std::hex << Fnv1a(both);
}

}  // namespace
