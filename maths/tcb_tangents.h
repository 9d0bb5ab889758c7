#pragma once

#include <vector>

#include "maths/controller.h"

namespace tcb_detail {

// numerator / denominator, with a zero span contributing nothing instead of
// dividing by zero (keys that share a time).
inline float SpanRatio(float numerator, float denominator) {
  if (denominator == 0.0f) return 0.0f;
  return numerator / denominator;
}

}  // namespace tcb_detail

// TCB tangents of one channel of a TCB track (interior keys, then the first,
// then the last). `value` reads the channel of a key.
template <typename Key>
void ComputeTCBChannelTangents(std::vector<Key>& keys, int c, float (*value)(const Key& key, int channel)) {
  using tcb_detail::SpanRatio;
  const size_t n = keys.size();
  if (n < 2) return;
  if (n == 2) {
    Key& k0 = keys[0];
    Key& k1 = keys[1];
    const float d = value(k1, c) - value(k0, c);
    k0.outTangent[c] = d * (1.0f - k0.tension);
    k1.inTangent[c] = d * (1.0f - k1.tension);
    return;
  }
  for (size_t i = 1; i < n - 1; ++i) {
    const Key& prev = keys[i - 1];
    Key& k = keys[i];
    const Key& next = keys[i + 1];
    const float dm = value(k, c) - value(prev, c);
    const float dp = value(next, c) - value(k, c);
    const float span = next.time - prev.time;
    const float tension = 1.0f - k.tension;
    const float inSum =
        tension * (1.0f - k.continuity) * (1.0f + k.bias) * dm + tension * (1.0f + k.continuity) * (1.0f - k.bias) * dp;
    const float outSum =
        tension * (1.0f + k.continuity) * (1.0f + k.bias) * dm + tension * (1.0f - k.continuity) * (1.0f - k.bias) * dp;
    k.inTangent[c] = SpanRatio(inSum * (k.time - prev.time), span);
    k.outTangent[c] = SpanRatio(outSum * (next.time - k.time), span);
  }
  {
    Key& k0 = keys[0];
    const Key& k1 = keys[1];
    const Key& k2 = keys[2];
    const float d1 = value(k1, c) - value(k0, c);
    const float d2 = value(k2, c) - value(k0, c);
    const float ratio = SpanRatio(k1.time - k0.time, 2.0f * (k2.time - k0.time));
    k0.outTangent[c] = (1.5f * (d1 - 0.5f * d2) + d2 * (0.25f - ratio + 0.5f)) * (1.0f - k0.tension);
  }
  {
    Key& k = keys[n - 1];
    const Key& k1 = keys[n - 2];
    const Key& k2 = keys[n - 3];
    const float d1 = value(k, c) - value(k1, c);
    const float d2 = value(k, c) - value(k2, c);
    const float ratio = SpanRatio(k.time - k1.time, 2.0f * (k.time - k2.time));
    k.inTangent[c] = (1.5f * (d1 - 0.5f * d2) + d2 * (0.25f - ratio + 0.5f)) * (1.0f - k.tension);
  }
}
