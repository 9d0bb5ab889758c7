/*
 * Shared arithmetic for the tracks: checks the index a sort starts from, and turns a segment's u
 * into a value, through Ease where a track eases and then through Hermite.
 */
#include "maths/controller.h"

#include <cmath>

#include "core/error_log.h"

int CController::CheckedSortIndex(int index, int count) {
  if (count == 0 || index < 0 || index >= count) {
    ShowWarning("LibMATHS : SortKeys : bad index");
    index = 0;
  }
  if (count == 0) {
    WarnSelectedKeyLost();
    return -1;
  }
  return index;
}

void CController::WarnSelectedKeyLost() { ShowWarning("LibMATHS : SortKeys : Cannot retrieve selected key"); }

int CController::FindSegment(float t, float* u) const {
  return FindKeySegment(
      KeyCount(), [this](int i) { return GetKey(i)->time; }, t, u);
}

float Ease(float u, float a, float b) {
  const float s = a + b;
  if (s == 0.0f) return u;
  if (s > 1.0f) {
    a = a / s;
    b = b / s;
  }
  // The cruise runs at speed 2h, chosen so that the three phases together cover exactly 1: a = b =
  // 0.5 gives h = 1, and u = 0.25 gives 0.125. For u in [0, 1) a zero a or b is never divided by.
  const float h = 1.0f / (2.0f - a - b);
  if (u < a) return u * u * h / a;
  if (u < 1.0f - b) return h * (2.0f * u - a);
  const float r = 1.0f - u;
  return 1.0f - r * r * h / b;
}

float Hermite(float u, float value0, float outTangent0, float value1, float inTangent1) {
  const float u2 = u * u;
  const float u3 = u2 * u;
  const float h1 = 2.0f * u3 - 3.0f * u2 + 1.0f;
  const float h2 = 3.0f * u2 - 2.0f * u3;
  const float h3 = u3 - 2.0f * u2 + u;
  const float h4 = u3 - u2;
  return h1 * value0 + h3 * outTangent0 + h2 * value1 + h4 * inTangent1;
}
