/*
 * Recolours the layer's pixels as post effects. Init fetches colours and curves, and Draw
 * evaluates the curves at the part's progress. Intensify, darken and fade turn curve plus synchro
 * into a level for a surface operation, and invert is switched by its synchro alone. Fog works
 * differently: it loops over the pixels itself and picks each one's result from the depth buffer.
 */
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
// Init reads these by index, so the colour must keep place 0 even though Draw does not use it.
const ParamInfo kFogParams[] = {{kParamColor, "Color"}, {kParamCurve, "NearDistance"}, {kParamCurve, "FarDistance"}};

}  // namespace

// --- classes -------------------------------------------------------------------------

const EffectClassRow PEFogEffect::kClass = {
    "PEFogEffect", kPostEffect, "Fog : Attention : Alpha will NOT be foged", kFogParams, 0, MakeEffect<PEFogEffect>,
};
const EffectClassRow PEIntensEffect::kClass = {
    "PEIntensEffect", kPostEffect, nullptr, kIntensParams, 1, MakeEffect<PEIntensEffect>,
};
const EffectClassRow PEDarkEffect::kClass = {
    "PEDarkEffect", kPostEffect, nullptr, kDarkParams, 1, MakeEffect<PEDarkEffect>,
};
// No parameters but one synchro, which is the effect's only input.
const EffectClassRow PEInvertEffect::kClass = {
    "PEInvertEffect", kPostEffect, nullptr, {}, 1, MakeEffect<PEInvertEffect>,
};
const EffectClassRow PEFadeToEffect::kClass = {
    "PEFadeToEffect", kPostEffect, nullptr, kFadeParams, 1, MakeEffect<PEFadeToEffect>,
};

// --- intensify / darken -------------------------------------------------------------

PEIntensEffect::PEIntensEffect() : CSyncLevelEffect(kClass, 255.0f, 254) {}

int PEIntensEffect::Draw(TKSurface& layer, const CPartTime& time) {
  layer.Intensify(Level(time.progress));
  return kOk;
}

PEDarkEffect::PEDarkEffect() : CSyncLevelEffect(kClass, 255.0f, 254) {}

int PEDarkEffect::Draw(TKSurface& layer, const CPartTime& time) {
  layer.Darken(Level(time.progress));
  return kOk;
}

// --- invert ----------------------------------------------------------------------------

int PEInvertEffect::Init() { return kOk; }

// A switch, not a blend: a synchro of 0.5 inverts just as fully as 0.01 does.
int PEInvertEffect::Draw(TKSurface& layer, const CPartTime&) {
  if (GetSynchroValue(0) >= 0.01f) layer.Invert();
  return kOk;
}

// --- fade ------------------------------------------------------------------------------

int PEFadeToEffect::Init() {
  if (!HasParams()) return kBadParameter;
  colour = ColorParam(0)->value;
  curve = CurveParam(1);
  return kOk;
}

// The top is 255 here, not the 254 of the intensify and darken classes: a sum of 1 or more gives
// 255, and 0.5 plus 0.25 gives 191.
uint32_t PEFadeToEffect::Level(float progress) const {
  return static_cast<uint32_t>(SyncLevel(curve, progress, GetSynchroValue(0), 255.0f, 255.0f, 255));
}

int PEFadeToEffect::Draw(TKSurface& layer, const CPartTime& time) {
  layer.FadeTo(Level(time.progress), colour);
  return kOk;
}

// --- fog -------------------------------------------------------------------------------

int PEFogEffect::Init() {
  if (!HasParams()) return kBadParameter;
  colour = ColorParam(0)->value;
  nearDistance = CurveParam(1);
  farDistance = CurveParam(2);
  return kOk;
}

// Nearer distances give larger limits: 0 gives 65536 and 0.25 gives 49152. From 1.0 up the result
// is 6554, as for 0.9, so the limit does not fall to 0 or below.
int64_t PEFogEffect::Limit(float distance) {
  if (distance >= 1.0f) distance = 0.9f;
  return float_convert::RoundNearestSaturated((1.0f - distance) * 65536.0f);
}

int PEFogEffect::Draw(TKSurface& layer, const CPartTime& time) {
  const float p = time.progress;
  const int64_t nearLimit = Limit(EvaluateCurve(nearDistance, p));
  const int64_t farLimit = Limit(EvaluateCurve(farDistance, p));
  const uint32_t nearFactor = static_cast<uint32_t>(nearLimit);
  const uint32_t* depth = device->depth();
  uint32_t* px = layer.pixels;
  // The smaller of both sizes, so neither the picture nor the depth buffer is passed at its end.
  const int count = std::min(layer.PixelCount(), device->pixelCount);
  for (int i = 0; i < count; ++i) {
    const uint32_t d = depth[i];
    const uint32_t z16 = d >> 16;
    // Larger depth values are nearer, so pixels in front of the near distance keep their picture.
    // At near distance 0 the limit is 65536, above any 16-bit value, and no pixel is kept this
    // way.
    if (static_cast<int64_t>(z16) > nearLimit) continue;
    if (static_cast<int64_t>(d) <= farLimit) {
      px[i] = 0x000000FFu;  // pure blue, alpha 0: farther than the fog, or nothing drawn
      continue;
    }
    // With near distance 0.25 the factor is 49152: z16 = 256 gives 192, and from 342 up the result
    // exceeds 255 and is capped.
    uint32_t g = (z16 * nearFactor) >> 16;
    if (g > 255) g = 255;
    // Copies the grey into red, green and blue and leaves alpha 0: 192 becomes 0x00C0C0C0.
    px[i] = g * 0x010101u;
  }
  return kOk;
}
