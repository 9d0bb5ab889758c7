// pldtool check's warnings about what loads but cannot show, and its
// refusal of files that are no script.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tools_test_util.h"
#include "demo_tools/pld_check.h"
#include "demo_tools/pld_lint.h"
#include "script/pld_text.h"

namespace {

using tools_test::Bytes;
using tools_test::Pldtool;
using tools_test::ReadFile;
using tools_test::Saved;
using tools_test::Scratch;
using tools_test::Shell;
using tools_test::ShowcaseDir;
using tools_test::WriteFile;

// Compiles the text form of a script into the binary bytes that LintScript reads from disk.
// EXPECT_TRUE does not stop the caller, so after a failed compile the test goes on with whatever
// script holds. The conditional message keeps problems[0] from being read when the list is empty.
Bytes Compiled(const std::string& text) {
  Bytes script;
  std::vector<std::string> problems, warnings;
  EXPECT_TRUE(pld::Compile(text, "t", &script, &problems, &warnings)) << (problems.empty() ? text : problems[0]);
  return script;
}

// Builds one part as JSON. The layers argument is the bare, comma-separated content of the list,
// since the brackets are added here. With the default the part has no layers, which is enough for
// the cases that are about spans of time.
std::string Part(const char* name, int start, int end, const std::string& layers = "") {
  return std::string("{\"name\": \"") + name + "\", \"start\": " + std::to_string(start) +
         ", \"end\": " + std::to_string(end) + ", \"layers\": [" + layers + "]}";
}

// The blend argument is a raw JSON fragment, not a value, so a case can put further keys beside
// the blend kind, such as "blend": "mix-amount", "amount": 0.
std::string Layer(const std::string& effects, const std::string& blend = "\"blend\": \"none\"") {
  return "{\"name\": \"l\", " + blend + ", \"effects\": [" + effects + "]}";
}

// Puts one layer into one part that plays from 0 to 10 s on visual1. Nothing overlaps it, so a
// warning has to come from the layer or its effects.
std::string Visual1(const std::string& effects, const std::string& blend = "\"blend\": \"none\"") {
  return "{\"visual1\": [" + Part("p", 0, 10, Layer(effects, blend)) + "]}";
}

// The position and scale curves are valid constants. Mode and filtering vary because mode 6 draws
// nothing when filtering is on, while modes above 6 draw nothing at all.
std::string Blit(int mode, bool bilinear) {
  return std::string(
             R"({"class": "ImageBlitEffect", "params": {"Image File": "x.tga", "Position": [[[0, 0.5]], [[0, 0.5]]],
    "Use Scale": false, "Scale": [[[0, 1]], [[0, 1]]], "Bilinear Filtering": )") +
         (bilinear ? "true" : "false") + ", \"Blending Mode\": " + std::to_string(mode) +
         ", \"Blending Curve\": [[0, 1]]}}";
}

// Precision alone varies. With 12 on a 512 by 256 layer, 42 cells cover 504 columns and 21 cells
// cover 252 rows, which gives the 8 columns and 4 rows in the expected warning.
std::string Grid(int precision) {
  return R"({"class": "FXGridNoiseLayer", "params": {"Precision": )" + std::to_string(precision) +
         R"(, "Seed": 1, "Frequency": [[0, 1]], "Scale": [[0, 0.1]], "Bilinear": true, "Tile": true,
    "Use Additive blending": false, "Additive curve": [[0, 0]]}})";
}

// The value is raw JSON because the blur classes differ: the synchro blurs take a curve such as
// [[0, 0], [1, 0.5]], the others a plain number.
std::string Blur(const char* className, const std::string& value) {
  return std::string("{\"class\": \"") + className + "\", \"params\": {\"Blur\": " + value + "}}";
}

// One row of the table below. The script is still text here and is compiled in the loop. The
// warning is a fragment to look for, so a row need not repeat the whole message.
struct LintCase {
  const char* label;
  std::string script;
  const char* warning;  // "" = no warning
};

// Every faulty script holds a single mistake, because the loop accepts exactly one warning for it.
// Neighbouring values pin the limits from both sides: a horizontal blur of 63 passes, while 64
// averages 2 * 64 + 1 = 129 pixels and is reported.
TEST(Lint, OneWarningPerMistake) {
  // Plays from 0 to 10 s and so covers the 2 to 8 s parts that the next cases add, either on the
  // same track or on visual2.
  const std::string intro = Part("intro", 0, 10);
  // The third case needs the union of earlier parts: "c" runs from 3 to 8 s, "a" hides it up to 5
  // s and "b" from there on, though neither covers it alone. In the well-made demo the transition
  // runs from 8 to 10 s, just where both tracks play.
  const LintCase cases[] = {
      {"a well-made demo",
       "{\"visual1\": [" +
           Part("a", 0, 10, Layer(Blit(3, false) + "," + Grid(8) + "," + Blur("PEBoxBlurEffect", "2"))) +
           "], \"visual2\": [" + Part("b", 8, 14) +
           "], \"transitions\": [{\"class\": \"TRLinear\", \"start\": 8, "
           "\"end\": 10}]}",
       ""},
      {"part under an earlier one", "{\"visual1\": [" + intro + "," + Part("inner", 2, 8) + "]}",
       "visual1 part 1 \"inner\" (2 s to 8 s): earlier visual1 parts cover its whole span: it never shows"},
      {"part under two earlier ones",
       "{\"visual1\": [" + Part("a", 0, 5) + "," + Part("b", 5, 10) + "," + Part("c", 3, 8) + "]}",
       "visual1 part 2 \"c\" (3 s to 8 s): earlier visual1 parts cover its whole span"},
      {"visual2 part with no transition", "{\"visual1\": [" + intro + "], \"visual2\": [" + Part("over", 2, 8) + "]}",
       "visual2 part 0 \"over\" (2 s to 8 s): a visual1 part plays throughout and no transition runs over it"},
      {"transition over no parts",
       "{\"visual1\": [" + intro + "], \"transitions\": [{\"class\": \"TRLinear\", \"start\": 12, \"end\": 14}]}",
       "transition 0 \"TRLinear\" (12 s to 14 s): no visual1 and visual2 parts play together under it"},
      {"amount blend without an amount", Visual1("", "\"blend\": \"mix-amount\", \"amount\": 0"),
       "layer 0 \"l\": blend kind 13 (mix-amount) with amount 0: the layer never shows"},
      {"curve blend without a curve", Visual1("", "\"blend\": \"add-curve\", \"unchecked\": true"),
       "layer 0 \"l\": blend kind 16 (add-curve) without a curve: the layer never shows"},
      {"curve blend whose curve stays at 0", Visual1("", "\"blend\": \"mix-curve\", \"curve\": [[0, 0], [1, 0]]"),
       "blend kind 18 (mix-curve): the curve never reaches 1/255"},
      {"blend kind that draws nothing", Visual1("", "\"blend\": 7"), "blend kind 7 draws nothing"},
      {"empty curve", Visual1(R"({"class": "PEIntensEffect", "params": {"Intensity spline": []}})"),
       "effect 0 \"PEIntensEffect\": parameter 0 \"Intensity spline\" is an empty curve"},
      {"blending mode beyond 6", Visual1(Blit(7, false)),
       "effect 0 \"ImageBlitEffect\": \"Blending Mode\" 7 draws nothing (modes 0 to 6 do)"},
      {"alpha mode with bilinear filtering", Visual1(Blit(6, true)),
       "\"Blending Mode\" 6 draws nothing with \"Bilinear Filtering\""},
      {"grid cells that are no power of two", Visual1(Grid(12)),
       "\"Precision\" 12 is not a power of two: the cells overshoot their neighbours and leave seams, and 8 columns "
       "and 4 rows of pixels are not drawn"},
      {"grid with no cells", Visual1(Grid(0)), "\"Precision\" 0 makes no cells"},
      {"box blur of radius 0", Visual1(Blur("PEBoxBlurEffect", "0")), "\"Blur\" 0 does nothing (radii 1 to 127 blur)"},
      {"horizontal blur wider than the layer", Visual1(Blur("PEBlurHEffect", "300")),
       "\"Blur\" 300 does nothing (radii 1 to 255 blur)"},
      {"horizontal blur that saturates", Visual1(Blur("PEBlurHEffect", "64")),
       "\"Blur\" reaches a radius of 64, where a bright picture saturates into hard-edged bands (a channel whose 129 "
       "pixels average above 254 turns 255); radii up to 63 never saturate"},
      {"horizontal blur below saturation", Visual1(Blur("PEBlurHEffect", "63")), ""},
      {"box blur that saturates", Visual1(Blur("PEBoxBlurEffect", "127")), "average above 128 turns 255"},
      {"synchro blur whose curve saturates", Visual1(Blur("PEBlurSyncHEffect", "[[0, 0], [1, 0.5]]")),
       "reaches a radius of 127"},
      {"synchro blur that never reaches a radius", Visual1(Blur("PEBlurSyncVEffect", "[[0, 0.005]]")),
       "the \"Blur\" curve never reaches a radius of 1 and no synchro adds to it"},
  };
  // One folder serves all cases; each iteration writes vo.pld anew.
  Scratch dir;
  for (const LintCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir / "vo.pld";
    WriteFile(path, Compiled(c.script));
    std::vector<std::string> problems, warnings;
    // A warning does not make a script fail: the result stays true and the problem list stays
    // empty even for the faulty rows.
    EXPECT_TRUE(pld::LintScript(path, &problems, &warnings));
    EXPECT_TRUE(problems.empty());
    // Tests for the empty string by its first character; such a row expects silence.
    if (!*c.warning) {
      EXPECT_TRUE(warnings.empty()) << warnings[0];
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << warnings[0];
    // rfind with position 0 can match at the start only, so this is a prefix test: the message
    // must open with the path exactly as it was passed in.
    EXPECT_EQ(warnings[0].rfind("warning: " + path + ": ", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
  }
}

// A synchro linked to the blur may add the radius the curve lacks.
TEST(Lint, LinkedSynchroMakesALowBlurCurveUseful) {
  Scratch dir;
  // The curve stays at 0, which for a synchro blur without a link brings the warning of the last
  // case above. Here the effect names "beat", declared in the synchros list, and that link alone
  // must silence it.
  WriteFile(dir / "vo.pld", Compiled(R"({"synchros": [{"name": "beat", "positions": [0]}],
    "visual1": [{"start": 0, "end": 10, "layers": [{"effects": [
      {"class": "PEBlurSyncHEffect", "params": {"Blur": [[0, 0]]}, "synchros": ["beat"]}]}]}]})"));
  std::vector<std::string> problems, warnings;
  EXPECT_TRUE(pld::LintScript(dir / "vo.pld", &problems, &warnings));
  EXPECT_TRUE(warnings.empty()) << warnings[0];
}

// Unlike LintCase, a row holds the file's raw bytes, so that it can be damaged or be no script at
// all.
struct ShapeCase {
  const char* label;
  Bytes bytes;
  const char* problem;  // "" = accepted
};

// Separates files that merely contain something unknown, which are accepted, from files that are
// cut short or hold no record, which are refused by LintScript, by CheckScript and by the command
// line alike.
TEST(Lint, FilesThatAreNoScriptFail) {
  const Bytes showcase = ReadFile(ShowcaseDir() + "/vo.pld");
  // The rows below cut the showcase in half and after 5 bytes, so it has to be there and be longer
  // than that.
  ASSERT_GT(showcase.size(), 100u);
  Bytes trailing = showcase;
  // A complete chunk with an id that the expected results treat as unknown. The begin and end
  // calls must pair up, so that the chunk is well formed and only its id is strange.
  const Bytes unknown = Saved([](FileSaver& s) {
    s.FSBeginChunk(9);
    s.WriteValue(int32_t{1});
    s.FSEndChunk();
  });
  // Appended behind the showcase's records the chunk must be tolerated. The same bytes alone are
  // refused further down, since then no record is left.
  trailing.insert(trailing.end(), unknown.begin(), unknown.end());
  // Five bytes do not fill the first chunk header, hence "at byte 0". The picture and the module
  // must be refused too, but their rows ask only for the file name, not for a particular reason.
  const ShapeCase cases[] = {
      {"the showcase", showcase, ""},
      {"an unknown chunk after the records", trailing, ""},
      {"cut in the middle", Bytes(showcase.begin(), showcase.begin() + static_cast<long>(showcase.size() / 2)),
       "the file is cut short"},
      {"cut inside a header", Bytes(showcase.begin(), showcase.begin() + 5), "ends inside a chunk header at byte 0"},
      {"only unknown chunks", unknown, "it holds no part, transition, music part or synchro record"},
      // The text form is compiled first, as the player does.
      {"the text form", ReadFile(std::string(TK_SOURCE_DIR) + "/examples/showcase/showcase.json"), ""},
      {"a picture", ReadFile(ShowcaseDir() + "/backdrop.jpg"), "vo.pld: "},
      {"a module", ReadFile(ShowcaseDir() + "/tune.mod"), "vo.pld: "},
  };
  Scratch dir;
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.label);
    // An empty fixture would turn its case into the empty script, which the check accepts with a
    // warning, and the case would then test something else.
    ASSERT_FALSE(c.bytes.empty());
    WriteFile(dir / "vo.pld", c.bytes);
    std::vector<std::string> problems, warnings;
    // The expected result follows from the row: true where the problem is "", false elsewhere.
    EXPECT_EQ(pld::LintScript(dir / "vo.pld", &problems, &warnings), !*c.problem);
    if (!*c.problem) {
      EXPECT_TRUE(problems.empty()) << problems[0];
      continue;
    }
    // One reason per file, not a trail of follow-up errors; it also makes problems[0] valid below.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    // check fails on it, from the command line too.
    problems.clear();
    EXPECT_FALSE(pld::CheckScript(dir / "vo.pld", &problems, &warnings));
    // The output is thrown away, so the exit status is all that is compared here.
    EXPECT_EQ(Shell(Pldtool() + " check '" + (dir / "vo.pld") + "' 2>/dev/null >/dev/null"), 1);
  }
}

// A file of zero bytes is a special case: it loads, whereas a file with only unknown chunks,
// equally without records, is refused.
TEST(Lint, EmptyScriptLoadsWithAWarning) {
  Scratch dir;
  WriteFile(dir / "vo.pld", Bytes{});
  std::vector<std::string> problems, warnings;
  EXPECT_TRUE(pld::CheckScript(dir / "vo.pld", &problems, &warnings));
  // Guards the index below. Further warnings may follow; only the first is pinned.
  ASSERT_FALSE(warnings.empty());
  // CheckScript names the file without its folder, while LintScript's messages above begin with
  // the full path.
  EXPECT_EQ(warnings[0], "warning: vo.pld: the script is empty: the demo shows nothing");
}

}  // namespace
