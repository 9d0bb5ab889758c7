#include "maths/controller.h"

#include <algorithm>
#include <cmath>

#include "core/error_log.h"

namespace {

// By time, NaN last. A comparison that never reports equality (as the
// classic qsort callback "1 when greater, else -1") is no ordering at all and
// lets sort routines run off the array; this one is a strict weak ordering,
// and the stable sort keeps keys with equal times in insertion order.
bool EarlierKey(const CKey* a, const CKey* b) {
  if (std::isnan(b->time)) return !std::isnan(a->time);
  return a->time < b->time;
}

bool StrictlyIncreasing(const std::vector<CKey*>& keys) {
  for (size_t i = 1; i < keys.size(); ++i)
    if (!(keys[i - 1]->time < keys[i]->time)) return false;
  return true;
}

// numerator / denominator, with a zero span contributing nothing instead of
// dividing by zero (keys that share a time).
float SpanRatio(float numerator, float denominator) {
  if (denominator == 0.0f) return 0.0f;
  return numerator / denominator;
}

}  // namespace

CController::~CController() {
  for (CKey* key : keys_) deleter_(key);
}

int CController::SortKeys(int index) { return SortKeysMatching(index, nullptr); }

int CController::SortKeysMatching(int index, bool (*sameValue)(const CKey*, const CKey*)) {
  if (keys_.empty() || index < 0 || index >= KeyCount()) {
    ShowWarning("LibMATHS : SortKeys : bad index");
    index = 0;
  }
  if (keys_.empty()) {
    ShowWarning("LibMATHS : SortKeys : Cannot retrieve selected key");
    return 0;
  }
  CKey* selected = keys_[static_cast<size_t>(index)];
  const float time = selected->time;

  // Keys arriving in order (as from a file) leave the list as it is, without
  // a sort per key.
  if (!StrictlyIncreasing(keys_)) std::stable_sort(keys_.begin(), keys_.end(), EarlierKey);

  for (size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i]->time == time && (!sameValue || sameValue(keys_[i], selected))) return static_cast<int>(i);
  }
  ShowWarning("LibMATHS : SortKeys : Cannot retrieve selected key");
  return 0;
}

int CController::AddKey(CKey* key) {
  keys_.push_back(key);
  const int index = SortKeys(KeyCount() - 1);
  ComputeTangents();
  return index;
}

int CController::FindSegment(float t, float* u) const {
  int segment = -1;
  float local = -1.0f;
  const int n = KeyCount();
  if (n == 1 || (n > 1 && t < keys_[0]->time)) {
    segment = 0;
  } else if (n > 1 && t >= keys_[static_cast<size_t>(n - 1)]->time) {
    segment = n - 1;
    local = 2.0f;
  } else {
    for (int i = 0; i + 1 < n; ++i) {
      const float t0 = keys_[static_cast<size_t>(i)]->time;
      const float t1 = keys_[static_cast<size_t>(i + 1)]->time;
      if (t0 <= t && t < t1) {
        segment = i;
        local = (t - t0) / (t1 - t0);
        break;
      }
    }
  }
  if (u) *u = local;
  return segment;
}

float Ease(float u, float a, float b) {
  const float s = a + b;
  if (s == 0.0f) return u;
  if (s > 1.0f) {
    a = a / s;
    b = b / s;
  }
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

void ComputeTCBChannelTangents(const std::vector<CKey*>& keys, int c, float (*value)(const TCBKey*, int)) {
  const int n = static_cast<int>(keys.size());
  if (n < 2) return;
  auto key = [&keys](int i) { return static_cast<TCBKey*>(keys[static_cast<size_t>(i)]); };
  if (n == 2) {
    TCBKey* k0 = key(0);
    TCBKey* k1 = key(1);
    const float d = value(k1, c) - value(k0, c);
    k0->outTangent[c] = d * (1.0f - k0->tension);
    k1->inTangent[c] = d * (1.0f - k1->tension);
    return;
  }
  for (int i = 1; i < n - 1; ++i) {
    TCBKey* prev = key(i - 1);
    TCBKey* k = key(i);
    TCBKey* next = key(i + 1);
    const float dm = value(k, c) - value(prev, c);
    const float dp = value(next, c) - value(k, c);
    const float span = next->time - prev->time;
    const float tension = 1.0f - k->tension;
    const float inSum = tension * (1.0f - k->continuity) * (1.0f + k->bias) * dm +
                        tension * (1.0f + k->continuity) * (1.0f - k->bias) * dp;
    const float outSum = tension * (1.0f + k->continuity) * (1.0f + k->bias) * dm +
                         tension * (1.0f - k->continuity) * (1.0f - k->bias) * dp;
    k->inTangent[c] = SpanRatio(inSum * (k->time - prev->time), span);
    k->outTangent[c] = SpanRatio(outSum * (next->time - k->time), span);
  }
  {
    TCBKey* k0 = key(0);
    TCBKey* k1 = key(1);
    TCBKey* k2 = key(2);
    const float d1 = value(k1, c) - value(k0, c);
    const float d2 = value(k2, c) - value(k0, c);
    const float ratio = SpanRatio(k1->time - k0->time, 2.0f * (k2->time - k0->time));
    k0->outTangent[c] = (1.5f * (d1 - 0.5f * d2) + d2 * (0.25f - ratio + 0.5f)) * (1.0f - k0->tension);
  }
  {
    TCBKey* k = key(n - 1);
    TCBKey* k1 = key(n - 2);
    TCBKey* k2 = key(n - 3);
    const float d1 = value(k, c) - value(k1, c);
    const float d2 = value(k, c) - value(k2, c);
    const float ratio = SpanRatio(k->time - k1->time, 2.0f * (k->time - k2->time));
    k->inTangent[c] = (1.5f * (d1 - 0.5f * d2) + d2 * (0.25f - ratio + 0.5f)) * (1.0f - k->tension);
  }
}
