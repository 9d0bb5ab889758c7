#pragma once

#include "scene/modifier_deform.h"

// Bends the mesh around an axis of its frame: the frame's y runs along the
// bend, the radius follows from the box extent and the angle.
class CModifierBend : public CDeformModifier {
 public:
  enum Parameter { kAngle, kDirection };

  CModifierBend();
  void refresh() override;
  void deformPoint(const CVector3& input, CVector3& output, int index) override;
  const char* kindName() const override { return "bend"; }

  float radius() const { return radius_; }

 protected:
  int32_t kindChunk() const override { return kModifierBendChunk; }

 private:
  float radius_ = 0.0f;
};
