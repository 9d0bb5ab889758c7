#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "maths/controller.h"

// What every concrete track has alike once its key record is known: the keys
// held by value, the key chunk read and written, keys made from a time and a
// value, typed access. `Base` is the track family (float, point, rotation),
// `KeyT` the record, `kChunk` the id of the chunk holding the records.
template <typename Base, typename KeyT, int32_t kChunk>
class TKeyedController : public Base {
 public:
  using KeyType = KeyT;
  using Value = decltype(KeyT::value);

  // Reads every key chunk inside the open chunk; other chunks are skipped.
  // A chunk holds int32 count, then count records; the list ends with the
  // last record that starts inside the chunk, or with one that finds no byte
  // left (a corrupt count cannot run on into the chunks after it). The keys end
  // as AddKey of each in turn leaves them, sorted and with tangents computed
  // once for the lot.
  int Load(CStream& stream) override {
    const size_t before = keys_.size();
    while (stream.OpenChunk() == 0) {
      if (stream.ChunkId() == kChunk) AppendKeyRecords(stream);
      stream.CloseChunk();
    }
    if (keys_.size() != before) SortAndComputeTangents();
    return 0;
  }

  // The keys as one chunk, in the layout Load reads.
  int Save(FileSaver& saver) override {
    saver.FSBeginChunk(kChunk);
    const int32_t count = static_cast<int32_t>(keys_.size());
    saver.Write(&count, sizeof(count), 1);
    for (const KeyT& key : keys_) saver.Write(&key, sizeof(KeyT), 1);
    saver.FSEndChunk();
    return 0;
  }

  int KeyCount() const override { return static_cast<int>(keys_.size()); }
  const CKey* GetKey(int index) const override { return Key(index); }
  KeyT* Key(int index) { return &keys_[static_cast<size_t>(index)]; }
  const KeyT* Key(int index) const { return &keys_[static_cast<size_t>(index)]; }

  int SortKeys(int index) override {
    index = CController::CheckedSortIndex(index, KeyCount());
    if (index < 0) return 0;
    const KeyT selected = keys_[static_cast<size_t>(index)];
    SortByTime();
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i].time == selected.time && MatchesValue(keys_[i], selected)) return static_cast<int>(i);
    }
    CController::WarnSelectedKeyLost();
    return 0;
  }

  // Appends a copy of the key, sorts, recomputes the tangents and returns
  // the key's index after sorting.
  int AddKey(const KeyT& key) {
    keys_.push_back(key);
    const int index = SortKeys(KeyCount() - 1);
    this->ComputeTangents();
    return index;
  }

  // Adds a key with this time and value, every other field at its default.
  int AddKey(float time, const Value& value) {
    KeyT key;
    key.time = time;
    key.value = value;
    return AddKey(key);
  }

  // Appends every key, then sorts and computes the tangents once: the same
  // track as AddKey of each in turn, without a sort per key.
  void AddKeys(std::span<const KeyT> keys) {
    if (keys.empty()) return;
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    SortAndComputeTangents();
  }

 protected:
  explicit TKeyedController(int type) : Base(type) {}

  // The value at t: `none` without keys, the first key's value before it
  // (or with one key), the last key's value from it on, else
  // blend(key, next key, u) inside the segment.
  template <typename Blend>
  Value Interpolate(float t, const Value& none, Blend blend) const {
    float u;
    const int segment = FindKeySegment(
        KeyCount(), [this](int i) { return Key(i)->time; }, t, &u);
    if (segment < 0) return none;
    if (u < 0.0f) return Key(0)->value;
    if (segment >= KeyCount() - 1) return Key(segment)->value;
    return blend(*Key(segment), *Key(segment + 1), u);
  }

  std::vector<KeyT> keys_;

 private:
  static bool MatchesValue(const KeyT& key, const KeyT& selected) {
    if constexpr (Base::kSortMatchesValue) return key.value == selected.value;
    return true;
  }

  // Keys arriving in order (as from a file) leave the list as it is.
  void SortByTime() {
    const auto notLater = [](const KeyT& a, const KeyT& b) { return !(a.time < b.time); };
    if (std::adjacent_find(keys_.begin(), keys_.end(), notLater) != keys_.end())
      std::stable_sort(keys_.begin(), keys_.end(), EarlierKey);
  }

  void SortAndComputeTangents() {
    SortByTime();
    this->ComputeTangents();
  }

  void AppendKeyRecords(CStream& stream) {
    int32_t count = 0;
    if (stream.Read(&count, sizeof(count), 1) != sizeof(count)) return;
    // The records that start inside the chunk at most, never a corrupt count.
    const uint32_t left = stream.BytesLeftInChunk();
    const size_t possible = (left + sizeof(KeyT) - 1) / sizeof(KeyT);
    const size_t records = std::min(static_cast<size_t>(std::max(count, 0)), possible);
    keys_.reserve(keys_.size() + records);
    for (size_t i = 0; i < records; ++i) {
      KeyT key;
      if (stream.Read(&key, sizeof(KeyT), 1) == 0) return;
      keys_.push_back(key);
    }
  }
};
