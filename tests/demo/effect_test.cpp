/*
 * Checks how effects and transitions are read from script chunks, initialised and saved again. The
 * tests build the bytes with the script helpers, open the outer chunk and let CreateEffect or
 * CreateTransition make the object named at the start of the body. Parameters keep the order of
 * their chunks, because they are later fetched by index. Synchro links hold just a name until
 * SetDeviceAndInit looks it up in the registry. Saving what was read must give back identical
 * bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/error_log.h"
#include "demo/class_registry.h"
#include "demo/demo.h"
#include "demo/transition.h"
#include "maths/float_controller.h"
#include "render/render_device.h"
#include "script_builder.h"
#include "test_support.h"

namespace {

using EffectTest = DemoTest;

// The type of the argument fixes how many bytes are written, which is why callers spell out
// int32_t or uint8_t.
template <class T>
void Put(FileSaver& s, T v) {
  s.WriteValue(v);
}

// Writes a key count and then time and value for each key. An empty list still writes its count of
// 0, so a reader knows where the track ends.
void Curve(FileSaver& s, std::initializer_list<std::pair<float, float>> keys) {
  Put(s, static_cast<int32_t>(keys.size()));
  for (const auto& [time, value] : keys) {
    Put(s, time);
    Put(s, value);
  }
}

// One parameter chunk of every kind, in kind order, then two links.
void EveryKind(FileSaver& e) {
  e.WriteString("TestFill");
  // A parameter is a chunk with id 1 whose body starts with one kind byte; the value's layout
  // depends on that byte.
  auto param = [&](uint8_t kind, const script::Body& value) {
    script::Chunk(e, 1, [&](FileSaver& p) {
      Put(p, kind);
      value(p);
    });
  };
  param(0, [](FileSaver& p) { Put(p, int32_t{-17}); });
  param(1, [](FileSaver& p) { Put(p, int32_t{123456}); });
  param(2, [](FileSaver& p) { Put(p, uint8_t{1}); });
  param(3, [](FileSaver& p) { Put(p, 2.75f); });
  param(4, [](FileSaver& p) { Put(p, 0x80FF4020u); });
  param(5, [](FileSaver& p) { p.WriteString(""); });
  param(6, [](FileSaver& p) { p.WriteString("pics/logo.tga"); });
  param(7, [](FileSaver& p) { Curve(p, {{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, -2.0f}}); });
  // Two tracks lie back to back with no header between them, so the second is found only if the
  // first is read to its exact end.
  param(8, [](FileSaver& p) {
    Curve(p, {{0.0f, 10.0f}, {1.0f, 20.0f}});
    Curve(p, {});
  });
  script::LinkChunk(e, "beat");
  script::LinkChunk(e, "snare");
}

// Opens the outer chunk first, as CreateEffect expects to start at the class name. The stream ends
// with this function, so the effect must not depend on it afterwards.
EffectPtr ReadEffect(const script::Bytes& bytes) {
  CStream stream;
  script::Load(stream, bytes);
  EXPECT_EQ(stream.OpenChunk(), 0);
  EffectPtr effect;
  EXPECT_EQ(CreateEffect(stream, &effect), 0);
  return effect;
}

TEST_F(EffectTest, EveryParameterKindReadsAndSavesByteForByte) {
  RegisterTestClasses();
  const script::Bytes original = script::Saved([](FileSaver& s) { script::Chunk(s, 7, EveryKind); });
  EffectPtr effect = ReadEffect(original);
  ASSERT_NE(effect, nullptr);

  ASSERT_EQ(effect->parameters.size(), 9u);
  // The chunks were written in kind order, so index and kind coincide here; the checks below pass
  // the same number for both.
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(effect->GetParam(k)->kind, k);
  EXPECT_EQ(effect->GetParamAs<CIntValue>(0, 0)->value, -17);
  EXPECT_EQ(effect->GetParamAs<CIntValue>(1, 1)->value, 123456);
  EXPECT_EQ(effect->GetParamAs<CBoolValue>(2, 2)->value, 1);
  EXPECT_EQ(effect->GetParamAs<CFloatValue>(3, 3)->value, 2.75f);
  EXPECT_EQ(effect->GetParamAs<CColorValue>(4, 4)->value, 0x80FF4020u);
  EXPECT_EQ(effect->GetParamAs<CStringValue>(5, 5)->value, "");  // empty, not "NULL"
  EXPECT_EQ(effect->GetParamAs<CStringValue>(6, 6)->value, "pics/logo.tga");
  const CTCBFloatController& curve = *effect->GetParamAs<CCurveValue>(7, 7)->curve;
  ASSERT_EQ(curve.KeyCount(), 3);
  // 0.5 is the time of the middle key, so the curve must return that key's value exactly.
  EXPECT_EQ(curve.Evaluate(0.5f), 3.0f);
  EXPECT_EQ(effect->GetParamAs<CCurve2Value>(8, 8)->first->Evaluate(1.0f), 20.0f);
  EXPECT_EQ(effect->GetParamAs<CCurve2Value>(8, 8)->second->KeyCount(), 0);  // count 0: empty track
  // Nine parameters end at index 8; asking beyond them gives null instead of failing.
  EXPECT_EQ(effect->GetParam(9), nullptr);
  // A kind check that does not match gives nothing.
  EXPECT_EQ(effect->GetParamAs<CIntValue>(0, 1), nullptr);
  ASSERT_EQ(effect->synchroLinks.size(), 2u);
  EXPECT_EQ(effect->GetSynchroLink(1)->name, "snare");
  // Reading stores the name alone. The pointer stays null because this test never initialises the
  // effect.
  EXPECT_EQ(effect->GetSynchroLink(1)->synchro, nullptr);

  // Save writes the body without its own header, so the caller has to begin and end the chunk
  // around it.
  const script::Bytes saved = script::Saved([&](FileSaver& s) {
    s.FSBeginChunk(7);
    effect->Save(s);
    s.FSEndChunk();
  });
  EXPECT_EQ(saved, original);
}

TEST_F(EffectTest, CopyFromCopiesKindAndValueDeeply) {
  RegisterTestClasses();
  EffectPtr effect = ReadEffect(script::Saved([](FileSaver& s) { script::Chunk(s, 7, EveryKind); }));
  ASSERT_NE(effect, nullptr);
  CCurveValue copy;
  copy.CopyFrom(*effect->GetParam(7));
  effect->parameters.clear();  // the copy must not share the source's track
  ASSERT_EQ(copy.curve->KeyCount(), 3);
  EXPECT_EQ(copy.curve->Evaluate(1.0f), -2.0f);
  // Source and target share a class but differ in kind, which shows that CopyFrom replaces the
  // kind as well as the value.
  CIntValue position(kParamInt);
  CIntValue source(kParamPosition);
  source.value = 99;
  position.CopyFrom(source);
  EXPECT_EQ(position.kind, kParamPosition);
  EXPECT_EQ(position.value, 99);
}

TEST_F(EffectTest, UnknownKindKeepsItsPlaceAndSkipsItsBytes) {
  RegisterTestClasses();
  const script::Bytes bytes = script::Saved([](FileSaver& s) {
    script::Chunk(s, 7, [](FileSaver& e) {
      e.WriteString("TestFill");
      script::ColourParam(e, 0x11223344u);
      script::Chunk(e, 1, [](FileSaver& p) {
        // Kind 9 has no known layout, so the float and the string after it must be skipped by
        // closing the chunk.
        Put(p, uint8_t{9});
        Put(p, 1.0f);
        p.WriteString("whatever follows");
      });
      script::Chunk(e, 5, [](FileSaver& p) { Put(p, int32_t{5}); });  // another id: skipped
      script::BoolParam(e, 1);
    });
  });
  EffectPtr effect = ReadEffect(bytes);
  ASSERT_NE(effect, nullptr);
  // Colour, unknown kind and bool make three; the chunk with id 5 takes no place.
  ASSERT_EQ(effect->parameters.size(), 3u);
  // The unknown parameter keeps index 1. If it were dropped, the bool would move there and lookups
  // by index would find the wrong one.
  EXPECT_EQ(effect->GetParam(1)->kind, 9);
  ASSERT_NE(effect->GetParamAs<CBoolValue>(2, kParamBool), nullptr);
  EXPECT_EQ(effect->GetParamAs<CBoolValue>(2, kParamBool)->value, 1);
  EXPECT_EQ(effect->GetParamAs<CColorValue>(0, kParamColor)->value, 0x11223344u);
}

TEST_F(EffectTest, MissingParameterFailsInitAndLinksResolveToTheLastSynchro) {
  RegisterTestClasses();
  CRenderDevice device(4, 2);
  device.init();

  EffectPtr bare = ReadEffect(
      script::Saved([](FileSaver& s) { script::Chunk(s, 7, [](FileSaver& e) { e.WriteString("TestFill"); }); }));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetParam(0), nullptr);
  // TestFill needs its first parameter. Reading without it succeeds, and the lack shows only here,
  // as code 5.
  EXPECT_EQ(bare->SetDeviceAndInit(&device), 5);
  EXPECT_EQ(bare->SetDeviceAndInit(nullptr), 1);

  auto& synchros = CClassRegistry::Instance()->Synchros();
  for (float v : {1.0f, 2.0f, 3.0f}) {
    auto s = std::make_unique<CSynchro>();
    // Gives two synchros the name beat, with values 1 and 3, so the test can tell which of them a
    // link takes.
    s->name = v == 2.0f ? "other" : "beat";
    s->value = v;
    synchros.push_back(std::move(s));
  }
  EffectPtr linked = ReadEffect(script::Saved([](FileSaver& s) {
    script::Chunk(s, 7, [](FileSaver& e) {
      e.WriteString("TestLink");
      script::LinkChunk(e, "beat");
      script::LinkChunk(e, "unused: beyond SynchroCount");
    });
  }));
  ASSERT_NE(linked, nullptr);
  ASSERT_EQ(linked->SetDeviceAndInit(&device), 0);
  EXPECT_EQ(linked->device, &device);
  // Index 2 is the later of the two named beat; a search stopping at the first match would give
  // index 0.
  EXPECT_EQ(linked->GetSynchroLink(0)->synchro, synchros[2].get());
  EXPECT_EQ(linked->GetSynchroValue(0), 3.0f);
  // Link 1 exists but is not resolved, and link 2 does not exist; both read as 0.
  EXPECT_EQ(linked->GetSynchroValue(1), 0.0f);
  EXPECT_EQ(linked->GetSynchroValue(2), 0.0f);

  EffectPtr unmatched = ReadEffect(script::Saved([](FileSaver& s) {
    script::Chunk(s, 7, [](FileSaver& e) {
      e.WriteString("TestLink");
      script::LinkChunk(e, "Beat");  // names compare exactly
    });
  }));
  // A link without a matching synchro is no error: initialisation succeeds and the value reads as
  // 0.
  ASSERT_EQ(unmatched->SetDeviceAndInit(&device), 0);
  EXPECT_EQ(unmatched->GetSynchroValue(0), 0.0f);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(EffectTest, TransitionSavesAsItWasRead) {
  CClassList::Instance()->Add(TRLinearClassDesc());
  const script::Bytes original = script::Saved([](FileSaver& s) {
    // The body holds the class name, then a chunk 1 with start and end time, then one chunk 2 for
    // each parameter.
    script::Chunk(s, 2, [](FileSaver& t) {
      t.WriteString("TRLinear");
      script::Chunk(t, 1, [](FileSaver& c) {
        c.WriteValue(10.0f);
        c.WriteValue(12.5f);
      });
      script::Chunk(t, 2, [](FileSaver& p) {
        Put(p, uint8_t{1});
        Put(p, int32_t{42});
      });
      script::Chunk(t, 2, [](FileSaver& p) {
        Put(p, uint8_t{6});
        p.WriteString("mask.tga");
      });
    });
  });
  CStream stream;
  script::Load(stream, original);
  ASSERT_EQ(stream.OpenChunk(), 0);
  TransitionPtr transition;
  ASSERT_EQ(CreateTransition(stream, &transition), 0);
  EXPECT_EQ(transition->time.start, 10.0f);
  EXPECT_EQ(transition->time.end, 12.5f);
  ASSERT_EQ(transition->parameters.size(), 2u);
  // The cast relies on the kind byte 1 written above, which is read as an integer value.
  EXPECT_EQ(static_cast<CIntValue*>(transition->GetParam(0))->value, 42);
  // ParamCount describes what the class declares, not what was read: two parameters are stored,
  // yet it returns 0, and index 0 has kind -1 and no name.
  EXPECT_EQ(transition->ParamCount(), 0);
  EXPECT_EQ(transition->ParamKind(0), -1);
  EXPECT_EQ(transition->ParamName(0), nullptr);
  const script::Bytes saved = script::Saved([&](FileSaver& s) {
    s.FSBeginChunk(2);
    transition->Save(s);
    s.FSEndChunk();
  });
  EXPECT_EQ(saved, original);
  // Either device missing refuses the loading step.
  CRenderDevice device(4, 2);
  EXPECT_EQ(transition->InitDevices(&device, nullptr), 1);
  EXPECT_EQ(transition->InitDevices(nullptr, &device), 1);
  // One device may serve as both; the check is for null, not for two different devices.
  EXPECT_EQ(transition->InitDevices(&device, &device), 0);
}

}  // namespace
