/*
 * Flattens the transparent face groups of several meshes into one record list, then sorts and
 * draws that list. The list is built once by init, which stores object-space centroids and
 * pointers into the meshes. Each draw recomputes the depth keys from the current world matrices
 * before it sorts. Because of the stored pointers, init has to run again after a mesh rebuilds its
 * face array.
 */
#include "render_scene/render_list.h"

#include <algorithm>
#include <utility>

#include "render_scene/soft_material.h"
#include "render_scene/soft_mesh.h"

namespace {

constexpr float kThird = 0.33333334f;

}  // namespace

int CRenderList::init(const std::vector<CSoftMesh*>& meshes) {
  records_.clear();
  for (CSoftMesh* mesh : meshes) {
    const std::vector<FaceGroup>& groups = mesh->faceGroups();
    for (size_t g = 0; g < groups.size(); ++g) {
      CSoftMaterial* material = mesh->groupMaterial(g);
      if (!material || !material->isTransparent()) continue;
      addFaces(*mesh, groups[g], material);
    }
  }
  return 0;
}

void CRenderList::addFaces(CSoftMesh& mesh, const FaceGroup& group, CSoftMaterial* material) {
  const std::vector<RenderFace>& faces = mesh.renderFaces();
  const std::vector<RenderVertex>& vertices = mesh.renderVertices();
  // firstIndex counts indices, three to a face: firstIndex 12 with faceCount 4 gives faces 4 to 7.
  // Negative values become 0, and the end stops at the face array.
  const size_t first = static_cast<size_t>(std::max(group.firstIndex / 3, 0));
  const size_t end = std::min(first + static_cast<size_t>(std::max(group.faceCount, 0)), faces.size());
  for (size_t j = first; j < end; ++j) {
    const RenderFace& face = faces[j];
    // drawRecord indexes the vertices unchecked and relies on this test, so the vertex array must
    // not shrink afterwards.
    if (face.a >= vertices.size() || face.b >= vertices.size() || face.c >= vertices.size()) continue;
    const RenderVertex &a = vertices[face.a], &b = vertices[face.b], &c = vertices[face.c];
    RenderListRecord record;
    record.index = static_cast<int>(records_.size());
    record.face = &face;
    record.mesh = &mesh;
    record.material = material;
    record.centroid = CVector3(a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z) * kThird;
    records_.push_back(record);
  }
}

void CRenderList::draw(const CCamera& camera, CRenderDevice* device) {
  if (records_.empty()) return;
  computeKeys(camera.viewDirection());
  sortFarthestFirst(0, static_cast<int>(records_.size()) - 1);
  for (const RenderListRecord& record : records_) drawRecord(record, device);
}

void CRenderList::computeKeys(const CVector3& viewDirection) {
  for (RenderListRecord& record : records_) {
    record.worldCentroid = TransformPoint(record.centroid, record.mesh->worldMatrix());
    // Leaving out the camera position shifts every key by the same amount, so the order is
    // unchanged.
    record.key = Dot(record.worldCentroid, viewDirection);
  }
}

// Quicksort on the middle element, largest key first; the smaller side
// recurses so the depth stays logarithmic.
void CRenderList::sortFarthestFirst(int low, int high) {
  while (low < high) {
    // Held by value because the swaps move the pivot's record. Keys 1, 3, 2 take pivot 3 and
    // become 3, 1, 2 after one swap; the next pass orders the rest.
    const float pivot = records_[static_cast<size_t>(low + (high - low) / 2)].key;
    int i = low, j = high;
    while (i <= j) {
      while (records_[static_cast<size_t>(i)].key > pivot) ++i;
      while (records_[static_cast<size_t>(j)].key < pivot) --j;
      if (i <= j) {
        std::swap(records_[static_cast<size_t>(i)], records_[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    }
    if (j - low < high - i) {
      sortFarthestFirst(low, j);
      low = i;
    } else {
      sortFarthestFirst(i, high);
      high = j;
    }
  }
}

void CRenderList::drawRecord(const RenderListRecord& record, CRenderDevice* device) {
  record.material->apply(device);
  const ViewMatrixGuard view(*device);
  // The view is read from the saved copy because the product overwrites device->viewMatrix.
  Multiply(device->viewMatrix, record.mesh->worldMatrix(), view.saved());
  device->normalMatrix = record.mesh->rotationMatrix();
  const std::vector<RenderVertex>& vertices = record.mesh->renderVertices();
  const RenderFace& face = *record.face;
  triangle_[0] = vertices[face.a];
  triangle_[1] = vertices[face.b];
  triangle_[2] = vertices[face.c];
  // Copying the face keeps its other fields while the corners are renumbered to triangle_.
  RenderFace single = face;
  single.a = 0;
  single.b = 1;
  single.c = 2;
  device->drawTriangles(triangle_, 3, &single, 1);
}
