#pragma once

#include <cstdint>
#include <string>

#include "core/stream.h"
#include "maths/matrix4.h"
#include "maths/quaternion.h"
#include "maths/vector3.h"

class CRenderDevice;
class CScene;

// Base of every posed object: its name, initial matrix and offset as read
// (chunks 50 and 51), and the pose its node gives it every update.
class CSceneObject {
 public:
  CSceneObject() = default;
  CSceneObject(const CSceneObject&) = delete;
  CSceneObject& operator=(const CSceneObject&) = delete;
  virtual ~CSceneObject();

  // The renderer's classes prepare their drawing here; a plain object returns 0.
  virtual int init(CRenderDevice* device, CScene* scene);
  // A plain object draws nothing.
  virtual void draw(CRenderDevice* device);
  // Reads chunks 50 and 51 of the current level; others are skipped.
  virtual int Load(CStream& stream);
  // Writes chunk 50 (when the object has a name) and chunk 51.
  virtual int Save(FileSaver& saver);

  // Objects read without chunk 50 have no name and are never found by name.
  bool hasName() const { return hasName_; }
  const std::string& name() const { return name_; }
  void setName(const std::string& name);
  bool isNamed(const std::string& name) const { return hasName_ && name_ == name; }

  const CMatrix4& initialMatrix() const { return initialMatrix_; }
  // Also becomes the world matrix, as when read.
  void setInitialMatrix(const CMatrix4& matrix);
  const CVector3& offset() const { return offset_; }
  void setOffset(const CVector3& offset) { offset_ = offset; }

  uint8_t visible() const { return visible_; }
  void setVisible(uint8_t visible) { visible_ = visible; }
  uint8_t drawable() const { return drawable_; }
  void setDrawable(uint8_t drawable) { drawable_ = drawable; }

  const CMatrix4& worldMatrix() const { return worldMatrix_; }
  const CVector3& position() const { return position_; }
  const CQuaternion& rotation() const { return rotation_; }
  const CVector3& scale() const { return scale_; }
  // What the posing node hands over every update.
  void setPose(const CMatrix4& world, const CVector3& position, const CQuaternion& rotation, const CVector3& scale);
  void setPosition(const CVector3& position) { position_ = position; }
  void setRotation(const CQuaternion& rotation) { rotation_ = rotation; }

  const CVector3& boxMin() const { return boxMin_; }
  const CVector3& boxMax() const { return boxMax_; }

 protected:
  // The box of the object's points.
  void setBox(const CVector3& boxMin, const CVector3& boxMax);

  std::string name_;
  bool hasName_ = false;
  CMatrix4 initialMatrix_;
  CVector3 offset_;
  uint8_t visible_ = 1;
  uint8_t drawable_ = 1;
  CVector3 boxMin_;
  CVector3 boxMax_;
  CMatrix4 worldMatrix_;
  CVector3 position_;
  CQuaternion rotation_;
  CVector3 scale_{1.0f, 1.0f, 1.0f};
};
