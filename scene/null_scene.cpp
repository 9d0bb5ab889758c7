/*
 * Supplies plain objects for a scene that is read and prepared but not drawn, with meshes whose
 * drawing hooks are empty.
 */
#include "scene/null_scene.h"

int CNullScene::createMaterial(std::unique_ptr<CMaterial>& material) {
  material = std::make_unique<CMaterial>();
  return 0;
}

int CNullScene::createMesh(std::unique_ptr<CMesh>& mesh) {
  mesh = std::make_unique<CNullMesh>();
  return 0;
}

int CNullScene::createCamera(std::unique_ptr<CCamera>& camera) {
  camera = std::make_unique<CCamera>();
  return 0;
}

int CNullScene::createLight(std::unique_ptr<CLight>& light) {
  light = std::make_unique<CLight>();
  return 0;
}

int CNullScene::createShape(std::unique_ptr<CShape>& shape) {
  shape = std::make_unique<CShape>();
  return 0;
}

int CNullScene::createHelper(std::unique_ptr<CHelper>& helper) {
  helper = std::make_unique<CHelper>();
  return 0;
}

// Read order is enough here: moving transparent meshes last only matters to a renderer that draws
// them.
int CNullScene::init(CRenderDevice* device) { return prepare(device, MeshOrder::kAsRead); }
