/*
 * Turns a loaded mesh into one that can be drawn. Bones and space warps are looked up by name in
 * the scene, modifiers receive the box and offset, the points are deformed once, and runs of equal
 * material become face groups. The vertex data, faces and modifier points are shared state, so the
 * order inside init matters: unwelding may replace the vertices and has to come before the steps
 * that count or map them. A missing bone or space warp ends init with 1. The drawing support,
 * built by a separate call, adds vertex-to-face lists, saved texture coordinates and shared
 * visible edges.
 */
#include <unordered_map>

#include "core/error_log.h"
#include "scene/mesh.h"
#include "scene/modifier_skin.h"
#include "scene/scene.h"
#include "scene/vertex_lookup.h"

namespace {

constexpr float kBoxLimit = 1000000.0f;

// Starts inside out so that the first point sets both corners: after (2, -3, 5) alone, low and
// high are both (2, -3, 5). The tests are independent rather than else-if for the same reason.
// Without a point the corners stay reversed.
struct BoxBuilder {
  CVector3 low{kBoxLimit, kBoxLimit, kBoxLimit};
  CVector3 high{-kBoxLimit, -kBoxLimit, -kBoxLimit};

  void extend(const CVector3& p) {
    if (p.x < low.x) low.x = p.x;
    if (p.y < low.y) low.y = p.y;
    if (p.z < low.z) low.z = p.z;
    if (p.x > high.x) high.x = p.x;
    if (p.y > high.y) high.y = p.y;
    if (p.z > high.z) high.z = p.z;
  }
};

}  // namespace

int CMesh::init(CRenderDevice* device, CScene* scene) {
  if (!scene) return 1;
  // Sized before the space warps are bound, because unweld writes its new corner numbers into this
  // array without resizing it.
  initialIndices_.resize(faces_.size() * 3);
  for (size_t f = 0; f < faces_.size(); ++f) {
    for (int c = 0; c < 3; ++c) initialIndices_[3 * f + static_cast<size_t>(c)] = faces_[f].index[c];
  }
  computeBox();
  if (bindSkins(*scene) != 0) return 1;
  if (bindWSMObjects(*scene) != 0) return 1;
  initModifiers();
  afterModifiersBound();
  if (buildRenderData(device) != 0) return 1;
  // Does nothing when unweld has already made the modifier points.
  if (!modifiers_.empty()) prepareModifierPoints();
  deform();
  buildFaceGroups(*scene);
  findTransparency();
  return 0;
}

void CMesh::computeBox() {
  BoxBuilder box;
  for (int32_t i = 0; i < vertexCount_; ++i) box.extend(vertexPosition(i));
  setBox(box.low, box.high);
}

// A bone name is tried as a mesh first and then as a helper. A mesh found this way is hidden,
// since it serves as a bone. Skins are initialised here, which is why initModifiers passes over
// them.
int CMesh::bindSkins(CScene& scene) {
  for (const auto& modifier : modifiers_) {
    CModifierSkin* skin = modifier->asSkin();
    if (!skin) continue;
    skin->init();
    for (int i = 0; i < skin->boneCount(); ++i) {
      const char* name = skin->getBoneName(i);
      CSceneObject* bone = nullptr;
      if (name) {
        if (CMesh* mesh = scene.findMesh(name)) {
          mesh->setVisible(0);
          bone = mesh;
        } else {
          bone = scene.findHelper(name);
        }
      }
      // Reached both for a bone without a name and for a name that matches neither a mesh nor a
      // helper.
      if (!bone) {
        ShowError("LibTKF : Cannot find the bone : %s", name ? name : "");
        return 1;
      }
      skin->setBoneMatrix(i, &bone->worldMatrix());
    }
  }
  return 0;
}

int CMesh::bindWSMObjects(CScene& scene) {
  for (WSMBinding& binding : wsmBindings_) {
    CWSMObject* object = scene.findWSMObject(binding.name);
    if (!object) {
      ShowError("LibTKF : Cannot Retrieve the modifier object : %s", binding.name.c_str());
      return 1;
    }
    if (!object->modifier()) {
      ShowError("LibTKF : Cannot modifier object : %s , has no modifier", binding.name.c_str());
      return 1;
    }
    binding.modifier = object->modifier();
    // Unwelding changes vertexCount_, which prepareModifierPoints and buildFaceGroups read later
    // in init.
    if (binding.modifier->needsCornerPoints()) unweld();
  }
  return 0;
}

void CMesh::initModifiers() {
  for (const auto& modifier : modifiers_) {
    if (modifier->asSkin()) continue;
    modifier->setBoxMin(boxMin_);
    modifier->setBoxMax(boxMax_);
    modifier->setOffset(offset_);
    modifier->init();
  }
}

// Each vertex follows the first file position exactly equal to its own.
void CMesh::prepareModifierPoints() {
  // Points made by unweld must survive: rebuilding them from the file positions would make corners
  // share points again.
  if (!restPoints_.empty() || !pointMap_.empty()) return;
  restPoints_ = filePositions_;
  // Gives the output array its full size, as deform writes into it by index.
  deformedPoints_ = filePositions_;
  std::unordered_map<PositionKey, int32_t, PositionKeyHash> firstIndex;
  firstIndex.reserve(filePositions_.size());
  for (size_t i = 0; i < filePositions_.size(); ++i) {
    PositionKey key;
    // try_emplace keeps the earliest index: if positions 4 and 9 are equal, vertices at that place
    // follow point 4. A position that yields no key is left out.
    if (MakePositionKey(filePositions_[i], key)) firstIndex.try_emplace(key, static_cast<int32_t>(i));
  }
  // A vertex that finds no match keeps this 0 and so follows point 0, after the error is recorded.
  pointMap_.assign(static_cast<size_t>(vertexCount_), 0);
  for (int32_t i = 0; i < vertexCount_; ++i) {
    PositionKey key;
    const auto found = MakePositionKey(vertexPosition(i), key) ? firstIndex.find(key) : firstIndex.end();
    if (found == firstIndex.end()) {
      AddError(kOk, FormatText("LibTKF : Cannot find the %dth Modifier-Point", i));
      continue;
    }
    pointMap_[static_cast<size_t>(i)] = found->second;
  }
}

// Three vertices per face, in face order, each its own modifier point.
void CMesh::unweld() {
  const size_t size = static_cast<size_t>(vertexSize_);
  // A second buffer is needed because several corners may still read the same old vertex, which
  // writing in place could overwrite.
  std::vector<uint8_t> buffer(faces_.size() * 3 * size);
  restPoints_.assign(faces_.size() * 3, CVector3());
  for (size_t f = 0; f < faces_.size(); ++f) {
    for (int c = 0; c < 3; ++c) {
      // Corner 1 of face 2 becomes vertex 7. The old index is read before the face is renumbered.
      const size_t target = 3 * f + static_cast<size_t>(c);
      const size_t source = faces_[f].index[c];
      std::copy_n(vertexBuffer_.begin() + static_cast<std::ptrdiff_t>(source * size), size,
                  buffer.begin() + static_cast<std::ptrdiff_t>(target * size));
      faces_[f].index[c] = static_cast<uint16_t>(target);
      initialIndices_[target] = static_cast<uint16_t>(target);
    }
  }
  vertexBuffer_ = std::move(buffer);
  vertexCount_ = static_cast<int32_t>(faces_.size() * 3);
  for (int32_t i = 0; i < vertexCount_; ++i) restPoints_[static_cast<size_t>(i)] = vertexPosition(i);
  deformedPoints_ = restPoints_;
  pointMap_.resize(static_cast<size_t>(vertexCount_));
  for (int32_t i = 0; i < vertexCount_; ++i) pointMap_[static_cast<size_t>(i)] = i;
}

// Works from the rest points, so repeated calls do not pile one deformation on another. Space
// warps are applied only when the mesh has no modifiers of its own.
void CMesh::deform() {
  if (modifiers_.empty() && wsmBindings_.empty()) return;
  const int count = static_cast<int>(restPoints_.size());
  if (!modifiers_.empty()) {
    for (int i = 0; i < count; ++i) modifiers_[0]->deformPoint(restPoints_[i], deformedPoints_[i], i);
    // Later modifiers read and write the same array, each starting from its predecessor's result.
    for (size_t m = 1; m < modifiers_.size(); ++m) {
      for (int i = 0; i < count; ++i) modifiers_[m]->deformPoint(deformedPoints_[i], deformedPoints_[i], i);
    }
  } else {
    for (const WSMBinding& binding : wsmBindings_)
      if (binding.modifier)
        binding.modifier->deformMesh(restPoints_.data(), deformedPoints_.data(), count, worldMatrix_);
  }
  // Without points the box stays as it was rather than turning inside out.
  if (count > 0) {
    BoxBuilder box;
    for (const CVector3& p : deformedPoints_) box.extend(p);
    setBox(box.low, box.high);
  }
  afterDeform();
}

// Counts on faces of one material being adjacent, as groupFacesByMaterial leaves them; a material
// split over two runs would give two groups.
void CMesh::buildFaceGroups(CScene& scene) {
  faceGroups_.clear();
  const auto& materials = scene.materials();
  size_t first = 0;
  while (first < faces_.size()) {
    size_t end = first + 1;
    while (end < faces_.size() && faces_[end].material == faces_[first].material) ++end;
    // With materials 2, 2, 2, 5, 5 the groups start at indices 0 and 9 and hold 3 and 2 faces. An
    // index outside the scene's list, negative ones included, gives a null material, which
    // findTransparency skips.
    const int32_t index = faces_[first].material;
    FaceGroup group;
    group.material = index >= 0 && static_cast<size_t>(index) < materials.size()
                         ? materials[static_cast<size_t>(index)].get()
                         : nullptr;
    // The count of the whole mesh, not of this run, since a run's indices may point at any vertex.
    group.vertexCount = vertexCount_;
    group.firstIndex = static_cast<int32_t>(3 * first);
    group.faceCount = static_cast<int32_t>(end - first);
    faceGroups_.push_back(group);
    first = end;
  }
}

// One wireframe or partly transparent group is enough to mark the whole mesh. The flag is set here
// but not cleared.
void CMesh::findTransparency() {
  for (const FaceGroup& group : faceGroups_) {
    if (group.material && (group.material->wireframe() || group.material->transparency() > 0.0f)) {
      transparent_ = 1;
      return;
    }
  }
}

void CMesh::buildDrawingSupport() {
  buildVertexFaceLists();
  // Two floats per vertex: vertex 3 has its pair at 6 and 7.
  savedTexCoords_.resize(static_cast<size_t>(vertexCount_) * 2);
  for (int32_t i = 0; i < vertexCount_; ++i) {
    vertexUV(i, savedTexCoords_[2 * static_cast<size_t>(i)], savedTexCoords_[2 * static_cast<size_t>(i) + 1]);
  }
  buildVisibleEdges();
}

// Inverts the face indices: for each vertex, the faces that use it, in ascending order. Indices
// beyond the vertex count are skipped.
void CMesh::buildVertexFaceLists() {
  vertexFaceLists_.assign(static_cast<size_t>(vertexCount_), VertexFaceList());
  for (int32_t i = 0; i < vertexCount_; ++i) vertexFaceLists_[static_cast<size_t>(i)].vertex = i;
  for (size_t f = 0; f < faces_.size(); ++f) {
    const uint16_t* index = faces_[f].index;
    for (int c = 0; c < 3; ++c) {
      if (index[c] >= vertexFaceLists_.size()) continue;
      // A face that names a vertex twice stands once in its list.
      if ((c > 0 && index[c] == index[0]) || (c > 1 && index[c] == index[1])) continue;
      vertexFaceLists_[index[c]].faces.push_back(static_cast<int32_t>(f));
    }
  }
}

// Edges with a non-zero flag; two edges whose end positions are equal (in
// either order) are one shared record, the first one made.
void CMesh::buildVisibleEdges() {
  // Edge flag e belongs to the side between these two corners; the last side is stored as 0 to 2,
  // not 2 to 0.
  static constexpr int kEdgeCorners[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  edges_.clear();
  faceEdges_.assign(faces_.size(), FaceEdges());
  std::unordered_map<std::pair<PositionKey, PositionKey>, int32_t, PositionPairHash> made;
  made.reserve(faces_.size() * 3);
  for (size_t f = 0; f < faces_.size(); ++f) {
    FaceEdges& record = faceEdges_[f];
    record.face = static_cast<int32_t>(f);
    for (int e = 0; e < 3; ++e) {
      if (faces_[f].edge[e] == 0) continue;
      const int32_t a = faces_[f].index[kEdgeCorners[e][0]];
      const int32_t b = faces_[f].index[kEdgeCorners[e][1]];
      if (a >= vertexCount_ || b >= vertexCount_) continue;
      PositionKey ka, kb;
      const bool comparable = MakePositionKey(vertexPosition(a), ka) && MakePositionKey(vertexPosition(b), kb);
      if (comparable) {
        // Sorting the two keys makes direction irrelevant, so neighbours that run a side as A-B
        // and B-A meet in one entry. Positions are compared instead of vertex indices because
        // welding keeps vertices apart when their normals differ, even at the same place.
        const auto key = kb < ka ? std::make_pair(kb, ka) : std::make_pair(ka, kb);
        // The size before the push below is the index the new record will get.
        const auto [slot, inserted] = made.try_emplace(key, static_cast<int32_t>(edges_.size()));
        if (!inserted) {
          record.edge[e] = slot->second;
          continue;
        }
      }
      // Also taken when an end has no key; such an edge gets a record of its own and is not
      // shared.
      record.edge[e] = static_cast<int32_t>(edges_.size());
      edges_.push_back(MeshEdge{a, b, 0});
    }
  }
}
