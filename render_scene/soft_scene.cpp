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

// Image positions a receiver's vertices must all lie beyond, on one side,
// for the decal to draw nothing: past the edge by more than what rounding
// and the clipper's interpolation can take back, and short of where the
// 8.24 conversion would wrap.
constexpr float kPastEdge = 1.0f / 1024.0f;
constexpr float kNoWrap = 100.0f;

enum class ImageAxis { kU, kV };

// Every vertex past the same side of the image on the axis: then every face,
// clipped or not, is dropped by the decal list, so it need not be drawn.
bool WhollyPastTheImage(const RenderVertex* vertices, int count, ImageAxis axis) {
  if (count <= 0) return false;
  bool before = true, after = true;
  for (int i = 0; i < count && (before || after); ++i) {
    const float t = axis == ImageAxis::kU ? vertices[i].u : vertices[i].v;
    before &= t < -kPastEdge && t > -kNoWrap;
    after &= t > 1.0f + kPastEdge && t < kNoWrap;
  }
  return before || after;
}

// The objects of one list as the renderer's class; false, with a message,
// at the first one another factory made (the list is then left empty).
template <typename Soft, typename Base>
bool CollectAs(const std::vector<std::unique_ptr<Base>>& list, std::vector<Soft*>& out, const char* kind) {
  out.clear();
  for (const auto& object : list) {
    auto* soft = dynamic_cast<Soft*>(object.get());
    if (!soft) {
      ShowError("LibTKFSoft : The %s %s was not made by the scene renderer", kind, object->name().c_str());
      out.clear();
      return false;
    }
    out.push_back(soft);
  }
  return true;
}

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
  if (!CollectAs(materials(), softMaterials_, "material")) return 1;
  for (CSoftMaterial* material : softMaterials_) material->build(device);
  if (prepare(device, MeshOrder::kTransparentLast) != 0) return 1;
  // After the preparation, which has put the meshes in their drawing order.
  if (!CollectAs(meshes(), softMeshes_, "mesh") || !CollectAs(lights(), softLights_, "light")) {
    softMeshes_.clear();
    softLights_.clear();
    return 1;
  }
  if (createRenderList() != 0 || !renderList_ || renderList_->init(softMeshes_) != 0) return 1;
  return 0;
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
  for (CSoftMesh* mesh : softMeshes_) {
    mesh->setDrawable(1);
    mesh->draw(device);
  }
}

void CSoftScene::drawTransparent(CRenderDevice* device) {
  if (renderList_ && !cameras().empty()) renderList_->draw(*cameras().front(), device);
}

// Each shadow-casting light in turn: its projector draws the casters'
// silhouettes and gives the receivers their projector coordinates, then the
// masked shadow image is subtracted from the receivers on the scene device.
void CSoftScene::drawShadows(CRenderDevice* device) {
  for (CSoftLight* light : softLights_) {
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
  for (CSoftMesh* mesh : softMeshes_) {
    if (mesh->renderVertices().empty()) continue;
    const ViewMatrixGuard view(projector);
    mesh->placeOnDevice(&projector, view.saved());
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
      mesh->drawEdges(&projector);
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
  }
}

void CSoftScene::receiveShadows(CSoftLight& light, CRenderDevice* device) {
  CRenderDevice& projector = *light.projector();
  const CTexture& mask = *light.projectorTexture();
  projector.frame().BlitSub(mask.pixels, mask.width, mask.height, 0, 0);
  // Subtracting a zero texel changes nothing: receivers' triangles that can
  // only sample zeros are dropped, and an image of zeros is not drawn.
  shadowTiles_.build(projector.frame());
  if (shadowTiles_.describes(projector.frame()) && shadowTiles_.allZero()) return;
  // The shadow image, bilinearly filtered, subtracted from what is drawn.
  RasterState decal;
  decal.renderMode = kRenderAffine;
  decal.texture = &projector.frame();
  decal.blendMode = raster::kSub;
  decal.depthMode = kDepthModeTested;
  decal.bilinear = 1;
  for (CSoftMesh* mesh : softMeshes_) {
    if (!mesh->receivesShadow() || mesh->shadowVertices().empty()) continue;
    const int count = mesh->renderVertexCount();
    const RenderVertex* shadow = mesh->shadowVertices().data();
    if (count <= static_cast<int>(mesh->shadowVertices().size()) &&
        (WhollyPastTheImage(shadow, count, ImageAxis::kU) || WhollyPastTheImage(shadow, count, ImageAxis::kV)))
      continue;
    const ViewMatrixGuard view(*device);
    mesh->placeOnDevice(device, view.saved());
    device->bind(decal);
    for (const FaceGroup& group : mesh->faceGroups()) {
      const size_t first = static_cast<size_t>(group.firstIndex / 3);
      if (group.faceCount <= 0 || first + static_cast<size_t>(group.faceCount) > mesh->renderFaces().size()) continue;
      device->drawProjectedDecal(mesh->shadowVertices().data(), mesh->renderVertexCount(),
                                 mesh->renderFaces().data() + first, group.faceCount, &shadowTiles_);
    }
  }
}
