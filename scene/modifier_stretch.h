#pragma once

#include "scene/modifier_deform.h"

// Stretches the mesh along its frame's y and squeezes (or swells) it across,
// most in the middle of the box and not at its ends.
class CModifierStretch : public CDeformModifier {
 public:
  enum Parameter { kStretch, kAmplify };

  CModifierStretch();
  void refresh() override;
  void deformPoint(const CVector3& input, CVector3& output, int index) override;
  const char* kindName() const override { return "stretch"; }

  float lowLimit() const { return low_; }
  float highLimit() const { return high_; }

 protected:
  int32_t kindChunk() const override { return kModifierStretchChunk; }

 private:
  float amplifyFactor_ = 0.0f;
  float low_ = 0.0f;
  float high_ = 0.0f;
};
