/*
 * Checks the matrix and quaternion functions against results worked out by hand and against each
 * other. The conventions they fix are that points are row vectors, so a * b applies a first, that
 * translation sits in row 3, and that QuatMultiply(b, a) applies a first. The ExpectNear overloads
 * compare element by element within a tolerance; plain equality is kept for results that must come
 * out exact. Degenerate inputs such as zero quaternions or an eye on its target have defined
 * results here too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "maths/matrix4.h"
#include "maths/quaternion.h"

namespace {

constexpr float kPi = 3.14159265f;

// Starts from the default matrix, which is the identity, so only the last row needs setting.
CMatrix4 Translation(float x, float y, float z) {
  CMatrix4 m;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

void ExpectNear(const CVector3& a, const CVector3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Compares signs as well: q and -q are the same rotation but do not match here, which the Slerp
// test relies on.
void ExpectNear(const CQuaternion& a, const CQuaternion& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
  EXPECT_NEAR(a.w, b.w, eps);
}

void ExpectNear(const CMatrix4& a, const CMatrix4& b, float eps = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << "element " << i << j;
}

// A rotation whose rows 0 and 2 are scaled by 2 and 0.5, plus a translation. Because of the uneven
// scale, an inverse that merely transposed the rotation part would fail.
CMatrix4 SomeAffine() {
  CMatrix4 m = QuatToMatrix(QuatFromAxisAngle(0.267f, 0.534f, 0.802f, 0.9f));
  for (int j = 0; j < 3; ++j) {
    m.m[0][j] *= 2.0f;
    m.m[2][j] *= 0.5f;
  }
  m.m[3][0] = 3.0f;
  m.m[3][1] = -4.0f;
  m.m[3][2] = 7.5f;
  return m;
}

}  // namespace

TEST(Matrix4, RowVectorsApplyLeftOperandFirst) {
  // Rotate a quarter turn about z, then translate: (1, 0, 0) -> (0, 1, 0) -> (10, 1, 0).
  const CMatrix4 rotate = QuatToMatrix(QuatFromAxisAngle(0, 0, 1, kPi / 2));
  const CMatrix4 both = rotate * Translation(10, 0, 0);
  ExpectNear(TransformPoint(CVector3(1, 0, 0), both), CVector3(10, 1, 0));
  // The other order translates first: (11, 0, 0) -> (0, 11, 0).
  ExpectNear(TransformPoint(CVector3(1, 0, 0), Translation(10, 0, 0) * rotate), CVector3(0, 11, 0));
}

TEST(Matrix4, MultiplyMayOverwriteEitherOperand) {
  const CMatrix4 a = SomeAffine();
  const CMatrix4 b = QuatToMatrix(QuatFromAxisAngle(1, 0, 0, 0.3f)) * Translation(1, 2, 3);
  const CMatrix4 expected = a * b;
  CMatrix4 left = a;
  // The result shares storage with an operand, so writing an element before all products that need
  // it are formed would spoil the rest. Both positions are tried.
  Multiply(left, left, b);
  EXPECT_EQ(left, expected);
  CMatrix4 right = b;
  Multiply(right, a, right);
  EXPECT_EQ(right, expected);
}

TEST(Matrix4, InverseAffineUndoesTheMatrix) {
  const CMatrix4 m = SomeAffine();
  CMatrix4 inverse;
  InverseAffine(inverse, m);
  // Checked from both sides, as a matrix times its inverse must give the identity in either order.
  ExpectNear(m * inverse, CMatrix4());
  ExpectNear(inverse * m, CMatrix4());
  const CVector3 p(0.5f, -2.0f, 9.0f);
  // The tolerance is wider here, as the rounding of two transforms adds up.
  ExpectNear(TransformPoint(TransformPoint(p, m), inverse), p, 1e-4f);

  CMatrix4 inPlace = m;
  InverseAffine(inPlace, inPlace);
  EXPECT_EQ(inPlace, inverse);
  // The last column must be exactly 0 and 1, not merely close, for the result to stay affine.
  EXPECT_EQ(inverse.m[0][3], 0.0f);
  EXPECT_EQ(inverse.m[3][3], 1.0f);
}

TEST(Matrix4, LookAtMapsIntoViewSpace) {
  struct Case {
    const char* name;
    CVector3 eye, target, up;
    CVector3 expectedY;  // the view's up axis in world space
  } cases[] = {
      {"ordinary", {1, 2, 3}, {1, 2, 13}, {0, 1, 0}, {0, 1, 0}},
      {"slanted up is made orthogonal", {0, 0, 0}, {0, 0, 5}, {0, 1, 1}, {0, 1, 0}},
      {"up along the view falls back to +y", {0, 0, 0}, {3, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {"view along y falls back to +z", {0, 0, 0}, {0, -4, 0}, {0, 2, 0}, {0, 0, 1}},
      {"zero up falls back to +y", {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMatrix4 m;
    ASSERT_EQ(LookAt(m, c.eye, c.target, c.up), 0);
    // Rebuilds the view axes independently: z runs from eye to target and x is y cross z. In the
    // first case z is (0, 0, 1) and x is (1, 0, 0); p - eye is (1, -3, 1), so p maps to (1, -3, 1)
    // and the target to (0, 0, 10).
    const CVector3 viewZ = (c.target - c.eye) / sqrtf((c.target - c.eye).LengthSquared());
    const CVector3 viewX = Cross(c.expectedY, viewZ);
    const CVector3 p(2.0f, -1.0f, 4.0f);
    const CVector3 r = p - c.eye;
    ExpectNear(TransformPoint(p, m), CVector3(Dot(r, viewX), Dot(r, c.expectedY), Dot(r, viewZ)));
    ExpectNear(TransformPoint(c.target, m), CVector3(0, 0, sqrtf((c.target - c.eye).LengthSquared())));
  }
}

TEST(Matrix4, LookAtFailsWhenEyeMeetsTarget) {
  // Starts from a matrix other than the identity, so a failing call that reset its output would be
  // noticed.
  CMatrix4 m = SomeAffine();
  const CMatrix4 before = m;
  EXPECT_EQ(LookAt(m, CVector3(1, 1, 1), CVector3(1, 1, 1), CVector3(0, 1, 0)), -1);
  EXPECT_EQ(m, before);
}

TEST(Quaternion, ToMatrix) {
  // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both sqrt(0.5).
  const float h = sqrtf(0.5f);
  CMatrix4 quarterZ;  // x -> y, y -> -x
  quarterZ.m[0][0] = 0;
  quarterZ.m[0][1] = 1;
  quarterZ.m[1][0] = -1;
  quarterZ.m[1][1] = 0;
  struct Case {
    const char* name;
    CQuaternion q;
    CMatrix4 expected;
  } cases[] = {
      {"identity", {0, 0, 0, 1}, CMatrix4()},
      {"zero", {0, 0, 0, 0}, CMatrix4()},
      {"quarter turn about z", {0, 0, h, h}, quarterZ},
      {"unnormalised quarter turn", {0, 0, 3.0f, 3.0f}, quarterZ},
      {"negated quarter turn", {0, 0, -h, -h}, quarterZ},
  };
  // Neither length nor sign changes the matrix: (0, 0, 3, 3) and (0, 0, -h, -h) are the same
  // quarter turn. The zero quaternion has no direction and gives the identity.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(QuatToMatrix(c.q), c.expected);
  }
  // Any unnormalised quaternion gives the rotation of its normalised self.
  const CQuaternion q(0.3f, -1.2f, 0.7f, 2.0f);
  const float n = QuatLength(q);
  ExpectNear(QuatToMatrix(q), QuatToMatrix(CQuaternion(q.x / n, q.y / n, q.z / n, q.w / n)));
}

TEST(Quaternion, ProductAndInverse) {
  const CQuaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
  // i times j is k but j times i is -k, so these two lines fix the order of the operands.
  EXPECT_EQ(QuatMultiply(i, j), k);
  EXPECT_EQ(QuatMultiply(j, i), CQuaternion(0, 0, -1, 0));
  // Rotating by a, then by b, is the quaternion b · a and the row-vector matrix a · b.
  const CQuaternion a = QuatFromAxisAngle(0, 0, 1, 0.7f), b = QuatFromAxisAngle(1, 0, 0, 0.4f);
  ExpectNear(QuatToMatrix(QuatMultiply(b, a)), QuatToMatrix(a) * QuatToMatrix(b));

  // The squared length is 30, so the conjugate alone would give a product of 30 and not 1; the
  // inverse has to divide by it.
  const CQuaternion q(1, 2, 3, 4);
  ExpectNear(QuatMultiply(q, QuatInverse(q)), QuatIdentity());
  const CQuaternion unit(0, 0.6f, 0, 0.8f);
  EXPECT_EQ(QuatInverse(CQuaternion(0, 0, 0, 1)), CQuaternion(-0.0f, -0.0f, -0.0f, 1));
  ExpectNear(QuatInverse(unit), CQuaternion(0, -0.6f, 0, 0.8f));
  // The squared length is 0 here, and dividing by it would give NaN.
  const CQuaternion zero = QuatInverse(CQuaternion(0, 0, 0, 0));
  EXPECT_FALSE(std::isnan(zero.x) || std::isnan(zero.w));
}

TEST(Quaternion, LengthsAndCosAngle) {
  // A zero quaternion reports length 1, not 0, so dividing by the length leaves it zero and makes
  // no NaN.
  EXPECT_EQ(QuatLength(CQuaternion(0, 0, 0, 0)), 1.0f);
  EXPECT_EQ(QuatLength(CQuaternion(0, 3, 0, 4)), 5.0f);
  EXPECT_EQ(QuatCosAngle(CQuaternion(0, 0, 0, 0), CQuaternion(0, 0, 0, 1)), 0.0f);
  // The dot product is 6 and the lengths are 2 and sqrt(18), so the cosine is 6 / 8.485 = 0.7071.
  EXPECT_NEAR(QuatCosAngle(CQuaternion(0, 0, 0, 2), CQuaternion(0, 0, 3, 3)), sqrtf(0.5f), 1e-6f);
}

TEST(Quaternion, AxisAngle) {
  // The identity turns about no particular axis; the result is a zero axis with a zero angle.
  const CAxisAngle identity = QuatToAxisAngle(QuatIdentity());
  EXPECT_EQ(identity.angle, 0.0f);
  EXPECT_EQ(identity.x, 0.0f);
  EXPECT_EQ(identity.y, 0.0f);
  EXPECT_EQ(identity.z, 0.0f);

  const CAxisAngle a = QuatToAxisAngle(QuatFromAxisAngle(0.6f, 0.0f, 0.8f, 1.25f));
  EXPECT_NEAR(a.angle, 1.25f, 1e-5f);
  ExpectNear(CVector3(a.x, a.y, a.z), CVector3(0.6f, 0.0f, 0.8f));
  // The negated quaternion is the same rotation the other way round the circle.
  const CAxisAngle b = QuatToAxisAngle(CQuaternion(0, 0, -sqrtf(0.5f), -sqrtf(0.5f)));
  // w = -0.7071 is the cosine of 135 degrees, so the full angle is 270 degrees, or 1.5 pi. The
  // sine of 135 degrees is positive, which leaves the axis pointing down z.
  EXPECT_NEAR(b.angle, 1.5f * kPi, 1e-5f);
  ExpectNear(CVector3(b.x, b.y, b.z), CVector3(0, 0, -1));
  // Rounding past 1 must not give a NaN angle.
  EXPECT_FALSE(std::isnan(QuatToAxisAngle(CQuaternion(1e-20f, 0, 0, 1.0000001f)).angle));
}

TEST(Quaternion, Slerp) {
  const CQuaternion q0 = QuatIdentity();
  const CQuaternion q1 = QuatFromAxisAngle(0, 0, 1, kPi / 2);
  // The third argument runs from the first key at 0 to the second at 1; the fourth adds half
  // turns.
  ExpectNear(Slerp(q0, q1, 0.0f, 0.0f), q0);
  ExpectNear(Slerp(q0, q1, 1.0f, 0.0f), q1);
  ExpectNear(Slerp(q0, q1, 0.5f, 0.0f), QuatFromAxisAngle(0, 0, 1, kPi / 4));
  // One extra half turn ends on the negated key (the same rotation).
  ExpectNear(Slerp(q0, q1, 1.0f, 1.0f), CQuaternion(-q1.x, -q1.y, -q1.z, -q1.w));
  // Opposite quaternions fall into the linear blend and cancel halfway.
  const CQuaternion opposite(0, 0, 0, -1);
  // 0.5 * 1 + 0.5 * -1 = 0, and at a quarter of the way 0.75 - 0.25 = 0.5. The blend is not
  // brought back to unit length.
  EXPECT_EQ(Slerp(q0, opposite, 0.5f, 0.0f), CQuaternion(0, 0, 0, 0));
  ExpectNear(Slerp(q0, opposite, 0.25f, 0.0f), CQuaternion(0, 0, 0, 0.5f));
  // No flip towards the shorter arc: the blend goes the long way round.
  const CQuaternion far(0, 0, -q1.z, -q1.w);
  // The dot product of q0 and far is -cos(45 degrees), so they lie 135 degrees apart and the
  // halfway point is at 67.5 degrees, or 3 pi / 8. Flipping far first would give 22.5 degrees.
  ExpectNear(Slerp(q0, far, 0.5f, 0.0f), CQuaternion(0, 0, -sinf(3 * kPi / 8), cosf(3 * kPi / 8)));
}
