// pldtool from the command line, and the check of scripts against their
// files, on the showcase demo the build leaves in the build tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/version.h"
#include "tests/tools/tools_test_util.h"
#include "demo_tools/pld_check.h"
#include "script/pld_text.h"

namespace {

using tools_test::Bytes;
using tools_test::Pldtool;
using tools_test::Quote;
using tools_test::ReadFile;
using tools_test::ReadText;
using tools_test::Scratch;
using tools_test::Shell;
using tools_test::ShowcaseDir;
using tools_test::WriteFile;

TEST(Pldtool, EveryExampleRoundTripsThroughAPipe) {
  Scratch dir;
  std::vector<std::string> scripts = {ShowcaseDir() + "/vo.pld"};
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TK_SOURCE_DIR) + "/examples"))
    if (std::filesystem::exists(entry.path() / "vo.pld")) scripts.push_back((entry.path() / "vo.pld").string());
  // The showcase alone makes one entry, so a second proves that the examples folder holds at least
  // one compiled script of its own. Without this the loop could pass after testing a single file.
  ASSERT_GE(scripts.size(), 2u);
  for (const std::string& pld : scripts) {
    ASSERT_TRUE(std::filesystem::exists(pld));
    // x.pld is reused for each script, so the previous round's result is removed first; otherwise
    // a compile that wrote nothing could leave an old file to compare against.
    std::filesystem::remove(dir / "x.pld");
    ASSERT_EQ(
        Shell(Pldtool() + " decompile " + Quote(pld) + " | " + Pldtool() + " compile - -o " + Quote(dir / "x.pld")), 0)
        << pld;
    EXPECT_EQ(ReadFile(dir / "x.pld"), ReadFile(pld)) << pld;
  }
}

TEST(Pldtool, BuiltShowcaseMatchesItsText) {
  // The build compiles the text form into the build tree, where the player
  // and the golden frames run it: it must be what the text compiles to now.
  const std::string src = std::string(TK_SOURCE_DIR) + "/examples/showcase";
  Bytes compiled;
  std::vector<std::string> problems, warnings;
  // The streamed message is evaluated only when the assertion fails, so problems[0] is not touched
  // on success; it relies on a refused compile having left at least one problem.
  ASSERT_TRUE(pld::Compile(ReadText(src + "/showcase.json"), "showcase.json", &compiled, &problems, &warnings))
      << problems[0];
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  EXPECT_EQ(ReadFile(ShowcaseDir() + "/vo.pld"), compiled)
      << "the built showcase is stale: rebuild the showcase target";
}

TEST(Pldtool, FailedCompileWritesNothing) {
  Scratch dir;
  WriteFile(dir / "bad.json", std::string("{\"visual1\": [{\"start\": 1, \"end\": 0}]}"));
  WriteFile(dir / "keep.pld", std::string("old"));
  EXPECT_EQ(Shell(Pldtool() + " compile " + Quote(dir / "bad.json") + " -o " + Quote(dir / "new.pld") + " 2>" +
                  Quote(dir / "err.txt")),
            1);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.pld"));
  // The message must carry the file name, the line, the path to the value inside the JSON and both
  // numbers, so that an author can find the spot without a search.
  EXPECT_NE(ReadText(dir / "err.txt").find("bad.json:1: /visual1/0/end: end 0 is before start 1"), std::string::npos)
      << ReadText(dir / "err.txt");
  EXPECT_EQ(
      Shell(Pldtool() + " compile " + Quote(dir / "bad.json") + " -o " + Quote(dir / "keep.pld") + " 2>/dev/null"), 1);
  // The output already existed, and a refused compile must leave its old content alone, neither
  // emptied nor half written.
  EXPECT_EQ(ReadText(dir / "keep.pld"), "old");
  // A file that is not a script at all.
  WriteFile(dir / "noise.pld", std::string("\x01\x00\x00\x00\x10\x00\x00\x00\x01\x00\x00\x00\x06\x00\x00\x00", 16) +
                                   std::string("\x01\x00\x00\x00\x06\x00\x00\x00Nope\0\0", 14));
  EXPECT_EQ(
      Shell(Pldtool() + " decompile " + Quote(dir / "noise.pld") + " -o " + Quote(dir / "n.json") + " 2>/dev/null"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "n.json"));
}

TEST(Pldtool, VersionIsTheProgramsOne) {
  Scratch dir;
  ASSERT_EQ(Shell(Pldtool() + " --version > " + Quote(dir / "version.txt")), 0);
  EXPECT_EQ(ReadText(dir / "version.txt"), std::string("pldtool ") + kProgramVersion + "\n");
}

TEST(Pldtool, ClassesDescribesEveryClass) {
  Scratch dir;
  ASSERT_EQ(Shell(Pldtool() + " classes > " + Quote(dir / "classes.txt")), 0);
  const std::string out = ReadText(dir / "classes.txt");
  // The lines are searched for as one string, so their order, spacing and adjacency count too.
  // Only the first two of the seven parameters are pinned; the rest may change without breaking
  // this.
  EXPECT_NE(out.find("ImageBlitEffect  (effect)  \"Options : Position, Scale, Bilinear\"\n"
                     "  parameters: 7   synchros: 0\n"
                     "    0  file (6)  \"Image File\"\n"
                     "    1  curve2 (8)  \"Position\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("BufferClearEffect  (effect)  \"Clear the buffer of the current layer\"\n"
                     "  parameters: 1   synchros: 0\n"
                     "    0  color (4)  (no name)\n"),
            std::string::npos);
  EXPECT_NE(out.find("PEInvertEffect  (effect)  \"Post Effect, applied to a Layer\"\n"
                     "  parameters: 0   synchros: 1\n"),
            std::string::npos);
  // The newline straight after the parameter count shows that a transition's line has no synchro
  // count, unlike an effect's.
  EXPECT_NE(out.find("TRLinear  (transition)  \"No Description : ask the author!\"\n  parameters: 0\n"),
            std::string::npos);
  // An unknown command exits with 2, which callers can tell from the 1 given for input that was
  // refused.
  EXPECT_EQ(Shell(Pldtool() + " frobnicate 2>/dev/null"), 2);
}

// ---- check ---------------------------------------------------------------------------

// The showcase's files copied into a scratch folder, less the ones named.
void CopyShowcase(const Scratch& dir, const std::vector<std::string>& leaveOut) {
  for (const auto& entry : std::filesystem::directory_iterator(ShowcaseDir())) {
    const std::string name = entry.path().filename().string();
    // music.wav is left out whatever the caller asks, and its absence appears in none of the lists
    // the tests below expect.
    bool skip = name == "music.wav";
    for (const std::string& l : leaveOut) skip = skip || name == l;
    if (!skip) std::filesystem::copy_file(entry.path(), dir / name);
  }
}

// Turns the text into a script at the given path, replacing a vo.pld that CopyShowcase put there
// while the pictures beside it stay. Call it after CopyShowcase, since copy_file does not
// overwrite an existing file by default. A failed ASSERT returns from this helper only, not from
// the calling test. Warnings from the compiler are dropped.
void Compile(const std::string& text, const std::string& out) {
  Bytes script;
  std::vector<std::string> problems, warnings;
  ASSERT_TRUE(pld::Compile(text, "t", &script, &problems, &warnings)) << problems[0];
  WriteFile(out, script);
}

// The showcase's one warning: its horizontal beat blur reaches radius 254 at
// every beat's peak, where the 16-bit sums of its bright picture saturate.
constexpr char kShowcaseSaturation[] =
    "warning: vo.pld: visual1 part 1 \"stripes\" (22 s to 36 s), layer 1 \"emblem\", effect 2 \"PEBlurSyncHEffect\": "
    "\"Blur\" reaches a radius of 254, where a bright picture saturates into hard-edged bands (a channel whose 509 "
    "pixels average above 64 turns 255); radii up to 63 never saturate";

TEST(Check, ShowcaseLoads) {
  std::vector<std::string> problems, warnings;
  EXPECT_TRUE(pld::CheckScript(ShowcaseDir() + "/vo.pld", &problems, &warnings)) << problems[0];
  EXPECT_TRUE(problems.empty());
  // Comparing whole vectors also proves there is no second warning. The figures in the text fit
  // together: radius 254 covers 2 * 254 + 1 = 509 pixels, and 127 pixels at radius 63 sum to at
  // most 127 * 255 = 32385, under the signed 16-bit limit of 32767, while radius 64 could reach
  // 129 * 255 = 32895.
  EXPECT_EQ(warnings, std::vector<std::string>{kShowcaseSaturation});
  // The saturation warning does not change the exit status: it stays 0 as long as there are no
  // problems.
  EXPECT_EQ(Shell(Pldtool() + " check " + Quote(ShowcaseDir() + "/vo.pld") + " >/dev/null"), 0);
}

TEST(Check, TakesTheTextFormAsThePlayerDoes) {
  // The showcase's text beside its files loads as its compiled script does.
  const std::string text = ShowcaseDir() + "/showcase-check.json";
  // The text goes into the built showcase's own folder, not a scratch one, so that the pictures
  // and music it names are found beside it.
  WriteFile(text, ReadText(std::string(TK_SOURCE_DIR) + "/examples/showcase/showcase.json"));
  std::vector<std::string> problems, warnings;
  EXPECT_TRUE(pld::CheckScript(text, &problems, &warnings)) << problems[0];
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("showcase-check.json: visual1 part 1 \"stripes\""), std::string::npos) << warnings[0];
  // Other tests read and copy this folder, so the extra file must not stay behind.
  std::remove(text.c_str());
  // A text the compiler refuses: its problems, with their lines.
  Scratch dir;
  // The line break puts "layers" on the second line, which the expected message has to report. The
  // value 3 is valid JSON but not a list.
  WriteFile(dir / "demo.json", std::string("{ \"visual1\": [\n  { \"start\": 0, \"end\": 1, \"layers\": 3 } ] }"));
  problems.clear();
  EXPECT_FALSE(pld::CheckScript(dir / "demo.json", &problems, &warnings));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("demo.json:2: /visual1/0/layers: expected a list of layers"), std::string::npos)
      << problems[0];
}

TEST(Check, ReportsEveryMissingFileAtOnce) {
  Scratch dir;
  CopyShowcase(dir, {"logo.tga", "rings.jpg", "tune.mod"});
  std::vector<std::string> problems, warnings;
  EXPECT_FALSE(pld::CheckScript(dir / "vo.pld", &problems, &warnings));
  // logo.tga is used by three effects, rings.jpg by one.
  ASSERT_EQ(problems.size(), 4u);
  // rfind with position 0 can match only at the start, so this tests a prefix and leaves the rest
  // of the message, which names the file, free.
  EXPECT_EQ(problems[0].rfind("visual1 part 0 \"sunrise\" (0 s to 12 s), layer 1 \"emblem\", effect 1 "
                              "\"ImageBlitEffect\": a file it needs cannot be loaded (code 11)",
                              0),
            0u)
      << problems[0];
  EXPECT_NE(problems[0].find("logo.tga"), std::string::npos);
  // The rings.jpg problem sits at index 2, among those for logo.tga, so problems are not grouped
  // by missing file.
  EXPECT_NE(problems[2].find("\"FXGrid\": a file it needs cannot be loaded (code 11)"), std::string::npos)
      << problems[2];
  EXPECT_NE(problems[2].find("rings.jpg"), std::string::npos);
  // A music file that does not load stops nothing: the part never plays.
  ASSERT_EQ(warnings.size(), 2u);
  // The failed loads elsewhere do not hide what the check finds in the parts that do load.
  EXPECT_EQ(warnings[0], kShowcaseSaturation);
  EXPECT_NE(warnings[1].find("music part 1 \"tune.mod\" (50 s to 60 s): the file does not load: it never plays"),
            std::string::npos)
      << warnings[1];
  // Run from inside the folder with a bare file name, the check must still find the demo's files
  // with no directory in the path.
  EXPECT_EQ(Shell("cd " + Quote(dir.str()) + " && " + Pldtool() + " check vo.pld 2>/dev/null"), 1);
}

TEST(Check, BadParametersAndLinks) {
  Scratch dir;
  CopyShowcase(dir, {});
  // The script has to compile, or nothing would reach the check. The two effects with unfit
  // parameters are marked "unchecked", while the unknown synchro "nobody" needs no such mark.
  Compile(R"({
    "synchros": [{"name": "beat", "positions": [0]}],
    "visual1": [{"name": "a", "start": 0, "end": 5, "layers": [{"name": "l", "effects": [
      {"class": "ImageEffect", "params": {"Image File": "backdrop.jpg"}},
      {"class": "PEInvertEffect", "synchros": ["beat"]},
      {"class": "PEDarkEffect", "params": {}, "unchecked": true},
      {"class": "PEIntensEffect", "params": {"Intensity spline": [[0, 0]]}, "synchros": ["nobody"]}]}]}],
    "visual2": [{"name": "b", "start": 0, "end": 5, "layers": [{"effects": [
      {"class": "ImageLoopEffect", "params": [{"value": "stripes.tga"}, {"kind": "integer", "value": 3}],
       "unchecked": true}]}]}]
  })",
          dir / "vo.pld");
  std::vector<std::string> problems, warnings;
  EXPECT_FALSE(pld::CheckScript(dir / "vo.pld", &problems, &warnings));
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0],
            "visual1 part 0 \"a\" (0 s to 5 s), layer 0 \"l\", effect 2 \"PEDarkEffect\": "
            "a parameter is missing or of the wrong kind (code 5)");
  // A layer without a name is printed as (unnamed), without quotes. The part is checked and
  // reported even though it never shows.
  EXPECT_EQ(problems[1],
            "visual2 part 0 \"b\" (0 s to 5 s), layer 0 (unnamed), effect 0 \"ImageLoopEffect\": "
            "a parameter is missing or of the wrong kind (code 5)");
  // visual2 "b" plays under visual1 "a" with no transition: it never shows.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("visual2 part 0 \"b\" (0 s to 5 s): a visual1 part plays throughout"), std::string::npos)
      << warnings[0];
  // An effect linked to a synchro that does not exist still loads, so this is a warning, not a
  // third problem.
  EXPECT_NE(warnings[1].find("effect 3 \"PEIntensEffect\": no synchro is named \"nobody\""), std::string::npos)
      << warnings[1];
}

TEST(Check, WarnsAboutWhatTheFramesShow) {
  // A noise grid expects a picture of the layer's size; a smaller one loads
  // but warns (once).
  Scratch dir;
  CopyShowcase(dir, {});
  // The part starts at 2 s, so the first frame that can show the grid is the one at 2 s, the time
  // the expected warning names.
  Compile(R"({"visual1": [{"start": 2, "end": 5, "layers": [{"effects": [
    {"class": "FXGridNoise", "params": {"File Name": "checker.tga", "Precision": 8, "Seed": 1, "Frequency": [[0, 1]],
     "Scale": [[0, 0.1]], "Bilinear": false, "Tile": false, "Use Additive blending": false, "Additive curve": [[0, 0]]}}
  ]}]}]})",
          dir / "vo.pld");
  std::vector<std::string> problems, warnings;
  EXPECT_TRUE(pld::CheckScript(dir / "vo.pld", &problems, &warnings));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "warning: the frame at 2 s shows [Tavik Engine Warning] LibGrid Soft : You give a bad "
            "resolution for texture 1 (FXGridNoise, \"checker.tga\": 256x256, expected 512x256)");
}

TEST(Check, ScriptThatCannotBeRead) {
  Scratch dir;
  std::vector<std::string> problems, warnings;
  EXPECT_FALSE(pld::CheckScript(dir / "missing.pld", &problems, &warnings));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Cannot open pld file"), std::string::npos);
  // The length 16 is given because the data holds zero bytes; built from the bare literal, the
  // string would end after its first byte.
  WriteFile(dir / "vo.pld", std::string("\x02\x00\x00\x00\x08\x00\x00\x00TRLinea\0", 16));
  // Cleared so that the count below covers this call alone and not the missing file reported
  // before.
  problems.clear();
  EXPECT_FALSE(pld::CheckScript(dir / "vo.pld", &problems, &warnings));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Cannot retrieve ClassDesc of transition \"TRLinea\""), std::string::npos) << problems[0];
}

}  // namespace
