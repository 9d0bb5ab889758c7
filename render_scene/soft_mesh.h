#pragma once

#include <cstdint>
#include <vector>

#include "render/render_device.h"
#include "scene/mesh.h"

class CSoftMaterial;

// A mesh with the records the rasterizer draws: one RenderVertex per vertex
// of the buffer (and a second array for the shadow projector's coordinates),
// one RenderFace per face, the edges for lines, and for vertex-coloured
// meshes a shade ramp of their own.
class CSoftMesh : public CMesh {
 public:
  // The mesh's init, then the renderer's view of each face group's material.
  int init(CRenderDevice* device, CScene* scene) override;
  void draw(CRenderDevice* device) override;
  void afterModifiersBound() override {}
  // Positions from the deformed points; face normals and vertex normals again.
  void afterDeform() override;
  int buildRenderData(CRenderDevice* device) override;

  // The world matrix into the device: view (world x `view`), light and
  // normal matrices.
  void placeOnDevice(CRenderDevice* device, const CMatrix4& view) const;
  // The rotation of the mesh as a matrix (the device's normalMatrix).
  CMatrix4 rotationMatrix() const;
  // Clears every edge's drawn mark, then draws the mesh's edges as lines in
  // the device's material colour.
  void drawEdges(CRenderDevice* device);

  std::vector<RenderVertex>& renderVertices() { return vertices_; }
  const std::vector<RenderVertex>& renderVertices() const { return vertices_; }
  std::vector<RenderVertex>& shadowVertices() { return shadowVertices_; }
  const std::vector<RenderFace>& renderFaces() const { return renderFaces_; }
  uint8_t vertexColoured() const { return vertexColoured_; }
  const ShadeMaterial& ownMaterial() const { return ownMaterial_; }
  int renderVertexCount() const { return static_cast<int>(vertices_.size()); }
  // The material of face group `group` as the renderer's class; null where
  // the group has none.
  CSoftMaterial* groupMaterial(size_t group) const {
    return group < groupMaterials_.size() ? groupMaterials_[group] : nullptr;
  }

 private:
  void fillVertices();
  void buildVertexColours();
  void buildFaces();
  void buildEdges();
  void computeFaceNormals();
  void computeVertexNormals();
  void shiftTexCoords(const FaceGroup& group, const CSoftMaterial& material);
  void drawGroup(CRenderDevice* device, const FaceGroup& group, CSoftMaterial* material);

  std::vector<RenderVertex> vertices_;
  std::vector<RenderVertex> shadowVertices_;
  std::vector<RenderFace> renderFaces_;
  std::vector<RenderEdge> renderEdges_;
  std::vector<RenderFaceEdges> renderFaceEdges_;
  std::vector<CSoftMaterial*> groupMaterials_;  // one per face group
  uint8_t vertexColoured_ = 0;
  ShadeMaterial ownMaterial_;
};
