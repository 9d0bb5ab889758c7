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
  // A chunk holds int32 count, then count records; a record that finds no
  // byte left ends the list (a corrupt count cannot run on).
  int Load(CStream& stream) override {
    while (stream.OpenChunk() == 0) {
      if (stream.ChunkId() == kChunk) LoadKeyRecords(stream);
      stream.CloseChunk();
    }
    return 0;
  }

  // The keys as one chunk, in the layout Load reads.
  int Save(FileSaver& saver) override {
    saver.FSBeginChunk(kChunk);
    const int32_t count = static_cast<int32_t>(this->keys_.size());
    saver.Write(&count, sizeof(count), 1);
    for (const CKey* key : this->keys_) saver.Write(static_cast<const KeyT*>(key), sizeof(KeyT), 1);
    saver.FSEndChunk();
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

 private:
  void LoadKeyRecords(CStream& stream) {
    int32_t count = 0;
    if (stream.Read(&count, sizeof(count), 1) != sizeof(count)) return;
    for (int32_t i = 0; i < count; ++i) {
      KeyT* key = new KeyT;
      if (stream.Read(key, sizeof(KeyT), 1) == 0) {
        delete key;
        return;
      }
      CController::AddKey(key);
    }
  }
};
