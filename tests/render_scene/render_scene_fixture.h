#pragma once

// Scenes for the renderer: built with the plain scene classes, written with
// the scene's own Save and read back into the renderer's scene.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scene_nodes.h"
#include "maths/point_controller.h"
#include "maths/rotation_controller.h"
#include "render/render_device.h"
#include "render_scene/soft_scene.h"
#include "core/stream.h"
#include "scene/null_scene.h"

namespace rs_test {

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
// texture coordinates 0..1 across it (format 274), every corner normal -z.
inline std::unique_ptr<CMesh> Quad(const std::string& name, float x0, float y0, float x1, float y1, float z,
                                   int32_t material, int32_t format = kFormatNormalUV) {
  auto mesh = std::make_unique<CNullMesh>();
  mesh->setName(name);
  mesh->setVertexFormat(format);
  mesh->setFilePositions({CVector3(x0, y0, z), CVector3(x0, y1, z), CVector3(x1, y1, z), CVector3(x1, y0, z)});
  std::vector<MeshFace> faces(2);
  const uint16_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int f = 0; f < 2; ++f) {
    for (int c = 0; c < 3; ++c) faces[f].index[c] = corners[f][c];
    faces[f].edge[0] = faces[f].edge[1] = faces[f].edge[2] = 1;
    faces[f].material = material;
  }
  mesh->setFileFaces(faces);
  std::vector<float> normals;
  for (int i = 0; i < 6; ++i) normals.insert(normals.end(), {0.0f, 0.0f, -1.0f});
  mesh->setCornerNormals(normals);
  if (format & kFormatUVBit) mesh->setTexCoords({0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f}, {0, 1, 2, 0, 2, 3});
  return mesh;
}

// The same rectangle cut into columns x rows cells, so that projected
// coordinates, which the rasterizer interpolates linearly, stay close to the
// true projection.
inline std::unique_ptr<CMesh> Grid(const std::string& name, float x0, float y0, float x1, float y1, float z,
                                   int columns, int rows, int32_t material) {
  auto mesh = std::make_unique<CNullMesh>();
  mesh->setName(name);
  mesh->setVertexFormat(kFormatNormal);
  std::vector<CVector3> positions;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c)
      positions.emplace_back(x0 + (x1 - x0) * static_cast<float>(c) / static_cast<float>(columns),
                             y0 + (y1 - y0) * static_cast<float>(r) / static_cast<float>(rows), z);
  mesh->setFilePositions(positions);
  std::vector<MeshFace> faces;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const uint16_t p0 = static_cast<uint16_t>(r * (columns + 1) + c);
      const uint16_t p1 = static_cast<uint16_t>(p0 + columns + 1), p2 = static_cast<uint16_t>(p1 + 1),
                     p3 = static_cast<uint16_t>(p0 + 1);
      const uint16_t corners[2][3] = {{p0, p1, p2}, {p0, p2, p3}};
      for (const auto& t : corners) {
        MeshFace face;
        for (int k = 0; k < 3; ++k) face.index[k] = t[k];
        face.material = material;
        faces.push_back(face);
      }
    }
  mesh->setFileFaces(faces);
  std::vector<float> normals;
  for (size_t i = 0; i < faces.size() * 3; ++i) normals.insert(normals.end(), {0.0f, 0.0f, -1.0f});
  mesh->setCornerNormals(normals);
  return mesh;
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
