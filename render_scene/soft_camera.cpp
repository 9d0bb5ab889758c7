/*
 * Runs the base camera's draw, then copies its view into a non-null device.
 */
#include "render_scene/soft_camera.h"

#include "render/render_device.h"

void CSoftCamera::draw(CRenderDevice* device) {
  CCamera::draw(device);
  if (!device) return;
  device->viewMatrix = viewMatrix();
  device->setLightDirection(viewDirection());
}
