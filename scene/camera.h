#pragma once

#include <memory>

#include "scene/scene_object.h"

// The camera a scene without one is seen through: on the z axis before the
// origin, looking at it.
inline constexpr float kDefaultCameraZ = -50.0f;
inline constexpr float kDefaultCameraFieldOfView = 1.8f;

// A camera looks from its position at its target's position, rolled by the
// w of its rotation. The renderer's class hands the view to the device.
class CCamera : public CSceneObject {
 public:
  CCamera() = default;
  ~CCamera() override;

  // Calls draw and returns 0.
  int init(CRenderDevice* device, CScene* scene) override;
  // Computes the view; the renderer's class then copies it to the device.
  void draw(CRenderDevice* device) override;
  int Load(CStream& stream) override;
  int Save(FileSaver& saver) override;

  // The world-to-view matrix into the world matrix: LookAt with +y up when the
  // roll is 0, else the rolled yaw-pitch form. Without a target the camera
  // looks along +z; at its target's position it keeps the previous view.
  void computeView();
  // The direction the view looks along, target minus position (the device's light direction).
  CVector3 viewDirection() const;
  const CMatrix4& viewMatrix() const { return worldMatrix_; }
  float roll() const { return rotation_.w; }

  CSceneObject* target() const { return target_.get(); }
  void setTarget(std::unique_ptr<CSceneObject> target) { target_ = std::move(target); }
  float fieldOfView() const { return fieldOfView_; }
  void setFieldOfView(float radians) { fieldOfView_ = radians; }

 private:
  CVector3 targetPosition() const;

  std::unique_ptr<CSceneObject> target_;
  float keptValues_[2] = {0.0f, 0.0f};
  float fieldOfView_ = 0.0f;
  CMatrix4 lastView_;
};
