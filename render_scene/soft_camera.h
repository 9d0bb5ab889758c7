#pragma once

#include "scene/camera.h"

// A camera that hands its view to the device: view matrix and the direction
// of the directional light.
class CSoftCamera : public CCamera {
 public:
  void draw(CRenderDevice* device) override;
};
