// Synchro positions written as a tempo, and new demos written out in full.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/class_registry.h"
#include "demo/demo.h"
#include "demo/synchro.h"
#include "effects/builtin_classes.h"
#include "script/pld_skeleton.h"
#include "script/pld_text.h"
#include "script/synchro_tempo.h"
#include "tests/tools/tools_test_util.h"

namespace {

using tools_test::Pldtool;
using tools_test::ReadText;
using tools_test::Scratch;
using tools_test::Shell;

// The positions of the first synchro of a compiled text, as the engine reads them.
std::vector<float> CompiledPositions(const std::string& synchro, std::vector<std::string>* problems) {
  std::vector<uint8_t> script;
  std::vector<std::string> warnings;
  // A refused text gives an empty list, just as a tempo without events does; callers tell the two
  // apart by looking at problems.
  if (!pld::Compile("{\"synchros\": [" + synchro + "]}", "t", &script, problems, &warnings)) return {};
  CDemoSoft demo;
  EXPECT_EQ(demo.RegisterClasses(RegisterBuiltinClasses), 0);
  EXPECT_EQ(demo.ReadScriptData(script, "t"), 0);
  // The synchros are read from the shared registry that loading the script filled, and the
  // positions are copied out while demo is still alive.
  const auto& synchros = CClassRegistry::Instance()->Synchros();
  return synchros.empty() ? std::vector<float>() : synchros[0]->positions;
}

TEST(Tempo, ExpandsIntoPositionsBeforeTheEnd) {
  struct Case {
    const char* text;
    std::vector<float> positions;
  };
  // At 128 bpm a beat lasts 60 / 128 = 0.46875 s, so the fifth event falls at 1.875 and the next,
  // 2.34375, is past 2. In the second case two beats at 120 bpm make a step of 1 s, and the offset
  // counts in seconds: 1 + 0.25 = 1.25, then 2.25. Positions given beside a tempo are kept along
  // with its events, and an empty range is no error.
  const Case cases[] = {
      {R"("bpm": 128, "from": 0, "to": 2)", {0.0f, 0.46875f, 0.9375f, 1.40625f, 1.875f}},
      {R"("bpm": 120, "from": 1, "to": 3, "every": 2, "offset": 0.25)", {1.25f, 2.25f}},
      {R"("bpm": 60, "from": 0, "to": 2)", {0.0f, 1.0f}},  // 2 itself is past the end
      {R"("bpm": 60, "from": 5, "to": 7, "positions": [0.5])", {0.5f, 5.0f, 6.0f}},
      {R"("bpm": 60, "from": 3, "to": 3)", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    EXPECT_EQ(CompiledPositions(std::string(R"({"name": "b", )") + c.text + "}", &problems), c.positions) << c.text;
    EXPECT_TRUE(problems.empty()) << c.text << ": " << problems[0];
  }
}

TEST(Tempo, RefusesWhatIsNoTempo) {
  struct Case {
    const char* text;
    const char* problem;
  };
  // The fourth case asks for 100000 * 100000 / 60, about 167 million events, and must be refused
  // by the limit. A value of the wrong type is reported by its path.
  const Case cases[] = {
      {R"("bpm": 0, "from": 0, "to": 2)", "\"bpm\" and \"every\" must be above 0"},
      {R"("bpm": 120, "from": 0, "to": 2, "every": -1)", "\"bpm\" and \"every\" must be above 0"},
      {R"("bpm": 120, "to": 2)", "\"from\" is missing"},
      {R"("bpm": 100000, "from": 0, "to": 100000)", "more than 100000 events"},
      {R"("bpm": "fast", "from": 0, "to": 2)", "/bpm"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    CompiledPositions(std::string(R"({"name": "b", )") + c.text + "}", &problems);
    // One mistake must give exactly one problem, with no further ones following from it.
    ASSERT_EQ(problems.size(), 1u) << c.text;
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
  }
}

TEST(Tempo, DecompilesBackToATempoOnlyWhenItIsExactlyOne) {
  struct Case {
    const char* synchro;
    const char* written;  // what the decompiled text holds
  };
  // "every" is folded into the tempo: two beats at 128 bpm are the same step as one at 64. The
  // comma in the searched text ends the number, so 64 cannot match 640 or 64.5. Gaps of 0.5 and
  // 0.6 make no tempo, and two positions alone stay a list although any two are evenly spaced.
  const Case cases[] = {
      {R"({"name": "b", "bpm": 128, "from": 0, "to": 40})", R"("bpm": 128,)"},
      {R"({"name": "b", "bpm": 128, "from": 0.5, "to": 40, "every": 2})", R"("bpm": 64,)"},
      {R"({"name": "b", "bpm": 97.5, "from": 0.1, "to": 9})", R"("bpm": 97.5,)"},
      {R"({"name": "b", "positions": [0, 0.5, 1.1]})", R"("positions": [)"},
      {R"({"name": "b", "positions": [0, 0.5]})", R"("positions": [)"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> script, again;
    std::vector<std::string> problems, warnings;
    ASSERT_TRUE(pld::Compile(std::string("{\"synchros\": [") + c.synchro + "]}", "t", &script, &problems, &warnings))
        << problems[0];
    std::string text;
    ASSERT_TRUE(pld::Decompile(script, &text, &problems, &warnings));
    EXPECT_NE(text.find(c.written), std::string::npos) << c.synchro << "\n" << text;
    ASSERT_TRUE(pld::Compile(text, "back", &again, &problems, &warnings)) << problems[0];
    // Whichever form was written, compiling it again must give the same bytes, so choosing a tempo
    // may not shift any position.
    EXPECT_EQ(again, script) << c.synchro;
  }
}

TEST(NewDemo, EveryEffectWrittenOutCompilesWithoutANote) {
  // The class list is read directly below, so the classes have to be registered first; an empty
  // list would leave nothing to write out.
  pld::EnsureClasses();
  std::string every;
  CClassList* list = CClassList::Instance();
  for (int c = 0; c < list->Count(); ++c)
    if (list->Get(c)->ClassKind() == kEffectClass)
      every += std::string(every.empty() ? "" : ",") + list->Get(c)->ClassName();
  Scratch dir;
  // The names go in as one comma-separated argument, gathered from the registry, so a newly
  // registered effect is covered without changing this test.
  ASSERT_EQ(Shell(Pldtool() + " new --effects " + every + " -o '" + (dir / "all.json") + "'"), 0);
  ASSERT_EQ(Shell(Pldtool() + " new -o '" + (dir / "plain.json") + "'"), 0);
  for (const char* name : {"all.json", "plain.json"}) {
    std::vector<uint8_t> script;
    std::vector<std::string> problems, warnings;
    EXPECT_TRUE(pld::Compile(ReadText(dir / name), name, &script, &problems, &warnings)) << problems[0];
    // Text that the tool writes itself must compile without even a warning; warnings[0] is read
    // only when there is one.
    EXPECT_TRUE(warnings.empty()) << name << ": " << warnings[0];
  }
  // The plain one loads and draws as it stands (it names no file).
  EXPECT_EQ(Shell(Pldtool() + " check '" + (dir / "plain.json") + "' >/dev/null 2>&1"), 0);
  // A class that is no effect: the nearest name, and nothing written.
  EXPECT_EQ(Shell(Pldtool() + " new --effects PEBlurHEfect,TRLinear -o '" + (dir / "bad.json") + "' 2>'" +
                  (dir / "err.txt") + "'"),
            2);
  EXPECT_NE(ReadText(dir / "err.txt").find("\"PEBlurHEfect\" is not an effect class (did you mean \"PEBlurHEffect\"?)"),
            std::string::npos)
      << ReadText(dir / "err.txt");
  // Both wrong names are reported in a single run. TRLinear does exist, but as a transition, so
  // being a known class is not enough.
  EXPECT_NE(ReadText(dir / "err.txt").find("\"TRLinear\" is not an effect class"), std::string::npos);
}

}  // namespace
