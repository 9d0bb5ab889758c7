// The renderer's scene: initialisation steps, drawing data of meshes, the
// three passes of a frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render_scene/render_list.h"
#include "render_scene/soft_material.h"
#include "render_scene/soft_light.h"
#include "render_scene/soft_mesh.h"
#include "render_scene_fixture.h"
#include "tests/support/box_capture.h"

using namespace rs_test;

namespace {

// Meshes are fetched by name because init can change their order. The name must exist, since the
// result is dereferenced at once, and the mesh must have been made by the renderer's scene for the
// cast to hold.
CSoftMesh& MeshNamed(CSoftScene& scene, const std::string& name) {
  return static_cast<CSoftMesh&>(*scene.findMesh(name));
}

TEST(SoftSceneInit, SceneWithoutCamerasLooksFromMinusFiftyAtTheOrigin) {
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  data.addMesh(Quad("quad", -1, -1, 1, 1, 0, 0));
  auto scene = Reload(data);
  Device d;
  ASSERT_EQ(scene->init(&d.device), 0);
  // Nothing was added to the data's cameras, so the one counted here is the default that init
  // made. The ASSERT guards the index on the next line.
  ASSERT_EQ(scene->cameras().size(), 1u);
  const CCamera& camera = *scene->cameras()[0];
  EXPECT_EQ(camera.position(), CVector3(0, 0, -50));
  EXPECT_FLOAT_EQ(camera.fieldOfView(), 1.8f);
  ASSERT_NE(camera.target(), nullptr);
  EXPECT_EQ(camera.target()->position(), CVector3(0, 0, 0));
  // Sets the device's view matrix, which the two transforms below read.
  scene->drawObjects(&d.device);
  // The origin lies 50 ahead. Nothing poses the camera, so its identity
  // rotation's w of 1 rolls the view by one radian: +x turns to (cos 1, -sin 1).
  const CVector3 origin = TransformPoint(CVector3(0, 0, 0), d.device.viewMatrix);
  EXPECT_NEAR(origin.z, 50.0f, 1e-4f);
  const CVector3 right = TransformPoint(CVector3(1, 0, 0), d.device.viewMatrix);
  EXPECT_NEAR(right.x, std::cos(1.0f), 1e-5f);
  EXPECT_NEAR(right.y, -std::sin(1.0f), 1e-5f);
}

// Both renderers prepare a scene through one step: their default cameras
// are the same object.
TEST(SoftSceneInit, TheNullSceneMakesTheSameDefaultCamera) {
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  data.addMesh(Quad("quad", -1, -1, 1, 1, 0, 0));
  auto drawn = Reload(data);
  Device d;
  ASSERT_EQ(drawn->init(&d.device), 0);
  // Runs after Reload on purpose: the scene was saved without a camera, so each of the two scenes
  // has to make its own, and the comparison is between two separate results.
  ASSERT_EQ(data.init(nullptr), 0);
  ASSERT_EQ(data.cameras().size(), 1u);
  const CCamera& a = *drawn->cameras()[0];
  const CCamera& b = *data.cameras()[0];
  EXPECT_EQ(b.initialMatrix(), a.initialMatrix());
  // Row 3 of the matrix holds the translation, so this element is the camera's z.
  EXPECT_EQ(b.initialMatrix().m[3][2], -50.0f);
  EXPECT_EQ(b.position(), a.position());
  EXPECT_EQ(b.fieldOfView(), a.fieldOfView());
  ASSERT_NE(b.target(), nullptr);
  EXPECT_EQ(b.target()->position(), a.target()->position());
}

// An object the renderer's factories did not make is refused by name, and
// nothing of the scene is drawn.
struct ForeignCase {
  const char* name;
  // A plain function pointer, which the lambdas in the table convert to because they capture
  // nothing.
  void (*add)(CSoftScene& scene);
  const char* message;
};

class ForeignObject : public testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignObject, IsRefusedWithAMessage) {
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  data.addMesh(Quad("quad", -2, -2, 2, 2, 0, 0));
  auto scene = Reload(data);
  // The foreign object is added after Reload. Put into the data before saving, it would be read
  // back through the renderer's own factories and would no longer be foreign.
  GetParam().add(*scene);
  Device d;
  test_support::BoxCapture boxes;
  // A foreign object makes init fail with 1, whereas an invalid material index, tested further
  // down, is reported and init still returns 0.
  EXPECT_EQ(scene->init(&d.device), 1);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{GetParam().message});
  // Rendering after the failed init must be possible and must add nothing to the cleared frame,
  // although the scene also holds a valid quad in front of the camera.
  d.Frame(*scene);
  for (uint32_t p : d.Pixels()) ASSERT_EQ(p, 0u);
}

// The messages contain the object's own name. Material() names its header "material", hence the
// doubled word in the first one.
const ForeignCase kForeignCases[] = {
    {"Material", [](CSoftScene& s) { s.addMaterial(Material(Colour(1, 0, 0))); },
     "LibTKFSoft : The material material was not made by the scene renderer"},
    {"Mesh", [](CSoftScene& s) { s.addMesh(Quad("plain", -1, -1, 1, 1, 0, 0)); },
     "LibTKFSoft : The mesh plain was not made by the scene renderer"},
    {"Light",
     [](CSoftScene& s) {
       auto light = std::make_unique<CLight>();
       light->setName("lamp");
       s.addLight(std::move(light));
     },
     "LibTKFSoft : The light lamp was not made by the scene renderer"},
};
INSTANTIATE_TEST_SUITE_P(Cases, ForeignObject, testing::ValuesIn(kForeignCases),
                         [](const testing::TestParamInfo<ForeignCase>& info) { return std::string(info.param.name); });

TEST(SoftMaterialBuild, AMapOfAnotherFactoryIsRefused) {
  CSoftMaterial material;
  material.setHeader(Material(Colour(1, 1, 1))->header());
  // Constructed directly and not through material.createMap(), which is what makes it foreign to
  // the renderer.
  auto plain = std::make_unique<CMaterialMap>();
  plain->setKind(kMapDiffuse);
  plain->setFileName("missing.tga");
  material.addMap(std::move(plain));
  Device d;
  test_support::BoxCapture boxes;
  material.build(&d.device);
  // The file does not exist either, yet the refusal is the one message: the map is turned away
  // before any load is tried. The flags stay 0, so it is not counted as a diffuse map.
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"LibTKFSoft : A map of the material material was not made by the scene renderer"});
  EXPECT_EQ(material.mapFlags(), 0);
}

// The device's light record is made from the light's values at every
// registration, so a moved light is lit from where it is now.
TEST(SoftLight, RegistersItsOwnValuesWithTheDevice) {
  CSoftLight light;
  light.setLightType(kLightPoint);
  light.setRange(1, 5.0f, 80.0f);
  light.setIntensity(0.7f);
  // The first value is chosen to differ from the intensity: the record's attenuation0 must be 0.7,
  // the intensity, and not 2. The other two arrive as 3 and 4.
  light.setAttenuation(2, 3, 4);
  light.setColour(Colour(0.25f, 0.5f, 0.75f, 1.0f));
  light.setPosition(CVector3(1, 2, 3));
  CRenderDevice device(64, 64);
  ASSERT_EQ(light.init(nullptr, nullptr), 0);
  EXPECT_EQ(light.addToDevice(&device, 2), 1);
  ASSERT_EQ(device.lights().size(), 1u);
  const DeviceLight& r = device.lights()[0];
  EXPECT_EQ(r.size, static_cast<int32_t>(sizeof(DeviceLight)));
  EXPECT_EQ(r.type, kLightPoint);
  EXPECT_EQ(r.range, 80.0f);
  EXPECT_EQ(r.attenuation0, 0.7f);
  EXPECT_EQ(r.attenuation1, 3.0f);
  EXPECT_EQ(r.attenuation2, 4.0f);
  EXPECT_EQ(r.colour[2], 0.75f);
  EXPECT_EQ(r.position, CVector3(1, 2, 3));
  light.setPosition(CVector3(-4, 0, 9));
  light.setIntensity(2.0f);
  // The second registration must leave one record and not two, holding the new position and
  // intensity. Changing the light alone does not touch the record made earlier.
  light.addToDevice(&device, 0);
  ASSERT_EQ(device.lights().size(), 1u);
  EXPECT_EQ(device.lights()[0].position, CVector3(-4, 0, 9));
  EXPECT_EQ(device.lights()[0].attenuation0, 2.0f);
}

struct MaterialIndexCase {
  const char* name;
  int32_t index;
  const char* message;  // null: no box
};

class InvalidMaterial : public testing::TestWithParam<MaterialIndexCase> {};

// Both faces of the quad get the index under test, so an invalid one is reported twice and leaves
// nothing to draw.
TEST_P(InvalidMaterial, IsReportedAtOnce) {
  const MaterialIndexCase& c = GetParam();
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  data.addMesh(Quad("quad", -1, -1, 1, 1, 0, c.index));
  auto scene = Reload(data);
  Device d;
  test_support::BoxCapture boxes;
  EXPECT_EQ(scene->init(&d.device), 0);
  // For the accepted indexes the test ends here; what they draw is not checked.
  if (!c.message) {
    EXPECT_TRUE(boxes.texts().empty());
    return;
  }
  ASSERT_EQ(boxes.texts().size(), 2u);  // one per face
  EXPECT_EQ(boxes.texts()[0], c.message);
  d.Frame(*scene);  // its faces are not drawn
  for (uint32_t p : d.Pixels()) ASSERT_EQ(p, 0u);
}

// The message gives the index and the number of materials. With one material 0 is the only valid
// index; -1 stands for no material and passes silently, while -2 is an error.
const MaterialIndexCase kMaterialIndexCases[] = {
    {"EqualToTheCount", 1, "Materiaux non valide ID:1/1"},
    {"Negative", -2, "Materiaux non valide ID:-2/1"},
    {"None", -1, nullptr},
    {"Valid", 0, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Cases, InvalidMaterial, testing::ValuesIn(kMaterialIndexCases),
                         [](const testing::TestParamInfo<MaterialIndexCase>& info) {
                           return std::string(info.param.name);
                         });

struct ReorderCase {
  const char* name;
  std::string flagged;  // one letter per mesh: T transparent, o opaque
  // The exchanges do not keep the opaque meshes in their listed order. Traced for Too: position 0
  // is exchanged with 1 (BAC) and then with 2 (CAB); position 1 now holds the flagged A and is
  // exchanged with 2, which gives CBA.
  std::string order;    // mesh names after init
};

class MeshOrder : public testing::TestWithParam<ReorderCase> {};

TEST_P(MeshOrder, FlaggedMeshesGoLast) {
  const ReorderCase& c = GetParam();
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  data.addMaterial(Material(Colour(1, 1, 1), 0.5f));
  // Meshes are named A, B, C and so on by their place in the string, so the joined names spell the
  // order after init. A T gets the half transparent material 1.
  for (size_t i = 0; i < c.flagged.size(); ++i)
    data.addMesh(Quad(std::string(1, static_cast<char>('A' + i)), -1, -1, 1, 1, 0, c.flagged[i] == 'T' ? 1 : 0));
  auto scene = Reload(data);
  Device d;
  ASSERT_EQ(scene->init(&d.device), 0);
  std::string order;
  for (const auto& mesh : scene->meshes()) order += mesh->name();
  EXPECT_EQ(order, c.order);
}

// Every later unflagged mesh is exchanged with the flagged position in turn.
const ReorderCase kReorderCases[] = {
    {"FirstFlagged", "Too", "CBA"},
    {"MiddleFlagged", "oToo", "ADCB"},
    {"NoneFlagged", "ooo", "ABC"},
    {"FlaggedAtTheEnd", "ooT", "ABC"},
};
INSTANTIATE_TEST_SUITE_P(Cases, MeshOrder, testing::ValuesIn(kReorderCases),
                         [](const testing::TestParamInfo<ReorderCase>& info) { return std::string(info.param.name); });

TEST(SoftMeshData, TextureCoordinatesArePulledTowardsTheCentre) {
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  data.addMesh(Quad("quad", -1, -1, 1, 1, 0, 0));
  auto scene = Reload(data);
  Device d;
  ASSERT_EQ(scene->init(&d.device), 0);
  CSoftMesh& mesh = MeshNamed(*scene, "quad");
  // Two triangles have six corners, but the two on the diagonal are shared with equal normal and
  // texture coordinates, so four vertices remain.
  ASSERT_EQ(mesh.renderVertexCount(), 4);
  for (const RenderVertex& v : mesh.renderVertices()) {
    // Measures the distance to the nearer end of 0..1: a coordinate of 0 must become 0.0005 and
    // one of 1 must become 0.9995.
    EXPECT_NEAR(v.u < 0.5f ? v.u : 1.0f - v.u, 0.0005f, 1e-6f) << v.u;
    EXPECT_NEAR(v.v < 0.5f ? v.v : 1.0f - v.v, 0.0005f, 1e-6f) << v.v;
  }
  EXPECT_EQ(mesh.vertexColoured(), 0);
}

// The face records of a file carry no normal: a mesh that never deforms is
// still lit by the geometry of its faces, while its vertex normals stay the
// file's.
TEST(SoftMeshData, FaceNormalsComeFromTheGeometry) {
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  auto mesh = std::make_unique<CNullMesh>();
  mesh->setName("corner");
  mesh->setFilePositions({CVector3(0, 0, 0), CVector3(0, 2, 0), CVector3(2, 0, 0), CVector3(0, 0, 2)});
  std::vector<MeshFace> faces(2);
  // The winding decides the direction, as the cross product of the edges from the first corner.
  // Face 0 has (0,2,0) x (2,0,0) = (0,0,-4), so its normal is -z; face 1 has (0,0,2) x (0,2,0) =
  // (-4,0,0), so its normal is -x.
  const uint16_t corners[2][3] = {{0, 1, 2}, {0, 3, 1}};
  for (int f = 0; f < 2; ++f) {
    for (int c = 0; c < 3; ++c) faces[f].index[c] = corners[f][c];
    faces[f].material = 0;
  }
  mesh->setFileFaces(faces);
  std::vector<float> normals;
  // One normal for each of the 2 x 3 corners. They point along +y, which is neither face's
  // direction, so a face normal taken from them would be noticed.
  for (int i = 0; i < 6; ++i) normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
  mesh->setCornerNormals(normals);
  data.addMesh(std::move(mesh));
  auto scene = Reload(data);
  Device d;
  ASSERT_EQ(scene->init(&d.device), 0);
  CSoftMesh& soft = MeshNamed(*scene, "corner");
  ASSERT_EQ(soft.renderFaces().size(), 2u);
  const RenderFace& front = soft.renderFaces()[0];
  const RenderFace& side = soft.renderFaces()[1];
  EXPECT_EQ(CVector3(front.nx, front.ny, front.nz), CVector3(0, 0, -1));
  EXPECT_EQ(CVector3(side.nx, side.ny, side.nz), CVector3(-1, 0, 0));
  for (const RenderVertex& v : soft.renderVertices()) EXPECT_EQ(CVector3(v.nx, v.ny, v.nz), CVector3(0, 1, 0));
}

TEST(SoftMeshData, UniformVertexColourGivesItsOwnRamp) {
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  auto mesh = Quad("coloured", -1, -1, 1, 1, 0, 0, kFormatNormalColour);
  const uint32_t colour = 0x00644B32;  // 100, 75, 50
  // One palette colour and six indexes into it, one per corner of the two triangles. The material
  // is white, so 100, 75 and 50 can only come from here.
  mesh->setColours({colour}, {0, 0, 0, 0, 0, 0});
  data.addMesh(std::move(mesh));
  auto scene = Reload(data);
  Device d;
  ASSERT_EQ(scene->init(&d.device), 0);
  CSoftMesh& soft = MeshNamed(*scene, "coloured");
  EXPECT_EQ(soft.vertexColoured(), 1);
  const ShadeMaterial& own = soft.ownMaterial();
  const float rgb[3] = {100.0f, 75.0f, 50.0f};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(own.diffuse[k], rgb[k]);
    EXPECT_EQ(own.ambient[k], rgb[k]);
    EXPECT_EQ(own.specular[k], rgb[k]);
  }
  // The material's shininess of 0.5 would give a power of 30, so 15 belongs to the mesh's own
  // ramp.
  EXPECT_EQ(own.power, 15.0f);
  // Lit at a right angle only the ambient colour is left (a hair below it
  // on some channels); head-on specular, diffuse and ambient add up.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(static_cast<float>(Lane(own.shadeTable[0], 2 - k)), rgb[k], 1.0f);
  EXPECT_EQ(own.shadeTable[255], 0x00FFE196u);                                    // 3 x (100, 75, 50), limited to 255
  for (const RenderVertex& v : soft.renderVertices()) EXPECT_EQ(v.level, 79.0f);  // (77r + 150g + 28b) >> 8
}

TEST(SoftMeshData, BlackVertexColoursKeepTheLowestLevel) {
  CNullScene data;
  data.addMaterial(Material(Colour(1, 1, 1)));
  auto mesh = Quad("dark", -1, -1, 1, 1, 0, 0, kFormatNormalColour);
  // The indexes follow the corners of the two triangles (0,1,2) and (0,2,3): corners 0 and 1 are
  // black, 2 and 3 white, so shared corners agree in both faces.
  mesh->setColours({0x00000000u, 0x00FFFFFFu}, {0, 0, 1, 0, 1, 1});
  data.addMesh(std::move(mesh));
  auto scene = Reload(data);
  Device d;
  ASSERT_EQ(scene->init(&d.device), 0);
  CSoftMesh& soft = MeshNamed(*scene, "dark");
  // The levels are collected and searched because the order of the vertices is not part of the
  // test. Black works out at 0 but must be stored as 2; white gives (77 + 150 + 28) x 255 >> 8 =
  // 254.
  std::vector<float> levels;
  for (const RenderVertex& v : soft.renderVertices()) levels.push_back(v.level);
  EXPECT_NE(std::find(levels.begin(), levels.end(), 2.0f), levels.end());
  EXPECT_NE(std::find(levels.begin(), levels.end(), 254.0f), levels.end());
  EXPECT_EQ(soft.ownMaterial().diffuse[0], 255.0f);  // brightest
  EXPECT_EQ(soft.ownMaterial().ambient[0], 0.0f);    // darkest
}

// The same scene with the front quad's material given transparency or not.
std::unique_ptr<CSoftScene> OverlapScene(float transparency, bool withBack = true) {
  CNullScene data;
  data.addMaterial(Material(Colour(1, 0, 0)));
  data.addMaterial(Material(Colour(0, 1, 0), transparency, 0));
  // Listed first so that only the sorting can put it last.
  data.addMesh(Quad("front", -10, -10, 4, 10, 0, 1));
  // The quads overlap for x from -4 to 4, with the back one 10 farther away, so each also has a
  // strip of its own.
  if (withBack) data.addMesh(Quad("back", -4, -10, 10, 10, 10, 0));
  return Reload(data);
}

// Three frames supply the numbers: the front quad drawn solid, the back quad alone, and the front
// quad as glass. The third must equal the first two mixed pixel by pixel.
TEST(SoftSceneFrame, TransparentFacesAreMixedOverWhatIsBehindThem) {
  Device opaque, back, mixed;
  auto solid = OverlapScene(0.0f);
  ASSERT_EQ(solid->init(&opaque.device), 0);
  opaque.Frame(*solid);
  auto behind = OverlapScene(0.0f);
  ASSERT_EQ(behind->init(&back.device), 0);
  // Index 0 is still the front quad because an opaque scene is not reordered. In the glass scene
  // init would have moved it behind the other mesh.
  behind->meshes()[0]->setVisible(0);
  back.Frame(*behind);
  auto glass = OverlapScene(0.25f);
  ASSERT_EQ(glass->init(&mixed.device), 0);
  mixed.Frame(*glass);
  ASSERT_NE(glass->softRenderList(), nullptr);
  // The two triangles of the glass quad; the opaque back quad is drawn without entering the list.
  EXPECT_EQ(glass->softRenderList()->records().size(), 2u);
  // The device keeps the state of what was drawn last, so these two values also show that the
  // transparent faces came after the opaque ones.
  EXPECT_EQ(mixed.device.blendMode, 8);
  EXPECT_EQ(mixed.device.opacity, 192);
  int checked = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) {
      const uint32_t s = opaque.At(x, y), d = back.At(x, y);
      // A zero means that one of the frames has nothing there, and equal pixels are where the back
      // quad shows in both.
      if (s == 0 || d == 0 || s == d) continue;  // only where both quads cover the pixel
      uint32_t expected = 0;
      // The weights are 192 and 255 - 192 = 63, and the two products are cut to whole numbers
      // separately. A lane of 200 over 100 gives 150 + 24 = 174. Adding first and shifting once
      // could come out one higher.
      for (int k = 0; k < 4; ++k) expected |= (((Lane(s, k) * 192) >> 8) + ((Lane(d, k) * 63) >> 8)) << (8 * k);
      ASSERT_EQ(mixed.At(x, y), expected) << x << "," << y;
      ++checked;
    }
  // Without this the loop would pass when no pixel qualified.
  EXPECT_GT(checked, 50);
}

TEST(SoftSceneFrame, TransparentFacesAreSortedFarthestFirst) {
  CNullScene data;
  data.addMaterial(Material(Colour(0, 1, 0), 0.5f, 0));
  // Listed near, far, middle, so neither the listed order nor its reverse is the expected one. All
  // three are transparent, so init has no opaque mesh to exchange them with.
  data.addMesh(Quad("near", -2, -2, 2, 2, -5, 0));
  data.addMesh(Quad("far", -2, -2, 2, 2, 20, 0));
  data.addMesh(Quad("middle", -2, -2, 2, 2, 5, 0));
  auto scene = Reload(data);
  Device d;
  ASSERT_EQ(scene->init(&d.device), 0);
  d.Frame(*scene);
  const auto& records = scene->softRenderList()->records();
  ASSERT_EQ(records.size(), 6u);
  const char* expected[3] = {"far", "middle", "near"};
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].mesh->name(), expected[i / 2]) << i;
    // Equal keys are allowed, since the two faces of one quad may lie equally far away. The names
    // above already require the quads themselves to be in order.
    if (i > 0) {
      EXPECT_GE(records[i - 1].key, records[i].key);
    }
  }
}

TEST(SoftSceneFrame, WireframeMaterialsDrawTheirEdgesOnly) {
  CNullScene data;
  auto material = Material(Colour(1, 1, 1));
  material->header().wireframe = 1;
  data.addMaterial(std::move(material));
  data.addMesh(Quad("wire", -10, -8, 10, 8, 0, 0));
  auto scene = Reload(data);
  Device d;
  ASSERT_EQ(scene->init(&d.device), 0);
  d.Frame(*scene);
  // Inside the quad only the diagonal through the centre is drawn.
  EXPECT_NE(d.At(64, 32), 0u);
  // Six pixels above and below the centre, inside the quad but off its lines. The view is rolled
  // here, as Unroll is not called, but the roll turns about the centre, so the diagonal still
  // passes through it.
  EXPECT_EQ(d.At(64, 26), 0u);
  EXPECT_EQ(d.At(64, 38), 0u);
  // The bounds tell lines from a filled shape: more than 60 pixels for the outline and diagonal,
  // fewer than 400 of the frame's 8192.
  int lit = 0;
  for (int i = 0; i < d.device.pixelCount; ++i) lit += d.device.frame().pixels[i] != 0;
  EXPECT_GT(lit, 60);
  EXPECT_LT(lit, 400);
}

// An off-axis spot light over a receiving wall and a casting card in front.
std::unique_ptr<CSoftScene> ShadowScene(float density) {
  CNullScene data;
  data.addMaterial(Material(Colour(0.9f, 0.9f, 0.9f)));
  AddShadowedCard(data, density);
  return Reload(data);
}

// The scene is drawn with density 0 and with density 1 from the same pose, so any difference
// between the frames is the shadow.
TEST(SoftSceneFrame, SpotLightsCastSoftShadowsOnReceivers) {
  Device lit, shadowed;
  auto none = ShadowScene(0.0f);
  ASSERT_EQ(none->init(&lit.device), 0);
  // Has to follow init: the scene comes without a camera, and Unroll turns the default one that
  // init makes.
  Unroll(*none);
  lit.Frame(*none);
  auto dark = ShadowScene(1.0f);
  ASSERT_EQ(dark->init(&shadowed.device), 0);
  Unroll(*dark);
  shadowed.Frame(*dark);
  const CSoftLight* light = static_cast<const CSoftLight*>(dark->lights()[0].get());
  ASSERT_NE(light->projector(), nullptr);
  int darker = 0, partly = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) {
      const uint32_t a = lit.At(x, y), b = shadowed.At(x, y);
      // A shadow may lower a channel or leave it, but must not raise one anywhere in the frame.
      for (int k = 0; k < 3; ++k) ASSERT_LE(Lane(b, k), Lane(a, k)) << x << "," << y;
      if (b != a) ++darker;
      // A pixel that got darker yet keeps some green is partly shadowed. A hard, fully black
      // shadow would leave this count at 0.
      if (b != a && Lane(b, 1) != 0) ++partly;
    }
  EXPECT_GT(darker, 40);
  EXPECT_GT(partly, 0);  // the rim and the edges fade
  // The shadow falls on the far side of the card from the light (the left).
  EXPECT_NE(shadowed.At(58, 32), lit.At(58, 32));
  // The light stands at x 8, z -20, so its ray through the card's centre meets the wall at z 10 at
  // x = 8 - 8 x 30 / 20 = -4. Column 58 lies on that side of the centre column 64; column 100 lies
  // well on the other side and must stay unchanged.
  EXPECT_EQ(shadowed.At(100, 32), lit.At(100, 32));
}

}  // namespace
