#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/stream.h"

// Key records are file layouts: little-endian float32 fields packed without
// gaps, read and written byte for byte. Every kind starts with its time.
struct CKey {
  float time = 0.0f;
};

// The 60 bytes shared by every TCB key. Tangents hold up to four floats
// (a float, a 3-vector or a quaternion); their fourth elements start at 1 so
// that rotation tangents start as the identity.
struct TCBKey : CKey {
  float easeIn = 0.0f;   // ease when arriving at this key (point and rotation tracks)
  float easeOut = 0.0f;  // ease when leaving this key (point and rotation tracks)
  float bias = 0.0f;
  float continuity = 0.0f;
  float tension = 0.0f;
  float spin = 0.0f;  // extra half turns towards the next key (rotation tracks)
  float inTangent[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float outTangent[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(TCBKey) == 60);

enum ControllerType : int32_t {
  kControllerTCB = 0,
  kControllerSampled = 4,
};

// Chunk ids of the key lists and of the controller records.
enum ControllerChunk : int32_t {
  kPointKeysChunk = 102,
  kRotationKeysChunk = 104,
  kFloatKeysChunk = 106,
  kFloatRotationChunk = 107,
  kSampledRecordChunk = 209,
  kTCBRecordChunk = 210,
};

// A key track: keys kept sorted by time, each insertion re-sorting the list
// and recomputing the tangents. The keys themselves live in the concrete
// track (TKeyedController); this is what callers see of any track.
class CController {
 public:
  CController(const CController&) = delete;
  CController& operator=(const CController&) = delete;

  virtual ~CController() = default;
  // Sorts the keys by time; returns the new index of the key that was at
  // `index` (matched by time).
  virtual int SortKeys(int index) = 0;
  virtual void ComputeTangents() = 0;
  // Reads the keys from the chunks inside the currently open chunk.
  virtual int Load(CStream& stream) = 0;
  // Writes the keys as one chunk.
  virtual int Save(FileSaver& saver) = 0;

  virtual int KeyCount() const = 0;
  // The key at `index` (0 <= index < KeyCount()); valid until keys are added.
  virtual const CKey* GetKey(int index) const = 0;

  // Segment containing t and the local parameter u in it. Sentinels: -1 with
  // no keys; segment 0 with u = -1 for one key or t before the first key;
  // segment n - 1 with u = 2 at or after the last key.
  int FindSegment(float t, float* u) const;

  int Type() const { return type_; }

  // Whether SortKeys finds the key again by its value as well as its time.
  static constexpr bool kSortMatchesValue = false;

 protected:
  explicit CController(int type) : type_(type) {}

  // The index SortKeys starts from: a bad one is warned about and replaced
  // by 0; -1 (also warned about) when there is no key at all.
  static int CheckedSortIndex(int index, int count);
  static void WarnSelectedKeyLost();

 private:
  int type_;
};

// By time, NaN last. A comparison that never reports equality (as the
// classic qsort callback "1 when greater, else -1") is no ordering at all and
// lets sort routines run off the array; this one is a strict weak ordering,
// and a stable sort keeps keys with equal times in insertion order.
inline bool EarlierKey(const CKey& a, const CKey& b) {
  if (std::isnan(b.time)) return !std::isnan(a.time);
  return a.time < b.time;
}

// FindSegment over any key store: `timeAt(i)` is the time of key i of n.
template <typename TimeAt>
int FindKeySegment(int n, TimeAt timeAt, float t, float* u) {
  int segment = -1;
  float local = -1.0f;
  if (n == 1 || (n > 1 && t < timeAt(0))) {
    segment = 0;
  } else if (n > 1 && t >= timeAt(n - 1)) {
    segment = n - 1;
    local = 2.0f;
  } else {
    for (int i = 0; i + 1 < n; ++i) {
      const float t0 = timeAt(i);
      const float t1 = timeAt(i + 1);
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

// Remaps a segment parameter with the leaving key's easeOut (a) and the
// arriving key's easeIn (b): constant acceleration, cruise, deceleration.
float Ease(float u, float a, float b);

// value_i · h1 + tangentOut_i · h3 + value_(i+1) · h2 + tangentIn_(i+1) · h4.
float Hermite(float u, float value0, float outTangent0, float value1, float inTangent1);
