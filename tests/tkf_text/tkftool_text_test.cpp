// tkftool's decompile, compile, set and dump commands on files, and a light
// edited in the text form as the renderer then draws it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "render_scene/soft_scene.h"
#include "tests/render_scene/render_scene_fixture.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "tools/tkf_text/tkf_text.h"

namespace {

// Runs tkftool as a child process in a scratch directory and judges it by its exit code, its
// messages and the files it leaves. ShadowData builds one scene, ShadowBytes saves it to memory,
// and each test writes those bytes to disk as the tool's input. Results come back by three routes:
// Frame draws a scene file's bytes to pixels, Load opens the file as a linked scene, and
// tkf::DecodeScene turns it into JSON for comparing member by member. Expected values rest on the
// scene ShadowData builds, so a change there reaches the indices, names and numbers in the tests.
const std::string kTool = std::string(TK_BIN_DIR) + "/tkftool";

// One finished run: the exit code and the full text of both output streams.
struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun Tool(const test_support::ScratchDir& dir, const std::string& arguments) {
  // The cd lets arguments use bare file names. The arguments go to the shell unquoted, so a caller
  // must quote what the shell would interpret, as '#FF8000' below, where a bare # would start a
  // comment.
  const std::string command =
      "cd '" + dir.path().string() + "' && '" + kTool + "' " + arguments + " >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, and WEXITSTATUS takes the exit code out of it. Both texts
  // are read here because the next run in the same directory overwrites the two files.
  return ToolRun{WEXITSTATUS(status), test_support::ReadText(dir / "out.txt"), test_support::ReadText(dir / "err.txt")};
}

// A shadow light over a receiving wall and a casting card, as the
// renderer's own tests build it: the wall receives, the card casts.
CNullScene* ShadowData(CNullScene& data, float density) {
  using namespace rs_test;
  // Added before the card so that it is material 0, the index the set test reads. The header is
  // copied, changed and set back to give it the name that --material looks up.
  auto paint = Material(Colour(0.9f, 0.9f, 0.9f));
  MaterialHeader h = paint->header();
  h.name = "paint";
  paint->setHeader(h);
  data.addMaterial(std::move(paint));
  AddShadowedCard(data, density);
  // AddShadowedCard has to run first, since it puts in the light that lights()[0] reaches. The
  // dump test expects these two angles in its text.
  data.lights()[0]->setCone(0.25f, 0.5f);
  return &data;
}

// Gives the scene as the bytes of a .tkf file. The density appears as the light's "intensity" in
// the text form. Two calls with the same density must give equal bytes: SetRefusesWhatItCannotDo
// compares a file with a second call.
std::vector<uint8_t> ShadowBytes(float density) {
  CNullScene data;
  ShadowData(data, density);
  return SaveToBytes([&](FileSaver& saver) { data.Save(saver); }).value();
}

// Loads the bytes from memory, initialises the scene on a device, then draws one frame and returns
// its pixels. The checks are EXPECT because ASSERT needs a function that returns void.
std::vector<uint32_t> Frame(const std::vector<uint8_t>& bytes) {
  CSoftScene scene;
  CStream stream;
  stream.SetData(bytes);
  EXPECT_EQ(scene.load(stream, "memory.tkf"), 0);
  rs_test::Device d;
  EXPECT_EQ(scene.init(&d.device), 0);
  rs_test::Unroll(scene);
  d.Frame(scene);
  return d.Pixels();
}

// Follows one edit all the way round: scene to text, a replaced number, text to scene, then
// pixels.
TEST(TkftoolText, AHandEditedLightShowsInTheFrame) {
  test_support::ScratchDir dir;
  ASSERT_TRUE(test_support::WriteBytes(dir / "shadow.tkf", ShadowBytes(0.9f)));
  ASSERT_EQ(Tool(dir, "decompile shadow.tkf -o shadow.json").status, 0);
  std::string text = test_support::ReadText(dir / "shadow.json");
  const std::string from = "\"intensity\": 0.9", to = "\"intensity\": 0.3";
  // replace throws when given npos as its position, so a text without this member has to stop the
  // test here.
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), to);
  ASSERT_TRUE(test_support::WriteText(dir / "lighter.json", text));
  const ToolRun compiled = Tool(dir, "compile lighter.json -o lighter.tkf");
  ASSERT_EQ(compiled.status, 0) << compiled.err;

  const std::vector<uint32_t> before = Frame(ShadowBytes(0.9f));
  const std::vector<uint32_t> after = Frame(test_support::ReadBytes(dir / "lighter.tkf"));
  // The edited file must draw the same pixels as a scene built with density 0.3 from the start, so
  // the trip through text may not alter the picture.
  EXPECT_EQ(after, Frame(ShadowBytes(0.3f)));
  // The shadow is lighter and nothing else changes.
  int lighter = 0;
  // No colour lane of a pixel may get darker, and a pixel counts as lighter when its whole value
  // differs.
  for (size_t i = 0; i < before.size(); ++i) {
    for (int k = 0; k < 3; ++k) ASSERT_GE(rs_test::Lane(after[i], k), rs_test::Lane(before[i], k)) << i;
    lighter += after[i] != before[i];
  }
  // Without a minimum count, two identical frames would pass the loop above.
  EXPECT_GT(lighter, 40);
}

TEST(TkftoolText, CompileNamesTheLineAndRefusesToWrite) {
  test_support::ScratchDir dir;
  ASSERT_TRUE(test_support::WriteBytes(dir / "shadow.tkf", ShadowBytes(0.9f)));
  ASSERT_EQ(Tool(dir, "decompile shadow.tkf -o shadow.json").status, 0);
  std::string text = test_support::ReadText(dir / "shadow.json");
  // 16 is the length of "intensity": 0.9 with its quotes. The new value is still valid JSON, so
  // the compiler has to reject its type and not its syntax.
  text.replace(text.find("\"intensity\": 0.9"), 16, "\"intensity\": true");
  ASSERT_TRUE(test_support::WriteText(dir / "bad.json", text));
  const ToolRun run = Tool(dir, "compile bad.json -o bad.tkf");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad.json:"), std::string::npos) << run.err;
  // The line number stands between "bad.json:" and this part. The two are looked for separately,
  // so the test does not depend on which line the member falls on.
  EXPECT_NE(run.err.find(": /lights/0/intensity: expected a number"), std::string::npos) << run.err;
  // A failed compile must leave no output file, not even a partial one.
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.tkf"));

  ASSERT_TRUE(test_support::WriteText(dir / "words.tkf", "no scene here"));
  const ToolRun notScene = Tool(dir, "decompile words.tkf -o words.json");
  EXPECT_EQ(notScene.status, 1);
  EXPECT_NE(notScene.err.find("words.tkf: not a TKF file"), std::string::npos) << notScene.err;
}

// Opens a file as a linked scene with its nodes evaluated at time 0, so a check sees objects where
// their node keys put them. Linking comes before evaluation.
std::unique_ptr<CNullScene> Load(const std::string& path) {
  auto scene = std::make_unique<CNullScene>();
  EXPECT_EQ(scene->load(path.c_str()), 0);
  scene->link();
  for (const auto& node : scene->nodes()) node->evaluate(0.0f);
  return scene;
}

// Each edit changes its values and leaves every other value of the text as it was.
TEST(TkftoolText, SetChangesWhatItNamesAndNothingElse) {
  struct Case {
    const char* arguments;
    std::vector<std::string> changed;  // members of the text that change
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*check)(CNullScene&);
  };
  // Each new value differs from the old one, otherwise the diff would not list its path. The light
  // moves from (8, 0, -20) to (1, 2, -3), so all three coordinates change, both in the object's
  // matrix and in the node's first position key. The colour #FF8000 reads as 255/255, 128/255 and
  // 0/255.
  const Case cases[] = {
      {"--mesh card --cast 0 --receive 1",
       {"/meshes/1/shadows/casts", "/meshes/1/shadows/receives"},
       [](CNullScene& s) {
         EXPECT_EQ(s.meshes()[1]->castsShadow(), 0);
         EXPECT_EQ(s.meshes()[1]->receivesShadow(), 1);
       }},
      {"--material paint --two-sided 1 --diffuse '#FF8000'",
       {"/materials/0/header/two-sided", "/materials/0/header/diffuse/0", "/materials/0/header/diffuse/1",
        "/materials/0/header/diffuse/2"},
       [](CNullScene& s) {
         const MaterialHeader& h = s.materials()[0]->header();
         EXPECT_EQ(h.twoSided, 1);
         EXPECT_EQ(h.diffuse.r, 1.0f);
         EXPECT_EQ(h.diffuse.g, 128.0f / 255.0f);
         EXPECT_EQ(h.diffuse.b, 0.0f);
       }},
      {"--light spot --density 0.25 --position 1,2,-3",
       {"/lights/0/intensity", "/lights/0/object/transform/matrix/3/0", "/lights/0/object/transform/matrix/3/1",
        "/lights/0/object/transform/matrix/3/2", "/nodes/0/position/points/0/value/0",
        "/nodes/0/position/points/0/value/1", "/nodes/0/position/points/0/value/2"},
       [](CNullScene& s) {
         EXPECT_EQ(s.lights()[0]->intensity(), 0.25f);
         EXPECT_EQ(s.lights()[0]->position(), CVector3(1, 2, -3));
       }},
  };
  // set rewrites its file in place, so each case starts from these bytes in a directory of its
  // own, and one decoded "before" serves them all.
  const std::vector<uint8_t> original = ShadowBytes(0.9f);
  tkf::Json before;
  std::string error;
  ASSERT_TRUE(tkf::DecodeScene(original, &before, &error, nullptr));
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    ASSERT_TRUE(test_support::WriteBytes(dir / "scene.tkf", original));
    const ToolRun run = Tool(dir, std::string("set scene.tkf ") + c.arguments);
    ASSERT_EQ(run.status, 0) << c.arguments << ": " << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n') > 0, true) << run.out;
    // The temporary scene lives until the end of this statement, long enough for the check to use
    // the reference.
    c.check(*Load(dir / "scene.tkf"));
    tkf::Json after;
    ASSERT_TRUE(tkf::DecodeScene(test_support::ReadBytes(dir / "scene.tkf"), &after, &error, nullptr));
    std::vector<std::string> changed;
    // The diff is a list of JSON patch operations, each with the path it touches. A value changed
    // by accident therefore shows up as an extra path.
    for (const auto& d : tkf::Json::diff(before, after)) changed.push_back(d["path"].get<std::string>());
    std::vector<std::string> wanted = c.changed;
    // The order of the diff's operations is not part of the test, so both lists are sorted before
    // comparing.
    std::sort(changed.begin(), changed.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(changed, wanted) << c.arguments;
  }
}

TEST(TkftoolText, SetRefusesWhatItCannotDo) {
  test_support::ScratchDir dir;
  ASSERT_TRUE(test_support::WriteBytes(dir / "scene.tkf", ShadowBytes(0.9f)));
  struct Case {
    const char* arguments;
    // 1 is for a name the scene does not have, 2 for arguments that are incomplete or malformed.
    // Naming a mesh without any change is accepted with 0.
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"--light lamp --density 0.5", 1, "the scene has no light named \"lamp\""},
      {"--mesh wall", 0, ""},
      {"--cast 1", 2, "--cast requires --mesh"},
      {"--light spot --density 1.5", 2, "--density"},
      {"--material paint --diffuse red", 2, "#RRGGBB"},
      {"--light spot --position 1,2", 2, "X,Y,Z"},
      {"", 2, "name a --mesh, a --material or a --light"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(dir, std::string("set scene.tkf ") + c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
  }
  // The cases share one file, so this single comparison covers them all, including the one that
  // succeeds without an edit.
  EXPECT_EQ(test_support::ReadBytes(dir / "scene.tkf"), ShadowBytes(0.9f));
}

TEST(TkftoolText, DumpShowsWhereLightsAndCamerasStandAndLook) {
  test_support::ScratchDir dir;
  ASSERT_TRUE(test_support::WriteBytes(dir / "scene.tkf", ShadowBytes(0.9f)));
  const ToolRun run = Tool(dir, "dump scene.tkf");
  ASSERT_EQ(run.status, 0) << run.err;
  // The degrees follow from the radians: 0.25 * 180 / pi is 14.3 and 0.5 * 180 / pi is 28.6.
  EXPECT_NE(
      run.out.find("at (8, 0, -20), looking at \"spot target\" (0, 0, 10), cone 0.25, 0.5 rad (14.3, 28.6 degrees)"),
      std::string::npos)
      << run.out;
  // This scene lies in the build tree, so the examples must have been built before the test runs.
  const std::string showcase = std::string(TK_BINARY_DIR) + "/examples/showcase/lights.tkf";
  const ToolRun lights = Tool(dir, "dump '" + showcase + "'");
  ASSERT_EQ(lights.status, 0);
  EXPECT_NE(lights.out.find("\"camera\"  field of view"), std::string::npos);
  EXPECT_NE(lights.out.find("      at ("), std::string::npos) << lights.out;
}

}  // namespace
