#pragma once

// Three floats. Arithmetic is single precision, one operation at a time.
struct CVector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  CVector3() = default;
  CVector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  void Set(float ax, float ay, float az) {
    x = ax;
    y = ay;
    z = az;
  }

  float LengthSquared() const { return x * x + y * y + z * z; }

  // No check for 0: dividing by zero gives what IEEE gives.
  CVector3 operator/(float s) const { return CVector3(x / s, y / s, z / s); }
  CVector3 operator*(float s) const { return CVector3(x * s, y * s, z * s); }
  CVector3 operator+(const CVector3& b) const { return CVector3(x + b.x, y + b.y, z + b.z); }
  CVector3 operator-(const CVector3& b) const { return CVector3(x - b.x, y - b.y, z - b.z); }
  bool operator==(const CVector3& b) const { return x == b.x && y == b.y && z == b.z; }
};

inline float Dot(const CVector3& a, const CVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// a × b = (a.y·b.z − a.z·b.y, a.z·b.x − a.x·b.z, a.x·b.y − a.y·b.x).
inline CVector3 Cross(const CVector3& a, const CVector3& b) {
  return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
