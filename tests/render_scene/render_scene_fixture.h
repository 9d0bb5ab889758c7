#pragma once

// Scenes for the renderer: built with the plain scene classes, written with
// the scene's own Save and read back into the renderer's scene.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/image_files.h"
#include "tests/support/scene_nodes.h"
#include "tests/support/scratch_dir.h"
#include "render/render_device.h"
#include "render_scene/soft_scene.h"
#include "core/stream.h"
#include "scene/null_scene.h"
#include "scene/scene_authoring.h"

namespace rs_test {

// A 64-bit FNV-1a hash of the pixels' bytes, low byte first: the guard of a whole frame.
inline uint64_t Fnv1a(const std::vector<uint32_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : pixels)
    for (int k = 0; k < 4; ++k) h = (h ^ ((p >> (8 * k)) & 0xFF)) * 1099511628211ull;
  return h;
}

// A 32 x 32 Targa checker of 8-pixel squares in the folder, for the textured
// cards; its path.
inline std::string Checker(const test_support::ScratchDir& dir) {
  std::vector<uint32_t> pixels(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) pixels[y * 32 + x] = ((x / 8 + y / 8) & 1) ? 0xFFE0C040u : 0xFF2040A0u;
  const std::string path = dir / "checker.tga";
  test_support::WriteBytes(path, test_support::EncodeTga(32, 32, pixels, 32, true, false));
  return path;
}

inline std::unique_ptr<CSoftScene> Reload(CScene& data) {
  const std::vector<uint8_t> bytes = SaveToBytes([&](FileSaver& saver) { data.Save(saver); }).value();
  auto scene = std::make_unique<CSoftScene>();
  CStream stream;
  stream.SetData(bytes);
  EXPECT_EQ(scene->load(stream, "memory.tkf"), 0);
  return scene;
}

// The default camera keeps the identity rotation, which reads as a roll of
// one radian; frames composed upright are seen as a posed camera with w = 0
// would see them.
inline void Unroll(CScene& scene) { scene.cameras().front()->setRotation(CQuaternion(0.0f, 0.0f, 0.0f, 0.0f)); }

inline CColour4 Colour(float r, float g, float b, float a = 0.0f) {
  CColour4 c;
  c.r = r;
  c.g = g;
  c.b = b;
  c.a = a;
  return c;
}

inline std::unique_ptr<CMaterial> Material(const CColour4& diffuse, float transparency = 0.0f, int32_t kind = 0) {
  auto material = std::make_unique<CMaterial>();
  MaterialHeader h;
  h.name = "material";
  h.ambient = Colour(0.1f, 0.1f, 0.1f);
  h.diffuse = diffuse;
  h.specular = Colour(0.2f, 0.2f, 0.2f);
  h.shininess = 0.5f;
  h.transparency = transparency;
  h.transparencyKind = kind;
  material->setHeader(h);
  return material;
}

inline void AddMap(CMaterial& material, int32_t kind, const std::string& file) {
  std::unique_ptr<CMaterialMap> map = material.createMap();
  map->setKind(kind);
  map->setFileName(file);
  material.addMap(std::move(map));
}

// A rectangle in the plane z, facing a camera on the -z side: two faces,
// every edge visible, texture coordinates 0..1 across it (format 274),
// every corner normal -z.
inline std::unique_ptr<CMesh> Quad(const std::string& name, float x0, float y0, float x1, float y1, float z,
                                   int32_t material, int32_t format = kFormatNormalUV) {
  CMeshBuilder b;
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
  const uint8_t edges[3] = {1, 1, 1};
  b.triangle(c[0], c[1], c[2], facing, material, edges);
  b.triangle(c[0], c[2], c[3], facing, material, edges);
  return b.build(name, format);
}

// The same rectangle cut into columns x rows cells, so that projected
// coordinates, which the rasterizer interpolates linearly, stay close to the
// true projection.
inline std::unique_ptr<CMesh> Grid(const std::string& name, float x0, float y0, float x1, float y1, float z,
                                   int columns, int rows, int32_t material) {
  CMeshBuilder b;
  const CVector3 facing(0, 0, -1);
  std::vector<MeshCorner> points;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      MeshCorner corner;
      corner.point = b.point(CVector3(x0 + (x1 - x0) * static_cast<float>(c) / static_cast<float>(columns),
                                      y0 + (y1 - y0) * static_cast<float>(r) / static_cast<float>(rows), z));
      corner.normal = facing;
      points.push_back(corner);
    }
  const uint8_t hidden[3] = {0, 0, 0};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const size_t p0 = static_cast<size_t>(r * (columns + 1) + c);
      const size_t p1 = p0 + static_cast<size_t>(columns) + 1, p2 = p1 + 1, p3 = p0 + 1;
      b.triangle(points[p0], points[p1], points[p2], facing, material, hidden);
      b.triangle(points[p0], points[p2], points[p3], facing, material, hidden);
    }
  return b.build(name, kFormatNormal);
}

using test_support::PosedNode;

// A light of type 2 at `from` aimed at `to`, posed by two nodes.
inline void AddShadowLight(CScene& scene, const CVector3& from, const CVector3& to, float density) {
  auto light = std::make_unique<CLight>();
  light->setName("spot");
  light->setLightType(kLightShadowSpot);
  light->setIntensity(density);
  auto target = std::make_unique<CSceneObject>();
  target->setName("spot target");
  light->setTarget(std::move(target));
  scene.addLight(std::move(light));
  scene.addNode(PosedNode("spot", kNodeLight, from));
  scene.addNode(PosedNode("spot target", kNodeLightTarget, to));
}

// The shadow test bench, in material 0: a wall that receives (z 10), a card
// that casts in front of it (z 0), and an off-axis spot light over both.
inline void AddShadowedCard(CScene& data, float density) {
  auto wall = Quad("wall", -30, -15, 30, 15, 10, 0);
  wall->setShadowBytes(0, 1);
  data.addMesh(std::move(wall));
  auto card = Quad("card", -3, -3, 3, 3, 0, 0);
  card->setShadowBytes(1, 0);
  data.addMesh(std::move(card));
  AddShadowLight(data, CVector3(8, 0, -20), CVector3(0, 0, 10), density);
}

// A device as the players set it up for a scene's default camera.
struct Device {
  explicit Device(int w = 128, int h = 64) : device(w, h) {
    device.init();
    device.setFieldOfView(kDefaultCameraFieldOfView * 0.31831014f * 180.0f);
  }
  void Frame(CSoftScene& scene) {
    device.clear(0);
    device.clearDepth();
    scene.render(&device);
  }
  uint32_t At(int x, int y) const { return device.frame().pixels[y * device.width + x]; }
  std::vector<uint32_t> Pixels() const {
    const uint32_t* p = device.frame().pixels;
    return std::vector<uint32_t>(p, p + device.pixelCount);
  }
  CRenderDevice device;
};

inline uint32_t Lane(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

}  // namespace rs_test
