#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/modifier.h"

// Moves each point with a weighted set of bones: meshes or helpers whose
// world matrices their nodes update every frame. Works in the mesh's object
// space without a deformation frame.
class CModifierSkin : public CModifier {
 public:
  struct Bone {
    std::string name;
    CMatrix4 bindMatrix;              // the bone's world matrix when the skin was bound
    const CMatrix4* world = nullptr;  // the bone object's current world matrix, not owned
    CMatrix4 relative;                // skin bind matrix · (bone bind matrix)⁻¹
    CMatrix4 skinning;                // relative · current bone world · (skin bind matrix)⁻¹
  };

  // Kept in memory as weight then bone; the file stores bone, then weight.
  struct Weight {
    float weight = 0.0f;
    int32_t bone = 0;
  };

  CModifierSkin();

  // B⁻¹ and the bone relative matrices.
  int init() override;
  // The skinning matrices from the bones' current world matrices.
  void refresh() override;
  void updateAt(float t) override;
  void deformPoint(const CVector3& input, CVector3& output, int index) override;
  int Load(CStream& stream) override;
  int Save(FileSaver& saver) override;
  const char* kindName() const override { return "skin"; }
  CModifierSkin* asSkin() override { return this; }

  int boneCount() const { return static_cast<int>(bones_.size()); }
  // The bone's name, or null (with a warning box) for an index not in the list.
  const char* getBoneName(int i);
  // The bone keeps the pointer; a warning box for an index not in the list.
  void setBoneMatrix(int i, const CMatrix4* worldMatrix);

  const CMatrix4& bindMatrix() const { return bindMatrix_; }
  void setBindMatrix(const CMatrix4& bind) { bindMatrix_ = bind; }
  const Bone& bone(int i) const { return bones_[static_cast<size_t>(i)]; }
  void addBone(const std::string& name, const CMatrix4& bindMatrix);

  // Weight records, one per modifier point in file order.
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  int weightCount(int vertex) const { return vertices_[static_cast<size_t>(vertex)].count; }
  const Weight& weight(int vertex, int k) const {
    return pairs_[static_cast<size_t>(vertices_[static_cast<size_t>(vertex)].first + k)];
  }
  void addVertex(const std::vector<Weight>& weights);

 private:
  struct VertexRecord {
    int32_t first = 0;
    int32_t count = 0;
  };

  bool ValidBone(int32_t index) const { return index >= 0 && index < boneCount(); }
  void LoadBones(CStream& stream);
  void LoadWeights(CStream& stream);
  void SaveBones(FileSaver& saver) const;
  void SaveWeights(FileSaver& saver) const;

  CMatrix4 bindMatrix_;
  CMatrix4 inverseBind_;
  std::vector<Bone> bones_;
  std::vector<Weight> pairs_;
  std::vector<VertexRecord> vertices_;
};
