/*
 * Fills in a scene with plain object classes so that it can be loaded, linked and posed without
 * drawing. The factories hand new objects to the loader, and init, run after loading, prepares the
 * lists in a fixed order before the first pose.
 */
#include "scene/scene_data.h"

#include "core/error_log.h"

namespace {

// The camera a scene without one is viewed through.
constexpr float kDefaultCameraDistance = -50.0f;
constexpr float kDefaultFieldOfView = 1.8f;

}  // namespace

int CSceneData::createMaterial(std::unique_ptr<CMaterial>& material) {
  material = std::make_unique<CMaterial>();
  return 0;
}

int CSceneData::createMesh(std::unique_ptr<CMesh>& mesh) {
  mesh = std::make_unique<CMeshData>();
  return 0;
}

int CSceneData::createCamera(std::unique_ptr<CCamera>& camera) {
  camera = std::make_unique<CCamera>();
  return 0;
}

int CSceneData::createLight(std::unique_ptr<CLight>& light) {
  light = std::make_unique<CLight>();
  return 0;
}

int CSceneData::createShape(std::unique_ptr<CShape>& shape) {
  shape = std::make_unique<CShape>();
  return 0;
}

int CSceneData::createHelper(std::unique_ptr<CHelper>& helper) {
  helper = std::make_unique<CHelper>();
  return 0;
}

int CSceneData::init(CRenderDevice* device) {
  // The default camera joins the scene's own list, so a later Save writes it, and a second init
  // finds it there and adds no other.
  if (cameras().empty()) {
    std::unique_ptr<CCamera> camera;
    if (createCamera(camera) != 0 || !camera) return 1;
    camera->setPosition(CVector3(0.0f, 0.0f, kDefaultCameraDistance));
    camera->setFieldOfView(kDefaultFieldOfView);
    camera->setTarget(std::make_unique<CSceneObject>());
    addCamera(std::move(camera));
  }
  for (const auto& light : lights()) {
    if (light->init(device, this) != 0) return 1;
  }
  for (const auto& shape : shapes()) {
    if (shape->init(device, this) != 0) return 1;
  }
  const int materialCount = static_cast<int>(materials().size());
  for (const auto& mesh : meshes()) {
    mesh->buildVertexBuffer();
    for (const MeshFace& face : mesh->faces()) {
      // An index of -1 is let through. With 3 materials, 0 to 2 pass as well, while 3 and -2 are
      // reported.
      if (face.material != -1 && (face.material < 0 || face.material >= materialCount)) {
        ShowError("Materiaux non valide ID:%d/%d", face.material, materialCount);
      }
    }
    mesh->init(device, this);
  }
  // Linking precedes posing because a node reaches its object through the pointer that link
  // resolves.
  if (link() != 0) return 1;
  update(0.0f);
  return 0;
}
