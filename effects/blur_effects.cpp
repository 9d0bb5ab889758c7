/*
 * Blurs a layer's picture, with class data in static rows and the work in small Draw steps. Init
 * reads the parameters, then the base class's Render hands Draw the device's frame surface on each
 * frame. The fixed-radius classes share one Init and differ only in the blur they call, while the
 * synchronised ones work out a new radius from Level in each Draw. Depth of field also owns a
 * private surface that lives from Init to Release, and draws nothing without it.
 */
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
// The position here is the parameter index: HasParams checks the kinds in this order and
// PEDepthOfField::Init reads 0, 1 and 2, so a reordering must change both places.
const ParamInfo kDepthParams[] = {{kParamFloat, "Distance"}, {kParamInt, "Blur"}, {kParamBool, "TestMode"}};

}  // namespace

// --- classes -------------------------------------------------------------------------

const EffectClassRow PEBoxBlurEffect::kClass = {
    "PEBoxBlurEffect", kPostEffect, nullptr, kRadiusParams, 0, MakeEffect<PEBoxBlurEffect>,
};
const EffectClassRow PEBlurHEffect::kClass = {
    "PEBlurHEffect", kPostEffect, nullptr, kRadiusParams, 0, MakeEffect<PEBlurHEffect>,
};
const EffectClassRow PEBlurVEffect::kClass = {
    "PEBlurVEffect", kPostEffect, nullptr, kRadiusParams, 0, MakeEffect<PEBlurVEffect>,
};
const EffectClassRow PEDepthOfField::kClass = {
    "PEDepthOfField", kPostEffect, nullptr, kDepthParams, 0, MakeEffect<PEDepthOfField>,
};
const EffectClassRow PEBlurSyncHEffect::kClass = {
    "PEBlurSyncHEffect", kPostEffect, nullptr, kSyncParams, 1, MakeEffect<PEBlurSyncHEffect>,
};
const EffectClassRow PEBlurSyncVEffect::kClass = {
    "PEBlurSyncVEffect", kPostEffect, nullptr, kSyncParams, 1, MakeEffect<PEBlurSyncVEffect>,
};

// --- fixed radius -------------------------------------------------------------------

int CFixedBlurEffect::Init() {
  // IntParam gives null for a missing parameter or one of another kind, so this check must come
  // before the value is read.
  if (!HasParams()) return kBadParameter;
  radius = IntParam(0)->value;
  return kOk;
}

int PEBoxBlurEffect::Draw(TKSurface& layer, const CPartTime&) {
  layer.BoxBlur(static_cast<uint32_t>(radius));
  return kOk;
}

int PEBlurHEffect::Draw(TKSurface& layer, const CPartTime&) {
  layer.BlurH(static_cast<uint32_t>(radius));
  return kOk;
}

int PEBlurVEffect::Draw(TKSurface& layer, const CPartTime&) {
  layer.BlurV(static_cast<uint32_t>(radius));
  return kOk;
}

// --- synchronised radius -------------------------------------------------------------

PEBlurSyncHEffect::PEBlurSyncHEffect() : CSyncLevelEffect(kClass, 255.0f, 254) {}

// The radius is recomputed per frame: curve 0.5 and synchro 0.25 give trunc(191.25) = 191, and a
// sum of 1 or more gives 254.
int PEBlurSyncHEffect::Draw(TKSurface& layer, const CPartTime& time) {
  layer.BlurH(Level(time.progress));
  return kOk;
}

// Half the range of the horizontal class: curve 0.5 and synchro 0.25 give 96 here.
PEBlurSyncVEffect::PEBlurSyncVEffect() : CSyncLevelEffect(kClass, 128.0f, 127) {}

int PEBlurSyncVEffect::Draw(TKSurface& layer, const CPartTime& time) {
  layer.BlurV(Level(time.progress));
  return kOk;
}

// --- depth of field -------------------------------------------------------------------

PEDepthOfField::PEDepthOfField() : CBuiltinEffect(kClass) {}
// Defined here because the header only declares TKSurface, and deleting through the unique_ptr
// needs the complete type.
PEDepthOfField::~PEDepthOfField() = default;

int PEDepthOfField::Init() {
  if (!HasParams()) return kBadParameter;
  distance = FloatParam(0)->value;
  radius = IntParam(1)->value;
  testMode = BoolParam(2)->value;
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  // Takes the layer's size as it is now; running Init again replaces an earlier surface.
  blurred = std::make_unique<TKSurface>(layer->width, layer->height);
  return kOk;
}

void PEDepthOfField::Release() { blurred.reset(); }

int PEDepthOfField::Draw(TKSurface& layer, const CPartTime&) {
  // The private copy was made for the device of Init; a smaller layer or
  // depth buffer is never read past its end.
  if (!blurred || layer.PixelCount() < blurred->PixelCount() || device->pixelCount < blurred->PixelCount()) return kOk;
  // Copied anew each frame, so the blur touches only the copy and the layer stays sharp for the
  // mix.
  blurred->CopyFrom(layer);
  blurred->BoxBlur(static_cast<uint32_t>(radius));

  // Distance 0.5 gives 128, and 1.0 gives 256.
  const int64_t focus = float_convert::RoundNearestSaturated(distance * 256.0f);  // distance in 8.8
  // The private copy's pixel count is the bound for all three buffers, as the check above ensured
  // that none is smaller.
  DepthMix(layer.pixels, blurred->pixels, device->depth(), blurred->PixelCount(), focus, testMode);
  return kOk;
}
