#pragma once

#include "maths/vector3.h"

// 4×4 floats, row-major: m[row][column]. Points are row vectors multiplied on
// the left (p' = p · M); rows 0 to 2 are the images of the axes, row 3 the
// translation. A · B applies A first. A new matrix is the identity.
struct CMatrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  void SetIdentity();
  bool operator==(const CMatrix4& b) const;
};

// p · M without division by w.
CVector3 TransformPoint(const CVector3& p, const CMatrix4& m);

// result = a · b over all four k; result may be a or b (the product is formed in a temporary first).
void Multiply(CMatrix4& result, const CMatrix4& a, const CMatrix4& b);
inline CMatrix4 operator*(const CMatrix4& a, const CMatrix4& b) {
  CMatrix4 p;
  Multiply(p, a, b);
  return p;
}

// Inverse of an affine matrix (upper 3×3 by its adjugate, no check of the
// determinant). result may be m.
void InverseAffine(CMatrix4& result, const CMatrix4& m);

// Rotations about one axis by `angle` radians (the other elements those of
// the identity).
CMatrix4 RotationX(float angle);
CMatrix4 RotationY(float angle);
CMatrix4 RotationZ(float angle);

// World-to-view matrix looking from eye at target along +z with +y up.
// 0, or -1 (m unchanged) when eye and target coincide or no up direction works.
int LookAt(CMatrix4& m, const CVector3& eye, const CVector3& target, const CVector3& up);
