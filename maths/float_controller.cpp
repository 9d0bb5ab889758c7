/*
 * Evaluates scalar tracks: the TCB kind blends neighbouring keys with Hermite on the tangents
 * stored in them, the sampled kind finds its keys directly from the time.
 */
#include "maths/float_controller.h"

#include <cmath>

#include "maths/tcb_tangents.h"

namespace {

float FloatValue(const TCBFloatKey& key, int) { return key.value; }

}  // namespace

void CTCBFloatController::ComputeTangents() { ComputeTCBChannelTangents(keys_, 0, &FloatValue); }

float CTCBFloatController::Evaluate(float t) const {
  return Interpolate(t, 0.0f, [](const TCBFloatKey& k0, const TCBFloatKey& k1, float u) {
    return Hermite(u, k0.value, k0.outTangent[0], k1.value, k1.inTangent[0]);
  });
}

float CSampledFloatController::Evaluate(float x) const {
  const int n = KeyCount();
  const float whole = floorf(x);
  // Compared as floats first: a NaN or a huge time never becomes an int.
  if (n == 0 || !(whole >= 0.0f)) return 0.0f;
  // Also keeps i + 1 below inside the list. With three keys, x = 1.25 gives 0.75 of key 1 plus
  // 0.25 of key 2.
  if (whole >= static_cast<float>(n - 1)) return Key(n - 1)->value;
  const int i = static_cast<int>(whole);
  const float f = x - whole;
  return (1.0f - f) * Key(i)->value + f * Key(i + 1)->value;
}
