#include "effects/radial_blur_effects.h"

#include "core/error_log.h"
#include "core/float_convert.h"
#include "render/render_device.h"
#include "surface/surface.h"

namespace {

const ParamInfo kRadialParams[] = {
    {kParamInt, "Blur"}, {kParamInt, "Intensity"}, {kParamPosition, "PositionX"}, {kParamPosition, "PositionY"}};
const ParamInfo kRadialSplineParams[] = {{kParamCurve, "Blur"}, {kParamCurve, "Intensity"}, {kParamCurve2, "Position"}};

}  // namespace

PERadialBlurEffect::PERadialBlurEffect() : CBuiltinEffect(kRadialParams, 0) {}

int PERadialBlurEffect::Init() {
  CIntValue* values[4];
  for (int i = 0; i < 4; ++i) {
    values[i] = IntParam(i);
    if (!values[i]) return kBadParameter;
  }
  blur = values[0]->value;
  intensity = values[1]->value;
  positionX = values[2]->value;
  positionY = values[3]->value;
  return kOk;
}

int PERadialBlurEffect::Render(const CPartTime&) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  layer->RadialBlur(static_cast<uint32_t>(blur), static_cast<uint32_t>(intensity), static_cast<uint32_t>(positionX),
                    static_cast<uint32_t>(positionY));
  return kOk;
}

PERadialBlurSplineEffect::PERadialBlurSplineEffect() : CBuiltinEffect(kRadialSplineParams, 0) {}

int PERadialBlurSplineEffect::Init() {
  CTCBFloatController* blurValue = CurveParam(0);
  if (!blurValue) return kBadParameter;
  CTCBFloatController* intensityValue = CurveParam(1);
  if (!intensityValue) return kBadParameter;
  CCurve2Value* position = Curve2Param(2);
  if (!position) return kBadParameter;
  blurCurve = blurValue;
  intensityCurve = intensityValue;
  positionX = position->first.get();
  positionY = position->second.get();
  return kOk;
}

void PERadialBlurSplineEffect::Compute(float p, int width, int height) {
  blurWeight = float_convert::TruncClamped(EvaluateCurve(blurCurve, p) * 255.0f, 0, 255);
  selfWeight = float_convert::TruncClamped(EvaluateCurve(intensityCurve, p) * 255.0f, 0, 255);
  centreX = float_convert::TruncClamped(static_cast<float>(width) * EvaluateCurve(positionX, p), 0, width);
  centreY = float_convert::TruncClamped(static_cast<float>(height) * EvaluateCurve(positionY, p), 0, height);
}

int PERadialBlurSplineEffect::Render(const CPartTime& time) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  Compute(time.progress, layer->width, layer->height);
  // A centre of width or height is limited to the last column or row there.
  layer->RadialBlur(static_cast<uint32_t>(blurWeight), static_cast<uint32_t>(selfWeight),
                    static_cast<uint32_t>(centreX), static_cast<uint32_t>(centreY));
  return kOk;
}

ClassDesc* PERadialBlurEffectDesc() {
  static TPostEffectClassDesc<PERadialBlurEffect> desc("PERadialBlurEffect");
  return &desc;
}

ClassDesc* PERadialBlurSplineEffectDesc() {
  static TPostEffectClassDesc<PERadialBlurSplineEffect> desc("PERadialBlurSplineEffect");
  return &desc;
}
