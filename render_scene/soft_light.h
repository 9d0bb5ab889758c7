#pragma once

#include <memory>

#include "render/render_device.h"
#include "render/texture.h"
#include "scene/light.h"

// A light for the software renderer. A point light registers its record with
// the device; every other type owns a shadow projector: a small device that
// sees the scene from the light, and the spot-shaped mask subtracted from
// what it sees.
class CSoftLight : public CLight {
 public:
  static constexpr int kProjectorSize = 256;

  // The projector for every type but the point light; 0.
  int init(CRenderDevice* device, CScene* scene) override;

  CRenderDevice* projector() const { return projector_.get(); }
  CTexture* projectorTexture() const { return projectorTexture_.get(); }
  // trunc(clamp(intensity, 0, 1) x 255).
  uint8_t shadowGrey() const;
  // The point light's record for the device, from the light's own values.
  DeviceLight deviceLight() const;

 protected:
  void registerDeviceLight(CRenderDevice* device, int index) override;

 private:
  void createProjector();

  std::unique_ptr<CRenderDevice> projector_;
  std::unique_ptr<CTexture> projectorTexture_;
};
