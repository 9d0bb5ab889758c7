#pragma once

#include <assimp/matrix3x3.h>
#include <assimp/matrix4x4.h>
#include <assimp/quaternion.h>
#include <assimp/vector3.h>

#include <string>

#include "maths/matrix4.h"
#include "maths/quaternion.h"
#include "maths/vector3.h"
#include "tools/tkf_import/import_options.h"

struct aiScene;

// The change from the model's space to the player's in one step: the model
// turned upright with its front towards the viewer (by the up and front axes
// of the format, of its metadata or of the options, then the options' turn),
// in assimp's right-handed Y-up space, mirrored along z into the player's
// left-handed space, where the camera looks along +z; lengths scaled by a
// factor and the world moved by an offset. A world point p goes to
// s · C · p + t; geometry in an object's own space to s · C · p.
class AxisFrame {
 public:
  // `extension` is the model file's, lower case with its dot; `description`
  // receives a line for the report.
  static AxisFrame FromScene(const aiScene& scene, const std::string& extension, const ImportOptions& options,
                             std::string* description);

  void setScale(float scale) { scale_ = scale; }
  void setOffset(const aiVector3D& offset) { offset_ = offset; }
  float scale() const { return scale_; }
  const aiVector3D& offset() const { return offset_; }
  // The model's own length unit in metres (centimetres for most FBX files).
  float unitInMetres() const { return unitInMetres_; }

  aiVector3D worldPoint(const aiVector3D& p) const;
  aiVector3D objectPoint(const aiVector3D& p) const;
  aiVector3D direction(const aiVector3D& d) const;
  // A world matrix (object space to world) in the player's spaces.
  aiMatrix4x4 worldMatrix(const aiMatrix4x4& m) const;
  // A node's local matrix; a root's also carries the offset.
  aiMatrix4x4 localMatrix(const aiMatrix4x4& m, bool root) const;
  // The change of axes turns the winding of every face.
  bool mirrors() const { return axes_.Determinant() < 0.0f; }

 private:
  aiMatrix3x3 axes_;
  float scale_ = 1.0f;
  aiVector3D offset_;
  float unitInMetres_ = 1.0f;
};

// A matrix that places geometry mirrored (negative determinant).
bool Mirrors(const aiMatrix4x4& m);

// assimp's column-vector matrices to the engine's row-vector ones.
CMatrix4 ToEngineMatrix(const aiMatrix4x4& m);
CVector3 ToEngineVector(const aiVector3D& v);
// The engine's rotation matrix of q is the transpose of assimp's, so the
// components carry over as they are.
CQuaternion ToEngineQuaternion(const aiQuaternion& q);
