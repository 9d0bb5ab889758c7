#include "render_scene/soft_light.h"

#include <algorithm>

namespace {

constexpr float kProjectorFieldOfView = 57.295826f;  // one radian, in degrees
constexpr uint32_t kSpotSize = 135;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;

DeviceLight ToDeviceLight(const LightRecord& r) {
  DeviceLight d;
  d.size = r.size;
  d.type = r.type;
  std::copy(r.colour, r.colour + 4, d.colour);
  d.position = r.position;
  d.direction = r.direction;
  d.range = r.range;
  d.falloff = r.falloff;
  d.attenuation0 = r.attenuation0;
  d.attenuation1 = r.attenuation1;
  d.attenuation2 = r.attenuation2;
  d.theta = r.theta;
  d.phi = r.phi;
  return d;
}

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

void CSoftLight::registerDeviceLight(CRenderDevice* device, int index) {
  if (!device) return;
  const DeviceLight light = ToDeviceLight(deviceLight_);
  device->setLight(index, &light);
}
