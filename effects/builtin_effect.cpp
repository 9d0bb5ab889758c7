/*
 * Carries the steps shared by the built-in effects: finding the layer before Draw, checking
 * parameters against the class row, and turning a curve plus a synchro into a whole-number level.
 */
#include "effects/builtin_effect.h"

#include <cmath>

#include "core/error_log.h"
#include "render/render_device.h"

int CBuiltinEffect::Render(const CPartTime& time) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  return Draw(*layer, time);
}

TKSurface* CBuiltinEffect::Layer() const { return device ? &device->frame() : nullptr; }

bool CBuiltinEffect::HasParams(int first) const {
  for (size_t i = static_cast<size_t>(first); i < row_.params.size(); ++i) {
    const CParamValue* value = GetParam(static_cast<int>(i));
    if (!value || value->kind != row_.params[i].kind) return false;
  }
  return true;
}

float EvaluateCurve(const CFloatController* curve, float t) { return curve ? curve->Evaluate(t) : 0.0f; }

int32_t SyncLevel(const CFloatController* curve, float p, float sync, float scale, float limit, int32_t top) {
  float e = EvaluateCurve(curve, p) * scale + sync * scale;
  if (!(e >= 0.0f)) e = 0.0f;  // below 0 (and NaN)
  // Tested before the cast, since converting a float beyond the int range is undefined. With limit
  // 255 and top 254, 254.6 truncates to 254 and 300 gives 254 too.
  if (e >= limit) return top;
  return static_cast<int32_t>(e);
}

int CSyncLevelEffect::Init() {
  curve = CurveParam(0);
  return curve ? kOk : kBadParameter;
}

uint32_t CSyncLevelEffect::Level(float progress) const {
  return static_cast<uint32_t>(SyncLevel(curve, progress, GetSynchroValue(0), scale_, scale_, top_));
}
