#include "effects/blur_effects.h"

#include <algorithm>

#include "core/error_log.h"
#include "core/float_convert.h"
#include "render/render_device.h"
#include "surface/depth_mix.h"
#include "surface/surface.h"

namespace {

const ParamInfo kRadiusParams[] = {{kParamInt, "Blur"}};
const ParamInfo kSyncParams[] = {{kParamCurve, "Blur"}};
const ParamInfo kDepthParams[] = {{kParamFloat, "Distance"}, {kParamInt, "Blur"}, {kParamBool, "TestMode"}};

}  // namespace

// --- fixed radius -------------------------------------------------------------------

CFixedBlurEffect::CFixedBlurEffect() : CBuiltinEffect(kRadiusParams, 0) {}

int CFixedBlurEffect::Init() {
  CIntValue* value = IntParam(0);
  if (!value) return kBadParameter;
  radius = value->value;
  return kOk;
}

int PEBoxBlurEffect::Render(const CPartTime&) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  layer->BoxBlur(static_cast<uint32_t>(radius));
  return kOk;
}

int PEBlurHEffect::Render(const CPartTime&) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  layer->BlurH(static_cast<uint32_t>(radius));
  return kOk;
}

int PEBlurVEffect::Render(const CPartTime&) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  layer->BlurV(static_cast<uint32_t>(radius));
  return kOk;
}

// --- synchronised radius -------------------------------------------------------------

PEBlurSyncHEffect::PEBlurSyncHEffect() : CSyncLevelEffect(kSyncParams, 255.0f, 254) {}

int PEBlurSyncHEffect::Render(const CPartTime& time) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  layer->BlurH(Level(time.progress));
  return kOk;
}

PEBlurSyncVEffect::PEBlurSyncVEffect() : CSyncLevelEffect(kSyncParams, 128.0f, 127) {}

int PEBlurSyncVEffect::Render(const CPartTime& time) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  layer->BlurV(Level(time.progress));
  return kOk;
}

// --- depth of field -------------------------------------------------------------------

PEDepthOfField::PEDepthOfField() : CBuiltinEffect(kDepthParams, 0) {}
PEDepthOfField::~PEDepthOfField() = default;

int PEDepthOfField::Init() {
  CFloatValue* distanceValue = FloatParam(0);
  if (!distanceValue) return kBadParameter;
  CIntValue* blurValue = IntParam(1);
  if (!blurValue) return kBadParameter;
  CBoolValue* testValue = BoolParam(2);
  if (!testValue) return kBadParameter;
  distance = distanceValue->value;
  radius = blurValue->value;
  testMode = testValue->value;
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  blurred = std::make_unique<TKSurface>(layer->width, layer->height);
  return kOk;
}

void PEDepthOfField::Release() { blurred.reset(); }

int PEDepthOfField::Render(const CPartTime&) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  // The private copy was made for the device of Init; a smaller layer or
  // depth buffer is never read past its end.
  if (!blurred || layer->PixelCount() < blurred->PixelCount() || device->pixelCount < blurred->PixelCount()) return kOk;
  blurred->CopyFrom(*layer);
  blurred->BoxBlur(static_cast<uint32_t>(radius));

  const int64_t focus = float_convert::RoundNearestSaturated(distance * 256.0f);  // distance in 8.8
  DepthMix(layer->pixels, blurred->pixels, device->depth(), blurred->PixelCount(), focus, testMode);
  return kOk;
}

// --- descriptors --------------------------------------------------------------------

ClassDesc* PEBoxBlurEffectDesc() {
  static TPostEffectClassDesc<PEBoxBlurEffect> desc("PEBoxBlurEffect");
  return &desc;
}

ClassDesc* PEBlurHEffectDesc() {
  static TPostEffectClassDesc<PEBlurHEffect> desc("PEBlurHEffect");
  return &desc;
}

ClassDesc* PEBlurVEffectDesc() {
  static TPostEffectClassDesc<PEBlurVEffect> desc("PEBlurVEffect");
  return &desc;
}

ClassDesc* PEDepthOfFieldDesc() {
  static TPostEffectClassDesc<PEDepthOfField> desc("PEDepthOfField");
  return &desc;
}

ClassDesc* PEBlurSyncHEffectDesc() {
  static TPostEffectClassDesc<PEBlurSyncHEffect> desc("PEBlurSyncHEffect");
  return &desc;
}

ClassDesc* PEBlurSyncVEffectDesc() {
  static TPostEffectClassDesc<PEBlurSyncVEffect> desc("PEBlurSyncVEffect");
  return &desc;
}
