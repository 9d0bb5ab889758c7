/*
 * Takes scripts from records to a loaded demo and checks what loading steps, read failures and
 * cut-off files leave behind. Read registers the classes, writes the records to a file and opens
 * it; LoadStep then moves progress_ on by one unit per call. Registration has to come before
 * opening, because reading looks up effect and transition classes by name. The registry and the
 * error log are global, so the tests that open many scripts in a loop destroy both before each
 * round.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_log.h"
#include "demo/class_registry.h"
#include "demo/demo.h"
#include "demo/part.h"
#include "engine/engine.h"
#include "render/render_device.h"
#include "script_builder.h"
#include "test_support.h"

namespace {

class ScriptTest : public DemoTest {
 protected:
  ScriptTest() : device_(512, 256) { device_.init(); }

  int Read(const script::Body& records) {
    // EXPECT is needed here: the ASSERT macros return without a value, which does not compile in a
    // function returning int.
    EXPECT_EQ(engine_.RegisterClasses(), 0);
    RegisterTestClasses();
    const std::string path = script::WriteFile(script::Saved(records));
    return engine_.OpenFile(path.c_str());
  }

  CRenderDevice device_;
  CEngine engine_;
  // Bound to a part of engine_, so it must stay declared after it: members are initialised in
  // declaration order.
  CDemoSoft& demo_ = engine_.Demo();
  LoadProgress progress_;
};

// The class name can be swapped while the rest of the part stays well formed, so a failure comes
// from the effect alone.
void FillPart(FileSaver& s, int32_t id, const char* effect = "TestFill") {
  script::Part(s, id, "part", 0.0f, 1.0f, [&](FileSaver& p) {
    script::Layer(p, 0, 0, [&](FileSaver& l) {
      script::Effect(l, effect, [](FileSaver& e) { script::ColourParam(e, 0x00FFFFFFu); });
    });
  });
}

TEST_F(ScriptTest, EmptyScriptTakesOneStepPerStage) {
  ASSERT_EQ(Read([](FileSaver&) {}), 0);
  // Each call sets exactly the next flag, in this order.
  const uint8_t LoadProgress::*flags[] = {&LoadProgress::soundReady,      &LoadProgress::visual1Done,
                                          &LoadProgress::transitionsDone, &LoadProgress::visual2Done,
                                          &LoadProgress::audioDone,       &LoadProgress::done};
  for (size_t call = 0; call < std::size(flags); ++call) {
    ASSERT_EQ(engine_.LoadStep(&device_, &progress_), 0);
    // After call 2, for instance, the first three flags must read 1 and the last three 0, so
    // setting a later flag too early fails as well.
    for (size_t f = 0; f < std::size(flags); ++f) EXPECT_EQ(progress_.*flags[f], f <= call ? 1 : 0) << call;
  }
  EXPECT_EQ(demo_.Visual1Device(), &device_);
  ASSERT_NE(demo_.Visual2Device(), nullptr);
  EXPECT_NE(demo_.Visual2Device(), &device_);
  EXPECT_EQ(demo_.Visual2Device()->frame().width, 512);
  EXPECT_EQ(demo_.Visual2Device()->frame().height, 256);
  EXPECT_NE(demo_.Clock(), nullptr);
  for (int list = 0; list < 4; ++list) EXPECT_EQ(demo_.Count(list), 0);
  // The lists are numbered 0 to 3; a number outside them gives -1, which tells it apart from an
  // empty list.
  EXPECT_EQ(demo_.Count(4), -1);
  EXPECT_EQ(demo_.Count(-1), -1);
  EXPECT_EQ(engine_.LoadStep(&device_, &progress_), 0);  // done stays done
  EXPECT_TRUE(Messages().empty());
}

// The builder's own top-level records use ids 0 to 4, so 5 is the first id beyond them and 77 a
// distant one. Both are passed over without an error.
TEST_F(ScriptTest, OnlyUnknownTopLevelIdsReadAsEmpty) {
  ASSERT_EQ(Read([](FileSaver& s) {
              script::Chunk(s, 5, [](FileSaver& c) { c.WriteValue(int32_t{1}); });
              script::Chunk(s, 77, [](FileSaver& c) { c.WriteString("x"); });
            }),
            0);
  for (int list = 0; list < 4; ++list) EXPECT_EQ(demo_.Count(list), 0);
}

TEST_F(ScriptTest, VisualPartsAreInitialisedOnePerStep) {
  ASSERT_EQ(Read([](FileSaver& s) {
              FillPart(s, 0);
              FillPart(s, 1);
              // This part follows the visual2 one in the file but is initialised before it, since
              // loading goes list by list.
              FillPart(s, 0);
              script::Transition(s, "TRLinear", 0.0f, 1.0f);
            }),
            0);
  EXPECT_EQ(demo_.Count(0), 2);
  EXPECT_EQ(demo_.Count(1), 1);
  EXPECT_EQ(demo_.Count(2), 1);
  ASSERT_EQ(engine_.LoadStep(&device_, &progress_), 0);  // sound and devices
  ASSERT_EQ(engine_.LoadStep(&device_, &progress_), 0);  // first visual1 part
  EXPECT_EQ(progress_.visual1Index, 1);
  EXPECT_EQ(progress_.visual1Done, 0);
  auto* effect = static_cast<TestFillEffect*>(demo_.Visual1Parts()[0]->layers[0]->effects[0].get());
  EXPECT_EQ(effect->device, &device_);
  ASSERT_EQ(engine_.LoadStep(&device_, &progress_), 0);
  EXPECT_EQ(progress_.visual1Index, 2);
  // The call that initialises the last part also sets the flag; a list with parts in it costs no
  // extra step to finish.
  EXPECT_EQ(progress_.visual1Done, 1);
  ASSERT_EQ(engine_.LoadStep(&device_, &progress_), 0);  // the transition
  EXPECT_EQ(progress_.transitionIndex, 1);
  EXPECT_EQ(progress_.transitionsDone, 1);
  // The visual2 device exists since the first step, so the transition can receive it before the
  // visual2 parts are initialised.
  EXPECT_EQ(demo_.Transitions()[0]->secondDevice, demo_.Visual2Device());
  ASSERT_EQ(engine_.LoadStep(&device_, &progress_), 0);  // the visual2 part, on the visual2 device
  EXPECT_EQ(progress_.visual2Done, 1);
  EXPECT_EQ(demo_.Visual2Parts()[0]->device, demo_.Visual2Device());
}

TEST_F(ScriptTest, FailingPartInitStopsLoadingThere) {
  ASSERT_EQ(Read([](FileSaver& s) {
              FillPart(s, 0);
              FillPart(s, 0, "TestFail");
              // Stands behind the first failing part: if loading went on past the failure, inits
              // would count this one too.
              FillPart(s, 0, "TestFail");
            }),
            0);
  ASSERT_EQ(engine_.LoadStep(&device_, &progress_), 0);
  ASSERT_EQ(engine_.LoadStep(&device_, &progress_), 0);
  // The 5 is the return value of TestFailEffect::Init, passed up unchanged.
  EXPECT_EQ(engine_.LoadStep(&device_, &progress_), 5);
  EXPECT_EQ(TestFailEffect::inits, 1);
  EXPECT_EQ(progress_.visual1Index, 1);
  EXPECT_EQ(progress_.visual1Done, 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"LibDemo : Cannot init effect \"TestFail\", bad params "});
}

TEST_F(ScriptTest, NullDeviceIsRefusedFirst) {
  ASSERT_EQ(Read([](FileSaver&) {}), 0);
  EXPECT_EQ(engine_.LoadStep(nullptr, &progress_), 1);
  ASSERT_EQ(TKError::Instance()->Entries().size(), 1u);
  EXPECT_EQ(TKError::Instance()->Entries()[0].Code(), 1);
  EXPECT_EQ(Messages()[0], "LibDemo : Device is NULL");
  EXPECT_EQ(progress_.soundReady, 0);
}

// Messages are listed from the innermost failure outwards, as each reading level adds its own line
// while the error passes up. The result tells the record kind: 12 for a part, 13 for a transition.
TEST_F(ScriptTest, ReadFailuresLogEveryContext) {
  struct {
    const char* label;
    script::Body records;
    int result;
    std::vector<std::string> messages;
  } cases[] = {
      {"unknown effect in a visual2 part",
       [](FileSaver& s) { FillPart(s, 1, "Nope"); },
       12,
       {"LibDemo : Cannot retrieve ClassDesc of effect \"Nope\" ", "LibDemo : Cannot read layer-effect",
        "LibDemo : Cannot read Layer from Part", "LibDemo : Cannot read part on visual2 layer"}},
      {"transition as an effect",
       [](FileSaver& s) { FillPart(s, 0, "TRLinear"); },
       12,
       {"LibDemo : \"TRLinear\" is not an effect", "LibDemo : Cannot read layer-effect",
        "LibDemo : Cannot read Layer from Part", "LibDemo : Cannot read part on visual1 layer"}},
      {"effect as a transition",
       [](FileSaver& s) { script::Transition(s, "TestFill", 0, 1); },
       13,
       {"LibDemo : \"TestFill\" is not an transition", "LibDemo : Cannot read transition"}},
  };
  for (const auto& c : cases) {
    // SetUp empties the log once per test, not per case. Without this reset the messages of the
    // earlier cases would still stand in front of the expected ones.
    TKError::Destroy();
    CClassRegistry::Destroy();
    CEngine engine;
    const CDemoSoft& demo = engine.Demo();
    ASSERT_EQ(engine.RegisterClasses(), 0);
    RegisterTestClasses();
    const std::string path = script::WriteFile(script::Saved(c.records));
    EXPECT_EQ(engine.OpenFile(path.c_str()), c.result) << c.label;
    EXPECT_EQ(Messages(), c.messages) << c.label;
    // A record that fails to read must not stay behind in its list.
    EXPECT_EQ(demo.Count(0) + demo.Count(1) + demo.Count(2), 0) << c.label;
  }
}

TEST_F(ScriptTest, MissingScript) {
  const std::string path = script::TempPath("no-such-script.pld");
  // TempPath only builds the name and nothing is written there, so the open fails.
  EXPECT_EQ(engine_.OpenFile(path.c_str()), 12);
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), "LibDemo : Cannot open pld file " + path);
}

TEST_F(ScriptTest, RecordsKeepFileOrderWithinEachList) {
  ASSERT_EQ(Read([](FileSaver& s) {
              // The two lists and the synchros are interleaved on purpose: b1 stands first in the
              // file but must not affect the order of a1 and a2.
              script::Part(s, 1, "b1", 0, 1);
              script::Part(s, 0, "a1", 0, 1);
              script::Synchro(s, "one", 0.5f, {}, {1.0f});
              script::Part(s, 0, "a2", 0, 1);
              script::Synchro(s, "two", 0.5f, {}, {1.0f});
              script::Part(s, 1, "b2", 0, 1);
            }),
            0);
  ASSERT_EQ(demo_.Count(0), 2);
  ASSERT_EQ(demo_.Count(1), 2);
  EXPECT_STREQ(demo_.Visual1Parts()[0]->Name(), "a1");
  EXPECT_STREQ(demo_.Visual1Parts()[1]->Name(), "a2");
  EXPECT_STREQ(demo_.Visual2Parts()[0]->Name(), "b1");
  EXPECT_STREQ(demo_.Visual2Parts()[1]->Name(), "b2");
  // Synchros are reached through the global registry, not through the demo.
  auto& synchros = CClassRegistry::Instance()->Synchros();
  ASSERT_EQ(synchros.size(), 2u);
  EXPECT_EQ(synchros[0]->name, "one");
  EXPECT_EQ(synchros[1]->name, "two");
}

}  // namespace

namespace {

// Every prefix of a script holding each kind of record loads or fails
// cleanly, and what loads plays a few frames.
TEST_F(ScriptTest, TruncatedScriptsFailCleanly) {
  const script::Bytes full = script::Saved([](FileSaver& s) {
    script::Part(s, 0, "one", 0.0f, 2.0f, [](FileSaver& p) {
      script::Layer(p, 16, 0, [](FileSaver& l) {
        script::Effect(l, "TestFill", [](FileSaver& e) {
          script::ColourParam(e, 0x00FF0000u);
          script::Chunk(e, 1, [](FileSaver& c) {
            c.WriteValue(uint8_t{8});
            c.WriteValue(int32_t{2});
            for (float f : {0.0f, 1.0f, 1.0f, 2.0f}) c.WriteValue(f);
            c.WriteValue(int32_t{0});
          });
          // Uses the name of the synchro record written further down, so some prefixes hold the
          // link without its synchro.
          script::LinkChunk(e, "beat");
        });
      });
    });
    script::Part(s, 1, "two", 1.0f, 3.0f);
    script::Transition(s, "TRLinear", 1.0f, 2.0f);
    script::Synchro(s, "beat", 0.5f, {{0.0f, 0.0f}, {0.5f, 1.0f}}, {0.5f, 1.5f});
    script::Music(s, "song.xyz", 0.0f, 2.0f);
  });
  CRenderDevice small(64, 32);
  small.init();
  // Both ends count: length 0 gives an empty file and full.size() the whole script.
  for (size_t length = 0; length <= full.size(); ++length) {
    TKError::Destroy();
    CClassRegistry::Destroy();
    CEngine engine;
    ASSERT_EQ(engine.RegisterClasses(), 0);
    RegisterTestClasses();
    const std::string path = script::WriteFile(script::Bytes(full.begin(), full.begin() + length), "cut.pld");
    // A refused prefix is a valid outcome; only a script that opens and loads goes on to the
    // frames.
    if (engine.OpenFile(path.c_str()) != 0) continue;
    LoadProgress progress;
    if (engine.Load(&small, &progress, 20) != 0) continue;
    engine.Demo().Start();
    // In the full script 0.0 falls in part "one" alone, 1.5 in both parts and the transition, and
    // 2.5 in part "two" alone.
    for (float t : {0.0f, 1.5f, 2.5f}) EXPECT_EQ(engine.RenderAt(t), 0) << length;
  }
}

}  // namespace
