/*
 * Runs the built tkftool as a separate process in a scratch directory and checks its exit status
 * and what it prints. The scenes come from FullScene, saved there as plain files or packed into
 * data.pac. RunTool gathers the output of each call and overwrites that of the one before, so it
 * has to be checked before the next run. The statuses seen here are 0 for success, 1 for a file
 * that cannot be used and 2 for an unknown command.
 */
#include <gtest/gtest.h>

#include "tests/scene/full_scene.h"
#include "tests/support/files.h"
#include "tests/support/image_files.h"
#include "tests/support/scratch_dir.h"

using namespace scene_test;

namespace {

const std::string kTool = std::string(TK_BIN_DIR) + "/tkftool";

// Runs the tool in `dir`; its standard output in `out`, the exit status returned.
int RunTool(const test_support::ScratchDir& dir, const std::string& arguments, std::string* out) {
  const std::string log = dir / "out.txt";
  // Errors go to the same log, so the tests can search `out` for them. `arguments` is left
  // unquoted for the shell to split into words.
  const std::string command = "cd '" + dir.path().string() + "' && '" + kTool + "' " + arguments + " >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  *out = test_support::ReadText(log);
  return WEXITSTATUS(status);
}

}  // namespace

TEST(TkfTool, DumpsChecksAndResavesAPlainScene) {
  test_support::ScratchDir dir;
  auto scene = FullScene();
  ASSERT_EQ(scene->saveFile((dir / "scene.tkf").c_str()), 0);
  // Three bytes are no image, but the check only has to find the file: steel.tga must be missing
  // from the complaints.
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
  EXPECT_EQ(test_support::ReadBytes(dir / "again.tkf"), test_support::ReadBytes(dir / "scene.tkf"));
}

TEST(TkfTool, ReadsFromTheArchiveAndFailsOnBadFiles) {
  test_support::ScratchDir dir;
  auto scene = FullScene();
  ASSERT_EQ(scene->saveFile((dir / "packed.tkf").c_str()), 0);
  ASSERT_EQ(test_support::RunCommand("cd '" + dir.path().string() + "' && zip -q data.pac packed.tkf && rm packed.tkf"), 0);
  std::string out;
  EXPECT_EQ(RunTool(dir, "dump packed.tkf", &out), 0) << out;
  EXPECT_NE(out.find("vertices after welding 30"), std::string::npos) << out;
  EXPECT_EQ(RunTool(dir, "check packed.tkf", &out), 0) << out;

  // Chunk 2 with a payload of 11 bytes, little-endian: TKF, version 99 and a zero int32.
  test_support::WriteBytes(dir / "bad.tkf", {2, 0, 0, 0, 11, 0, 0, 0, 'T', 'K', 'F', 99, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(RunTool(dir, "check bad.tkf", &out), 1);
  EXPECT_NE(out.find("error: LibTKF : Version file is : 99"), std::string::npos) << out;
  EXPECT_EQ(RunTool(dir, "dump missing.tkf", &out), 1);
  EXPECT_NE(out.find("LibTKF : Cannot open missing.tkf"), std::string::npos) << out;
  EXPECT_EQ(RunTool(dir, "frobnicate", &out), 2);
}
