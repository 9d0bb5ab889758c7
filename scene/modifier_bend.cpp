#include "scene/modifier_bend.h"

#include <cmath>

#include "maths/exact_functions.h"

namespace {

enum BendChunk : int32_t {
  kBendFrameChunk = 209,
  kBendAxisChunk = 210,
  kBendAngleControllerChunk = 211,
  kBendDirectionControllerChunk = 212,
  kBendAngleChunk = 213,
  kBendDirectionChunk = 214,
};

// Tracks hold degrees; the running values are radians of the opposite sense.
constexpr float kTrackToAngle = -kDegreesToRadians;
// A zero angle would make the radius infinite.
constexpr float kSmallestAngle = 0.00001f;

constexpr CParameterSlot kBendSlots[] = {
    {"angle", kTrackToAngle, kBendAngleControllerChunk, kBendAngleChunk},
    {"direction", kTrackToAngle, kBendDirectionControllerChunk, kBendDirectionChunk},
};
constexpr CDeformLayout kBendLayout = {kBendFrameChunk, kBendAxisChunk, kBendSlots, 2};

}  // namespace

CModifierBend::CModifierBend() : CDeformModifier(kModifierBend, 0, kBendLayout) {}

void CModifierBend::refresh() {
  ComputeFrameMatrix();
  const CVector3 lo = LowCorner();
  const CVector3 hi = HighCorner();
  float extent;
  if (axis_ == 0) {
    frame_ = frame_ * RotationZ(-kQuarterTurn);
    extent = hi.z - lo.z;
  } else if (axis_ == 1) {
    extent = hi.y - lo.y;
  } else {
    frame_ = frame_ * RotationX(kQuarterTurn);
    extent = hi.z - lo.z;
  }
  frame_ = frame_ * RotationY(value(kDirection));
  InverseAffine(inverseFrame_, frame_);
  float& angle = valueRef(kAngle);
  if (angle == 0.0f) angle = kSmallestAngle;
  radius_ = extent / angle;
}

void CModifierBend::deformPoint(const CVector3& input, CVector3& output, int) {
  // A box without extent along the bend gives radius 0, around which no
  // point can be bent (the angle would divide by it).
  if (radius_ == 0.0f) {
    output = input;
    return;
  }
  const CVector3 p = TransformPoint(input, frame_);
  const float theta = kPi - p.y / radius_;
  const float c = exact::cosf(theta);
  const float s = exact::sinf(theta);
  const CVector3 bent(radius_ * (c + 1.0f) - p.x * c, radius_ * s - p.x * s, p.z);
  output = TransformPoint(bent, inverseFrame_);
}
