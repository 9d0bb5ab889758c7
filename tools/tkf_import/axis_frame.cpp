#include "tools/tkf_import/axis_frame.h"

#include <assimp/commonMetaData.h>
#include <assimp/scene.h>

#include <cstdint>
#include <string>

namespace {

// FBX files give their axes as an index 0..2 and a sign; unit scale in centimetres.
constexpr float kCentimetresPerMetre = 100.0f;

int32_t MetaInt(const aiMetadata* meta, const char* key, int32_t fallback) {
  int32_t value = fallback;
  if (meta && meta->Get(key, value)) return value;
  return fallback;
}

aiVector3D Axis(int32_t index, int32_t sign) {
  aiVector3D v;
  if (index < 0 || index > 2) index = 0;
  v[static_cast<unsigned>(index)] = sign < 0 ? -1.0f : 1.0f;
  return v;
}

bool IsFbx(const aiScene& scene) {
  aiString format;
  return scene.mMetaData && scene.mMetaData->Get(AI_METADATA_SOURCE_FORMAT, format) &&
         std::string(format.C_Str()).find("FBX") != std::string::npos;
}

}  // namespace

AxisFrame AxisFrame::FromScene(const aiScene& scene) {
  AxisFrame frame;
  aiMatrix3x3 fileAxes;  // identity: assimp's Y-up
  // Only the FBX reader leaves the file's axes and unit to the caller; the
  // others turn their own conventions into assimp's before we see the scene.
  if (IsFbx(scene)) {
    const aiMetadata* meta = scene.mMetaData;
    const aiVector3D right = Axis(MetaInt(meta, "CoordAxis", 0), MetaInt(meta, "CoordAxisSign", 1));
    const aiVector3D up = Axis(MetaInt(meta, "UpAxis", 1), MetaInt(meta, "UpAxisSign", 1));
    const aiVector3D front = Axis(MetaInt(meta, "FrontAxis", 2), MetaInt(meta, "FrontAxisSign", 1));
    fileAxes = aiMatrix3x3(right.x, right.y, right.z, up.x, up.y, up.z, front.x, front.y, front.z);
    double unit = 0.0;
    float unitFloat = 0.0f;
    if (meta && meta->Get("UnitScaleFactor", unit) && unit > 0.0) {
      frame.unitInMetres_ = static_cast<float>(unit) / kCentimetresPerMetre;
    } else if (meta && meta->Get("UnitScaleFactor", unitFloat) && unitFloat > 0.0f) {
      frame.unitInMetres_ = unitFloat / kCentimetresPerMetre;
    }
  }
  const aiMatrix3x3 mirrorZ(1, 0, 0, 0, 1, 0, 0, 0, -1);
  frame.axes_ = mirrorZ * fileAxes;
  return frame;
}

aiVector3D AxisFrame::worldPoint(const aiVector3D& p) const { return objectPoint(p) + offset_; }

aiVector3D AxisFrame::objectPoint(const aiVector3D& p) const { return (axes_ * p) * scale_; }

aiVector3D AxisFrame::direction(const aiVector3D& d) const { return axes_ * d; }

aiMatrix4x4 AxisFrame::localMatrix(const aiMatrix4x4& m, bool root) const {
  // (s·C) · M · (s·C)⁻¹: the rotation and scale conjugated by the axes, the
  // translation mapped as a length.
  const aiMatrix4x4 c(axes_);
  aiMatrix4x4 ct(aiMatrix3x3(axes_).Transpose());
  aiMatrix4x4 result = c * m * ct;
  const aiVector3D t = objectPoint(aiVector3D(m.a4, m.b4, m.c4));
  result.a4 = t.x;
  result.b4 = t.y;
  result.c4 = t.z;
  if (root) {
    result.a4 += offset_.x;
    result.b4 += offset_.y;
    result.c4 += offset_.z;
  }
  return result;
}

aiMatrix4x4 AxisFrame::worldMatrix(const aiMatrix4x4& m) const { return localMatrix(m, true); }

CMatrix4 ToEngineMatrix(const aiMatrix4x4& m) {
  CMatrix4 r;
  for (unsigned row = 0; row < 4; ++row) {
    for (unsigned column = 0; column < 4; ++column) r.m[column][row] = m[row][column];
  }
  return r;
}

CVector3 ToEngineVector(const aiVector3D& v) { return CVector3{v.x, v.y, v.z}; }

CQuaternion ToEngineQuaternion(const aiQuaternion& q) { return CQuaternion(q.x, q.y, q.z, q.w); }
