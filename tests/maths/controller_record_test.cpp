/*
 * Pins the byte layout of saved controller tracks and checks that the readers rebuild equal tracks
 * from it. The helpers build nested chunks in memory, ReadBack passes them to a reader inside an
 * open outer chunk, and Record turns a track back into bytes. Two tracks mostly count as equal
 * when their records match byte for byte, which covers the saved fields at once. Later tests feed
 * hand-made, cut short, repeated or unrelated chunks, and the last compares bulk loading with
 * adding single keys.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "core/stream.h"
#include "maths/controller_record.h"
#include "tests/support/box_capture.h"

namespace {

std::vector<uint8_t> Record(CController* controller) {
  return SaveToBytes([controller](FileSaver& saver) { WriteController(saver, controller); }).value();
}

// Copies the value's bytes as they lie in memory, so T must be trivially copyable and have the
// same layout as the stored record. KeyChunk relies on this when it writes whole keys.
template <typename T>
void Put(std::vector<uint8_t>& bytes, T value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  bytes.insert(bytes.end(), p, p + sizeof(T));
}

// A chunk: id, size, body.
std::vector<uint8_t> Chunk(int32_t id, const std::vector<uint8_t>& body) {
  // The size field counts the body without the 8 header bytes: Chunk(5, {1, 2}) is 10 bytes long
  // and stores the size 2.
  std::vector<uint8_t> bytes;
  Put(bytes, id);
  Put(bytes, static_cast<uint32_t>(body.size()));
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// Reads with `read` from inside an outer chunk wrapped around `bytes`.
template <typename Base>
std::unique_ptr<Base> ReadBack(const std::vector<uint8_t>& bytes, int (*read)(CStream&, std::unique_ptr<Base>&)) {
  CStream stream;
  // The outer chunk must be open before the reader runs, so that the tagged chunks are its
  // children, and is closed only afterwards. The id 1 is just a wrapper.
  stream.SetData(Chunk(1, bytes));
  EXPECT_EQ(stream.OpenChunk(), 0);
  std::unique_ptr<Base> controller;
  EXPECT_EQ(read(stream, controller), 0);
  stream.CloseChunk();
  return controller;
}

// Sets the timing and shape fields only; the caller supplies the value. For i = 2 the time is 1.0,
// easeIn 0.2, easeOut 0, tension 0, continuity 0.1 and bias -0.3.
template <typename Key>
void Fill(Key* key, int i) {
  key->time = 0.5f * i;
  key->easeIn = 0.1f * (i % 3);
  key->easeOut = 0.2f * (i % 2);
  key->tension = 0.1f * i - 0.2f;
  key->continuity = 0.05f * i;
  key->bias = -0.15f * i;
}

}  // namespace

TEST(ControllerRecord, EveryKindRoundTripsByteForByte) {
  CTCBFloatController tcbFloat;
  CSampledFloatController sampledFloat;
  CTCBPointController tcbPoint;
  CSampledPointController sampledPoint;
  CTCBRotationController tcbRotation;
  CSampledRotationController sampledRotation;
  for (int i = 0; i < 5; ++i) {
    // Gives -2, -1.25, 1, 4.75 and 10 for the five keys, uneven steps that include both signs.
    const float v = static_cast<float>(i * i) * 0.75f - 2.0f;
    TCBFloatKey f;
    Fill(&f, i);
    f.value = v;
    tcbFloat.AddKey(f);
    sampledFloat.AddKey(static_cast<float>(i), v);
    TCBPointKey p;
    Fill(&p, i);
    p.value = CVector3(v, 1.0f - v, 0.5f * v);
    tcbPoint.AddKey(p);
    sampledPoint.AddKey(static_cast<float>(i), CVector3(v, -v, 3.0f));
    TCBRotationKey r;
    Fill(&r, i);
    r.value = QuatFromAxisAngle(0.6f, 0.0f, 0.8f, v);
    tcbRotation.AddKey(r);
    sampledRotation.AddKey(static_cast<float>(i), QuatFromAxisAngle(0, 1, 0, v));
  }

  // recordSize is the bytes of one key. A sampled key is a time and a value: 4 + 4, 4 + 12 or 4 +
  // 16. A TCB key has 60 bytes before its value, hence 64, 72 and 76. The tag tells TCB (210) from
  // sampled (209), the key chunk id tells the kind of value.
  struct Case {
    const char* name;
    CController* original;
    std::function<std::unique_ptr<CController>(const std::vector<uint8_t>&)> read;
    int32_t tag, keyChunk, recordSize;
  } cases[] = {
      {"tcb float", &tcbFloat, [](auto& b) { return ReadBack(b, &ReadFloatController); }, 210, 106, 64},
      {"sampled float", &sampledFloat, [](auto& b) { return ReadBack(b, &ReadFloatController); }, 209, 106, 8},
      {"tcb point", &tcbPoint, [](auto& b) { return ReadBack(b, &ReadPointController); }, 210, 102, 72},
      {"sampled point", &sampledPoint, [](auto& b) { return ReadBack(b, &ReadPointController); }, 209, 102, 16},
      {"tcb rotation", &tcbRotation, [](auto& b) { return ReadBack(b, &ReadRotationController); }, 210, 104, 76},
      {"sampled rotation", &sampledRotation, [](auto& b) { return ReadBack(b, &ReadRotationController); }, 209, 104,
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = Record(c.original);
    // Tag chunk around the key chunk: 8 + 8 + count + records.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(8 + 8 + 4 + 5 * c.recordSize));
    // The tag is at 0, the key chunk's id at 8 and the count at 16, with a chunk size after each
    // id. The size assertion above must come first, as it keeps these copies within the buffer.
    int32_t tag, keyChunk, count;
    std::memcpy(&tag, bytes.data(), 4);
    std::memcpy(&keyChunk, bytes.data() + 8, 4);
    std::memcpy(&count, bytes.data() + 16, 4);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(keyChunk, c.keyChunk);
    EXPECT_EQ(count, 5);

    std::unique_ptr<CController> copy = c.read(bytes);
    ASSERT_NE(copy, nullptr);
    // The same reader serves both tags, so the dynamic type shows that it chose the right class.
    EXPECT_EQ(typeid(*copy), typeid(*c.original));
    EXPECT_EQ(Record(copy.get()), bytes);
  }
  // The loaded tracks evaluate as the originals do.
  std::unique_ptr<CFloatController> f = ReadBack(Record(&tcbFloat), &ReadFloatController);
  std::unique_ptr<CRotationController> r = ReadBack(Record(&tcbRotation), &ReadRotationController);
  // The TCB keys lie at 0 to 2.0, so the sweep also covers times before the first key and after
  // the last.
  for (float t = -0.5f; t < 3.0f; t += 0.1f) {
    EXPECT_EQ(f->Evaluate(t), tcbFloat.Evaluate(t));
    EXPECT_EQ(r->Evaluate(t), tcbRotation.Evaluate(t));
  }
}

TEST(ControllerRecord, FloatRotationRoundTripsThroughItsOwnChunk) {
  for (int type : {kControllerTCB, kControllerSampled}) {
    SCOPED_TRACE(type);
    CFloatRotationController original(type);
    // The stated return type turns both track classes into the same pointer type, which the
    // conditional expression below needs.
    const auto filled = [](auto track) -> std::unique_ptr<CFloatController> {
      for (int i = 0; i < 3; ++i) track->AddKey(static_cast<float>(i), 1.0f + i);
      return track;
    };
    original.SetInner(type == kControllerTCB ? filled(std::make_unique<CTCBFloatController>())
                                             : filled(std::make_unique<CSampledFloatController>()));
    const std::vector<uint8_t> bytes = Record(&original);
    int32_t tag, chunk;
    std::memcpy(&tag, bytes.data(), 4);
    std::memcpy(&chunk, bytes.data() + 8, 4);
    EXPECT_EQ(tag, type == kControllerTCB ? 210 : 209);
    EXPECT_EQ(chunk, 107);

    // Here the tag chunk itself is opened, with no wrapper, because Load expects to stand inside
    // it. The tag has been passed by then, so the copy is told its type through the constructor.
    CStream stream;
    stream.SetData(bytes);
    ASSERT_EQ(stream.OpenChunk(), 0);
    CFloatRotationController copy(type);
    copy.Load(stream);
    stream.CloseChunk();
    ASSERT_NE(copy.Inner(), nullptr);
    EXPECT_EQ(typeid(*copy.Inner()), typeid(*original.Inner()));
    EXPECT_EQ(Record(&copy), bytes);
    EXPECT_EQ(copy.Evaluate(0.5f), original.Evaluate(0.5f));
  }
  // Without an inner track the record is empty and reads back the same way.
  CFloatRotationController empty(kControllerTCB);
  // Eight bytes are one chunk header with no body, so no 107 chunk is written for a missing track.
  const std::vector<uint8_t> bytes = Record(&empty);
  EXPECT_EQ(bytes.size(), 8u);
}

TEST(ControllerRecord, KeyRecordLayout) {
  // One TCB float key written by hand, field by field at its offsets.
  std::vector<uint8_t> record;
  // The record holds bias, continuity and tension in that order, the reverse of the order in Fill.
  // The checked numbers are all different, so swapped fields show up, and all are exact in binary,
  // so plain equality works. The value comes last, at byte 60.
  const float fields[16] = {2.0f, 0.25f, 0.5f, -0.5f, 0.75f, 0.125f, 3.0f, 9, 9, 9, 9, 8, 8, 8, 8, 42.0f};
  for (float f : fields) Put(record, f);
  std::vector<uint8_t> keys;
  Put(keys, int32_t{1});
  keys.insert(keys.end(), record.begin(), record.end());
  // Chunk 77 stands before the tag and chunk 5 before the keys, so unknown chunks must be skipped
  // at both levels.
  std::unique_ptr<CFloatController> track = ReadBack(
      Concat({Chunk(77, {1, 2, 3}), Chunk(210, Concat({Chunk(5, {}), Chunk(106, keys)}))}), &ReadFloatController);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->KeyCount(), 1);
  const auto* key = static_cast<const TCBFloatKey*>(track->GetKey(0));
  EXPECT_EQ(key->time, 2.0f);
  EXPECT_EQ(key->easeIn, 0.25f);
  EXPECT_EQ(key->easeOut, 0.5f);
  EXPECT_EQ(key->bias, -0.5f);
  EXPECT_EQ(key->continuity, 0.75f);
  EXPECT_EQ(key->tension, 0.125f);
  EXPECT_EQ(key->spin, 3.0f);
  EXPECT_EQ(key->value, 42.0f);
  // Time 0 lies before the only key at 2.0, and that key's value holds there.
  EXPECT_EQ(track->Evaluate(0.0f), 42.0f);

  // A rotation record: time, then x, y, z, w.
  std::vector<uint8_t> rotation;
  Put(rotation, int32_t{1});
  // The squares of these four numbers add up to 0.3, so this is no unit quaternion. Getting it
  // back unchanged shows that neither loading nor a single-key Evaluate normalises it.
  for (float f : {1.0f, 0.1f, 0.2f, 0.3f, 0.4f}) Put(rotation, f);
  std::unique_ptr<CRotationController> r = ReadBack(Chunk(209, Chunk(104, rotation)), &ReadRotationController);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Evaluate(0.0f), CQuaternion(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(ControllerRecord, ReadersSkipReplaceAndLeaveAlone) {
  std::vector<uint8_t> one, two;
  Put(one, int32_t{1});
  Put(one, 0.0f);
  Put(one, CVector3(1, 2, 3));
  Put(two, int32_t{1});
  Put(two, 0.0f);
  Put(two, CVector3(4, 5, 6));
  // A second tagged chunk replaces the first.
  std::unique_ptr<CPointController> p = ReadBack(
      Concat({Chunk(209, Chunk(102, one)), Chunk(300, {}), Chunk(209, Chunk(102, two))}), &ReadPointController);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Evaluate(0.0f), CVector3(4, 5, 6));

  // No tagged chunk: the destination keeps what it held.
  CStream stream;
  // Two near misses: a key chunk under the tag 208, and a key chunk with no tag around it. Neither
  // may be taken for a track.
  stream.SetData(Chunk(1, Concat({Chunk(208, Chunk(102, one)), Chunk(102, one)})));
  ASSERT_EQ(stream.OpenChunk(), 0);
  // The destination starts with a track, so that leaving it alone can be told from clearing or
  // replacing it. Finding nothing still returns 0.
  std::unique_ptr<CPointController> destination = std::make_unique<CSampledPointController>();
  const CPointController* kept = destination.get();
  EXPECT_EQ(ReadPointController(stream, destination), 0);
  EXPECT_EQ(destination.get(), kept);
  stream.CloseChunk();
}

TEST(ControllerRecord, TruncatedKeysStopAtTheEnd) {
  // The count promises 1000 keys, the data holds one and a half.
  std::vector<uint8_t> body;
  Put(body, int32_t{1000});
  // A record takes 16 bytes and there are 24, so the second key gets its time 1.0 and x = 2.0,
  // then the data ends. It still counts as a key, with y and z at 0.
  for (float f : {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f}) Put(body, f);  // one key, then a time and x
  CStream stream;
  stream.SetData(Chunk(1, Chunk(209, Chunk(102, body))));
  ASSERT_EQ(stream.OpenChunk(), 0);
  std::unique_ptr<CPointController> track;
  ReadPointController(stream, track);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->KeyCount(), 2);
  // The cut key keeps its constructed fields where the data ran out.
  const auto* cut = static_cast<const SampledPointKey*>(track->GetKey(1));
  EXPECT_EQ(cut->time, 1.0f);
  EXPECT_EQ(cut->value, CVector3(2.0f, 0.0f, 0.0f));
}

TEST(ControllerRecord, UnknownTypeIsReportedAndSkipped) {
  // The type 7 is neither kControllerTCB nor kControllerSampled.
  CFloatRotationController odd(7);
  std::vector<uint8_t> bytes;
  std::vector<std::string> shown;
  {
    const test_support::BoxCapture boxes;
    bytes = Record(&odd);
    // The texts are copied out before the capture ends with this block.
    shown = boxes.texts();
  }
  EXPECT_TRUE(bytes.empty());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "LibMaths : Unknown controller type");
}

namespace {

// The second parameter of these overloads is never read; its type alone picks the kind of value,
// so RandomKeys can pass key.value for any key.
float RandomValue(std::mt19937& rng, float) { return std::uniform_real_distribution<float>(-4.0f, 4.0f)(rng); }
CVector3 RandomValue(std::mt19937& rng, const CVector3&) {
  // C++ leaves the order of these three draws open, so compilers may give different vectors. The
  // tests only compare tracks built from the same keys, so this does no harm.
  return CVector3(RandomValue(rng, 0.0f), RandomValue(rng, 0.0f), RandomValue(rng, 0.0f));
}
CQuaternion RandomValue(std::mt19937& rng, const CQuaternion&) {
  return QuatFromAxisAngle(0.6f, 0.0f, 0.8f, RandomValue(rng, 0.0f));
}

// Keys in no order, many sharing a time (and some a value), a few with a
// NaN time, TCB fields all over the place.
template <typename Key>
std::vector<Key> RandomKeys(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<Key> keys(static_cast<size_t>(count));
  for (Key& key : keys) {
    // Only 40 different times exist, 0 to 9.75 in quarters, so 300 keys share each about seven
    // times over.
    key.time = static_cast<float>(rng() % 40) * 0.25f;
    if (rng() % 50 == 0) key.time = NAN;
    key.value = RandomValue(rng, key.value);
    // The address test keeps the first key from reading before the start of the vector.
    if (rng() % 8 == 0 && &key != &keys[0]) key.value = (&key)[-1].value;
    // Sampled keys lack these members, so the branch must be dropped at compile time.
    if constexpr (std::is_base_of_v<TCBKey, Key>) {
      key.tension = unit(rng);
      key.continuity = unit(rng);
      key.bias = unit(rng);
      key.easeIn = 0.5f + 0.5f * unit(rng);
      key.easeOut = 0.5f + 0.5f * unit(rng);
      key.inTangent[1] = unit(rng);  // stored tangents a track may keep
      key.outTangent[0] = unit(rng);
    }
  }
  return keys;
}

// Writes the keys from first up to but not including last.
std::vector<uint8_t> KeyChunk(int32_t id, const auto& keys, size_t first, size_t last) {
  std::vector<uint8_t> body;
  Put(body, static_cast<int32_t>(last - first));
  for (size_t i = first; i < last; ++i) Put(body, keys[i]);
  return Chunk(id, body);
}

// Loading (and AddKeys) sort and compute the tangents once; the track must
// come out exactly as adding the same keys one by one leaves it, on top of
// keys the track already had.
template <typename Track>
void ExpectBulkAddsMatchSingleAdds(int32_t keyChunk) {
  using Key = typename Track::KeyType;
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::vector<Key> earlier = RandomKeys<Key>(seed + 100, 3);
    const std::vector<Key> keys = RandomKeys<Key>(seed, 300);
    test_support::BoxCapture boxes;  // a NaN time is not found again by AddKey
    Track one, loaded, added;
    for (const Key& key : earlier) {
      one.AddKey(key);
      loaded.AddKey(key);
      added.AddKey(key);
    }
    for (const Key& key : keys) one.AddKey(key);

    // Two key chunks with another chunk between them.
    CStream stream;
    // Keys 0 to 119 and 120 to 299 arrive in separate chunks, yet must end up as one sorted track
    // together with the three earlier keys.
    stream.SetData(Chunk(
        1, Concat({KeyChunk(keyChunk, keys, 0, 120), Chunk(5, {1, 2}), KeyChunk(keyChunk, keys, 120, keys.size())})));
    ASSERT_EQ(stream.OpenChunk(), 0);
    loaded.Load(stream);
    added.AddKeys(keys);

    ASSERT_EQ(loaded.KeyCount(), 303);
    // Comparing bytes also works for the NaN times, which would never compare equal as floats. It
    // also fixes the order of keys that share a time, so the bulk sort must place ties as AddKey
    // does.
    EXPECT_EQ(Record(&loaded), Record(&one));
    EXPECT_EQ(Record(&added), Record(&one));
  }
}

}  // namespace

TEST(ControllerRecord, LoadingManyKeysEndsAsAddingThemOneByOne) {
  ExpectBulkAddsMatchSingleAdds<CTCBFloatController>(kFloatKeysChunk);
  ExpectBulkAddsMatchSingleAdds<CSampledFloatController>(kFloatKeysChunk);
  ExpectBulkAddsMatchSingleAdds<CTCBPointController>(kPointKeysChunk);
  ExpectBulkAddsMatchSingleAdds<CSampledPointController>(kPointKeysChunk);
  ExpectBulkAddsMatchSingleAdds<CTCBRotationController>(kRotationKeysChunk);
  ExpectBulkAddsMatchSingleAdds<CSampledRotationController>(kRotationKeysChunk);
}
