/*
 * Evaluates 3-vector tracks. The TCB kind runs Hermite on x, y and z separately, all with the same
 * eased parameter and with the tangents stored in the keys; the sampled kind steps from key to
 * key.
 */
#include "maths/point_controller.h"

#include "maths/tcb_tangents.h"

namespace {

float PointComponent(const TCBPointKey& key, int c) {
  const CVector3& v = key.value;
  return c == 0 ? v.x : c == 1 ? v.y : v.z;
}

}  // namespace

void CTCBPointController::ComputeTangents() {
  for (int c = 0; c < 3; ++c) ComputeTCBChannelTangents(keys_, c, &PointComponent);
}

CVector3 CTCBPointController::Evaluate(float t) const {
  return Interpolate(t, CVector3(), [](const TCBPointKey& k0, const TCBPointKey& k1, float u) {
    // With easeOut and easeIn both 0, Ease hands u back unchanged.
    const float e = Ease(u, k0.easeOut, k1.easeIn);
    return CVector3(Hermite(e, k0.value.x, k0.outTangent[0], k1.value.x, k1.inTangent[0]),
                    Hermite(e, k0.value.y, k0.outTangent[1], k1.value.y, k1.inTangent[1]),
                    Hermite(e, k0.value.z, k0.outTangent[2], k1.value.z, k1.inTangent[2]));
  });
}

CVector3 CSampledPointController::Evaluate(float t) const {
  // With keys at times 0 and 10, t = 9.9 still gives the first key's value.
  return Interpolate(t, CVector3(), [](const SampledPointKey& k0, const SampledPointKey&, float) { return k0.value; });
}
