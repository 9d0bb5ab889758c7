#pragma once

#include <memory>

#include "render/render_device.h"
#include "scene/scene.h"

class CRenderList;
class CSoftLight;
class CSoftMesh;

// A TKF scene drawn by the software renderer: opaque objects, then the
// projected shadows of shadow-casting spot lights, then the faces of
// transparent materials back to front.
class CSoftScene : public CScene {
 public:
  // Where a scene without cameras looks from.
  static constexpr float kDefaultCameraZ = -50.0f;
  static constexpr float kDefaultFieldOfView = 1.8f;

  int createMaterial(std::unique_ptr<CMaterial>& material) override;
  int createMesh(std::unique_ptr<CMesh>& mesh) override;
  int createCamera(std::unique_ptr<CCamera>& camera) override;
  int createLight(std::unique_ptr<CLight>& light) override;
  int createShape(std::unique_ptr<CShape>& shape) override;
  int createHelper(std::unique_ptr<CHelper>& helper) override;

  int createRenderList() override;
  void drawTransparent(CRenderDevice* device) override;
  void drawShadows(CRenderDevice* device) override;
  void drawObjects(CRenderDevice* device) override;
  // Materials, default camera, lights and shapes, meshes, mesh order, link
  // and first pose, render list. 0, or 1 when a light, a shape, the link or
  // the render list fails.
  int init(CRenderDevice* device) override;
  // drawObjects, drawShadows, drawTransparent; 0.
  virtual int render(CRenderDevice* device);

  CRenderList* softRenderList() const { return renderList_; }

 private:
  void addDefaultCamera();
  void prepareMeshes(CRenderDevice* device);
  void reportInvalidMaterials(const CMesh& mesh) const;
  void moveTransparentMeshesLast();
  void castShadows(CSoftLight& light);
  void receiveShadows(CSoftLight& light, CRenderDevice* device);

  CRenderList* renderList_ = nullptr;  // owned by the scene base
};
