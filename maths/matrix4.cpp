/*
 * Builds, combines and inverts 4×4 transforms held as row-vector matrices. The rotation builders
 * start from a fresh identity and fill in only the four elements of their plane, taking sine and
 * cosine from the exact functions so the floats match on every platform. The product and the
 * inverse are formed in a local matrix and copied out last, which lets the output alias an input.
 */
#include "maths/matrix4.h"

#include <cmath>

#include "maths/exact_functions.h"

void CMatrix4::SetIdentity() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0f : 0.0f;
}

bool CMatrix4::operator==(const CMatrix4& b) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != b.m[i][j]) return false;
  return true;
}

CVector3 TransformPoint(const CVector3& p, const CMatrix4& a) {
  const auto& m = a.m;
  return CVector3(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                  p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                  p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
}

void Multiply(CMatrix4& result, const CMatrix4& a, const CMatrix4& b) {
  CMatrix4 p;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      p.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  result = p;
}

void InverseAffine(CMatrix4& result, const CMatrix4& a) {
  const auto& m = a.m;
  // Minors of row 0, without signs: c01 is therefore subtracted in the determinant and negated
  // where it enters the inverse.
  const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const float c01 = m[1][0] * m[2][2] - m[2][0] * m[1][2];
  const float c02 = m[1][0] * m[2][1] - m[2][0] * m[1][1];
  const float det = m[0][0] * c00 - m[0][1] * c01 + m[0][2] * c02;
  const float r = 1.0f / det;

  CMatrix4 inv;
  inv.m[0][0] = c00 * r;
  inv.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * r;
  inv.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * r;
  inv.m[1][0] = -c01 * r;
  inv.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * r;
  inv.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * r;
  inv.m[2][0] = c02 * r;
  inv.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * r;
  inv.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * r;
  inv.m[0][3] = inv.m[1][3] = inv.m[2][3] = 0.0f;
  inv.m[3][3] = 1.0f;
  // Needs the inverse's upper 3×3 already filled. Scale 2 with translation 3 along x gives 0.5 and
  // -(3 · 0.5) = -1.5.
  for (int j = 0; j < 3; ++j) inv.m[3][j] = -(m[3][0] * inv.m[0][j] + m[3][1] * inv.m[1][j] + m[3][2] * inv.m[2][j]);
  result = inv;
}

int LookAt(CMatrix4& m, const CVector3& eye, const CVector3& target, const CVector3& up) {
  const CVector3 d = target - eye;
  const float dLength = sqrtf(d.LengthSquared());
  if (dLength < 1e-6f) return -1;
  const CVector3 z = d / dLength;

  // Up made orthogonal to the view; when it runs along the view, try +y, then +z.
  const CVector3 candidates[3] = {up, CVector3(0, 1, 0), CVector3(0, 0, 1)};
  CVector3 v;
  float vLength = 0.0f;
  int tried = 0;
  for (; tried < 3; ++tried) {
    const CVector3& u = candidates[tried];
    // Removes the part of u along z. Looking along +y with up +y leaves zero twice, so +z is the
    // one used.
    v = u - z * Dot(z, u);
    vLength = sqrtf(v.LengthSquared());
    if (!(vLength < 1e-6f)) break;
  }
  if (tried == 3) return -1;
  const CVector3 y = v / vLength;
  // Already unit length, as y and z are perpendicular unit vectors.
  const CVector3 x = Cross(y, z);

  // The view axes go into columns, so a point's product with each is its coordinate along that
  // axis.
  m.m[0][0] = x.x;
  m.m[1][0] = x.y;
  m.m[2][0] = x.z;
  m.m[0][1] = y.x;
  m.m[1][1] = y.y;
  m.m[2][1] = y.z;
  m.m[0][2] = z.x;
  m.m[1][2] = z.y;
  m.m[2][2] = z.z;
  m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
  m.m[3][3] = 1.0f;
  // Moves the eye to the origin: eye (0, 0, -5) looking at (0, 0, 0) gives m[3][2] = 5, the
  // target's depth.
  m.m[3][0] = -Dot(x, eye);
  m.m[3][1] = -Dot(y, eye);
  m.m[3][2] = -Dot(z, eye);
  return 0;
}

CMatrix4 RotationZ(float angle) {
  CMatrix4 m;
  const float c = exact::cosf(angle);
  const float s = exact::sinf(angle);
  m.m[0][0] = c;
  m.m[0][1] = s;
  m.m[1][0] = -s;
  m.m[1][1] = c;
  return m;
}

CMatrix4 RotationX(float angle) {
  CMatrix4 m;
  const float c = exact::cosf(angle);
  const float s = exact::sinf(angle);
  m.m[1][1] = c;
  m.m[1][2] = s;
  m.m[2][1] = -s;
  m.m[2][2] = c;
  return m;
}

// A quarter turn takes +z to +x and +x to -z, hence the minus sign in row 0 here.
CMatrix4 RotationY(float angle) {
  CMatrix4 m;
  const float c = exact::cosf(angle);
  const float s = exact::sinf(angle);
  m.m[0][0] = c;
  m.m[0][2] = -s;
  m.m[2][0] = s;
  m.m[2][2] = c;
  return m;
}
