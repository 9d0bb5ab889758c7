#pragma once

#include <memory>
#include <vector>

#include "render/nonzero_tiles.h"
#include "render/render_device.h"
#include "scene/scene.h"

class CRenderList;
class CSoftLight;
class CSoftMaterial;
class CSoftMesh;

// A TKF scene drawn by the software renderer: opaque objects, then the
// projected shadows of shadow-casting spot lights, then the faces of
// transparent materials back to front.
class CSoftScene : public CScene {
 public:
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
  // Materials, the shared preparation (meshes with a wireframe or
  // transparent material last), the render list. 0, or 1 when a material,
  // mesh or light was not made by this renderer (nothing is drawn then), or
  // a light, a shape, the link or the render list fails.
  int init(CRenderDevice* device) override;
  // drawObjects, drawShadows, drawTransparent; 0.
  virtual int render(CRenderDevice* device);

  CRenderList* softRenderList() const { return renderList_; }

 private:
  void castShadows(CSoftLight& light);
  void receiveShadows(CSoftLight& light, CRenderDevice* device);

  // The scene's objects as the renderer's classes, filled once by init.
  std::vector<CSoftMaterial*> softMaterials_;
  std::vector<CSoftMesh*> softMeshes_;  // in the drawing order
  std::vector<CSoftLight*> softLights_;
  CRenderList* renderList_ = nullptr;  // owned by the scene base
  // Where the shadow image being received is not zero, built for each light.
  NonZeroTiles shadowTiles_;
};
