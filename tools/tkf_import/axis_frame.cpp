#include "tools/tkf_import/axis_frame.h"

#include <assimp/commonMetaData.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// FBX files give their axes as an index 0..2 and a sign; unit scale in centimetres.
constexpr float kCentimetresPerMetre = 100.0f;
constexpr float kRadiansPerDegree = 0.017453292f;

int32_t MetaInt(const aiMetadata* meta, const char* key, int32_t fallback) {
  int32_t value = fallback;
  if (meta && meta->Get(key, value)) return value;
  return fallback;
}

aiVector3D Axis(const ModelAxis& axis) {
  aiVector3D v;
  const int index = axis.index < 0 || axis.index > 2 ? 0 : axis.index;
  v[static_cast<unsigned>(index)] = axis.sign < 0 ? -1.0f : 1.0f;
  return v;
}

ModelAxis MetaAxis(const aiMetadata* meta, const char* index, const char* sign, int fallback) {
  return ModelAxis{MetaInt(meta, index, fallback), MetaInt(meta, sign, 1) < 0 ? -1 : 1};
}

bool IsFbx(const aiScene& scene) {
  aiString format;
  return scene.mMetaData && scene.mMetaData->Get(AI_METADATA_SOURCE_FORMAT, format) &&
         std::string(format.C_Str()).find("FBX") != std::string::npos;
}

// Formats made Z-up whose readers leave the axes as the file has them: STL
// (no axes of its own, made so by most tools), Blender, Valve's SMD.
bool IsZUpFormat(const std::string& extension) {
  return extension == ".stl" || extension == ".blend" || extension == ".smd";
}

std::string AxisName(const ModelAxis& axis) {
  return std::string(axis.sign < 0 ? "-" : "+") + static_cast<char>('x' + std::clamp(axis.index, 0, 2));
}

// The front that goes with an up axis when nothing names one: +z for a
// Y-up model, -y for a Z-up one (its viewer stands on -y), +z for X-up.
ModelAxis DefaultFront(const ModelAxis& up) {
  if (up.index == 2) return ModelAxis{1, -up.sign};
  return ModelAxis{2, 1};
}

// Rows: the model's right, up and front axes; the matrix takes the model's
// coordinates to assimp's upright ones.
// A file may name its own right axis (a left-handed one mirrors).
aiMatrix3x3 Upright(const ModelAxis& upAxis, const ModelAxis& frontAxis, const std::optional<ModelAxis>& rightAxis) {
  const aiVector3D up = Axis(upAxis), front = Axis(frontAxis);
  const aiVector3D right = rightAxis ? Axis(*rightAxis) : up ^ front;
  return aiMatrix3x3(right.x, right.y, right.z, up.x, up.y, up.z, front.x, front.y, front.z);
}

aiMatrix3x3 Turn(const float degrees[3]) {
  aiMatrix4x4 x, y, z;
  aiMatrix4x4::RotationX(degrees[0] * kRadiansPerDegree, x);
  aiMatrix4x4::RotationY(degrees[1] * kRadiansPerDegree, y);
  aiMatrix4x4::RotationZ(degrees[2] * kRadiansPerDegree, z);
  return aiMatrix3x3(z * y * x);
}

}  // namespace

AxisFrame AxisFrame::FromScene(const aiScene& scene, const std::string& extension, const ImportOptions& options,
                               std::string* description) {
  AxisFrame frame;
  // Most of assimp's readers turn their format's conventions into its Y-up
  // space themselves (Collada's up axis and the 3DS reader's Z-up turn end up
  // in the root node); the FBX reader leaves the file's axes and unit to the
  // caller, and a few Z-up formats are left as they stand.
  ModelAxis up{1, 1};
  std::optional<ModelAxis> front, right;
  std::string source = "the format's";
  if (IsFbx(scene)) {
    const aiMetadata* meta = scene.mMetaData;
    up = MetaAxis(meta, "UpAxis", "UpAxisSign", 1);
    front = MetaAxis(meta, "FrontAxis", "FrontAxisSign", 2);
    right = MetaAxis(meta, "CoordAxis", "CoordAxisSign", 0);
    source = "the file's";
    double unit = 0.0;
    float unitFloat = 0.0f;
    if (meta && meta->Get("UnitScaleFactor", unit) && unit > 0.0) {
      frame.unitInMetres_ = static_cast<float>(unit) / kCentimetresPerMetre;
    } else if (meta && meta->Get("UnitScaleFactor", unitFloat) && unitFloat > 0.0f) {
      frame.unitInMetres_ = unitFloat / kCentimetresPerMetre;
    }
  } else if (IsZUpFormat(extension)) {
    up = ModelAxis{2, 1};
  }
  if (options.up) {
    up = *options.up;
    front.reset();
    right.reset();
    source = "the options'";
  }
  if (options.front) {
    front = *options.front;
    right.reset();
  }
  if (!front || front->index == up.index) front = DefaultFront(up);
  if (right && (right->index == up.index || right->index == front->index)) right.reset();
  const aiMatrix3x3 upright = Upright(up, *front, right);
  const aiMatrix3x3 mirrorZ(1, 0, 0, 0, 1, 0, 0, 0, -1);
  frame.axes_ = mirrorZ * Turn(options.turnDegrees) * upright;
  *description = "axes: up " + AxisName(up) + ", front " + AxisName(*front) + " (" + source + ")";
  if (options.turnDegrees[0] != 0.0f || options.turnDegrees[1] != 0.0f || options.turnDegrees[2] != 0.0f) {
    char turn[96];
    std::snprintf(turn, sizeof(turn), ", turned %g, %g, %g degrees about x, y, z", options.turnDegrees[0],
                  options.turnDegrees[1], options.turnDegrees[2]);
    *description += turn;
  }
  return frame;
}

bool Mirrors(const aiMatrix4x4& m) { return aiMatrix3x3(m).Determinant() < 0.0f; }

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
