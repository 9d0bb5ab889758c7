#include "render_scene/soft_light.h"

#include <algorithm>

namespace {

constexpr float kProjectorFieldOfView = 57.295826f;  // one radian, in degrees
constexpr uint32_t kSpotSize = 135;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;

}  // namespace

int CSoftLight::init(CRenderDevice* device, CScene* scene) {
  const int result = CLight::init(device, scene);
  if (lightType() != kLightPoint) createProjector();
  return result;
}

void CSoftLight::createProjector() {
  projector_ = std::make_unique<CRenderDevice>(kProjectorSize, kProjectorSize);
  projector_->init();
  projector_->setFieldOfView(kProjectorFieldOfView);
  // 0 at the spot's centre, 255 outside it: subtracted from the shadow image,
  // it fades the shadow towards the rim.
  projectorTexture_ = std::make_unique<CTexture>(kProjectorSize, kProjectorSize);
  RadialSpot(*projectorTexture_, kSpotSize);
  GradientRemap(*projectorTexture_, kWhite, kBlack);
}

uint8_t CSoftLight::shadowGrey() const {
  const float density = std::clamp(intensity(), 0.0f, 1.0f);
  const float grey = density * 255.0f;
  return grey > 0.0f ? static_cast<uint8_t>(grey) : 0;  // NaN gives no shadow
}

// The device reads the type, the world position, the range and the fall-off
// exponent (attenuation 0, which the light's intensity gives).
DeviceLight CSoftLight::deviceLight() const {
  DeviceLight light;
  light.type = kLightPoint;
  const CColour4& c = colour();
  light.colour[0] = c.r;
  light.colour[1] = c.g;
  light.colour[2] = c.b;
  light.colour[3] = c.a;
  light.position = position();
  light.range = range()[1];
  light.attenuation0 = intensity();
  light.attenuation1 = attenuation()[1];
  light.attenuation2 = attenuation()[2];
  return light;
}

void CSoftLight::registerDeviceLight(CRenderDevice* device, int index) {
  if (!device) return;
  const DeviceLight light = deviceLight();
  device->setLight(index, &light);
}
