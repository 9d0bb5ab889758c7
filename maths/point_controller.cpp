#include "maths/point_controller.h"

namespace {

float PointComponent(const TCBKey* key, int c) {
  const CVector3& v = static_cast<const TCBPointKey*>(key)->value;
  return c == 0 ? v.x : c == 1 ? v.y : v.z;
}

}  // namespace

void CTCBPointController::ComputeTangents() {
  for (int c = 0; c < 3; ++c) ComputeTCBChannelTangents(keys_, c, &PointComponent);
}

CVector3 CTCBPointController::Evaluate(float t) const {
  float u;
  const int segment = FindSegment(t, &u);
  if (segment < 0) return CVector3();
  if (u < 0.0f) return Key(0)->value;
  if (segment >= KeyCount() - 1) return Key(segment)->value;
  const TCBPointKey* k0 = Key(segment);
  const TCBPointKey* k1 = Key(segment + 1);
  const float e = Ease(u, k0->easeOut, k1->easeIn);
  return CVector3(Hermite(e, k0->value.x, k0->outTangent[0], k1->value.x, k1->inTangent[0]),
                  Hermite(e, k0->value.y, k0->outTangent[1], k1->value.y, k1->inTangent[1]),
                  Hermite(e, k0->value.z, k0->outTangent[2], k1->value.z, k1->inTangent[2]));
}

CVector3 CSampledPointController::Evaluate(float t) const {
  const SampledPointKey* key = HeldKey(t);
  return key ? key->value : CVector3();
}

