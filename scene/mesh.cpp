/*
 * Reads and writes the file data of a mesh and gives access to the vertices of its interleaved
 * buffer. Load sends each chunk to a reader, and the setters fill the same members from code. The
 * face count fixes the length of the corner normals and the index arrays, so faces must come
 * before normals, texture coordinates and colours. Counts from the file go through CountThatFits
 * before they size an array. Flags tell absent data from empty data, and Save uses them to choose
 * the optional chunks.
 */
#include "scene/mesh.h"

#include <cstring>

#include "core/error_log.h"
#include "scene/mesh_layout.h"
#include "scene/modifier_factory.h"
#include "scene/tkf_format.h"

namespace {

// The smallest chunk 76 (its header alone) and string (its zero).
constexpr uint32_t kMinFaceChunkBytes = 8;
constexpr uint32_t kMinStringBytes = 1;
constexpr int kFloatsPerFaceNormals = 9;
constexpr int kCornersPerFace = 3;

// Position and normal take 24 bytes, a colour adds 4 and a texture coordinate pair adds 8, so all
// of them give 36. An unknown format keeps the current size.
int32_t VertexSizeOf(int32_t format, int32_t current) {
  switch (format) {
    case kFormatNormal:
      return 24;
    case kFormatNormalColour:
      return 28;
    case kFormatNormalUV:
      return 32;
    case kFormatNormalColourUV:
      return 36;
    default:
      return current;
  }
}

// Reads count elements of T; warns with `what` when the data ends first.
template <typename T>
void ReadArray(CStream& stream, std::vector<T>& values, size_t count, const char* what) {
  // values must already hold count elements, because the data is read straight into its storage.
  // When the data ends early, the elements beyond it keep what they had, which is zero for a
  // freshly assigned array.
  const uint32_t bytes = static_cast<uint32_t>(count * sizeof(T));
  if (bytes == 0) return;
  if (stream.Read(values.data(), bytes, 1) < bytes)
    ShowWarning("LibTKF : CMesh's %s are shorter than its faces need", what);
}

// Writes the elements as raw bytes, so the memory layout of T is the file layout. A change to
// MeshFace or CVector3 changes the format.
template <typename T>
void WriteArray(FileSaver& saver, const std::vector<T>& values) {
  if (!values.empty()) saver.Write(values.data(), static_cast<uint32_t>(sizeof(T) * values.size()), 1);
}

// A part whose chunk is missing keeps its default. For the material that is 0, the first in the
// scene's list, and not -1 for none.
void ReadFace(CStream& stream, MeshFace& face) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kFaceIndicesChunk:
        stream.Read(face.index, sizeof(uint16_t), 3);
        break;
      case kFaceEdgesChunk:
        stream.Read(face.edge, 1, 3);
        break;
      case kFaceKeptChunk:
        ReadValue(stream, face.kept);
        break;
      case kFaceMaterialChunk:
        ReadValue(stream, face.material);
        break;
      default:
        break;
    }
    stream.CloseChunk();
  }
}

}  // namespace

CMesh::CMesh() = default;

CMesh::~CMesh() = default;

// A buffer that already exists is not converted, yet the vertex accessors step by vertexSize_. Set
// the format before the buffer is built.
void CMesh::setVertexFormat(int32_t format) {
  vertexFormat_ = format;
  vertexSize_ = VertexSizeOf(format, vertexSize_);
}

void CMesh::setShadowBytes(uint8_t casts, uint8_t receives) {
  castsShadow_ = casts;
  receivesShadow_ = receives;
}

void CMesh::setFileFaces(std::vector<MeshFace> faces) {
  fileFaces_ = std::move(faces);
  // Set for an empty list too, so a mesh with no faces still accepts the chunks that depend on
  // them.
  hasFaces_ = true;
  facesChanged();
}

// The per-face arrays always match the face count, so no corner reads outside them.
void CMesh::facesChanged() {
  // Two faces give 18 normal floats and 6 indices in each index array. Existing entries stay at
  // their positions, new ones are zero, and those beyond the new count are dropped.
  const size_t count = fileFaces_.size();
  cornerNormals_.resize(count * kFloatsPerFaceNormals, 0.0f);
  texIndices_.resize(count * kCornersPerFace, 0);
  colourIndices_.resize(count * kCornersPerFace, 0);
}

void CMesh::setCornerNormals(std::vector<float> normals) {
  // Cuts or zero-fills to nine floats per face. Call it after setFileFaces: with no faces yet, all
  // the normals would be cut away.
  normals.resize(fileFaces_.size() * kFloatsPerFaceNormals, 0.0f);
  cornerNormals_ = std::move(normals);
  hasNormals_ = true;
}

void CMesh::setTexCoords(std::vector<float> pairs, std::vector<uint16_t> indices) {
  // Clearing the lowest bit drops a value without a partner: 7 floats become 6, which is three
  // pairs.
  pairs.resize(pairs.size() & ~size_t{1});
  // Corners without a given index refer to pair 0. The faces must be set first here too.
  indices.resize(fileFaces_.size() * kCornersPerFace, 0);
  texCoords_ = std::move(pairs);
  texIndices_ = std::move(indices);
  hasTexCoords_ = true;
}

void CMesh::setColours(std::vector<uint32_t> colours, std::vector<uint16_t> indices) {
  indices.resize(fileFaces_.size() * kCornersPerFace, 0);
  colours_ = std::move(colours);
  colourIndices_ = std::move(indices);
  hasColours_ = true;
}

void CMesh::addModifier(std::unique_ptr<CModifier> modifier) { modifiers_.push_back(std::move(modifier)); }

void CMesh::addWSMBinding(const std::string& name) { wsmBindings_.push_back(WSMBinding{name, nullptr}); }

int CMesh::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kMeshObjectChunk:
        CSceneObject::Load(stream);
        break;
      case kMeshShadowChunk:
        ReadValue(stream, castsShadow_);
        ReadValue(stream, receivesShadow_);
        break;
      case kMeshFlagChunk:
        ReadValue(stream, keptFlag_);
        break;
      case kMeshFormatChunk: {
        int32_t format = 0;
        ReadValue(stream, format);
        setVertexFormat(format);
        break;
      }
      case kMeshPositionsChunk: {
        int32_t count = 0;
        ReadValue(stream, count);
        filePositions_.assign(static_cast<size_t>(CountThatFits(stream, count, sizeof(CVector3))), CVector3());
        ReadArray(stream, filePositions_, filePositions_.size(), "positions");
        break;
      }
      case kMeshFaceChunksChunk:
        readFaceChunks(stream);
        break;
      case kMeshFaceBlockChunk:
        readFaceBlock(stream);
        break;
      case kMeshNormalsChunk:
        readNormals(stream);
        break;
      case kMeshTexCoordsChunk:
        readTexCoords(stream);
        break;
      case kMeshColoursChunk:
        readColours(stream);
        break;
      case kMeshModifierChunk:
        readModifier(stream);
        break;
      case kMeshWSMNamesChunk:
        readWSMNames(stream);
        break;
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

// The count chunk sizes the list and each face chunk fills the next slot. A second count chunk
// starts again and drops the faces read so far. Face chunks before a count or beyond it are passed
// over with a warning, while a count of 3 followed by two face chunks leaves a third face with
// default values. Without any count chunk the mesh gets an empty face list.
void CMesh::readFaceChunks(CStream& stream) {
  std::vector<MeshFace> faces;
  bool counted = false;
  size_t next = 0;
  while (stream.OpenChunk() == 0) {
    if (stream.ChunkId() == kFaceCountChunk) {
      int32_t count = 0;
      ReadValue(stream, count);
      // The faces are sibling chunks after the count chunk and not data inside it, hence
      // kAfterChunk.
      faces.assign(static_cast<size_t>(CountThatFits(stream, count, kMinFaceChunkBytes, CountedRecords::kAfterChunk)),
                   MeshFace());
      counted = true;
      next = 0;
    } else if (stream.ChunkId() == kFaceChunk) {
      if (!counted || next >= faces.size()) {
        ShowWarning("LibTKF : Error while loading CMesh's m_pInitialFaces");
      } else {
        ReadFace(stream, faces[next++]);
      }
    }
    stream.CloseChunk();
  }
  setFileFaces(std::move(faces));
}

void CMesh::readFaceBlock(CStream& stream) {
  int32_t count = 0;
  ReadValue(stream, count);
  std::vector<MeshFace> faces(static_cast<size_t>(CountThatFits(stream, count, sizeof(MeshFace))));
  // Faces are copied whole, unused bytes included: three of them take 96 bytes after the count.
  if (!faces.empty()) stream.Read(faces.data(), sizeof(MeshFace), static_cast<uint32_t>(faces.size()));
  setFileFaces(std::move(faces));
}

void CMesh::readNormals(CStream& stream) {
  if (!hasFaces_) {
    ShowWarning("LibTKF : CMesh's normals come before its faces and are skipped");
    return;
  }
  hasNormals_ = true;
  // The chunk has no count of its own. Its length follows from the faces, so two faces need 18
  // floats, or 72 bytes.
  ReadArray(stream, cornerNormals_, cornerNormals_.size(), "normals");
}

void CMesh::readTexCoords(CStream& stream) {
  if (!hasFaces_) {
    ShowWarning("LibTKF : CMesh's texture coordinates come before its faces and are skipped");
    return;
  }
  int32_t count = 0;
  ReadValue(stream, count);
  hasTexCoords_ = true;
  // The count is in pairs and the array in floats, so 5 pairs make 10 floats.
  texCoords_.assign(static_cast<size_t>(CountThatFits(stream, count, 2 * sizeof(float))) * 2, 0.0f);
  // Clears indices left by an earlier chunk, which would otherwise survive when the count is zero
  // or the data is short.
  std::fill(texIndices_.begin(), texIndices_.end(), 0);
  // Without pairs no indices follow either. The flag is already set, so Save still writes the
  // chunk with a count of 0.
  if (count <= 0) return;
  ReadArray(stream, texCoords_, texCoords_.size(), "texture coordinates");
  ReadArray(stream, texIndices_, texIndices_.size(), "texture coordinate indices");
}

void CMesh::readColours(CStream& stream) {
  if (!hasFaces_) {
    ShowWarning("LibTKF : CMesh's colours come before its faces and are skipped");
    return;
  }
  int32_t count = 0;
  ReadValue(stream, count);
  hasColours_ = true;
  colours_.assign(static_cast<size_t>(CountThatFits(stream, count, sizeof(uint32_t))), 0);
  // Colours follow the same scheme as texture coordinates, with one 32-bit value per entry instead
  // of a pair.
  std::fill(colourIndices_.begin(), colourIndices_.end(), 0);
  if (count <= 0) return;
  ReadArray(stream, colours_, colours_.size(), "colours");
  ReadArray(stream, colourIndices_, colourIndices_.size(), "colour indices");
}

void CMesh::readModifier(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    // The id of the inner chunk selects the modifier's class. When no modifier comes back, the
    // chunk is closed unread and the loop goes on. The others are appended in file order, also
    // across several modifier chunks.
    std::unique_ptr<CModifier> modifier = CreateModifier(stream.ChunkId());
    if (modifier) {
      modifier->Load(stream);
      modifiers_.push_back(std::move(modifier));
    }
    stream.CloseChunk();
  }
}

void CMesh::readWSMNames(CStream& stream) {
  int32_t count = 0;
  ReadValue(stream, count);
  // A name takes at least its closing zero, so one byte each is the least the limit can assume.
  count = CountThatFits(stream, count, kMinStringBytes);
  for (int32_t i = 0; i < count; ++i) addWSMBinding(stream.ReadString());
}

int CMesh::Save(FileSaver& saver) {
  saver.FSBeginChunk(kMeshObjectChunk);
  CSceneObject::Save(saver);
  saver.FSEndChunk();
  saver.FSBeginChunk(kMeshShadowChunk);
  saver.WriteValue(castsShadow_);
  saver.WriteValue(receivesShadow_);
  saver.FSEndChunk();
  WriteValueChunk(saver, kMeshFlagChunk, keptFlag_);
  WriteValueChunk(saver, kMeshFormatChunk, vertexFormat_);

  saver.FSBeginChunk(kMeshPositionsChunk);
  saver.WriteValue(static_cast<int32_t>(filePositions_.size()));
  WriteArray(saver, filePositions_);
  saver.FSEndChunk();

  // The faces have to be written before the normals, texture coordinates and colours, because Load
  // skips those when no faces precede them.
  saver.FSBeginChunk(kMeshFaceBlockChunk);
  saver.WriteValue(static_cast<int32_t>(fileFaces_.size()));
  WriteArray(saver, fileFaces_);
  saver.FSEndChunk();

  if (hasNormals_) {
    saver.FSBeginChunk(kMeshNormalsChunk);
    WriteArray(saver, cornerNormals_);
    saver.FSEndChunk();
  }
  if (hasTexCoords_) {
    saver.FSBeginChunk(kMeshTexCoordsChunk);
    saver.WriteValue(static_cast<int32_t>(texCoords_.size() / 2));
    // With no pairs the indices are left out, matching the early return in readTexCoords.
    if (!texCoords_.empty()) {
      WriteArray(saver, texCoords_);
      WriteArray(saver, texIndices_);
    }
    saver.FSEndChunk();
  }
  if (hasColours_) {
    saver.FSBeginChunk(kMeshColoursChunk);
    saver.WriteValue(static_cast<int32_t>(colours_.size()));
    if (!colours_.empty()) {
      WriteArray(saver, colours_);
      WriteArray(saver, colourIndices_);
    }
    saver.FSEndChunk();
  }
  for (const auto& modifier : modifiers_) {
    saver.FSBeginChunk(kMeshModifierChunk);
    modifier->Save(saver);
    saver.FSEndChunk();
  }
  if (!wsmBindings_.empty()) {
    saver.FSBeginChunk(kMeshWSMNamesChunk);
    saver.WriteValue(static_cast<int32_t>(wsmBindings_.size()));
    // Only the names go to the file; the modifier pointers are not saved.
    for (const WSMBinding& binding : wsmBindings_) WriteString(saver, binding.name);
    saver.FSEndChunk();
  }
  return 0;
}

// Compares whole formats and not bits, so an unknown format that has the UV bit set counts as
// having no coordinates. The same holds for colour below.
bool CMesh::hasUV() const { return vertexFormat_ == kFormatNormalUV || vertexFormat_ == kFormatNormalColourUV; }

bool CMesh::hasColour() const { return vertexFormat_ == kFormatNormalColour || vertexFormat_ == kFormatNormalColourUV; }

namespace {

using mesh_layout::kColourOffset;
using mesh_layout::kNormalOffset;

CVector3 ReadVectorAt(const std::vector<uint8_t>& buffer, size_t offset) {
  CVector3 v;
  // Copying the bytes avoids any demand on alignment, which a byte buffer does not promise for
  // floats. The whole vector must lie inside the buffer.
  std::memcpy(&v, buffer.data() + offset, sizeof(v));
  return v;
}

}  // namespace

// The position opens each vertex, so with 32-byte vertices number 2 starts at byte 64. i must be
// below the vertex count of a built buffer; this holds for the other accessors too.
CVector3 CMesh::vertexPosition(int i) const {
  return ReadVectorAt(vertexBuffer_, static_cast<size_t>(i) * static_cast<size_t>(vertexSize_));
}

CVector3 CMesh::vertexNormal(int i) const {
  return ReadVectorAt(vertexBuffer_, static_cast<size_t>(i) * static_cast<size_t>(vertexSize_) + kNormalOffset);
}

void CMesh::vertexUV(int i, float& u, float& v) const {
  u = 0.0f;
  v = 0.0f;
  if (!hasUV()) return;
  // The place of the pair depends on the format, while the normal and the colour have one fixed
  // offset each.
  const size_t offset = mesh_layout::UVOffset(vertexFormat_);
  const uint8_t* at = vertexBuffer_.data() + static_cast<size_t>(i) * static_cast<size_t>(vertexSize_) + offset;
  std::memcpy(&u, at, sizeof(float));
  std::memcpy(&v, at + sizeof(float), sizeof(float));
}

uint32_t CMesh::vertexColour(int i) const {
  if (!hasColour()) return 0xFFFFFFFFu;
  uint32_t colour;
  std::memcpy(&colour, vertexBuffer_.data() + static_cast<size_t>(i) * static_cast<size_t>(vertexSize_) + kColourOffset,
              sizeof(colour));
  return colour;
}
