#pragma once

// A small animated scene written with the scene classes' own Save.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "tests/support/scene_nodes.h"
#include "maths/point_controller.h"
#include "maths/rotation_controller.h"
#include "scene/null_scene.h"

namespace app_test {

// A lit card that slides from left to right over frames 0..20 of a scene
// of 20 frames at 10 frames a second: two seconds.
inline void WriteSlidingCardScene(const std::filesystem::path& path) {
  CNullScene scene;
  scene.setSceneValues(0, 20, 10);
  auto material = std::make_unique<CMaterial>();
  MaterialHeader h;
  h.diffuse.r = h.diffuse.g = h.diffuse.b = 0.8f;
  h.ambient.r = h.ambient.g = h.ambient.b = 0.2f;
  material->setHeader(h);
  scene.addMaterial(std::move(material));
  auto card = std::make_unique<CNullMesh>();
  card->setName("card");
  card->setFilePositions({CVector3(-6, -6, 0), CVector3(-6, 6, 0), CVector3(6, 6, 0), CVector3(6, -6, 0)});
  std::vector<MeshFace> faces(2);
  const uint16_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 3; ++c) faces[f].index[c] = corners[f][c];
  card->setFileFaces(faces);
  std::vector<float> normals;
  for (int i = 0; i < 6; ++i) normals.insert(normals.end(), {0.0f, 0.0f, -1.0f});
  card->setCornerNormals(normals);
  scene.addMesh(std::move(card));
  auto light = std::make_unique<CLight>();
  light->setName("lamp");
  light->setIntensity(1.0f);
  scene.addLight(std::move(light));
  scene.addNode(test_support::SlidingNode("card", kNodeMesh, CVector3(-25, 0, 0), CVector3(25, 0, 0), 20.0f));
  scene.addNode(test_support::SlidingNode("lamp", kNodeLight, CVector3(0, 0, -40), CVector3(0, 0, -40), 20.0f));
  ASSERT_EQ(scene.saveFile(path.string().c_str()), 0);
}

}  // namespace app_test
