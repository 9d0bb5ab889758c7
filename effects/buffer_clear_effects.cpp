/*
 * Wipes one of a layer's two buffers: one effect fills the picture with the colour that Init took
 * from parameter 0, the other clears the device's depth buffer. Neither looks at the time.
 */
#include "effects/buffer_clear_effects.h"

#include "core/error_log.h"
#include "render/render_device.h"

namespace {
// The colour parameter has no name.
const ParamInfo kBufferClearParams[] = {{kParamColor, nullptr}};
}  // namespace

const EffectClassRow BufferClearEffect::kClass = {
    "BufferClearEffect",           kPlainEffect, "Clear the buffer of the current layer", kBufferClearParams, 0,
    MakeEffect<BufferClearEffect>,
};

int BufferClearEffect::Init() {
  if (!HasParams()) return kBadParameter;
  colour = ColorParam(0)->value;
  return kOk;
}

int BufferClearEffect::Draw(TKSurface& layer, const CPartTime&) {
  layer.Fill(colour);
  return kOk;
}

const EffectClassRow BufferClearZEffect::kClass = {
    "BufferClearZEffect",           kPlainEffect, "Clear the Z-Buffer of the current layer", {}, 0,
    MakeEffect<BufferClearZEffect>,
};

int BufferClearZEffect::Init() { return kOk; }

// The device needs no null check, because Render calls Draw only after Layer() has found one.
int BufferClearZEffect::Draw(TKSurface&, const CPartTime&) {
  device->clearDepth();
  return kOk;
}
