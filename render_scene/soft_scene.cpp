#include "render_scene/soft_scene.h"

#include <utility>

#include "core/error_log.h"
#include "render_scene/render_list.h"
#include "render_scene/soft_camera.h"
#include "render_scene/soft_light.h"
#include "render_scene/soft_material.h"
#include "render_scene/soft_mesh.h"

namespace {

constexpr uint32_t kGreyBytes = 0x00010101;

}  // namespace

// --- factories ------------------------------------------------------------------------

int CSoftScene::createMaterial(std::unique_ptr<CMaterial>& material) {
  material = std::make_unique<CSoftMaterial>();
  return 0;
}

int CSoftScene::createMesh(std::unique_ptr<CMesh>& mesh) {
  mesh = std::make_unique<CSoftMesh>();
  return 0;
}

int CSoftScene::createCamera(std::unique_ptr<CCamera>& camera) {
  camera = std::make_unique<CSoftCamera>();
  return 0;
}

int CSoftScene::createLight(std::unique_ptr<CLight>& light) {
  light = std::make_unique<CSoftLight>();
  return 0;
}

int CSoftScene::createShape(std::unique_ptr<CShape>& shape) {
  shape = std::make_unique<CShape>();
  return 0;
}

int CSoftScene::createHelper(std::unique_ptr<CHelper>& helper) {
  helper = std::make_unique<CHelper>();
  return 0;
}

int CSoftScene::createRenderList() {
  auto list = std::make_unique<CRenderList>();
  renderList_ = list.get();
  setRenderList(std::move(list));
  return 0;
}

// --- init -------------------------------------------------------------------------------

int CSoftScene::init(CRenderDevice* device) {
  for (const auto& material : materials()) static_cast<CSoftMaterial*>(material.get())->build(device);
  if (cameras().empty()) addDefaultCamera();
  for (const auto& light : lights())
    if (light->init(device, this) != 0) return 1;
  for (const auto& shape : shapes())
    if (shape->init(device, this) != 0) return 1;
  prepareMeshes(device);
  moveTransparentMeshesLast();
  if (link() != 0) return 1;
  update(0.0f);
  if (createRenderList() != 0 || !renderList_ || renderList_->init(*this) != 0) return 1;
  return 0;
}

void CSoftScene::addDefaultCamera() {
  std::unique_ptr<CCamera> camera;
  if (createCamera(camera) != 0 || !camera) return;
  const CVector3 eye(0.0f, 0.0f, kDefaultCameraZ);
  CMatrix4 placed;
  placed.m[3][0] = eye.x;
  placed.m[3][1] = eye.y;
  placed.m[3][2] = eye.z;
  camera->setInitialMatrix(placed);
  camera->setPosition(eye);
  // Like every camera no node poses, it keeps the identity rotation, whose w
  // of 1 is read as a roll of one radian: scenes without a camera were seen
  // that way.
  camera->setFieldOfView(kDefaultFieldOfView);
  camera->setTarget(std::make_unique<CSceneObject>());
  addCamera(std::move(camera));
}

void CSoftScene::prepareMeshes(CRenderDevice* device) {
  for (const auto& mesh : meshes()) {
    mesh->buildVertexBuffer();
    reportInvalidMaterials(*mesh);
    // A mesh that cannot bind its bones or space warps stays undrawn; the
    // others still play.
    mesh->init(device, this);
  }
}

void CSoftScene::reportInvalidMaterials(const CMesh& mesh) const {
  const int32_t count = static_cast<int32_t>(materials().size());
  for (const MeshFace& face : mesh.faces())
    if (face.material != -1 && (face.material < 0 || face.material >= count))
      ShowError("Materiaux non valide ID:%d/%d", face.material, count);
}

// Meshes with a wireframe or transparent material go after the others: at
// each flagged position every later unflagged mesh is exchanged in turn.
void CSoftScene::moveTransparentMeshesLast() {
  auto& list = meshes();
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]->transparent()) continue;
    for (size_t j = i + 1; j < list.size(); ++j)
      if (!list[j]->transparent()) std::swap(list[i], list[j]);
  }
}

// --- drawing ----------------------------------------------------------------------------

int CSoftScene::render(CRenderDevice* device) {
  if (!device) return 1;
  drawObjects(device);
  drawShadows(device);
  drawTransparent(device);
  return 0;
}

void CSoftScene::drawObjects(CRenderDevice* device) {
  if (cameras().empty()) return;
  CCamera& camera = *cameras().front();
  camera.draw(device);
  device->setLightDirection(camera.position());
  while (!device->lights().empty()) device->setLight(0, nullptr);
  int index = 0;
  for (const auto& light : lights()) index += light->addToDevice(device, index);
  for (const auto& shape : shapes()) shape->draw(device);
  for (const auto& mesh : meshes()) {
    mesh->setDrawable(1);
    mesh->draw(device);
  }
}

void CSoftScene::drawTransparent(CRenderDevice* device) {
  if (renderList_) renderList_->draw(*this, device);
}

// Each shadow-casting light in turn: its projector draws the casters'
// silhouettes and gives the receivers their projector coordinates, then the
// masked shadow image is subtracted from the receivers on the scene device.
void CSoftScene::drawShadows(CRenderDevice* device) {
  for (const auto& entry : lights()) {
    auto* light = static_cast<CSoftLight*>(entry.get());
    if (light->lightType() != kLightShadowSpot || !light->projector() || !light->target()) continue;
    castShadows(*light);
    receiveShadows(*light, device);
  }
}

void CSoftScene::castShadows(CSoftLight& light) {
  CRenderDevice& projector = *light.projector();
  const uint32_t g = light.shadowGrey();
  CMatrix4 view;
  LookAt(view, light.position(), light.target()->position(), CVector3(0.0f, 1.0f, 0.0f));
  projector.viewMatrix = view;
  projector.clear(0);
  ShadeMaterial grey = projector.material;
  grey.diffuse[0] = grey.diffuse[1] = grey.diffuse[2] = static_cast<float>(g);
  grey.diffuse[3] = 0.0f;
  projector.setMaterial(grey);
  for (const auto& entry : meshes()) {
    auto* mesh = static_cast<CSoftMesh*>(entry.get());
    if (mesh->renderVertices().empty()) continue;
    CMatrix4 savedView;
    mesh->placeOnDevice(&projector, savedView);
    std::vector<RenderVertex>& vertices = mesh->renderVertices();
    const int count = mesh->renderVertexCount();
    if (mesh->castsShadow()) {
      for (const FaceGroup& group : mesh->faceGroups()) {
        if (!group.material || group.faceCount <= 0) continue;
        const size_t first = static_cast<size_t>(group.firstIndex / 3);
        if (first + static_cast<size_t>(group.faceCount) > mesh->renderFaces().size()) continue;
        projector.drawSilhouette(vertices.data(), count, mesh->renderFaces().data() + first, group.faceCount,
                                 g * kGreyBytes);
      }
      mesh->drawEdges(&projector, 0, static_cast<int>(mesh->renderFaces().size()));
    }
    if (mesh->receivesShadow()) {
      std::vector<RenderVertex>& shadow = mesh->shadowVertices();
      for (size_t i = 0; i < shadow.size() && i < vertices.size(); ++i) {
        shadow[i].x = vertices[i].x;
        shadow[i].y = vertices[i].y;
        shadow[i].z = vertices[i].z;
      }
      projector.projectToTexCoords(shadow.data(), static_cast<int>(shadow.size()), mesh->renderFaces().data(),
                                   static_cast<int>(mesh->renderFaces().size()));
    }
    projector.viewMatrix = savedView;
  }
}

void CSoftScene::receiveShadows(CSoftLight& light, CRenderDevice* device) {
  CRenderDevice& projector = *light.projector();
  const CTexture& mask = *light.projectorTexture();
  projector.frame().BlitSub(mask.pixels, mask.width, mask.height, 0, 0);
  const int32_t mode = kRenderAffine, blend = raster::kSub, filter = 1;
  for (const auto& entry : meshes()) {
    auto* mesh = static_cast<CSoftMesh*>(entry.get());
    if (!mesh->receivesShadow() || mesh->shadowVertices().empty()) continue;
    CMatrix4 savedView;
    mesh->placeOnDevice(device, savedView);
    device->setRenderMode(&mode);
    device->setTexture(&projector.frame());
    device->setBlendMode(&blend);
    device->setDepthMode(kDepthModeTested);
    device->setBilinear(&filter);
    device->selectRasterFunctions();
    for (const FaceGroup& group : mesh->faceGroups()) {
      const size_t first = static_cast<size_t>(group.firstIndex / 3);
      if (group.faceCount <= 0 || first + static_cast<size_t>(group.faceCount) > mesh->renderFaces().size()) continue;
      device->drawProjectedDecal(mesh->shadowVertices().data(), mesh->renderVertexCount(),
                                 mesh->renderFaces().data() + first, group.faceCount);
    }
    device->viewMatrix = savedView;
  }
}
