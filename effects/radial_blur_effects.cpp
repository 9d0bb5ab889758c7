/*
 * Reads blur strength, intensity and centre from the parameters and hands them to the layer's
 * RadialBlur as four integers. The fixed effect copies its integers once in Init and passes the
 * same ones every frame. The spline effect keeps curve pointers instead, and its Draw calls
 * Compute to turn them into integers for the part's progress and the layer's current size.
 */
#include "effects/radial_blur_effects.h"

#include "core/error_log.h"
#include "core/float_convert.h"
#include "render/render_device.h"
#include "surface/surface.h"

namespace {

// Init fetches parameters by index, so the order of these rows has to match the indices used
// there.
const ParamInfo kRadialParams[] = {
    {kParamInt, "Blur"}, {kParamInt, "Intensity"}, {kParamPosition, "PositionX"}, {kParamPosition, "PositionY"}};
const ParamInfo kRadialSplineParams[] = {{kParamCurve, "Blur"}, {kParamCurve, "Intensity"}, {kParamCurve2, "Position"}};

}  // namespace

const EffectClassRow PERadialBlurEffect::kClass = {
    "PERadialBlurEffect", kPostEffect, nullptr, kRadialParams, 0, MakeEffect<PERadialBlurEffect>,
};
const EffectClassRow PERadialBlurSplineEffect::kClass = {
    "PERadialBlurSplineEffect", kPostEffect, nullptr, kRadialSplineParams, 0, MakeEffect<PERadialBlurSplineEffect>,
};

int PERadialBlurEffect::Init() {
  if (!HasParams()) return kBadParameter;
  blur = IntParam(0)->value;
  intensity = IntParam(1)->value;
  positionX = IntParam(2)->value;
  positionY = IntParam(3)->value;
  return kOk;
}

int PERadialBlurEffect::Draw(TKSurface& layer, const CPartTime&) {
  layer.RadialBlur(static_cast<uint32_t>(blur), static_cast<uint32_t>(intensity), static_cast<uint32_t>(positionX),
                   static_cast<uint32_t>(positionY));
  return kOk;
}

int PERadialBlurSplineEffect::Init() {
  if (!HasParams()) return kBadParameter;
  const CCurve2Value* position = Curve2Param(2);
  blurCurve = CurveParam(0);
  intensityCurve = CurveParam(1);
  // Borrowed pointers: the parameter value keeps owning both curves and must outlive their use
  // here.
  positionX = position->first.get();
  positionY = position->second.get();
  return kOk;
}

void PERadialBlurSplineEffect::Compute(float p, int width, int height) {
  // A curve value of 0.5 gives 127.5, cut to 127; values outside 0..1 end at 0 or 255. The lower
  // limit also keeps Draw's casts to unsigned from wrapping.
  blurWeight = float_convert::TruncClamped(EvaluateCurve(blurCurve, p) * 255.0f, 0, 255);
  selfWeight = float_convert::TruncClamped(EvaluateCurve(intensityCurve, p) * 255.0f, 0, 255);
  centreX = float_convert::TruncClamped(static_cast<float>(width) * EvaluateCurve(positionX, p), 0, width);
  centreY = float_convert::TruncClamped(static_cast<float>(height) * EvaluateCurve(positionY, p), 0, height);
}

int PERadialBlurSplineEffect::Draw(TKSurface& layer, const CPartTime& time) {
  Compute(time.progress, layer.width, layer.height);
  // A centre of width or height is limited to the last column or row there.
  layer.RadialBlur(static_cast<uint32_t>(blurWeight), static_cast<uint32_t>(selfWeight), static_cast<uint32_t>(centreX),
                   static_cast<uint32_t>(centreY));
  return kOk;
}
