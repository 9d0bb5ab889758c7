#pragma once

#include "scene/modifier_deform.h"

// Twists the mesh about its frame's y, the angle growing with the height
// (evenly, or bent towards one end by the bias).
class CModifierTwist : public CDeformModifier {
 public:
  enum Parameter { kAngle, kBias };

  CModifierTwist();
  void refresh() override;
  void deformPoint(const CVector3& input, CVector3& output, int index) override;
  const char* kindName() const override { return "twist"; }

  float height() const { return height_; }
  float anglePerUnit() const { return anglePerUnit_; }
  bool biased() const { return biased_; }
  float exponent() const { return exponent_; }

 protected:
  int32_t kindChunk() const override { return kModifierTwistChunk; }

 private:
  float height_ = 0.0f;
  float anglePerUnit_ = 0.0f;
  bool biased_ = false;
  float exponent_ = 1.0f;
};
