// make_scenes OUTDIR: writes the showcase demo's 3D scenes as TKF files, built
// in memory from the plain scene classes and written with their own Save.
//
//   lights.tkf     a textured, Gouraud-lit globe under two moving point lights,
//                  a flat-shaded moon that a child node carries around it, a
//                  vertex-coloured cube and a wireframe ball
//   shadow.tkf     a spot light throws the soft shadow of a spinning block onto
//                  a finely cut floor; three panels, one per transparency kind
//   maps.tkf       an environment-mapped ball and a bump-mapped slab, seen by
//                  a camera that a float rotation track rolls
//   modifiers.tkf  four columns: bend, twist, stretch and a skin on two bones
//   waves.tkf      a wave and a ripple sheet
//   explosion.tkf  a ball blown apart by a space warp (played by TKFTimeEffect)
//
// The scenes use the pictures make_assets writes beside them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "maths/float_controller.h"
#include "maths/point_controller.h"
#include "maths/rotation_controller.h"
#include "scene/modifier_bend.h"
#include "scene/modifier_explode.h"
#include "scene/modifier_skin.h"
#include "scene/modifier_stretch.h"
#include "scene/modifier_twist.h"
#include "scene/modifier_wave.h"
#include "scene/null_scene.h"
#include "scene/scene_authoring.h"

namespace {

constexpr int32_t kFrameRate = 25;
// Five seconds of the part, and a little more for the time a synchro adds.
constexpr int32_t kFrameCount = 150;
constexpr float kLastFrame = 125.0f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.1415927f;
constexpr float kFieldOfView = 0.9f;
// Keys of a full turn: slerp between keys a quarter turn apart stays on the turn.
constexpr int kTurnKeys = 8;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kFloorCells = 32;
constexpr int kSheetCells = 28;
constexpr int kColumnCuts = 16;
constexpr float kCameraRoll = 0.35f;
constexpr float kSkinX = 4.8f;
// Half the height over which the skin's points pass from one bone to the other.
constexpr float kSkinBlend = 0.5f;
// The explosion in scene units: faces fly a few units a second, fall and spin.
constexpr float kStrength = 0.0003f;
constexpr float kGravity = 0.005f;
constexpr float kChaos = 0.5f;
constexpr float kSpin = 0.15f;
constexpr int32_t kExplosionSeed = 7;

// ---- geometry ------------------------------------------------------------------------

CMatrix4 Translation(const CVector3& p) {
  CMatrix4 m;
  m.m[3][0] = p.x;
  m.m[3][1] = p.y;
  m.m[3][2] = p.z;
  return m;
}

CVector3 Normalised(const CVector3& v) {
  const float length = sqrtf(Dot(v, v));
  return length > 0.0f ? v / length : v;
}

// A globe of `slices` × `stacks` cells; smooth normals, or each cell's own.
void Sphere(CMeshBuilder& b, float radius, int slices, int stacks, int32_t material, bool smooth) {
  std::vector<uint16_t> points;
  for (int s = 0; s <= stacks; ++s) {
    const float phi = kPi * static_cast<float>(s) / static_cast<float>(stacks);
    for (int i = 0; i <= slices; ++i) {
      const float theta = kTwoPi * static_cast<float>(i) / static_cast<float>(slices);
      points.push_back(
          b.point(CVector3(radius * sinf(phi) * cosf(theta), radius * cosf(phi), radius * sinf(phi) * sinf(theta))));
    }
  }
  auto at = [&](int s, int i) { return points[static_cast<size_t>(s * (slices + 1) + i)]; };
  for (int s = 0; s < stacks; ++s) {
    for (int i = 0; i < slices; ++i) {
      const uint16_t p[4] = {at(s, i), at(s, i + 1), at(s + 1, i + 1), at(s + 1, i)};
      const float u0 = static_cast<float>(i) / static_cast<float>(slices);
      const float u1 = static_cast<float>(i + 1) / static_cast<float>(slices);
      const float v0 = static_cast<float>(s) / static_cast<float>(stacks);
      const float v1 = static_cast<float>(s + 1) / static_cast<float>(stacks);
      const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
      const CVector3 centre =
          Normalised((b.position(p[0]) + b.position(p[1]) + b.position(p[2]) + b.position(p[3])) / 4.0f);
      MeshCorner c[4];
      for (int k = 0; k < 4; ++k) {
        c[k].point = p[k];
        c[k].normal = smooth ? Normalised(b.position(p[k])) : centre;
        c[k].u = uv[k][0];
        c[k].v = uv[k][1];
      }
      // The poles' cells have two corners in one place: one triangle is enough.
      const uint8_t edges[3] = {1, 1, 1};
      if (s == 0)
        b.triangle(c[0], c[2], c[3], centre, material, edges);
      else if (s == stacks - 1)
        b.triangle(c[0], c[1], c[2], centre, material, edges);
      else
        b.quad(c[0], c[1], c[2], c[3], centre, material);
    }
  }
}

// An axis-aligned box from `low` to `high`, its sides cut into `cuts` bands
// along y (so the modifiers have points to move); texture 0..1 on each side.
void Box(CMeshBuilder& b, const CVector3& low, const CVector3& high, int cuts, int32_t material,
         uint32_t colours[6] = nullptr) {
  const CVector3 size = high - low;
  // Sides: origin corner, the across and the up direction, and the normal.
  struct Side {
    CVector3 origin, across, up, normal;
  };
  const Side sides[6] = {
      {low, CVector3(size.x, 0, 0), CVector3(0, size.y, 0), CVector3(0, 0, -1)},
      {CVector3(high.x, low.y, high.z), CVector3(-size.x, 0, 0), CVector3(0, size.y, 0), CVector3(0, 0, 1)},
      {CVector3(low.x, low.y, high.z), CVector3(0, 0, -size.z), CVector3(0, size.y, 0), CVector3(-1, 0, 0)},
      {CVector3(high.x, low.y, low.z), CVector3(0, 0, size.z), CVector3(0, size.y, 0), CVector3(1, 0, 0)},
      {CVector3(low.x, high.y, low.z), CVector3(size.x, 0, 0), CVector3(0, 0, size.z), CVector3(0, 1, 0)},
      {CVector3(low.x, low.y, high.z), CVector3(size.x, 0, 0), CVector3(0, 0, -size.z), CVector3(0, -1, 0)},
  };
  for (int s = 0; s < 6; ++s) {
    const Side& side = sides[s];
    const int bands = s < 4 ? cuts : 1;
    std::vector<uint16_t> column0, column1;
    for (int k = 0; k <= bands; ++k) {
      const float f = static_cast<float>(k) / static_cast<float>(bands);
      column0.push_back(b.point(side.origin + side.up * f));
      column1.push_back(b.point(side.origin + side.across + side.up * f));
    }
    for (int k = 0; k < bands; ++k) {
      const float v0 = 1.0f - static_cast<float>(k) / static_cast<float>(bands);
      const float v1 = 1.0f - static_cast<float>(k + 1) / static_cast<float>(bands);
      const uint16_t p[4] = {column0[k], column0[k + 1], column1[k + 1], column1[k]};
      const float uv[4][2] = {{0, v0}, {0, v1}, {1, v1}, {1, v0}};
      MeshCorner c[4];
      for (int i = 0; i < 4; ++i) {
        c[i].point = p[i];
        c[i].normal = side.normal;
        c[i].u = uv[i][0];
        c[i].v = uv[i][1];
        if (colours) c[i].colour = colours[(s + i) % 6];
      }
      b.quad(c[0], c[1], c[2], c[3], side.normal, material);
    }
  }
}

// A sheet in the plane y = height, `cells` × `cells`, its front facing up.
void Sheet(CMeshBuilder& b, float half, float height, int cells, int32_t material) {
  std::vector<uint16_t> points;
  for (int r = 0; r <= cells; ++r)
    for (int c = 0; c <= cells; ++c) {
      const float x = -half + 2.0f * half * static_cast<float>(c) / static_cast<float>(cells);
      const float z = -half + 2.0f * half * static_cast<float>(r) / static_cast<float>(cells);
      points.push_back(b.point(CVector3(x, height, z)));
    }
  const CVector3 up(0, 1, 0);
  for (int r = 0; r < cells; ++r)
    for (int c = 0; c < cells; ++c) {
      const int at = r * (cells + 1) + c;
      const int p[4] = {at, at + 1, at + cells + 2, at + cells + 1};
      MeshCorner k[4];
      for (int i = 0; i < 4; ++i) {
        k[i].point = points[static_cast<size_t>(p[i])];
        k[i].normal = up;
        const CVector3& q = b.position(k[i].point);
        k[i].u = (q.x + half) / (2.0f * half);
        k[i].v = (q.z + half) / (2.0f * half);
      }
      b.quad(k[0], k[1], k[2], k[3], up, material);
    }
}

// An upright panel in the plane z, facing -z.
void Panel(CMeshBuilder& b, float x0, float y0, float x1, float y1, float z, int32_t material) {
  const CVector3 facing(0, 0, -1);
  const CVector3 p[4] = {CVector3(x0, y0, z), CVector3(x0, y1, z), CVector3(x1, y1, z), CVector3(x1, y0, z)};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  MeshCorner c[4];
  for (int i = 0; i < 4; ++i) {
    c[i].point = b.point(p[i]);
    c[i].normal = facing;
    c[i].u = uv[i][0];
    c[i].v = uv[i][1];
  }
  b.quad(c[0], c[1], c[2], c[3], facing, material);
}

// ---- materials -----------------------------------------------------------------------

CColour4 Colour(float r, float g, float b) {
  CColour4 c;
  c.r = r;
  c.g = g;
  c.b = b;
  c.a = 0.0f;
  return c;
}

struct MaterialLook {
  const char* name;
  CColour4 diffuse;
  float transparency = 0.0f;
  int32_t transparencyKind = 0;
  bool wireframe = false;
  bool twoSided = false;
};

CMaterial* AddMaterial(CScene& scene, const MaterialLook& look) {
  auto material = std::make_unique<CMaterial>();
  MaterialHeader h;
  h.identifier = static_cast<int32_t>(scene.materials().size());
  h.name = look.name;
  h.ambient = Colour(0.2f, 0.2f, 0.2f);
  h.diffuse = look.diffuse;
  h.specular = Colour(0.3f, 0.3f, 0.3f);
  h.shininess = 0.5f;
  h.transparency = look.transparency;
  h.transparencyKind = look.transparencyKind;
  h.wireframe = look.wireframe ? 1 : 0;
  h.twoSided = look.twoSided ? 1 : 0;
  material->setHeader(h);
  return scene.addMaterial(std::move(material));
}

void AddMap(CMaterial& material, int32_t kind, const std::string& file) {
  auto map = std::make_unique<CMaterialMap>();
  map->setKind(kind);
  map->setFileName(file);
  material.addMap(std::move(map));
}

// Shading block values: filter, perspective, shading (2 is Gouraud for a
// textured material and flat for a plain one).
constexpr ShadingBlock kTexturedGouraud{1, 1, 2};
constexpr ShadingBlock kPlainFlat{0, 0, 2};

// ---- nodes ---------------------------------------------------------------------------

std::unique_ptr<CFloatController> Ramp(float t0, float v0, float t1, float v1) {
  auto track = std::make_unique<CTCBFloatController>();
  track->AddKey(t0, v0);
  track->AddKey(t1, v1);
  return track;
}

// A pose held by TCB keys; the rotations as quaternions.
using Pose = NodeKeys;

Pose At(const CVector3& p) { return Pose{{{0.0f, p}}, {}, {}}; }

// `turns` turns about the axis over the part.
Pose Spinning(const CVector3& p, const CVector3& axis, float turns) {
  Pose pose = At(p);
  const int keys = kTurnKeys * static_cast<int>(ceilf(fabsf(turns)));
  for (int k = 0; k <= keys; ++k) {
    const float f = static_cast<float>(k) / static_cast<float>(keys);
    pose.rotations.emplace_back(kLastFrame * f, QuatFromAxisAngle(axis.x, axis.y, axis.z, kTwoPi * turns * f));
  }
  return pose;
}

// Round a circle of `radius` about `centre` in the plane y = centre.y, from `phase`.
Pose Orbit(const CVector3& centre, float radius, float turns, float phase) {
  Pose pose;
  const int keys = kTurnKeys * static_cast<int>(ceilf(fabsf(turns)));
  for (int k = 0; k <= keys; ++k) {
    const float f = static_cast<float>(k) / static_cast<float>(keys);
    const float angle = phase + kTwoPi * turns * f;
    pose.positions.emplace_back(kLastFrame * f, centre + CVector3(radius * cosf(angle), 0.0f, radius * sinf(angle)));
  }
  return pose;
}

// A unit quaternion with w = 0: the camera it poses is not rolled.
const CQuaternion kUnrolled(0.0f, 1.0f, 0.0f, 0.0f);

void AddCamera(CScene& scene, const Pose& eye, const CVector3& target) {
  auto camera = std::make_unique<CCamera>();
  camera->setName("camera");
  camera->setFieldOfView(kFieldOfView);
  auto aim = std::make_unique<CSceneObject>();
  aim->setName("camera target");
  camera->setTarget(std::move(aim));
  scene.addCamera(std::move(camera));
  Pose pose = eye;
  pose.rotations = {{0.0f, kUnrolled}};
  scene.addNode(MakeNode("camera", kNodeCamera, pose));
  scene.addNode(MakeNode("camera target", kNodeCameraTarget, At(target)));
}

void AddPointLight(CScene& scene, const std::string& name, const Pose& pose, float range, float exponent) {
  auto light = std::make_unique<CLight>();
  light->setName(name);
  light->setLightType(kLightPoint);
  light->setColour(Colour(1.0f, 1.0f, 1.0f));
  light->setIntensity(exponent);
  light->setRange(1, 0.0f, range);
  scene.addLight(std::move(light));
  scene.addNode(MakeNode(name, kNodeLight, pose));
}

std::unique_ptr<CNullScene> NewScene() {
  auto scene = std::make_unique<CNullScene>();
  scene->setHeaderValue(0);
  scene->setSceneValues(0, kFrameCount, kFrameRate);
  return scene;
}

// ---- the scenes ----------------------------------------------------------------------

std::unique_ptr<CNullScene> LightsScene() {
  auto scene = NewScene();
  CMaterial* globe = AddMaterial(*scene, {"globe", Colour(1, 1, 1)});
  AddMap(*globe, kMapDiffuse, "checker.tga");
  globe->setShading(kTexturedGouraud);
  AddMaterial(*scene, {"moon", Colour(0.9f, 0.8f, 0.5f)})->setShading(kPlainFlat);
  // A vertex-coloured mesh shades its texture with a ramp from its darkest
  // to its brightest vertex colour.
  AddMap(*AddMaterial(*scene, {"painted", Colour(1, 1, 1)}), kMapDiffuse, "checker.tga");
  AddMaterial(*scene, {"wire", Colour(0.3f, 1.0f, 0.6f), 0.0f, 0, true});

  CMeshBuilder globeMesh;
  Sphere(globeMesh, 2.0f, 24, 16, 0, true);
  scene->addMesh(globeMesh.build("globe", kFormatNormalUV));
  CMeshBuilder moonMesh;
  Sphere(moonMesh, 0.6f, 10, 6, 1, false);
  scene->addMesh(moonMesh.build("moon", kFormatNormal));
  CMeshBuilder cubeMesh;
  uint32_t colours[6] = {0xFF2010A0u, 0xFFFFE040u, 0xFF6030C0u, 0xFFFFA020u, 0xFF4020B0u, 0xFFFFF080u};
  Box(cubeMesh, CVector3(-1, -1, -1), CVector3(1, 1, 1), 1, 2, colours);
  scene->addMesh(cubeMesh.build("painted cube", kFormatNormalColourUV));
  CMeshBuilder wireMesh;
  Sphere(wireMesh, 1.2f, 12, 8, 3, true);
  scene->addMesh(wireMesh.build("wire ball", kFormatNormal));

  AddCamera(*scene, At(CVector3(0, 3, -12)), CVector3(0, 0, 0));
  auto globeNode = MakeNode("globe", kNodeMesh, Spinning(CVector3(0, 0, 0), CVector3(0, 1, 0), 1.0f));
  // The moon rides on the globe's node: it circles as the globe turns.
  globeNode->addChild(MakeNode("moon", kNodeMesh, At(CVector3(3.2f, 0.8f, 0))));
  scene->addNode(std::move(globeNode));
  scene->addNode(MakeNode("painted cube", kNodeMesh, Spinning(CVector3(-4.6f, 0, 1), CVector3(0.6f, 0.8f, 0), 1.0f)));
  scene->addNode(MakeNode("wire ball", kNodeMesh, Spinning(CVector3(4.6f, 0, 1), CVector3(1, 0, 0), 1.0f)));
  // Both lamps sweep half a circle on the camera's side, in opposite senses.
  AddPointLight(*scene, "high lamp", Orbit(CVector3(0, 2.5f, 0), 5.0f, 0.5f, kPi), 16.0f, 1.5f);
  AddPointLight(*scene, "low lamp", Orbit(CVector3(0, -1.5f, 0), 5.0f, -0.5f, kTwoPi), 16.0f, 2.0f);
  return scene;
}

std::unique_ptr<CNullScene> ShadowScene() {
  auto scene = NewScene();
  AddMaterial(*scene, {"floor", Colour(0.75f, 0.75f, 0.7f)});
  AddMaterial(*scene, {"block", Colour(1.0f, 0.55f, 0.2f)});
  AddMaterial(*scene, {"mixed", Colour(1.0f, 0.2f, 0.2f), 0.5f, 0, false, true});
  AddMaterial(*scene, {"subtracted", Colour(0.1f, 0.3f, 0.5f), 0.5f, 1, false, true});
  AddMaterial(*scene, {"added", Colour(0.3f, 0.4f, 1.0f), 0.5f, 2, false, true});
  AddMaterial(*scene, {"wall", Colour(0.8f, 0.8f, 0.85f)});

  // Shadow coordinates are interpolated linearly across each triangle: the
  // floor is cut fine enough for them to follow the projection.
  CMeshBuilder floorMesh;
  Sheet(floorMesh, 8.0f, -2.0f, kFloorCells, 0);
  scene->addMesh(floorMesh.build("floor", kFormatNormal))->setShadowBytes(0, 1);
  CMeshBuilder blockMesh;
  Box(blockMesh, CVector3(-1, -1, -1), CVector3(1, 1, 1), 1, 1);
  scene->addMesh(blockMesh.build("block", kFormatNormal))->setShadowBytes(1, 0);
  const char* panels[3] = {"mix panel", "subtract panel", "add panel"};
  for (int i = 0; i < 3; ++i) {
    CMeshBuilder panel;
    const float x = -6.0f + 4.5f * static_cast<float>(i);
    Panel(panel, x, -2.0f, x + 3.0f, 1.5f, 4.0f, 2 + i);
    scene->addMesh(panel.build(panels[i], kFormatNormal));
  }
  // A bright wall behind the panels, so that each blend shows against it.
  CMeshBuilder wallMesh;
  Panel(wallMesh, -8.0f, -2.0f, 8.0f, 5.0f, 8.0f, 5);
  scene->addMesh(wallMesh.build("wall", kFormatNormal));

  AddCamera(*scene, At(CVector3(0, 6, -15)), CVector3(0, -1, 1));
  scene->addNode(MakeNode("floor", kNodeMesh, At(CVector3(0, 0, 0))));
  scene->addNode(MakeNode("block", kNodeMesh, Spinning(CVector3(0, 0.5f, 0), CVector3(0.3f, 1, 0.2f), 1.0f)));
  for (const char* name : panels) scene->addNode(MakeNode(name, kNodeMesh, At(CVector3(0, 0, 0))));
  scene->addNode(MakeNode("wall", kNodeMesh, At(CVector3(0, 0, 0))));

  auto spot = std::make_unique<CLight>();
  spot->setName("spot");
  spot->setLightType(kLightShadowSpot);
  spot->setColour(Colour(1, 1, 1));
  spot->setIntensity(0.75f);
  spot->setCone(0.6f, 0.9f);
  auto spotTarget = std::make_unique<CSceneObject>();
  spotTarget->setName("spot target");
  spot->setTarget(std::move(spotTarget));
  scene->addLight(std::move(spot));
  scene->addNode(MakeNode("spot", kNodeLight, Orbit(CVector3(0, 7, 0), 2.5f, 0.5f, 3.6f)));
  scene->addNode(MakeNode("spot target", kNodeLightTarget, At(CVector3(0, -2, 0))));
  return scene;
}

std::unique_ptr<CNullScene> MapsScene() {
  auto scene = NewScene();
  CMaterial* chrome = AddMaterial(*scene, {"chrome", Colour(1, 1, 1)});
  AddMap(*chrome, kMapDiffuse, "checker.tga");
  AddMap(*chrome, kMapEnvironment, "plasma.tga");
  CMaterial* embossed = AddMaterial(*scene, {"embossed", Colour(1, 1, 1)});
  AddMap(*embossed, kMapDiffuse, "plasma.tga");
  AddMap(*embossed, kMapBump, "checker.tga");

  CMeshBuilder ball;
  Sphere(ball, 2.0f, 24, 16, 0, true);
  scene->addMesh(ball.build("chrome ball", kFormatNormalUV));
  CMeshBuilder slab;
  Box(slab, CVector3(-2, -2, -0.4f), CVector3(2, 2, 0.4f), 1, 1);
  scene->addMesh(slab.build("embossed slab", kFormatNormalUV));

  // The camera is rolled by a float track: the rotation (0, 1, 0, roll).
  auto camera = std::make_unique<CCamera>();
  camera->setName("camera");
  camera->setFieldOfView(kFieldOfView);
  auto aim = std::make_unique<CSceneObject>();
  aim->setName("camera target");
  camera->setTarget(std::move(aim));
  scene->addCamera(std::move(camera));
  auto eye = std::make_unique<CNode>();
  eye->createControllers(kNodeTCBPosition | kNodeTCBFloatRotation | kNodeTCBScale);
  eye->setObjectName("camera");
  eye->setObjectType(kNodeCamera);
  static_cast<CTCBPointController*>(eye->positionController())->AddKey(0.0f, CVector3(0, 1, -11));
  static_cast<CFloatRotationController*>(eye->rotationController())
      ->SetInner(Ramp(0.0f, -kCameraRoll, kLastFrame, kCameraRoll));
  static_cast<CTCBPointController*>(eye->scaleController())->AddKey(0.0f, CVector3(1, 1, 1));
  scene->addNode(std::move(eye));
  scene->addNode(MakeNode("camera target", kNodeCameraTarget, At(CVector3(0, 0, 0))));

  scene->addNode(MakeNode("chrome ball", kNodeMesh, Spinning(CVector3(-2.8f, 0, 0), CVector3(0, 1, 0), 1.0f)));
  scene->addNode(MakeNode("embossed slab", kNodeMesh, Spinning(CVector3(2.8f, 0, 0), CVector3(0.2f, 1, 0.1f), 0.5f)));
  return scene;
}

// A column of `cuts` bands, 4 high, standing on the origin's level.
void Column(CMeshBuilder& b, const CVector3& centre, int32_t material) {
  Box(b, centre + CVector3(-0.6f, -2, -0.6f), centre + CVector3(0.6f, 2, 0.6f), kColumnCuts, material);
}

// A track through the values at evenly spaced times over the part.
std::unique_ptr<CFloatController> Swing(std::initializer_list<float> values) {
  auto track = std::make_unique<CTCBFloatController>();
  const float step = kLastFrame / static_cast<float>(values.size() - 1);
  float t = 0.0f;
  for (float v : values) {
    track->AddKey(t, v);
    t += step;
  }
  return track;
}

std::unique_ptr<CNullScene> ModifiersScene() {
  auto scene = NewScene();
  AddMaterial(*scene, {"bent", Colour(1.0f, 0.4f, 0.3f)});
  AddMaterial(*scene, {"twisted", Colour(0.4f, 1.0f, 0.4f)});
  AddMaterial(*scene, {"stretched", Colour(0.4f, 0.6f, 1.0f)});
  AddMaterial(*scene, {"skinned", Colour(1.0f, 0.9f, 0.4f)});

  CMeshBuilder bentMesh;
  Column(bentMesh, CVector3(), 0);
  CMesh* bent = scene->addMesh(bentMesh.build("bent column", kFormatNormal));
  auto bend = std::make_unique<CModifierBend>();
  bend->setAxis(1);
  bend->parameter(CModifierBend::kAngle)->controller = Swing({0, 90, 0});
  bent->addModifier(std::move(bend));

  CMeshBuilder twistedMesh;
  Column(twistedMesh, CVector3(), 1);
  CMesh* twisted = scene->addMesh(twistedMesh.build("twisted column", kFormatNormal));
  auto twist = std::make_unique<CModifierTwist>();
  twist->parameter(CModifierTwist::kAngle)->controller = Swing({0, 180, -90, 0});
  twisted->addModifier(std::move(twist));

  CMeshBuilder stretchedMesh;
  Column(stretchedMesh, CVector3(), 2);
  CMesh* stretched = scene->addMesh(stretchedMesh.build("stretched column", kFormatNormal));
  auto stretch = std::make_unique<CModifierStretch>();
  stretch->setAxis(1);
  stretch->parameter(CModifierStretch::kStretch)->controller = Swing({0, 0.35f, -0.3f, 0});
  stretch->parameter(CModifierStretch::kAmplify)->setConstant(1.0f);
  stretched->addModifier(std::move(stretch));

  // The skin's points are in world space (its node stays at the origin); the
  // upper bone, a child of the lower one, bends at the column's middle.
  const CVector3 skinCentre(kSkinX, 0, 0);
  CMeshBuilder skinnedMesh;
  Column(skinnedMesh, skinCentre, 3);
  auto skinned = skinnedMesh.build("skinned column", kFormatNormal);
  auto skin = std::make_unique<CModifierSkin>();
  skin->addBone("lower bone", Translation(skinCentre + CVector3(0, -2, 0)));
  skin->addBone("upper bone", Translation(skinCentre));
  for (const CVector3& p : skinned->filePositions()) {
    const float upper = std::clamp((p.y + kSkinBlend) / (2.0f * kSkinBlend), 0.0f, 1.0f);
    std::vector<CModifierSkin::Weight> weights;
    if (upper < 1.0f) weights.push_back({1.0f - upper, 0});
    if (upper > 0.0f) weights.push_back({upper, 1});
    skin->addVertex(weights);
  }
  skinned->addModifier(std::move(skin));
  scene->addMesh(std::move(skinned));
  for (const char* bone : {"lower bone", "upper bone"}) {
    auto helper = std::make_unique<CHelper>();
    helper->setName(bone);
    scene->addHelper(std::move(helper));
  }

  AddCamera(*scene, At(CVector3(0, 2, -16)), CVector3(0, 0, 0));
  scene->addNode(MakeNode("bent column", kNodeMesh, At(CVector3(-kSkinX, 0, 0))));
  scene->addNode(MakeNode("twisted column", kNodeMesh, At(CVector3(-kSkinX / 3.0f, 0, 0))));
  scene->addNode(MakeNode("stretched column", kNodeMesh, At(CVector3(kSkinX / 3.0f, 0, 0))));
  scene->addNode(MakeNode("skinned column", kNodeMesh, At(CVector3(0, 0, 0))));
  auto lower = MakeNode("lower bone", kNodeHelper, At(skinCentre + CVector3(0, -2, 0)));
  Pose upperPose = At(CVector3(0, 2, 0));
  const float bendAngles[] = {0.0f, 0.9f, 0.0f, -0.9f, 0.0f};
  for (int k = 0; k < 5; ++k)
    upperPose.rotations.emplace_back(kLastFrame * static_cast<float>(k) / 4.0f,
                                     QuatFromAxisAngle(0, 0, 1, bendAngles[k]));
  lower->addChild(MakeNode("upper bone", kNodeHelper, upperPose));
  scene->addNode(std::move(lower));
  return scene;
}

std::unique_ptr<CNullScene> WavesScene() {
  auto scene = NewScene();
  AddMaterial(*scene, {"sea", Colour(0.3f, 0.6f, 1.0f), 0.0f, 0, false, true});
  AddMaterial(*scene, {"pond", Colour(0.4f, 1.0f, 0.7f), 0.0f, 0, false, true});
  const char* names[2] = {"wave sheet", "ripple sheet"};
  const int32_t kinds[2] = {kModifierWave, kModifierRipple};
  for (int i = 0; i < 2; ++i) {
    CMeshBuilder sheet;
    Sheet(sheet, 3.0f, 0.0f, kSheetCells, i);
    CMesh* mesh = scene->addMesh(sheet.build(names[i], kFormatNormal));
    auto wave = std::make_unique<CModifierWave>(kinds[i]);
    wave->parameter(CModifierWave::kAmplitude1)->setConstant(0.3f);
    wave->parameter(CModifierWave::kAmplitude2)->setConstant(0.3f);
    wave->parameter(CModifierWave::kWavelength)->setConstant(1.5f);
    wave->parameter(CModifierWave::kPhase)->controller = Ramp(0.0f, 0.0f, kLastFrame, 5.0f);
    mesh->addModifier(std::move(wave));
  }
  AddCamera(*scene, At(CVector3(0, 8, -10)), CVector3(0, -0.5f, 0.5f));
  // Turned a quarter so the crests run towards the camera.
  Pose across = At(CVector3(-3.5f, 0, 0));
  across.rotations = {{0.0f, QuatFromAxisAngle(0, 1, 0, kPi / 2.0f)}};
  scene->addNode(MakeNode(names[0], kNodeMesh, across));
  scene->addNode(MakeNode(names[1], kNodeMesh, At(CVector3(3.5f, 0, 0))));
  return scene;
}

std::unique_ptr<CNullScene> ExplosionScene() {
  auto scene = NewScene();
  CMaterial* shell = AddMaterial(*scene, {"shell", Colour(1, 1, 1), 0.0f, 0, false, true});
  AddMap(*shell, kMapDiffuse, "checker.tga");
  shell->setShading(kTexturedGouraud);
  CMeshBuilder ball;
  Sphere(ball, 2.0f, 20, 12, 0, false);
  scene->addMesh(ball.build("bomb shell", kFormatNormalUV))->addWSMBinding("bomb");

  auto explode = std::make_unique<CModifierExplode>();
  const float values[CModifierExplode::kParameterCount] = {kStrength, kGravity, kChaos, 0.0f, kSpin, 0.0f};
  for (int i = 0; i < CModifierExplode::kParameterCount; ++i) explode->parameter(i)->setConstant(values[i]);
  explode->setSeed(kExplosionSeed);
  auto bomb = std::make_unique<CWSMObject>();
  bomb->setName("bomb");
  bomb->setModifier(std::move(explode));
  scene->addWSMObject(std::move(bomb));

  AddCamera(*scene, At(CVector3(0, 2, -14)), CVector3(0, -1, 0));
  scene->addNode(MakeNode("bomb shell", kNodeMesh, Spinning(CVector3(0, 0, 0), CVector3(0, 1, 0), 0.5f)));
  scene->addNode(MakeNode("bomb", kNodeWSMObject, At(CVector3(0, -0.5f, 0))));
  return scene;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_scenes OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Output {
    const char* file;
    std::unique_ptr<CNullScene> (*make)();
  };
  const Output outputs[] = {
      {"lights.tkf", LightsScene},       {"shadow.tkf", ShadowScene}, {"maps.tkf", MapsScene},
      {"modifiers.tkf", ModifiersScene}, {"waves.tkf", WavesScene},   {"explosion.tkf", ExplosionScene},
  };
  bool ok = true;
  for (const Output& o : outputs) {
    const std::string path = dir + "/" + o.file;
    if (o.make()->saveFile(path.c_str()) != 0) {
      std::fprintf(stderr, "make_scenes: cannot write %s\n", path.c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
