#pragma once

#include <cstdint>
#include <vector>

#include "maths/angles.h"
#include "scene/modifier.h"

// Where a parameter lives in its kind chunk: a controller record chunk and a
// constant chunk.
struct CParameterSlot {
  const char* name;
  float controllerScale;
  int32_t controllerChunk;
  int32_t constantChunk;
};

// The chunk layout of a deformation kind: the frame chunk, the chunk of its
// int32 (axis or type code) and its parameter slots.
struct CDeformLayout {
  int32_t frameChunk;
  int32_t codeChunk;
  const CParameterSlot* slots;
  int slotCount;
};

// Bend, stretch, twist, wave and ripple: a frame, one int32 and a few
// animatable parameters, each a constant or a float track.
class CDeformModifier : public CModifier {
 public:
  int init() override;
  void updateAt(float t) override;
  int Load(CStream& stream) override;
  int Save(FileSaver& saver) override;
  int parameterCount() const override;
  const CModifierParameter* parameter(int index) const override;
  using CModifier::parameter;

  // The kind's int32: its axis, or for wave and ripple the type code.
  virtual int32_t code() const { return axis_; }
  virtual void setCode(int32_t value) { axis_ = value; }
  int32_t axis() const { return axis_; }
  void setAxis(int32_t axis) { axis_ = axis; }

 protected:
  CDeformModifier(int32_t type, int32_t axis, const CDeformLayout& layout);
  // Id of the kind chunk written by Save.
  virtual int32_t kindChunk() const = 0;

  // TransformPoint(box minimum + offset, base) and the same for the maximum.
  CVector3 LowCorner() const;
  CVector3 HighCorner() const;

  float value(int index) const { return parameters_[static_cast<size_t>(index)].value; }
  float& valueRef(int index) { return parameters_[static_cast<size_t>(index)].value; }

  int32_t axis_;

 private:
  int FindSlot(int32_t chunkId, bool* isController) const;

  const CDeformLayout& layout_;
  std::vector<CModifierParameter> parameters_;
};
