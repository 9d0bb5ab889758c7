// The check of a script warns about every file name that reaches outside
// the demo's folder; the demo still loads, the names are opened as given.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/tools_test_util.h"
#include "demo_tools/pld_check.h"
#include "script/pld_text.h"

namespace {

using tools_test::Scratch;
using tools_test::ShowcaseDir;
using tools_test::WriteFile;

// Compiles a script whose names point inside and outside the demo's folder, writes it into that
// folder and compares the check's warnings with an exact list. The script names one picture inside
// the folder, then reaches outside by a relative path, an absolute path and a path that climbs out
// through a subfolder, and last by the music's absolute path. The check must still succeed, since
// these are warnings and not problems.
TEST(CheckPaths, WarnsAboutNamesThatLeaveTheFolder) {
  Scratch dir;
  std::filesystem::create_directories(dir / "demo/pics");
  std::filesystem::create_directories(dir / "shared");
  // The pictures outside the folder really exist, so a warning can only be about where they lie.
  for (const char* f : {"backdrop.jpg", "stripes.tga"})
    std::filesystem::copy_file(ShowcaseDir() + "/" + f, dir / (std::string("shared/") + f));
  std::filesystem::copy_file(ShowcaseDir() + "/backdrop.jpg", dir / "demo/pics/backdrop.jpg");
  const std::string absolute = dir / "shared/stripes.tga";
  const std::string music = ShowcaseDir() + "/tune.mod";
  // Effect 0 stays inside and must give no warning, so the expected list starts at effect 1. In
  // effect 3 the first ".." only leaves pics and the second leaves demo, which ends in shared.
  const std::string text = R"({"visual1": [{"name": "a", "start": 0, "end": 5, "layers": [{"effects": [
      {"class": "ImageEffect", "params": {"Image File": "pics/backdrop.jpg"}},
      {"class": "ImageEffect", "params": {"Image File": "../shared/backdrop.jpg"}},
      {"class": "ImageEffect", "params": {"Image File": ")" +
                           absolute + R"("}},
      {"class": "ImageEffect", "params": {"Image File": "pics/../../shared/backdrop.jpg"}}]}]}],
    "music": [{"file": ")" +
                           music + R"(", "start": 0, "end": 5}]})";
  std::vector<uint8_t> script;
  std::vector<std::string> problems, warnings;
  ASSERT_TRUE(pld::Compile(text, "t", &script, &problems, &warnings)) << problems[0];
  WriteFile(dir / "demo/vo.pld", std::string(script.begin(), script.end()));

  // Emptied so that messages from compiling do not mix with those of the check.
  problems.clear();
  warnings.clear();
  EXPECT_TRUE(pld::CheckScript(dir / "demo/vo.pld", &problems, &warnings)) << problems[0];
  const std::string layer = "visual1 part 0 \"a\" (0 s to 5 s), layer 0 (unnamed), ";
  const std::vector<std::string> expected = {
      "warning: " + layer +
          "effect 1 \"ImageEffect\": the file \"../shared/backdrop.jpg\" is outside the demo's folder",
      "warning: " + layer + "effect 2 \"ImageEffect\": the file \"" + absolute + "\" is outside the demo's folder",
      "warning: " + layer +
          "effect 3 \"ImageEffect\": the file \"pics/../../shared/backdrop.jpg\" is outside the "
          "demo's folder",
      "warning: music part 0 \"" + music + "\" (0 s to 5 s): the file \"" + music + "\" is outside the demo's folder",
  };
  // Whole lists are compared, so an extra warning or another order fails too.
  EXPECT_EQ(warnings, expected);
}

}  // namespace
