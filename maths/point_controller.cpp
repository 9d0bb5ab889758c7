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

int CTCBPointController::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    if (stream.ChunkId() == kPointKeysChunk) LoadKeyRecords<TCBPointKey>(stream);
    stream.CloseChunk();
  }
  return 0;
}

int CTCBPointController::Save(FileSaver& saver) {
  SaveKeyRecords<TCBPointKey>(saver, kPointKeysChunk);
  return 0;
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

int CTCBPointController::AddKey(float time, const CVector3& value) {
  auto* key = new TCBPointKey;
  key->time = time;
  key->value = value;
  return CController::AddKey(key);
}

int CSampledPointController::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    if (stream.ChunkId() == kPointKeysChunk) LoadKeyRecords<SampledPointKey>(stream);
    stream.CloseChunk();
  }
  return 0;
}

int CSampledPointController::Save(FileSaver& saver) {
  SaveKeyRecords<SampledPointKey>(saver, kPointKeysChunk);
  return 0;
}

CVector3 CSampledPointController::Evaluate(float t) const {
  float u;
  const int segment = FindSegment(t, &u);
  if (segment < 0) return CVector3();
  return Key(u < 0.0f ? 0 : segment)->value;
}

int CSampledPointController::AddKey(float time, const CVector3& value) {
  auto* key = new SampledPointKey;
  key->time = time;
  key->value = value;
  return CController::AddKey(key);
}
