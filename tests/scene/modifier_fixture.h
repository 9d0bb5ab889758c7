#pragma once

// Building blocks for the modifier tests: chunk bytes, saved bytes, loading
// a kind chunk back, and small tracks.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/gcc_false_positives.h"
#include "core/message_box.h"
#include "core/stream.h"
#include "maths/controller_record.h"
#include "scene/modifier.h"
#include "scene/modifier_explode.h"
#include "scene/modifier_factory.h"

namespace modifier_test {

using Bytes = std::vector<uint8_t>;

template <typename T>
void Put(Bytes& bytes, T value) {
  const size_t at = bytes.size();
  bytes.resize(at + sizeof(T));
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

inline Bytes Chunk(int32_t id, const Bytes& body) {
  Bytes bytes;
  Put(bytes, id);
  Put(bytes, static_cast<uint32_t>(body.size()));
  TK_BEGIN_GCC_VECTOR_INSERT_BOUNDS
  bytes.insert(bytes.end(), body.begin(), body.end());
  TK_END_GCC_VECTOR_INSERT_BOUNDS
  return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

inline Bytes SaveBytes(CModifier& modifier) {
  return SaveToBytes([&modifier](FileSaver& saver) { modifier.Save(saver); }).value();
}

inline Bytes ControllerRecord(CController* controller) {
  return SaveToBytes([controller](FileSaver& saver) { WriteController(saver, controller); }).value();
}

// Opens the one chunk in `bytes` and lets the modifier its id names read it
// (146 is the explosion, every other id goes through CreateModifier).
inline std::unique_ptr<CModifier> LoadModifier(const Bytes& bytes) {
  CStream stream;
  stream.SetData(bytes);
  if (stream.OpenChunk() != 0) return nullptr;
  std::unique_ptr<CModifier> modifier;
  if (stream.ChunkId() == kModifierExplodeChunk)
    modifier = std::make_unique<CModifierExplode>();
  else
    modifier = CreateModifier(stream.ChunkId());
  if (modifier) {
    EXPECT_EQ(modifier->Load(stream), 0);
  }
  stream.CloseChunk();
  return modifier;
}

// Ids of the chunks directly inside the one chunk in `bytes`.
inline std::vector<int32_t> ChildIds(const Bytes& bytes) {
  CStream stream;
  stream.SetData(bytes);
  std::vector<int32_t> ids;
  if (stream.OpenChunk() != 0) return ids;
  while (stream.OpenChunk() == 0) {
    ids.push_back(stream.ChunkId());
    stream.CloseChunk();
  }
  stream.CloseChunk();
  return ids;
}

// One key: the track holds `value` everywhere.
inline std::unique_ptr<CFloatController> FloatTrack(float value) {
  auto track = std::make_unique<CSampledFloatController>();
  track->AddKey(0.0f, value);
  return track;
}

// Two TCB keys: value0 at time 0, value1 at time 10.
inline std::unique_ptr<CFloatController> FloatRamp(float value0, float value1) {
  auto track = std::make_unique<CTCBFloatController>();
  track->AddKey(0.0f, value0);
  track->AddKey(10.0f, value1);
  return track;
}

inline void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline CMatrix4 TranslationMatrix(float x, float y, float z) {
  CMatrix4 m;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

// Message boxes caught with their captions (the skin puts its message there).
class CaptionCapture {
 public:
  CaptionCapture() : previous_(SetMessageBoxSink(&Collect)) { Captions().clear(); }
  ~CaptionCapture() { SetMessageBoxSink(previous_); }
  CaptionCapture(const CaptionCapture&) = delete;
  CaptionCapture& operator=(const CaptionCapture&) = delete;

  const std::vector<std::string>& captions() const { return Captions(); }
  static const std::string& lastText() { return LastText(); }

 private:
  static std::vector<std::string>& Captions() {
    static std::vector<std::string> captions;
    return captions;
  }
  static std::string& LastText() {
    static std::string text;
    return text;
  }
  static void Collect(const char* caption, const char* text, MessageBoxIcon) {
    Captions().emplace_back(caption);
    LastText() = text;
  }

  MessageBoxSink previous_;
};

}  // namespace modifier_test

namespace modifier_test {

// What a mesh and the scene do before points are deformed: box and offset,
// init, then one frame's updateAt and refresh.
inline void Prepare(CModifier& modifier, const CVector3& boxMin, const CVector3& boxMax, float t = 0.0f) {
  modifier.setBoxMin(boxMin);
  modifier.setBoxMax(boxMax);
  modifier.setOffset(CVector3());
  ASSERT_EQ(modifier.init(), 0);
  modifier.updateAt(t);
  modifier.refresh();
}

inline CVector3 Deformed(CModifier& modifier, const CVector3& p) {
  CVector3 out;
  modifier.deformPoint(p, out, 0);
  return out;
}

}  // namespace modifier_test
