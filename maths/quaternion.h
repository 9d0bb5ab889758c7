#pragma once

#include "maths/matrix4.h"

// x, y, z, w in that order; not kept normalised. A new quaternion is the identity.
struct CQuaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  CQuaternion() = default;
  CQuaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
  bool operator==(const CQuaternion& b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }
};

// Axis x, y, z and angle in radians.
struct CAxisAngle {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float angle = 0.0f;
};

CQuaternion QuatIdentity();
// √(x² + y² + z² + w²), 1 for the zero quaternion.
float QuatLength(const CQuaternion& q);
// dot(a, b) / (‖a‖ · ‖b‖), a zero length counting as 1.
float QuatCosAngle(const CQuaternion& a, const CQuaternion& b);
// Hamilton product a · b.
CQuaternion QuatMultiply(const CQuaternion& a, const CQuaternion& b);
// Conjugate divided by the squared length; the zero quaternion gives itself.
CQuaternion QuatInverse(const CQuaternion& q);
// The axis is not normalised.
CQuaternion QuatFromAxisAngle(float ax, float ay, float az, float angle);
// Angle 2·acos(w / ‖q‖) in [0, 2π]; axis (x, y, z) / sin(angle / 2), or 0 near sin = 0.
CAxisAngle QuatToAxisAngle(const CQuaternion& q);
// Row-vector rotation matrix; an unnormalised q gives the rotation of the normalised one.
void QuatToMatrix(const CQuaternion& q, CMatrix4& m);
CMatrix4 QuatToMatrix(const CQuaternion& q);
// Spherical blend with `spin` extra half turns; no flip towards the shorter
// arc, no renormalisation; a linear blend when the two are (anti)parallel.
CQuaternion Slerp(const CQuaternion& q1, const CQuaternion& q2, float t, float spin);
