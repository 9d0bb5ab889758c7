#pragma once

#include <cstdint>
#include <memory>

#include "scene/scene_object.h"
#include "scene/tkf_format.h"

enum LightType : int32_t {
  kLightPoint = 1,
  kLightShadowSpot = 2,  // casts the projected shadows
  kLightTargeted = 4,
};

// A light: type, colour, intensity, cone and range values. Point lights
// with their range flag set take part in the device's lighting.
class CLight : public CSceneObject {
 public:
  CLight() = default;
  ~CLight() override;

  // Nothing to prepare in the model; 0.
  int init(CRenderDevice* device, CScene* scene) override;
  int Load(CStream& stream) override;
  int Save(FileSaver& saver) override;
  // Every frame, light `index` of the scene's list: a point light with its
  // range flag registers itself. Always 1, so the renderer's index stays the
  // light's list position.
  virtual uint8_t addToDevice(CRenderDevice* device, int index);

  int32_t lightType() const { return lightType_; }
  void setLightType(int32_t type) { lightType_ = type; }
  CSceneObject* target() const { return target_.get(); }
  void setTarget(std::unique_ptr<CSceneObject> target) { target_ = std::move(target); }
  const CColour4& colour() const { return colour_; }
  void setColour(const CColour4& colour) { colour_ = colour; }
  float intensity() const { return intensity_; }
  void setIntensity(float intensity) { intensity_ = intensity; }
  const float* cone() const { return cone_; }
  void setCone(float first, float second);
  uint8_t rangeFlag() const { return rangeFlag_; }
  const float* range() const { return range_; }
  void setRange(uint8_t flag, float first, float second);
  const float* attenuation() const { return attenuation_; }
  void setAttenuation(float a0, float a1, float a2);

  bool takesPartInLighting() const { return lightType_ == kLightPoint && rangeFlag_ != 0; }

 protected:
  // Hands the light's values to the device at `index`; the renderer's class does it.
  virtual void registerDeviceLight(CRenderDevice* device, int index);

 private:
  void readRange(CStream& stream);

  int32_t lightType_ = 0;
  std::unique_ptr<CSceneObject> target_;
  CColour4 colour_;
  float intensity_ = 0.0f;
  float cone_[2] = {0.0f, 0.0f};
  uint8_t rangeFlag_ = 0;
  float range_[2] = {0.0f, 0.0f};
  uint8_t keptByte_ = 0;
  float attenuation_[3] = {0.0f, 0.0f, 0.0f};
};
