/*
 * Checks that streams and modules open files whose names differ from those on disk in letter case
 * and use backslashes as separators.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio_fixtures.h"
#include "core/error_log.h"
#include "sound/sound_module.h"
#include "sound/sound_stream.h"
#include "tests/support/box_capture.h"

using namespace audio_fixtures;

namespace {

// Music parts name their files with `\` and in any letter case.
TEST(WindowsNames, StreamsAndModulesLoadByAnotherCaseAndBackslashes) {
  test_support::BoxCapture boxes;
  ASSERT_TRUE(RunCommand("mkdir -p '" + WorkDir() + "/Music'"));
  WriteFile("Music/Tune.xm", XmFile());
  CSoundModule module;
  // Directory and file name both differ in case from Music/Tune.xm. The module part comes first
  // because it needs no outside encoder and so runs even where the stream part is skipped.
  EXPECT_EQ(module.Load((WorkDir() + "\\MUSIC\\tune.XM").c_str()), 0);
  EXPECT_GT(module.GetLength(), 0);

  if (!HaveTools({"sox", "oggenc"})) GTEST_SKIP() << "sox and oggenc are needed to make the test stream";
  const std::string ogg = MakeOgg("Music/Song.ogg", 1.0);
  ASSERT_FALSE(ogg.empty());
  CSoundStream stream;
  EXPECT_EQ(stream.Load((WorkDir() + "\\music\\SONG.OGG").c_str()), 0);
  EXPECT_TRUE(boxes.texts().empty());
  TKError::Destroy();
}

}  // namespace
