#include "effects/colour_effects.h"

#include <algorithm>

#include "core/error_log.h"
#include "core/float_convert.h"
#include "render/render_device.h"
#include "surface/surface.h"

namespace {

const ParamInfo kIntensParams[] = {{kParamCurve, "Intensity spline"}};
const ParamInfo kDarkParams[] = {{kParamCurve, "Darkness spline"}};
const ParamInfo kFadeParams[] = {{kParamColor, "Color"}, {kParamCurve, "Fade spline"}};
const ParamInfo kFogParams[] = {{kParamColor, "Color"}, {kParamCurve, "NearDistance"}, {kParamCurve, "FarDistance"}};

}  // namespace

// --- intensify / darken -------------------------------------------------------------

PEIntensEffect::PEIntensEffect() : CSyncLevelEffect(kIntensParams, 255.0f, 254) {}

int PEIntensEffect::Render(const CPartTime& time) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  layer->Intensify(Level(time.progress));
  return kOk;
}

PEDarkEffect::PEDarkEffect() : CSyncLevelEffect(kDarkParams, 255.0f, 254) {}

int PEDarkEffect::Render(const CPartTime& time) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  layer->Darken(Level(time.progress));
  return kOk;
}

// --- invert ----------------------------------------------------------------------------

PEInvertEffect::PEInvertEffect() : CBuiltinEffect(1) {}

int PEInvertEffect::Init() { return kOk; }

int PEInvertEffect::Render(const CPartTime&) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  if (GetSynchroValue(0) >= 0.01f) layer->Invert();
  return kOk;
}

// --- fade ------------------------------------------------------------------------------

PEFadeToEffect::PEFadeToEffect() : CBuiltinEffect(kFadeParams, 1) {}

int PEFadeToEffect::Init() {
  CColorValue* colourValue = ColorParam(0);
  if (!colourValue) return kBadParameter;
  CTCBFloatController* fade = CurveParam(1);
  if (!fade) return kBadParameter;
  colour = colourValue->value;
  curve = fade;
  return kOk;
}

uint32_t PEFadeToEffect::Level(float progress) const {
  return static_cast<uint32_t>(SyncLevel(curve, progress, GetSynchroValue(0), 255.0f, 255.0f, 255));
}

int PEFadeToEffect::Render(const CPartTime& time) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  layer->FadeTo(Level(time.progress), colour);
  return kOk;
}

// --- fog -------------------------------------------------------------------------------

PEFogEffect::PEFogEffect() : CBuiltinEffect(kFogParams, 0) {}

int PEFogEffect::Init() {
  CColorValue* colourValue = ColorParam(0);
  if (!colourValue) return kBadParameter;
  CTCBFloatController* nearCurve = CurveParam(1);
  if (!nearCurve) return kBadParameter;
  CTCBFloatController* farCurve = CurveParam(2);
  if (!farCurve) return kBadParameter;
  colour = colourValue->value;
  nearDistance = nearCurve;
  farDistance = farCurve;
  return kOk;
}

int64_t PEFogEffect::Limit(float distance) {
  if (distance >= 1.0f) distance = 0.9f;
  return float_convert::RoundNearestSaturated((1.0f - distance) * 65536.0f);
}

int PEFogEffect::Render(const CPartTime& time) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  const float p = time.progress;
  const int64_t nearLimit = Limit(EvaluateCurve(nearDistance, p));
  const int64_t farLimit = Limit(EvaluateCurve(farDistance, p));
  const uint32_t nearFactor = static_cast<uint32_t>(nearLimit);
  const uint32_t* depth = device->depth();
  uint32_t* px = layer->pixels;
  const int count = std::min(layer->PixelCount(), device->pixelCount);
  for (int i = 0; i < count; ++i) {
    const uint32_t d = depth[i];
    const uint32_t z16 = d >> 16;
    if (static_cast<int64_t>(z16) > nearLimit) continue;
    if (static_cast<int64_t>(d) <= farLimit) {
      px[i] = 0x000000FFu;  // pure blue, alpha 0: farther than the fog, or nothing drawn
      continue;
    }
    uint32_t g = (z16 * nearFactor) >> 16;
    if (g > 255) g = 255;
    px[i] = g * 0x010101u;
  }
  return kOk;
}

// --- descriptors --------------------------------------------------------------------

ClassDesc* PEFogEffectDesc() {
  static TPostEffectClassDesc<PEFogEffect> desc("PEFogEffect", "Fog : Attention : Alpha will NOT be foged");
  return &desc;
}

ClassDesc* PEIntensEffectDesc() {
  static TPostEffectClassDesc<PEIntensEffect> desc("PEIntensEffect");
  return &desc;
}

ClassDesc* PEDarkEffectDesc() {
  static TPostEffectClassDesc<PEDarkEffect> desc("PEDarkEffect");
  return &desc;
}

ClassDesc* PEInvertEffectDesc() {
  static TPostEffectClassDesc<PEInvertEffect> desc("PEInvertEffect");
  return &desc;
}

ClassDesc* PEFadeToEffectDesc() {
  static TPostEffectClassDesc<PEFadeToEffect> desc("PEFadeToEffect");
  return &desc;
}
