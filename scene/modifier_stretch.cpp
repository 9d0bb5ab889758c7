/*
 * Scales points along one axis of a frame and bulges or narrows them across it with a parabola.
 * refresh turns the frame so that the chosen axis becomes y, and stores the box limits and amplify
 * factor; deformPoint relies on these, so refresh must follow any change of parameter, axis or
 * box.
 */
#include "scene/modifier_stretch.h"

namespace {

enum StretchChunk : int32_t {
  kStretchFrameChunk = 1,
  kStretchAxisChunk = 2,
  kStretchControllerChunk = 3,
  kAmplifyControllerChunk = 4,
  kStretchConstantChunk = 5,
  kAmplifyConstantChunk = 6,
};

constexpr CParameterSlot kStretchSlots[] = {
    {"stretch", 1.0f, kStretchControllerChunk, kStretchConstantChunk},
    {"amplify", 1.0f, kAmplifyControllerChunk, kAmplifyConstantChunk},
};
constexpr CDeformLayout kStretchLayout = {kStretchFrameChunk, kStretchAxisChunk, kStretchSlots, 2};

}  // namespace

CModifierStretch::CModifierStretch() : CDeformModifier(kModifierStretch, 0, kStretchLayout) {}

void CModifierStretch::refresh() {
  ComputeFrameMatrix();
  InverseAffine(inverseFrame_, frame_);
  const float amplify = value(kAmplify);
  // Stays positive and meets at 1 from both sides: amplify 1 gives 2, and −1 gives 0.5.
  amplifyFactor_ = amplify >= 0.0f ? amplify + 1.0f : 1.0f / (1.0f - amplify);

  const CVector3 lo = LowCorner();
  const CVector3 hi = HighCorner();
  if (axis_ == 0 || axis_ == 2) {
    const CMatrix4 rotation = axis_ == 0 ? RotationZ(-kQuarterTurn) : RotationX(kQuarterTurn);
    frame_ = frame_ * rotation;
    CMatrix4 inverseRotation;
    InverseAffine(inverseRotation, rotation);
    // The inverse of a product reverses its order, so the inverse rotation goes in front.
    inverseFrame_ = inverseRotation * inverseFrame_;
  }
  if (axis_ == 0) {
    low_ = lo.x;
    high_ = hi.x;
  } else if (axis_ == 2) {
    low_ = lo.z;
    high_ = hi.z;
  } else {
    low_ = lo.y;
    high_ = hi.y;
  }
}

void CModifierStretch::deformPoint(const CVector3& input, CVector3& output, int) {
  const float stretch = value(kStretch);
  const float range = high_ - low_;
  if (stretch == 0.0f || range == 0.0f) {
    output = input;
    return;
  }
  // Stretch 1 with factor 1 gives h = 2 and g = 0.5; stretch −1 gives h = 0.5 and g = 2.
  const float f = amplifyFactor_ * stretch;
  float h;
  float g;
  if (stretch >= 0.0f) {
    h = stretch + 1.0f;
    g = 1.0f / (f + 1.0f);
  } else {
    h = -1.0f / (stretch - 1.0f);
    g = 1.0f - f;
  }
  const CVector3 p = TransformPoint(input, frame_);
  const float t = (p.y - low_) / range;
  const float q = 4.0f * (1.0f - g);
  // The parabola is 1 at t = 0 and t = 1 and reaches g at t = 0.5: for g = 0.5, q is 2 and k is
  // 0.5 − 1 + 1 = 0.5.
  const float k = q * (t * t) - q * t + 1.0f;
  output = TransformPoint(CVector3(k * p.x, h * p.y, k * p.z), inverseFrame_);
}
