/*
 * Rotates each point about the frame's y by an angle that depends on its height there. For each
 * new set of parameter values, refresh prepares the frame, the height and the bias exponent, and
 * deformPoint then only reads them.
 */
#include "scene/modifier_twist.h"

#include <algorithm>
#include <cmath>

#include "maths/exact_functions.h"

namespace {

enum TwistChunk : int32_t {
  kTwistFrameChunk = 1,
  kTwistAxisChunk = 2,
  kTwistAngleControllerChunk = 3,
  kTwistBiasControllerChunk = 4,
  kTwistAngleChunk = 5,
  kTwistBiasChunk = 6,
};

constexpr int32_t kTwistDefaultAxis = 2;
// The bias (−100 … 100) becomes the base of the height curve's exponent.
constexpr float kBiasOffset = 100.0f;
constexpr float kBiasScale = 0.005f;
constexpr float kBiasBaseLow = 0.00001f;
constexpr float kBiasBaseHigh = 0.99999f;

// The angle track holds degrees, the constant radians.
constexpr CParameterSlot kTwistSlots[] = {
    {"angle", kDegreesToRadians, kTwistAngleControllerChunk, kTwistAngleChunk},
    {"bias", 1.0f, kTwistBiasControllerChunk, kTwistBiasChunk},
};
constexpr CDeformLayout kTwistLayout = {kTwistFrameChunk, kTwistAxisChunk, kTwistSlots, 2};

}  // namespace

CModifierTwist::CModifierTwist() : CDeformModifier(kModifierTwist, kTwistDefaultAxis, kTwistLayout) {}

void CModifierTwist::refresh() {
  ComputeFrameMatrix();
  const float bias = value(kBias);
  if (bias != 0.0f) {
    // Bias 50 gives b = 1 − 150 · 0.005 = 0.25 and exponent 2, so half the height gets a quarter
    // of the angle. Bias 0 would give 0.5 and exponent 1, the even twist. The clamp keeps b off 0,
    // whose logarithm is infinite, and off 1, which would make the exponent 0.
    const float b = std::clamp(1.0f - (bias + kBiasOffset) * kBiasScale, kBiasBaseLow, kBiasBaseHigh);
    biased_ = true;
    exponent_ = logf(b) / logf(0.5f);
  } else {
    biased_ = false;
    exponent_ = 1.0f;
  }

  // Unlike bend and stretch, axis 2 is the frame's own y here.
  if (axis_ == 0)
    frame_ = frame_ * RotationZ(-kQuarterTurn);
  else if (axis_ == 1)
    frame_ = frame_ * RotationX(kQuarterTurn);
  InverseAffine(inverseFrame_, frame_);

  const CVector3 lo = LowCorner();
  const CVector3 hi = HighCorner();
  if (axis_ == 0)
    height_ = hi.x - lo.x;
  else if (axis_ == 1)
    height_ = hi.z - lo.z;
  else if (axis_ == 2)
    height_ = hi.y - lo.y;

  float& angle = valueRef(kAngle);
  if (height_ == 0.0f) {
    // Zeroing the running angle makes deformPoint return early, before it can divide by the
    // height.
    angle = 0.0f;
    anglePerUnit_ = 0.0f;
  } else {
    anglePerUnit_ = angle / height_;
  }
}

void CModifierTwist::deformPoint(const CVector3& input, CVector3& output, int) {
  const float angle = value(kAngle);
  if (angle == 0.0f) {
    output = input;
    return;
  }
  const CVector3 p = TransformPoint(input, frame_);
  float a;
  if (biased_) {
    const float h = p.y / height_;
    // powf has no real result for a negative base with a fractional exponent, so the size is
    // raised and the sign put back: h −0.5 with exponent 2 gives −0.25 of the angle.
    a = powf(fabsf(h), exponent_) * angle;
    if (h < 0.0f) a = -a;
  } else {
    a = p.y * anglePerUnit_;
  }
  const float c = exact::cosf(a);
  const float s = exact::sinf(a);
  output = TransformPoint(CVector3(s * p.z + c * p.x, p.y, p.z * c - s * p.x), inverseFrame_);
}
