/*
 * Drives CEngine through a whole run on one small script: open, load in steps, start, draw at a
 * given time. The script enters as text and as compiled bytes, and a path that does not exist
 * covers the failing file. Findings about the text come back through ScriptDiagnostics, while
 * other failures are read from the TKError log. That log and the class list are shared by the
 * whole process; the fixture clears the log around each test but leaves the class list alone.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_log.h"
#include "demo/class_registry.h"
#include "demo/demo.h"
#include "platform/audio_output.h"
#include "render/render_device.h"
#include "script/pld_text.h"

namespace {

// Two parts, a transition between them and a music part, one of each unnamed.
constexpr const char* kScript = R"({
  "visual1": [{"name": "intro", "start": 0, "end": 2, "layers": []}, {"start": 2, "end": 4, "layers": []}],
  "visual2": [{"name": "over", "start": 1, "end": 3, "layers": []}],
  "transitions": [{"class": "TRLinear", "start": 1, "end": 2}],
  "music": [{"file": "song.ogg", "start": 0, "end": 4}]
})";

class EngineTest : public ::testing::Test {
 protected:
  // Starts with an empty log, which the exact count of entries further down relies on. The null
  // audio output lets the music part load without a sound device; this setting is not put back by
  // TearDown.
  void SetUp() override {
    TKError::Destroy();
    SetDefaultAudioOutputKind(AudioOutputKind::Null);
  }
  void TearDown() override { TKError::Destroy(); }
};

TEST_F(EngineTest, TheTextFormOpensLoadsStepByStepAndDraws) {
  CEngine engine;
  ScriptDiagnostics diagnostics;
  ASSERT_EQ(engine.OpenText(kScript, "demo.json", &diagnostics), kOk) << TKError::Instance()->ReportText();
  EXPECT_TRUE(diagnostics.problems.empty());
  CRenderDevice device(512, 256);
  device.init();
  LoadProgress progress;
  // The first step prepares the sound and leaves the rest to later calls. The same progress object
  // goes into each of them, so loading carries on where it stopped.
  ASSERT_EQ(engine.LoadStep(&device, &progress), kOk);
  EXPECT_TRUE(progress.soundReady);
  EXPECT_FALSE(progress.done);
  // A step budget that runs out leaves the load unfinished, not failed.
  ASSERT_EQ(engine.Load(&device, &progress, 1), kOk);
  EXPECT_FALSE(progress.done);
  ASSERT_EQ(engine.Load(&device, &progress), kOk) << TKError::Instance()->ReportText();
  EXPECT_TRUE(progress.done);
  engine.Demo().Start();
  // At 1.5 s the clock is inside "intro" (0 to 2) and the transition (1 to 2), both index 0 in
  // their lists. At 3.5 s the second visual1 part (2 to 4) is current.
  EXPECT_EQ(engine.RenderAt(1.5f), kOk);
  EXPECT_EQ(engine.Demo().CurrentVisual1(), 0);
  EXPECT_EQ(engine.Demo().CurrentTransition(), 0);
  EXPECT_EQ(engine.RenderAt(3.5f), kOk);
  EXPECT_EQ(engine.Demo().CurrentVisual1(), 1);
}

TEST_F(EngineTest, TheTimelineListsEveryLaneInScriptOrder) {
  CEngine engine;
  ScriptDiagnostics diagnostics;
  ASSERT_EQ(engine.OpenText(kScript, "demo.json", &diagnostics), kOk);
  const std::vector<TimelineEntry> entries = engine.Timeline();
  struct Expected {
    const char* lane;
    int index;
    const char* label;
    float start, end;
  };
  // Lanes follow one another and the index starts at 0 again in each. The label is the part's
  // name, or "(unnamed)" without one; a transition shows its class and a music part its file.
  const Expected expected[] = {
      {"visual1", 0, "intro", 0, 2},       {"visual1", 1, "(unnamed)", 2, 4}, {"visual2", 0, "over", 1, 3},
      {"transition", 0, "TRLinear", 1, 2}, {"music", 0, "song.ogg", 0, 4},
  };
  // Stops the test on a wrong size, since the loop indexes entries by the length of expected.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].lane, expected[i].lane) << i;
    EXPECT_EQ(entries[i].index, expected[i].index) << i;
    EXPECT_EQ(entries[i].label, expected[i].label) << i;
    EXPECT_EQ(entries[i].start, expected[i].start) << i;
    EXPECT_EQ(entries[i].end, expected[i].end) << i;
  }
}

// The compiler's findings come back; the caller's log keeps what it held.
TEST_F(EngineTest, TextThatDoesNotCompileReadsNothingAndLeavesTheCallersLog) {
  AddError(7, "the caller's own");
  CEngine engine;
  ScriptDiagnostics diagnostics;
  // The text has two faults, a part that ends before it starts and an unknown effect class. The
  // result is kFailed, not the kReadFailure of a file that cannot be opened.
  EXPECT_EQ(
      engine.OpenText(R"({"visual1": [{"start": 2, "end": 1, "layers": [{"effects": [{"class": "NoSuchEffect"}]}]}]})",
                      "bad.json", &diagnostics),
      kFailed);
  ASSERT_FALSE(diagnostics.problems.empty());
  // rfind with position 0 matches only at the start, so each problem must begin with the name
  // passed to OpenText.
  for (const std::string& problem : diagnostics.problems) EXPECT_EQ(problem.rfind("bad.json:", 0), 0u) << problem;
  EXPECT_EQ(engine.Demo().Count(kListVisual1Parts), 0);
  ASSERT_EQ(TKError::Instance()->Entries().size(), 1u);
  EXPECT_EQ(TKError::Instance()->Entries()[0].Message(), "the caller's own");
}

TEST_F(EngineTest, AMissingFileFailsWithTheReasonLoggedAndBytesReadAsTheirText) {
  CEngine missing;
  EXPECT_EQ(missing.OpenFile("/no/such/vo.pld"), kReadFailure);
  ASSERT_FALSE(TKError::Instance()->Entries().empty());
  EXPECT_EQ(TKError::Instance()->Entries().back().Message(), "LibDemo : Cannot open pld file /no/such/vo.pld");
  // Bytes go through the same reader: the compiled text form reads as the text did.
  std::vector<uint8_t> script;
  std::vector<std::string> problems, warnings;
  ASSERT_TRUE(pld::Compile(kScript, "demo.json", &script, &problems, &warnings));
  CEngine bytes;
  ASSERT_EQ(bytes.OpenBytes(script, "vo.pld"), kOk);
  // Two visual1 parts, one visual2 part, one transition and one music part make 5.
  EXPECT_EQ(bytes.Timeline().size(), 5u);
}

// Opening registers the classes once, however the plug-in step was asked for.
TEST_F(EngineTest, TheClassesAreRegisteredOnce) {
  CEngine engine;
  ASSERT_EQ(engine.RegisterClasses(), kOk);
  // The count is taken after the explicit registration, so a second one inside OpenText would show
  // as a larger number.
  const int classes = CClassList::Instance()->Count();
  ASSERT_GT(classes, 0);
  ScriptDiagnostics diagnostics;
  ASSERT_EQ(engine.OpenText(kScript, "demo.json", &diagnostics), kOk);
  EXPECT_EQ(CClassList::Instance()->Count(), classes);
}

}  // namespace
