#pragma once

#include <vector>

#include "maths/vector3.h"
#include "render/render_device.h"
#include "scene/scene.h"

class CSoftMaterial;
class CSoftMesh;

// One face of a transparent material.
struct RenderListRecord {
  int index = 0;
  const RenderFace* face = nullptr;
  CSoftMesh* mesh = nullptr;
  CSoftMaterial* material = nullptr;
  CVector3 centroid;  // object space
  float key = 0.0f;
  CVector3 worldCentroid;
};

// The faces of transparent materials (transparency above 0 or an opacity
// map), drawn after everything else, farthest first.
class CRenderList : public CSceneRenderList {
 public:
  // Records the faces of the transparent face groups, mesh by mesh; 0.
  int init(const std::vector<CSoftMesh*>& meshes);
  // Sorts by depth along the camera's view and draws each face alone.
  void draw(const CCamera& camera, CRenderDevice* device);

  const std::vector<RenderListRecord>& records() const { return records_; }

 private:
  void addFaces(CSoftMesh& mesh, const FaceGroup& group, CSoftMaterial* material);
  void computeKeys(const CVector3& viewDirection);
  void sortFarthestFirst(int low, int high);
  void drawRecord(const RenderListRecord& record, CRenderDevice* device);

  std::vector<RenderListRecord> records_;
  RenderVertex triangle_[3] = {};
};
