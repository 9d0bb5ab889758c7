#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "core/error_log.h"
#include "scene/mesh.h"
#include "scene/mesh_layout.h"
#include "scene/vertex_lookup.h"

namespace {

constexpr uint32_t kNoColour = 0xFFFFFFFFu;
// Face records hold 16-bit vertex indices.
constexpr int32_t kMaxIndexedVertices = 65536;

void StoreVertex(std::vector<uint8_t>& buffer, size_t index, size_t size, const WeldVertex& v, int32_t format,
                 bool withUV, bool withColour) {
  uint8_t* at = buffer.data() + index * size;
  std::memcpy(at + mesh_layout::kPositionOffset, v.position, sizeof(v.position));
  std::memcpy(at + mesh_layout::kNormalOffset, v.normal, sizeof(v.normal));
  if (withColour) std::memcpy(at + mesh_layout::kColourOffset, &v.colour, sizeof(v.colour));
  if (withUV) {
    std::memcpy(at + mesh_layout::UVOffset(format), &v.u, sizeof(float));
    std::memcpy(at + mesh_layout::UVOffset(format) + sizeof(float), &v.v, sizeof(float));
  }
}

}  // namespace

// What the vertex format asks of the file data, and whether the file holds it.
struct MeshCornerSources {
  bool withUV = false;
  bool withColour = false;
  size_t uvCount = 0;
  bool uvSupplied = true;
  bool coloursSupplied = true;
};

void CMesh::buildVertexBuffer() {
  const MeshCornerSources sources = cornerSources();
  const size_t faceCount = fileFaces_.size();
  faces_.assign(faceCount, MeshFace());
  vertexBuffer_.assign(faceCount * 3 * static_cast<size_t>(vertexSize_), 0);
  CWeldGrid grid(sources.withUV, sources.withColour);
  for (size_t f = 0; f < faceCount; ++f) {
    WeldVertex corners[3];
    gatherCorners(f, sources, corners);
    weldFace(f, corners, sources, grid);
  }
  vertexCount_ = static_cast<int32_t>(grid.vertices().size());
  if (vertexCount_ > kMaxIndexedVertices) {
    ShowWarning("LibTKF : The mesh %s has %d vertices; faces index only the first %d", name_.c_str(), vertexCount_,
                kMaxIndexedVertices);
  }
  vertexBuffer_.resize(static_cast<size_t>(vertexCount_) * static_cast<size_t>(vertexSize_));
  groupFacesByMaterial();
}

MeshCornerSources CMesh::cornerSources() const {
  MeshCornerSources sources;
  sources.withUV = hasUV();
  sources.withColour = hasColour();
  if ((vertexFormat_ & kFormatUVBit) != 0 && !sources.withUV)
    ShowWarning("LibTKF : Using a wrong Vertex Format for Texture Coordinates");
  if ((vertexFormat_ & kFormatColourBit) != 0 && !sources.withColour)
    ShowWarning("LibTKF : Using a wrong Vertex Format for Vertex Colors");
  // A format that asks for data the file does not hold: the corners keep 0, 0 and -1.
  sources.uvCount = texCoords_.size() / 2;
  sources.uvSupplied = !sources.withUV || sources.uvCount > 0;
  sources.coloursSupplied = !sources.withColour || !colours_.empty();
  if (!sources.uvSupplied)
    ShowWarning("LibTKF : The mesh %s has no texture coordinates for its vertex format", name_.c_str());
  if (!sources.coloursSupplied)
    ShowWarning("LibTKF : The mesh %s has no vertex colours for its vertex format", name_.c_str());
  return sources;
}

// The three corners of file face f: position, corner normal, texture
// coordinates and colour as the format asks.
void CMesh::gatherCorners(size_t f, const MeshCornerSources& sources, WeldVertex* corners) const {
  const MeshFace& source = fileFaces_[f];
  for (int c = 0; c < 3; ++c) {
    WeldVertex& v = corners[c];
    const uint16_t index = source.index[c];
    if (index < filePositions_.size()) {
      const CVector3& p = filePositions_[index];
      v.position[0] = p.x;
      v.position[1] = p.y;
      v.position[2] = p.z;
    } else {
      ShowError("LibTKF : Bad vertex index %d in face %zu (%zu positions)", index, f, filePositions_.size());
    }
    std::memcpy(v.normal, &cornerNormals_[9 * f + 3 * static_cast<size_t>(c)], sizeof(v.normal));
    if (sources.withUV && sources.uvSupplied) {
      const uint16_t t = texIndices_[3 * f + static_cast<size_t>(c)];
      if (t < sources.uvCount) {
        v.u = texCoords_[2 * t];
        v.v = texCoords_[2 * t + 1];
      } else {
        ShowError("TVerts : Bad format of point");
      }
    }
    v.colour = kNoColour;
    if (sources.withColour && sources.coloursSupplied) {
      const uint16_t k = colourIndices_[3 * f + static_cast<size_t>(c)];
      if (k < colours_.size()) {
        v.colour = colours_[k];
      } else {
        ShowError("CVerts : Bad format of point");
      }
    }
  }
}

// Each corner becomes the last earlier vertex equal to it, or a new vertex;
// corners of one face are compared with earlier faces' vertices only.
void CMesh::weldFace(size_t f, const WeldVertex* corners, const MeshCornerSources& sources, CWeldGrid& grid) {
  int32_t indices[3];
  for (int c = 0; c < 3; ++c) indices[c] = grid.findLast(corners[c]);
  MeshFace& face = faces_[f];
  for (int c = 0; c < 3; ++c) {
    if (indices[c] < 0) {
      indices[c] = static_cast<int32_t>(grid.vertices().size());
      grid.add(corners[c]);
      StoreVertex(vertexBuffer_, static_cast<size_t>(indices[c]), static_cast<size_t>(vertexSize_), corners[c],
                  vertexFormat_, sources.withUV, sources.withColour);
    }
    face.index[c] = static_cast<uint16_t>(indices[c]);
    face.edge[c] = fileFaces_[f].edge[c];
  }
  face.material = fileFaces_[f].material;
}

// The drawing order of the faces comes from a swap rule: at each position o
// whose next face has another material than face o's material M, every later
// face of M is swapped in turn with face o + 1. On position o + 1 and the
// positions of M beyond it, the faces thus turn by one place: the last face of
// M comes to o + 1, the face from o + 1 goes to the first position of M, and
// every other face of M moves on to the next position of M. Repeated, this
// gathers M's faces into one run, after which the face then following the
// run starts the run of its own material.
//
// Rescanning for every position is quadratic when materials interleave, so a
// run is settled with M's positions and faces held aside instead: each step
// takes the last face of M still aside (or, when o + 1 is itself the first
// position of M, the face there) and hands the first position of M to the
// face it displaces. The positions still to be settled wait in one min-heap
// per material, since a displaced face lands at a later position.
namespace {

using PositionHeap = std::vector<size_t>;

size_t PopLowest(PositionHeap& heap) {
  std::pop_heap(heap.begin(), heap.end(), std::greater<>());
  const size_t lowest = heap.back();
  heap.pop_back();
  return lowest;
}

void PushPosition(PositionHeap& heap, size_t position) {
  heap.push_back(position);
  std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

class MaterialRuns {
 public:
  explicit MaterialRuns(std::vector<MeshFace>& faces) : faces_(faces), materialAt_(faces.size()) {
    std::unordered_map<int32_t, size_t> ids;
    for (size_t i = 0; i < faces.size(); ++i) {
      const auto [entry, added] = ids.try_emplace(faces[i].material, pending_.size());
      if (added) pending_.emplace_back();
      materialAt_[i] = entry->second;
      pending_[entry->second].push_back(i);  // ascending order is already a heap
    }
  }

  void settleAll() {
    for (size_t first = 0; first < faces_.size();) first = settleRun(first) + 1;
  }

 private:
  // Gathers the faces of the material at `first` behind it; returns the
  // run's last position.
  size_t settleRun(size_t first) {
    const size_t material = materialAt_[first];
    PositionHeap& heap = pending_[material];
    PopLowest(heap);  // `first` itself
    slots_.clear();
    aside_.clear();
    while (!heap.empty()) {
      slots_.push_back(PopLowest(heap));
      aside_.push_back(faces_[slots_.back()]);
    }
    size_t frontAside = 0, endAside = aside_.size();
    size_t last = first;
    for (const size_t slot : slots_) {
      const size_t next = last + 1;
      if (slot == next) {
        faces_[next] = aside_[frontAside++];
      } else {
        moveDisplaced(next, slot);
        faces_[next] = aside_[--endAside];
      }
      last = next;
    }
    return last;
  }

  // The face at `from`, the lowest position still to settle, goes to `to`.
  void moveDisplaced(size_t from, size_t to) {
    const size_t material = materialAt_[from];
    PopLowest(pending_[material]);  // `from`
    PushPosition(pending_[material], to);
    faces_[to] = faces_[from];
    materialAt_[to] = material;
  }

  std::vector<MeshFace>& faces_;
  std::vector<size_t> materialAt_;     // dense material id of each face not yet settled
  std::vector<PositionHeap> pending_;  // by dense material id
  std::vector<size_t> slots_;          // the run material's positions beyond the run
  std::vector<MeshFace> aside_;        // the faces at those positions
};

}  // namespace

void CMesh::groupFacesByMaterial() { MaterialRuns(faces_).settleAll(); }
