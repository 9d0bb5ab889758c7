/*
 * Rotation arithmetic on quaternions: products, inverses, conversions to and from axis-angle and
 * matrix form, and a spherical blend. Lengths are not assumed to be 1: the inverse, the cosine and
 * the conversions out of a quaternion divide by the length or its square. Slerp is the exception,
 * taking the raw dot product as a cosine, so it expects unit inputs. The zero quaternion gets its
 * own case wherever a length would be a divisor.
 */
#include "maths/quaternion.h"

#include <cmath>

#include "maths/angles.h"
#include "maths/exact_functions.h"

namespace {

float SquaredLength(const CQuaternion& q) { return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w; }

}  // namespace

CQuaternion QuatIdentity() { return CQuaternion(0.0f, 0.0f, 0.0f, 1.0f); }

float QuatLength(const CQuaternion& q) {
  const float n = SquaredLength(q);
  if (n == 0.0f) return 1.0f;
  return sqrtf(n);
}

float QuatCosAngle(const CQuaternion& a, const CQuaternion& b) {
  const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  return d / (QuatLength(a) * QuatLength(b));
}

CQuaternion QuatMultiply(const CQuaternion& a, const CQuaternion& b) {
  CQuaternion r;
  r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  r.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
  r.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
  return r;
}

CQuaternion QuatInverse(const CQuaternion& q) {
  const float n = SquaredLength(q);
  // Unit quaternions skip the division; the zero quaternion has no inverse
  // and stays zero rather than turning into NaN.
  if (n == 1.0f || n == 0.0f) return CQuaternion(-q.x, -q.y, -q.z, q.w);
  // The squared length makes q times its inverse the identity: (0, 0, 0, 2) has n = 4 and gives w
  // = 0.5.
  return CQuaternion(-q.x / n, -q.y / n, -q.z / n, q.w / n);
}

CQuaternion QuatFromAxisAngle(float ax, float ay, float az, float angle) {
  const float half = angle / 2.0f;
  const float s = exact::sinf(half);
  return CQuaternion(ax * s, ay * s, az * s, exact::cosf(half));
}

CAxisAngle QuatToAxisAngle(const CQuaternion& q) {
  const float length = QuatLength(q);
  float c = q.w / length;
  // Rounding can push w / ‖q‖ a hair past ±1, where acos has no value.
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  const float h = exact::acosf(c);
  CAxisAngle result;
  result.angle = 2.0f * h;
  const float s = exact::sinf(h);
  // The identity has s = 0, so its axis stays (0, 0, 0) instead of dividing by zero. Only s is
  // divided out: a q of length 2 yields an axis of length 2.
  if (fabsf(s) > 1e-6f) {
    result.x = q.x / s;
    result.y = q.y / s;
    result.z = q.z / s;
  }
  return result;
}

void QuatToMatrix(const CQuaternion& q, CMatrix4& m) {
  const float n = SquaredLength(q);
  // Folding 1 / ‖q‖² into the factor normalises without a square root. For (0, 1, 0, 0) s is 2 and
  // the diagonal becomes -1, 1, -1, a half turn about y. A zero q leaves the identity matrix.
  const float s = n == 0.0f ? 1.0f : 2.0f / n;
  const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
  m.m[0][0] = 1.0f - (q.y * ys + q.z * zs);
  m.m[0][1] = q.x * ys + q.w * zs;
  m.m[0][2] = q.x * zs - q.w * ys;
  m.m[1][0] = q.x * ys - q.w * zs;
  m.m[1][1] = 1.0f - (q.x * xs + q.z * zs);
  m.m[1][2] = q.y * zs + q.w * xs;
  m.m[2][0] = q.x * zs + q.w * ys;
  m.m[2][1] = q.y * zs - q.w * xs;
  m.m[2][2] = 1.0f - (q.x * xs + q.y * ys);
  m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
  m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
  m.m[3][3] = 1.0f;
}

CMatrix4 QuatToMatrix(const CQuaternion& q) {
  CMatrix4 m;
  QuatToMatrix(q, m);
  return m;
}

CQuaternion Slerp(const CQuaternion& q1, const CQuaternion& q2, float t, float spin) {
  const float d = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
  float k1, k2;
  // Near-parallel inputs would make sin(a) vanish as a divisor. The test also catches |d| rounded
  // just above 1, which acos cannot take. Spin has no effect in this branch.
  if (1.0f - fabsf(d) < 1e-6f) {
    k1 = 1.0f - t;
    k2 = t;
  } else {
    const float a = exact::acosf(d);
    // At t = 1 a whole spin makes k1 zero and k2 plus or minus 1; an odd spin ends on -q2, which
    // is the same rotation.
    const float b = t * (a + spin * kPi);
    const float sa = exact::sinf(a);
    k1 = exact::sinf(a - b) / sa;
    k2 = exact::sinf(b) / sa;
  }
  return CQuaternion(k1 * q1.x + k2 * q2.x, k1 * q1.y + k2 * q2.y, k1 * q1.z + k2 * q2.z, k1 * q1.w + k2 * q2.w);
}
