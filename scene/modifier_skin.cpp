/*
 * Skins a mesh by blending, for each point, the positions that its bones' matrices give it. Bones
 * and weights come from Load or from addBone and addVertex. After that init derives the bind-time
 * matrices, and refresh combines them with the bones' current world matrices before deformPoint is
 * called. Weights name bones by their position in the list, so the order of bones must not change.
 */
#include "scene/modifier_skin.h"

#include "core/message_box.h"
#include "core/stream.h"

namespace {

enum SkinChunk : int32_t {
  kSkinMarkerChunk = 177,
  kSkinBindMatrixChunk = 178,
  kSkinBonesChunk = 180,
  kSkinWeightsChunk = 182,
};

// The string reader's limit for names.
constexpr uint32_t kNameBufferSize = 256;

void SkinWarning(const char* message) { ShowMessageBox(message, "CModifierSkin warning:", MessageBoxIcon::Warning); }

// Success means the full byte size arrived; after a short read the matrix may be partly filled, so
// callers must not use it.
bool ReadMatrix(CStream& stream, CMatrix4& m) { return stream.Read(&m, sizeof m, 1) == sizeof m; }

template <typename T>
bool ReadValue(CStream& stream, T& value) {
  return stream.Read(&value, sizeof value, 1) == sizeof value;
}

}  // namespace

CModifierSkin::CModifierSkin() : CModifier(kModifierSkin) {}

// Must run again after a bind matrix or the bone list changes, since refresh uses the results
// without checking them.
int CModifierSkin::init() {
  InverseAffine(inverseBind_, bindMatrix_);
  for (Bone& b : bones_) {
    CMatrix4 inverseBoneBind;
    InverseAffine(inverseBoneBind, b.bindMatrix);
    b.relative = bindMatrix_ * inverseBoneBind;
  }
  return 0;
}

void CModifierSkin::refresh() {
  for (Bone& b : bones_) {
    // A bone that was never bound stays in its bind pose.
    const CMatrix4& world = b.world ? *b.world : b.bindMatrix;
    // Read the product from left to right: object space to world at bind time, into the bone's
    // space, out through its current world matrix, and back to the skin's object space. For a bone
    // still at its bind matrix the factors cancel to the identity, apart from rounding.
    b.skinning = (b.relative * world) * inverseBind_;
  }
}

// Bones are posed by their nodes; the skin has no tracks of its own.
void CModifierSkin::updateAt(float) {}

void CModifierSkin::deformPoint(const CVector3& input, CVector3& output, int index) {
  // A point without a weight record, and pairs naming no bone, move nothing.
  if (index < 0 || index >= vertexCount()) {
    output = input;
    return;
  }
  const VertexRecord& record = vertices_[static_cast<size_t>(index)];
  // For a record without pairs this may point one past the last pair; nothing is read through it
  // then.
  const Weight* weights = pairs_.data() + record.first;
  // A single weight blends between the resting point and the bone's position: weight 0.25 moves
  // the point a quarter of the way.
  if (record.count == 1) {
    if (!ValidBone(weights[0].bone)) {
      output = input;
      return;
    }
    const CVector3 q = TransformPoint(input, bones_[static_cast<size_t>(weights[0].bone)].skinning);
    output = input + (q - input) * weights[0].weight;
    return;
  }
  CVector3 sum;
  bool moved = false;
  for (int k = 0; k < record.count; ++k) {
    if (!ValidBone(weights[k].bone)) continue;
    // Several weights form a plain sum that is not normalised, so they are expected to add up to
    // 1. Weights 0.25 and 0.75 put the point three quarters of the way from the first bone's
    // position to the second's.
    sum = sum + TransformPoint(input, bones_[static_cast<size_t>(weights[k].bone)].skinning) * weights[k].weight;
    moved = true;
  }
  // Without the flag, a record with no usable pair would output the bare starting sum instead of
  // the point.
  if (moved)
    output = sum;
  else
    output = input;
}

const char* CModifierSkin::getBoneName(int i) {
  if (bones_.empty()) {
    SkinWarning("getBoneName: no bone");
    return nullptr;
  }
  if (i < 0 || i >= boneCount()) {
    SkinWarning("getBoneName: not so much bone");
    return nullptr;
  }
  return bones_[static_cast<size_t>(i)].name.c_str();
}

void CModifierSkin::setBoneMatrix(int i, const CMatrix4* worldMatrix) {
  if (bones_.empty()) {
    SkinWarning("setBoneMatrix: no bone");
    return;
  }
  if (i < 0 || i >= boneCount()) {
    SkinWarning("setBoneMatrix: not so much bone");
    return;
  }
  // The matrix is read again in every refresh, so it must stay alive while it is set here; null
  // returns the bone to its bind pose.
  bones_[static_cast<size_t>(i)].world = worldMatrix;
}

void CModifierSkin::addBone(const std::string& name, const CMatrix4& bindMatrix) {
  Bone b;
  b.name = name;
  b.bindMatrix = bindMatrix;
  // Growing the list can move the bones, which invalidates references from bone() and may
  // invalidate pointers from getBoneName.
  bones_.push_back(b);
}

void CModifierSkin::addVertex(const std::vector<Weight>& weights) {
  VertexRecord record;
  // All points share one flat pair list. If it holds 5 pairs and 2 are added, the new record is
  // first 5, count 2.
  record.first = static_cast<int32_t>(pairs_.size());
  record.count = static_cast<int32_t>(weights.size());
  pairs_.insert(pairs_.end(), weights.begin(), weights.end());
  vertices_.push_back(record);
}

int CModifierSkin::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kSkinBindMatrixChunk: {
        CMatrix4 bind;
        // Reading into a local keeps the previous bind matrix when the chunk is too short.
        if (ReadMatrix(stream, bind)) bindMatrix_ = bind;
        break;
      }
      case kSkinBonesChunk:
        LoadBones(stream);
        break;
      case kSkinWeightsChunk:
        LoadWeights(stream);
        break;
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

// The counts are not trusted: records are added only while their chunk has
// bytes left.
void CModifierSkin::LoadBones(CStream& stream) {
  // A later bones chunk replaces the list instead of adding to it.
  bones_.clear();
  int32_t count = 0;
  if (!ReadValue(stream, count)) return;
  for (int32_t i = 0; i < count && stream.BytesLeftInChunk() > 0; ++i) {
    char name[kNameBufferSize];
    stream.ReadString(name, sizeof name);
    CMatrix4 bind;
    // A bone whose matrix is cut short is dropped, while those read before it stay.
    if (!ReadMatrix(stream, bind)) return;
    addBone(name, bind);
  }
}

void CModifierSkin::LoadWeights(CStream& stream) {
  pairs_.clear();
  vertices_.clear();
  int32_t count = 0;
  if (!ReadValue(stream, count)) return;
  for (int32_t i = 0; i < count && stream.BytesLeftInChunk() > 0; ++i) {
    int32_t n = 0;
    if (!ReadValue(stream, n)) return;
    VertexRecord record;
    record.first = static_cast<int32_t>(pairs_.size());
    for (int32_t k = 0; k < n && stream.BytesLeftInChunk() > 0; ++k) {
      int32_t bone = 0;
      float w = 0.0f;
      if (!ReadValue(stream, bone) || !ReadValue(stream, w)) break;
      pairs_.push_back(Weight{w, bone});
      ++record.count;
    }
    // The record is stored even when its pairs were cut short, and its count covers only pairs
    // really read, so later lookups stay inside the pair list.
    vertices_.push_back(record);
    // Fewer pairs than announced means the data ran out, so reading stops. A negative n reads no
    // pairs, gives count 0 and goes on to the next record.
    if (record.count < n) return;
  }
}

int CModifierSkin::Save(FileSaver& saver) {
  saver.FSBeginChunk(kModifierSkinChunk);
  // The marker is an empty chunk, which Load passes over.
  saver.FSBeginChunk(kSkinMarkerChunk);
  saver.FSEndChunk();
  saver.FSBeginChunk(kSkinBindMatrixChunk);
  saver.WriteValue(bindMatrix_);
  saver.FSEndChunk();
  SaveBones(saver);
  SaveWeights(saver);
  saver.FSEndChunk();
  return 0;
}

void CModifierSkin::SaveBones(FileSaver& saver) const {
  saver.FSBeginChunk(kSkinBonesChunk);
  saver.WriteValue(static_cast<int32_t>(bones_.size()));
  // Bones are written in list order because the weights refer to them by index.
  for (const Bone& b : bones_) {
    saver.WriteString(b.name.c_str());
    saver.WriteValue(b.bindMatrix);
  }
  saver.FSEndChunk();
}

void CModifierSkin::SaveWeights(FileSaver& saver) const {
  saver.FSBeginChunk(kSkinWeightsChunk);
  saver.WriteValue(static_cast<int32_t>(vertices_.size()));
  for (const VertexRecord& record : vertices_) {
    saver.WriteValue(record.count);
    for (int32_t k = 0; k < record.count; ++k) {
      const Weight& w = pairs_[static_cast<size_t>(record.first + k)];
      saver.WriteValue(w.bone);
      saver.WriteValue(w.weight);
    }
  }
  saver.FSEndChunk();
}
