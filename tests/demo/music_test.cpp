/*
 * Loads scripts that hold only music parts and checks how the demo drives its sound manager from
 * the time it is given. The main test encodes two real Ogg files and steps one demo through a
 * fixed series of times, where each check builds on the state left by the step before. The others
 * cover a demo whose sound manager is gone and a file type that cannot be played.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/error_log.h"
#include "demo/demo.h"
#include "demo/music_part.h"
#include "engine/engine.h"
#include "render/render_device.h"
#include "script_builder.h"
#include "sound/sound_manager.h"
#include "test_support.h"

namespace {

// A 3-second stereo tone encoded by the reference Vorbis encoder.
std::string MakeOgg(const char* name) {
  // Needs sox and oggenc on the path. The encoder runs only if sox succeeded, and a failure of
  // either gives an empty name, which callers must check before using it in a script.
  const std::string wav = script::TempPath(std::string(name) + ".wav");
  const std::string ogg = script::TempPath(std::string(name) + ".ogg");
  const std::string command = "sox -n -r 44100 -c 2 -b 16 -e signed-integer '" + wav +
                              "' synth 3 sine 440 && oggenc -Q -o '" + ogg + "' '" + wav + "'";
  if (std::system(command.c_str()) != 0) return "";
  return ogg;
}

// Derives from the demo to reach soundManager_, so that a test can take the manager away between
// two load steps.
class SoundlessDemo : public CDemoSoft {
 public:
  void DropSound() { soundManager_.reset(); }
};

class MusicTest : public DemoTest {
 protected:
  MusicTest() : device_(512, 256) { device_.init(); }

  // Returns void because ASSERT needs it. A failed check leaves only this function, and the test
  // goes on after the call.
  void Load(CEngine& engine, const script::Body& records, int expected = 0) {
    const std::string path = script::WriteFile(script::Saved(records));
    ASSERT_EQ(engine.OpenFile(path.c_str()), 0);
    ASSERT_EQ(engine.Load(&device_, &progress_, 20), expected);
  }

  CRenderDevice device_;
  LoadProgress progress_;
};

TEST_F(MusicTest, CurrentMusicPartIsSelectedPositionedAndPlayed) {
  const std::string first = MakeOgg("first");
  const std::string second = MakeOgg("second");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  CEngine engine;
  CDemoSoft& demo = engine.Demo();
  Load(engine, [&](FileSaver& s) {
    script::Music(s, first.c_str(), 0.0f, 2.0f);
    // The part starts at 2 s and the file lasts 3 s, so the end moves from 100 to 5.
    script::Music(s, second.c_str(), 2.0f, 100.0f);  // cut to the file's 3 s
  });
  CSoundManager* sound = demo.SoundManager();
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(demo.Count(3), 2);
  const CMusicPart& a = *demo.MusicParts()[0];
  const CMusicPart& b = *demo.MusicParts()[1];
  ASSERT_EQ(a.SoundItem(), 0);
  ASSERT_EQ(b.SoundItem(), 1);
  EXPECT_EQ(a.time.end, 2.0f);
  EXPECT_NEAR(b.time.end, 5.0f, 0.01f);
  EXPECT_EQ(sound->Current(), -1);  // the audio step leaves nothing selected

  demo.Stop();
  demo.Start();
  demo.UpdateAndRenderAt(0.5f);  // a new part: positioned at 500 ms and played
  EXPECT_EQ(demo.CurrentMusic(), 0);
  EXPECT_EQ(sound->Current(), 0);
  EXPECT_EQ(sound->State(), 2);
  EXPECT_TRUE(sound->Item(0)->IsPlaying());
  EXPECT_NEAR(sound->Item(0)->GetTime(), 500, 30);

  demo.UpdateAndRenderAt(1.0f);  // the same part plays on: no repositioning
  // Still near 500 and not 1000: the sound runs on real time, of which hardly any has passed since
  // the last call. The margin of 30 ms allows for that little.
  EXPECT_NEAR(sound->Item(0)->GetTime(), 500, 30);

  demo.UpdateAndRenderAt(2.75f);  // the next part: 750 ms into its file
  EXPECT_EQ(sound->Current(), 1);
  EXPECT_TRUE(sound->Item(1)->IsPlaying());
  EXPECT_FALSE(sound->Item(0)->IsPlaying());
  EXPECT_NEAR(sound->Item(1)->GetTime(), 750, 30);

  demo.UpdateAndRenderAt(9.0f);  // after every music part: nothing current, paused
  EXPECT_EQ(demo.CurrentMusic(), -1);
  EXPECT_EQ(sound->Current(), -1);
  EXPECT_FALSE(sound->Item(1)->IsPlaying());
  // State belongs to the manager and not to an item: it stays 2 while the demo runs, even with
  // nothing selected, and is 0 after Stop.
  EXPECT_EQ(sound->State(), 2);

  demo.Stop();  // a stopped demo switches to a new part without playing it
  demo.UpdateAndRenderAt(0.25f);
  EXPECT_EQ(sound->Current(), 0);
  EXPECT_EQ(sound->State(), 0);
  EXPECT_FALSE(sound->Item(0)->IsPlaying());
}

TEST_F(MusicTest, MusicPartsNeedASoundManager) {
  auto soundless = std::make_unique<SoundlessDemo>();
  // The engine takes ownership in the next line; the reference stays usable for as long as the
  // engine lives.
  SoundlessDemo& demo = *soundless;
  CEngine engine(std::move(soundless));
  const std::string path = script::WriteFile(script::Saved([](FileSaver& s) { script::Music(s, "x.ogg", 0, 1); }));
  ASSERT_EQ(engine.OpenFile(path.c_str()), 0);
  ASSERT_EQ(engine.LoadStep(&device_, &progress_), 0);
  // Dropped after the first step and before the rest, so the audio step is the one that meets the
  // missing manager.
  demo.DropSound();  // as when the sound library cannot start
  EXPECT_EQ(engine.Load(&device_, &progress_, 10), 5);
  EXPECT_EQ(progress_.audioDone, 0);
  // Without music parts the same demo loads and plays silently.
  auto silentDemo = std::make_unique<SoundlessDemo>();
  SoundlessDemo& silent = *silentDemo;
  CEngine silentEngine(std::move(silentDemo));
  // A progress of its own, since progress_ still holds the state of the failed load.
  LoadProgress progress;
  ASSERT_EQ(silentEngine.LoadStep(&device_, &progress), 0);
  silent.DropSound();
  ASSERT_EQ(silentEngine.Load(&device_, &progress, 10), 0);
  EXPECT_EQ(progress.done, 1);
  silent.Start();
  EXPECT_EQ(silentEngine.RenderAt(1.0f), 0);
}

// Loading succeeds and the part stays in the list, but without a sound item and with its end
// pulled back from 4 to its start at 1. Even at exactly 1.0 s such an empty span is not current.
TEST_F(MusicTest, UnknownExtensionCollapsesThePart) {
  CEngine engine;
  CDemoSoft& demo = engine.Demo();
  Load(engine, [](FileSaver& s) { script::Music(s, "song.wav", 1.0f, 4.0f); });
  ASSERT_EQ(demo.Count(3), 1);
  const CMusicPart& part = *demo.MusicParts()[0];
  EXPECT_EQ(part.SoundItem(), -1);
  EXPECT_EQ(part.time.end, part.time.start);
  demo.Start();
  demo.UpdateAndRenderAt(1.0f);
  EXPECT_EQ(demo.CurrentMusic(), -1);  // never current
}

}  // namespace
