#include "effects/buffer_clear_effects.h"

#include "core/error_log.h"
#include "render/render_device.h"

namespace {
// The colour parameter has no name.
const ParamInfo kBufferClearParams[] = {{kParamColor, nullptr}};
}  // namespace

BufferClearEffect::BufferClearEffect() : CBuiltinEffect(kBufferClearParams, 0) {}

int BufferClearEffect::Init() {
  CColorValue* value = ColorParam(0);
  if (!value) return kBadParameter;
  colour = value->value;
  return kOk;
}

int BufferClearEffect::Render(const CPartTime&) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  layer->Fill(colour);
  return kOk;
}

BufferClearZEffect::BufferClearZEffect() : CBuiltinEffect(0) {}

int BufferClearZEffect::Init() { return kOk; }

int BufferClearZEffect::Render(const CPartTime&) {
  if (!device) return kFailed;
  device->clearDepth();
  return kOk;
}

ClassDesc* BufferClearEffectDesc() {
  static TEffectClassDesc<BufferClearEffect> desc("BufferClearEffect", "Clear the buffer of the current layer");
  return &desc;
}

ClassDesc* BufferClearZEffectDesc() {
  static TEffectClassDesc<BufferClearZEffect> desc("BufferClearZEffect", "Clear the Z-Buffer of the current layer");
  return &desc;
}
