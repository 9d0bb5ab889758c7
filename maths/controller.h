#pragma once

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

// A key track: owned keys kept sorted by time, each insertion re-sorting the
// list and recomputing the tangents.
class CController {
 public:
  CController(const CController&) = delete;
  CController& operator=(const CController&) = delete;

  virtual ~CController();
  // Sorts the keys by time; returns the new index of the key that was at
  // `index` (matched by time).
  virtual int SortKeys(int index);
  virtual void ComputeTangents() = 0;
  // Reads the keys from the chunks inside the currently open chunk.
  virtual int Load(CStream& stream) = 0;
  // Writes the keys as one chunk.
  virtual int Save(FileSaver& saver) = 0;

  // Appends the key (the track takes ownership), sorts, recomputes the
  // tangents and returns the key's index after sorting.
  int AddKey(CKey* key);
  // Segment containing t and the local parameter u in it. Sentinels: -1 with
  // no keys; segment 0 with u = -1 for one key or t before the first key;
  // segment n - 1 with u = 2 at or after the last key.
  int FindSegment(float t, float* u) const;

  int Type() const { return type_; }
  int KeyCount() const { return static_cast<int>(keys_.size()); }
  CKey* GetKey(int index) const { return keys_[static_cast<size_t>(index)]; }

 protected:
  using KeyDeleter = void (*)(CKey*);
  CController(int type, KeyDeleter deleter) : type_(type), deleter_(deleter) {}

  template <typename Key>
  static void DeleteKeyOf(CKey* key) {
    delete static_cast<Key*>(key);
  }

  // SortKeys with an extra match on the value (float tracks); `sameValue`
  // compares a key with the remembered one, null for time alone.
  int SortKeysMatching(int index, bool (*sameValue)(const CKey* key, const CKey* selected));

  std::vector<CKey*> keys_;

 private:
  int type_;
  KeyDeleter deleter_;
};

// Remaps a segment parameter with the leaving key's easeOut (a) and the
// arriving key's easeIn (b): constant acceleration, cruise, deceleration.
float Ease(float u, float a, float b);

// value_i · h1 + tangentOut_i · h3 + value_(i+1) · h2 + tangentIn_(i+1) · h4.
float Hermite(float u, float value0, float outTangent0, float value1, float inTangent1);

// TCB tangents of one channel of a TCB track (interior keys, then the first,
// then the last). `value` reads the channel of a key.
void ComputeTCBChannelTangents(const std::vector<CKey*>& keys, int channel, float (*value)(const TCBKey* key, int channel));
