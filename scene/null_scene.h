#pragma once

#include <memory>

#include "scene/scene.h"

// The null renderer: a scene and a mesh that keep their data and draw
// nothing, for the tools that read, check and write scenes.

// A mesh that draws nothing; the drawing-support tables are built as the
// drawing mesh builds them.
class CNullMesh : public CMesh {
 public:
  void draw(CRenderDevice*) override {}
  void afterModifiersBound() override {}
  void afterDeform() override {}
  int buildRenderData(CRenderDevice*) override {
    buildDrawingSupport();
    return 0;
  }
};

// A scene of the plain object classes that draws nothing. init prepares it
// as the drawing scene does, without a device and keeping the meshes in the
// order they were read.
class CNullScene : public CScene {
 public:
  int createMaterial(std::unique_ptr<CMaterial>& material) override;
  int createMesh(std::unique_ptr<CMesh>& mesh) override;
  int createCamera(std::unique_ptr<CCamera>& camera) override;
  int createLight(std::unique_ptr<CLight>& light) override;
  int createShape(std::unique_ptr<CShape>& shape) override;
  int createHelper(std::unique_ptr<CHelper>& helper) override;

  int createRenderList() override { return 0; }
  void drawTransparent(CRenderDevice*) override {}
  void drawShadows(CRenderDevice*) override {}
  void drawObjects(CRenderDevice*) override {}
  // 0, or 1 when a light or a shape fails; a mesh whose init fails does not stop it.
  int init(CRenderDevice* device) override;
};
