#pragma once

#include "maths/controller.h"

// What every concrete track has alike once its key record is known: the key
// chunk read and written, keys made from a time and a value, typed access.
// `Base` is the track family (float, point, rotation), `KeyT` the record,
// `kChunk` the id of the chunk holding the records.
template <typename Base, typename KeyT, int32_t kChunk>
class TKeyedController : public Base {
 public:
  using Value = decltype(KeyT::value);

  // Reads every key chunk inside the open chunk; other chunks are skipped.
  int Load(CStream& stream) override {
    while (stream.OpenChunk() == 0) {
      if (stream.ChunkId() == kChunk) this->template LoadKeyRecords<KeyT>(stream);
      stream.CloseChunk();
    }
    return 0;
  }

  int Save(FileSaver& saver) override {
    this->template SaveKeyRecords<KeyT>(saver, kChunk);
    return 0;
  }

  // Adds a key with this time and value, every other field at its default.
  int AddKey(float time, const Value& value) {
    auto* key = new KeyT;
    key->time = time;
    key->value = value;
    return CController::AddKey(key);
  }
  using CController::AddKey;

  KeyT* Key(int index) const { return static_cast<KeyT*>(this->GetKey(index)); }

 protected:
  explicit TKeyedController(int type) : Base(type, &CController::template DeleteKeyOf<KeyT>) {}

  // The value at t: `none` without keys, the first key's value before it
  // (or with one key), the last key's value from it on, else
  // blend(key, next key, u) inside the segment.
  template <typename Blend>
  Value Interpolate(float t, const Value& none, Blend blend) const {
    float u;
    const int segment = this->FindSegment(t, &u);
    if (segment < 0) return none;
    if (u < 0.0f) return Key(0)->value;
    if (segment >= this->KeyCount() - 1) return Key(segment)->value;
    return blend(*Key(segment), *Key(segment + 1), u);
  }
};
