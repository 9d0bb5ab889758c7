/*
 * Runs the built tkftool on scene files made by the tests and checks its exit status and the text
 * it prints. A test saves a scene into its own scratch folder, or writes the bytes by hand, then
 * calls RunTool, which starts the tool inside that folder and hands back both output streams as
 * one string. The commands covered are dump, check and resave. Status 0 also covers a check that
 * lists problems in a scene the player still loads; 1 stands for a file that cannot be read and 2
 * for an unknown command. Most expectations look for fragments, so other output may surround them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/stream.h"
#include "scene/null_scene.h"
#include "tests/scene/modified_scene.h"
#include "tests/support/files.h"
#include "tests/support/image_files.h"
#include "tests/support/scratch_dir.h"

using namespace scene_test;

namespace {

// RunTool changes folder before it starts this path, so a relative TK_BIN_DIR would be looked up
// inside the scratch folder.
const std::string kTool = std::string(TK_BIN_DIR) + "/tkftool";

// Runs the tool in `dir`; its standard output in `out`, the exit status returned.
int RunTool(const test_support::ScratchDir& dir, const std::string& arguments, std::string* out) {
  // Each run overwrites the same log, so `out` holds the text of the latest run alone.
  const std::string log = dir / "out.txt";
  // The cd lets `arguments` name files relative to the folder; they go in unquoted, so one string
  // can carry several words. "2>&1" has to follow the redirection to the log: the other way round,
  // error messages would miss the file and the tests that look for them in `out` would fail.
  const std::string command =
      "cd '" + dir.path().string() + "' && '" + kTool + "' " + arguments + " >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  *out = test_support::ReadText(log);
  // system() returns a wait status in which the exit code is packed; an exit with 1 is not the
  // value 1 until it is unpacked.
  return WEXITSTATUS(status);
}

}  // namespace

// The number in brackets is the modifier's place in the list and the type is a separate value:
// twist is [2] but type 7.
TEST(TkfTool, DumpsEveryModifierAndTheExplosion) {
  test_support::ScratchDir dir;
  auto scene = ModifiedScene();
  ASSERT_EQ(scene->saveFile((dir / "modified.tkf").c_str()), 0);
  std::string out;
  ASSERT_EQ(RunTool(dir, "dump modified.tkf", &out), 0) << out;
  const std::string m = "\n          ";  // a modifier's detail lines
  // Each string is one unbroken block, so the order and indentation of its lines are checked,
  // while the blocks themselves may come in any order. The skin figures agree with each other: 1
  // vertex with no weight, 1 with one and 2 with two make 4 vertices and 5 weights, which are also
  // hip's 2, knee's 2 and the 1 to a bone outside the list.
  for (const std::string& expected :
       {"modifiers: 6\n        [0] bend (type 0)  axis 2" + m + "frame: centre TCB (2 keys)" + m + "angle 45" + m +
            "direction 0\n",
        "[1] stretch (type 1)  axis 1" + m + "frame: no tracks" + m + "stretch 0.5" + m +
            "amplify 0, track TCB (2 keys)\n",
        "[2] twist (type 7)  axis 0" + m + "frame: no tracks" + m + "angle 90" + m + "bias 0, track sampled (1 keys)\n",
        "[3] wave (type 5)  code 5" + m + "frame: no tracks" + m + "amplitude 1 0" + m + "amplitude 2 0" + m +
            "wavelength 4" + m + "phase 0" + m + "decay 0\n",
        "[4] ripple (type 6)  code 6" + m + "frame: no tracks" + m + "amplitude 1 0" + m + "amplitude 2 0" + m +
            "wavelength 0" + m + "phase 0" + m + "decay 0.25\n",
        "[5] skin (type 2)" + m + "bones: 2" + m + "  \"hip\"  weights 2" + m + "  \"knee\"  weights 2" + m +
            "weighted vertices 4, weights 5, to bones not in the list 1" + m +
            "vertices by weight count: 0:1 1:1 2:2\n",
        std::string("\"bomb\"  no modifier\n  \"blast\"  explosion\n"
                    "      seed -77, falloff on, kept values 1, 1\n      strength 3\n"
                    "      gravity 0, track TCB (2 keys)\n      chaos 0\n      detonation time 0\n"
                    "      spin 0\n      falloff range 0\n")}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
}

// Takes one scene through all three commands. The missing textures and the bomb without a modifier
// are reported, yet check still exits with 0 because the player loads the scene.
TEST(TkfTool, DumpsChecksAndResavesAPlainScene) {
  test_support::ScratchDir dir;
  auto scene = FullScene();
  ASSERT_EQ(scene->saveFile((dir / "scene.tkf").c_str()), 0);
  // Three bytes are no picture, but the file exists, and that is enough for check not to report
  // steel.tga as missing. bump.jpg and steel_alpha.tga are left out on purpose of the messages
  // expected below.
  test_support::WriteBytes(dir / "steel.tga", {1, 2, 3});
  std::string out;
  EXPECT_EQ(RunTool(dir, "dump scene.tkf", &out), 0);
  for (const char* expected : {"frames 100, rate 25 fps", "\"steel\"", "vertices after welding 30", "format 338",
                               "\"flat cube\"  mesh", "float-driven TCB (2 keys)", "shading block: filter 1",
                               "map kind 256  \"bump.jpg\"", "\"bomb\"  no modifier"}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
  EXPECT_EQ(RunTool(dir, "check scene.tkf", &out), 0) << out;
  for (const char* expected : {"texture \"bump.jpg\" not found", "texture \"steel_alpha.tga\" not found",
                               "Cannot modifier object : bomb , has no modifier", "the player loads it"}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
  EXPECT_EQ(out.find("\"steel.tga\" not found"), std::string::npos) << out;
  EXPECT_EQ(RunTool(dir, "resave scene.tkf again.tkf", &out), 0) << out;
  // Loading and saving again must lose and reorder nothing: the two files are compared byte for
  // byte.
  EXPECT_EQ(test_support::ReadBytes(dir / "again.tkf"), test_support::ReadBytes(dir / "scene.tkf"));
}

// The four maps are every pairing of a name or none with the flag set or clear. Two pairings
// disagree and must be reported; the other two must not add a second copy of either message.
TEST(TkfTool, CheckWarnsAboutMapsWhoseFileFlagAndNameDisagree) {
  test_support::ScratchDir dir;
  test_support::WriteBytes(dir / "wood.tga", {1, 2, 3});
  CNullScene scene;
  auto material = std::make_unique<CMaterial>();
  MaterialHeader header;
  header.name = "oak";
  material->setHeader(header);
  const struct {
    const char* file;
    uint8_t flag;
  } maps[] = {{"wood.tga", 1}, {"wood.tga", 0}, {"", 1}, {"", 0}};
  // Ownership moves from map to material and from material to scene, so neither pointer may be
  // used after its move.
  for (const auto& m : maps) {
    auto map = std::make_unique<CMaterialMap>();
    map->setFileName(m.file);
    map->setFileFlag(m.flag);
    material->addMap(std::move(map));
  }
  scene.addMaterial(std::move(material));
  ASSERT_EQ(scene.saveFile((dir / "flags.tkf").c_str()), 0);
  std::string out;
  EXPECT_EQ(RunTool(dir, "check flags.tkf", &out), 0) << out;
  // Expected for {"wood.tga", 0}. The file was written above, so the flag is the sole reason it is
  // not loaded.
  const std::string clear =
      "problem: material \"oak\": map kind 2 names \"wood.tga\" with its file flag clear: the player does not load "
      "it\n";
  const std::string nameless =
      "problem: material \"oak\": map kind 2 has its file flag set and no file name: the player tries to load a "
      "nameless file\n";
  for (const std::string& expected : {clear, nameless}) {
    const size_t at = out.find(expected);
    EXPECT_NE(at, std::string::npos) << expected << out;
    // Looks for a second copy beyond the first. If the first search found nothing, `at + 1` wraps
    // from npos to 0 and this search finds nothing either, so just the check above fails.
    EXPECT_EQ(out.find(expected, at + 1), std::string::npos) << "once: " << expected << out;
  }
}

TEST(TkfTool, ReadsFromTheArchiveAndFailsOnBadFiles) {
  test_support::ScratchDir dir;
  auto scene = FullScene();
  ASSERT_EQ(scene->saveFile((dir / "packed.tkf").c_str()), 0);
  // The scene is deleted once it is zipped, so the runs below can find it nowhere but in data.pac,
  // in the folder the tool runs in. The "&&" keeps rm from running after a failed zip.
  ASSERT_EQ(test_support::RunCommand("cd '" + dir.path().string() + "' && zip -q data.pac packed.tkf && rm packed.tkf"),
            0);
  std::string out;
  EXPECT_EQ(RunTool(dir, "dump packed.tkf", &out), 0) << out;
  EXPECT_NE(out.find("vertices after welding 30"), std::string::npos) << out;
  EXPECT_EQ(RunTool(dir, "check packed.tkf", &out), 0) << out;

  // The 99 is the version number that the error message must quote.
  test_support::WriteBytes(dir / "bad.tkf", {2, 0, 0, 0, 11, 0, 0, 0, 'T', 'K', 'F', 99, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(RunTool(dir, "check bad.tkf", &out), 1);
  EXPECT_NE(out.find("error: LibTKF : Version file is : 99"), std::string::npos) << out;
  EXPECT_EQ(RunTool(dir, "dump missing.tkf", &out), 1);
  EXPECT_NE(out.find("LibTKF : Cannot open missing.tkf"), std::string::npos) << out;
  // An unknown command has a status of its own, apart from the 1 of a file that fails.
  EXPECT_EQ(RunTool(dir, "frobnicate", &out), 2);
}

// A chain of 5,000 nodes: the dump indents 32 levels at most and names the
// depth past them, so its size grows with the nodes, not their square.
TEST(TkfTool, DumpsADeepHierarchyWithBoundedIndentation) {
  test_support::ScratchDir dir;
  constexpr uint32_t kDepth = 5000;
  // An empty scene's header and values, so that check takes the file for a scene.
  CNullScene empty;
  std::vector<uint8_t> bytes = *SaveToBytes([&](FileSaver& saver) { empty.Save(saver); });
  // A node here is nothing but an 8-byte header, and its content is the rest of the chain, so the
  // headers simply follow one another. The size leaves out the header itself: level 0 holds 4999 *
  // 8 = 39992 bytes, level 4999 holds 0. The first header is a node chunk, the rest are child
  // chunks.
  for (uint32_t level = 0; level < kDepth; ++level) {
    const uint32_t header[2] = {level == 0 ? uint32_t{kTKFNodeChunk} : uint32_t{kNodeChildChunk},
                                (kDepth - 1 - level) * 8};
    const auto* raw = reinterpret_cast<const uint8_t*>(header);
    bytes.insert(bytes.end(), raw, raw + sizeof header);
  }
  ASSERT_TRUE(test_support::WriteBytes(dir / "deep.tkf", bytes));
  std::string out;
  ASSERT_EQ(RunTool(dir, "dump deep.tkf", &out), 0);
  // Levels count from 0, so 4999 is the deepest node; its indent is 2 + 2 * 32 = 66 spaces.
  EXPECT_NE(out.find(std::string(2 + 2 * 32, ' ') + "[depth 4999] (no object name)"), std::string::npos);
  // At two spaces a level without a limit, the indents alone would come to about 25 million
  // characters; limited to 66, they stay under 330,000.
  EXPECT_LT(out.size(), size_t{2} * 1024 * 1024);
  EXPECT_EQ(RunTool(dir, "check deep.tkf", &out), 0);
  // The count depends on kDepth: 10001 is 2 * 5000 + 1.
  EXPECT_NE(out.find("10001 problems; the player loads it"), std::string::npos) << out.substr(out.size() - 300);
  EXPECT_NE(out.find("nothing can show"), std::string::npos);
}
