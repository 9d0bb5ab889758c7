#include <cstring>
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

void CMesh::buildVertexBuffer() {
  const size_t faceCount = fileFaces_.size();
  const bool uvBit = (vertexFormat_ & kFormatUVBit) != 0;
  const bool colourBit = (vertexFormat_ & kFormatColourBit) != 0;
  const bool withUV = hasUV();
  const bool withColour = hasColour();
  if (uvBit && !withUV) ShowWarning("LibTKF : Using a wrong Vertex Format for Texture Coordinates");
  if (colourBit && !withColour) ShowWarning("LibTKF : Using a wrong Vertex Format for Vertex Colors");
  // A format that asks for data the file does not hold: the corners keep 0, 0 and -1.
  const size_t uvCount = texCoords_.size() / 2;
  const bool uvSupplied = !withUV || uvCount > 0;
  const bool coloursSupplied = !withColour || !colours_.empty();
  if (!uvSupplied) ShowWarning("LibTKF : The mesh %s has no texture coordinates for its vertex format", name_.c_str());
  if (!coloursSupplied) ShowWarning("LibTKF : The mesh %s has no vertex colours for its vertex format", name_.c_str());

  const size_t size = static_cast<size_t>(vertexSize_);
  faces_.assign(faceCount, MeshFace());
  vertexBuffer_.assign(faceCount * 3 * size, 0);
  CWeldGrid grid(withUV, withColour);

  for (size_t f = 0; f < faceCount; ++f) {
    const MeshFace& source = fileFaces_[f];
    WeldVertex corners[3];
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
      if (withUV && uvSupplied) {
        const uint16_t t = texIndices_[3 * f + static_cast<size_t>(c)];
        if (t < uvCount) {
          v.u = texCoords_[2 * t];
          v.v = texCoords_[2 * t + 1];
        } else {
          ShowError("TVerts : Bad format of point");
        }
      }
      v.colour = kNoColour;
      if (withColour && coloursSupplied) {
        const uint16_t k = colourIndices_[3 * f + static_cast<size_t>(c)];
        if (k < colours_.size()) {
          v.colour = colours_[k];
        } else {
          ShowError("CVerts : Bad format of point");
        }
      }
    }
    // Corners of one face are compared with earlier faces' vertices only.
    int32_t indices[3];
    for (int c = 0; c < 3; ++c) indices[c] = grid.findLast(corners[c]);
    MeshFace& face = faces_[f];
    for (int c = 0; c < 3; ++c) {
      if (indices[c] < 0) {
        indices[c] = static_cast<int32_t>(grid.vertices().size());
        grid.add(corners[c]);
        StoreVertex(vertexBuffer_, static_cast<size_t>(indices[c]), size, corners[c], vertexFormat_, withUV,
                    withColour);
      }
      face.index[c] = static_cast<uint16_t>(indices[c]);
      face.edge[c] = source.edge[c];
    }
    face.material = source.material;
  }
  vertexCount_ = static_cast<int32_t>(grid.vertices().size());
  if (vertexCount_ > kMaxIndexedVertices) {
    ShowWarning("LibTKF : The mesh %s has %d vertices; faces index only the first %d", name_.c_str(), vertexCount_,
                kMaxIndexedVertices);
  }
  vertexBuffer_.resize(static_cast<size_t>(vertexCount_) * size);
  groupFacesByMaterial();
}

// Unless every face has face 0's material: at each position o, when face
// o + 1 differs from face o, every later face of face o's material is swapped
// with face o + 1 in turn. The count of face o's material beyond o + 1 ends
// each scan once nothing is left to find, with the same swaps.
void CMesh::groupFacesByMaterial() {
  const size_t count = faces_.size();
  if (count < 3) return;
  std::unordered_map<int32_t, size_t> beyond;  // faces at positions >= o + 2, by material
  for (size_t i = 2; i < count; ++i) ++beyond[faces_[i].material];
  for (size_t o = 0; o + 3 <= count; ++o) {
    const int32_t material = faces_[o].material;
    if (faces_[o + 1].material != material) {
      size_t left = beyond[material];
      const int32_t replaced = faces_[o + 1].material;
      if (left > 0) {
        for (size_t j = o + 2; j < count && left > 0; ++j) {
          if (faces_[j].material != material) continue;
          std::swap(faces_[j], faces_[o + 1]);
          --left;
        }
        // One face of `material` moved to o + 1, the former one went beyond it.
        --beyond[material];
        ++beyond[replaced];
      }
    }
    --beyond[faces_[o + 2].material];
  }
}
