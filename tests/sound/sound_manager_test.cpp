/*
 * Checks the sound manager through its public calls: loading files into numbered items, selecting
 * one as current, and playing, pausing, stopping and positioning it. The manager's state is 0 when
 * stopped, 1 when paused and 2 when playing; it is kept apart from the items, and an item that
 * gets selected takes it on. Most cases use the null output, where time moves only as frames are
 * rendered, so 4410 frames are exactly 100 ms. Two cases open a device output instead, and switch
 * SDL's driver through the environment to do so.
 */
#include "sound/sound_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "core/error_log.h"
#include "core/message_box.h"
#include "sound/sound_module.h"
#include "sound/sound_stream.h"
#include "tests/support/box_capture.h"

using namespace audio_fixtures;

namespace {

// Boxes and log entries of one test.
class SoundTest : public ::testing::Test {
 protected:
  // The log belongs to the process, so entries left by an earlier test would spoil the counts.
  void SetUp() override { TKError::Destroy(); }
  void TearDown() override { TKError::Destroy(); }

  // Init must succeed before the manager is used. EXPECT is used because the function returns a
  // value, which the ASSERT macros do not allow.
  static std::unique_ptr<CSoundManager> NullManager() {
    auto manager = std::make_unique<CSoundManager>(CreateAudioOutput(AudioOutputKind::Null));
    EXPECT_EQ(manager->Init(), 0);
    return manager;
  }

  static std::vector<int16_t> Render(CSoundManager& manager, int64_t frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    manager.RenderFrames(out.data(), static_cast<int>(frames));
    return out;
  }

  // Two short streams shared by the tests of this file.
  static const std::string& Ogg() {
    // Encoded once, on first use. Tests load the file by name and do not change it; the one that
    // needs other capitals works on a copy.
    static const std::string path = MakeOgg("two_seconds.ogg", 2.0);
    return path;
  }
  static const std::string& OtherOgg() {
    static const std::string path = MakeOgg("three_seconds.ogg", 3.0);
    return path;
  }

  void RequireTools() {
    if (!HaveTools({"sox", "oggenc"})) GTEST_SKIP() << "sox and oggenc are needed to make the test streams";
    ASSERT_FALSE(Ogg().empty());
    ASSERT_FALSE(OtherOgg().empty());
  }

  test_support::BoxCapture boxes_;
};

// Peak over both channels. The optional start is an index into the samples, not a frame number.
int MaxAbs(const std::vector<int16_t>& samples, size_t from = 0) {
  int peak = 0;
  for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  return peak;
}

}  // namespace

// The item number is its place in the load order. The type is checked by dynamic_cast: an
// upper-case OGG still gives a stream, and a mixed-case Xm gives a module.
TEST_F(SoundTest, LoadChoosesTheItemByExtension) {
  RequireTools();
  auto manager = NullManager();
  const std::string capitals = WorkDir() + "/CAPITALS.OGG";
  ASSERT_TRUE(RunCommand("cp '" + Ogg() + "' '" + capitals + "'"));
  const std::string module = WriteFile("tune.Xm", XmFile());

  EXPECT_EQ(manager->Load(Ogg().c_str()), 0);
  EXPECT_EQ(manager->Load(capitals.c_str()), 1);
  EXPECT_EQ(manager->Load(module.c_str()), 2);
  ASSERT_EQ(manager->ItemCount(), 3);
  EXPECT_NE(dynamic_cast<CSoundStream*>(manager->Item(1)), nullptr);
  EXPECT_NE(dynamic_cast<CSoundModule*>(manager->Item(2)), nullptr);

  // Unknown extensions: -1 and not a word.
  EXPECT_EQ(manager->Load((WorkDir() + "/song.wav").c_str()), -1);
  EXPECT_EQ(manager->Load("music.flac"), -1);
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_TRUE(TKError::Instance()->Entries().empty());
  EXPECT_EQ(manager->ItemCount(), 3);
}

// A name without an extension is only logged, while a file that cannot be opened or decoded gives
// both a box and a log entry. In every row Load returns -1 and no item is added.
TEST_F(SoundTest, LoadFailuresAreReported) {
  auto manager = NullManager();
  struct Case {
    std::string path;
    std::string box;  // empty: none
    std::string logged;
  } cases[] = {
      {"noextension", "", "CSoundManager : Cannot determinate format of : noextension"},
      {"/nonexistent/a.ogg", "LibSound\t:\tCannot initialize the stream, does the file /nonexistent/a.ogg exist ?",
       "CSoundManager : Cannot load : /nonexistent/a.ogg"},
      {"/nonexistent/b.mp3", "LibSound\t:\tCannot initialize the stream, does the file /nonexistent/b.mp3 exist ?",
       "CSoundManager : Cannot load : /nonexistent/b.mp3"},
      {"/nonexistent/c.it", "LibSound\t:\tCannot initialize the module, does the file /nonexistent/c.it exist ?",
       "CSoundManager : Cannot load : /nonexistent/c.it"},
      // Present but not of its format.
      {WriteFile("garbage.ogg", std::vector<uint8_t>(4000, 0x55)), "", ""},
      {WriteFile("garbage.mod", std::vector<uint8_t>(100, 0x01)), "", ""},
  };
  // The last two messages contain paths known only after the files are written, so they are filled
  // in here by position. Rows added before them would shift the indices 4 and 5.
  cases[4].box = "LibSound\t:\tCannot initialize the stream, does the file " + cases[4].path + " exist ?";
  cases[4].logged = "CSoundManager : Cannot load : " + cases[4].path;
  cases[5].box = "LibSound\t:\tCannot initialize the module, does the file " + cases[5].path + " exist ?";
  cases[5].logged = "CSoundManager : Cannot load : " + cases[5].path;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    boxes_.clear();
    // Cleared for every row, so that exactly one entry is expected each time and not a growing
    // number.
    TKError::Destroy();
    EXPECT_EQ(manager->Load(c.path.c_str()), -1);
    if (c.box.empty()) {
      EXPECT_TRUE(boxes_.texts().empty());
    } else {
      ASSERT_EQ(boxes_.texts().size(), 1u);
      EXPECT_EQ(boxes_.texts()[0], c.box);
    }
    ASSERT_EQ(TKError::Instance()->Entries().size(), 1u);
    EXPECT_EQ(TKError::Instance()->Entries()[0].Message(), c.logged);
  }
  EXPECT_EQ(manager->ItemCount(), 0);
}

TEST_F(SoundTest, SelectOutOfRange) {
  RequireTools();
  auto manager = NullManager();
  ASSERT_EQ(manager->Load(Ogg().c_str()), 0);
  // Nothing current: nothing changes.
  manager->Select(-1);
  EXPECT_EQ(manager->Current(), -1);
  EXPECT_EQ(manager->State(), 0);
  // The state is recorded even with nothing to play: it becomes 2 while the loaded item stays
  // silent.
  manager->Play();
  EXPECT_EQ(manager->State(), 2);
  EXPECT_FALSE(manager->Item(0)->IsPlaying());
  EXPECT_EQ(manager->GetLength(), 0);

  // A playing item is paused; the state stays "playing".
  manager->Select(0);
  // No second Play is needed. The state was already 2, so selecting the item started it.
  EXPECT_TRUE(manager->Item(0)->IsPlaying());
  Render(*manager, 4410);
  manager->Select(-1);
  EXPECT_FALSE(manager->Item(0)->IsPlaying());
  EXPECT_EQ(manager->Current(), -1);
  EXPECT_EQ(manager->State(), 2);
  EXPECT_EQ(manager->Item(0)->GetTime(), 100);  // paused where it was
  // An index past the last item counts as no selection, just like -1.
  manager->Select(7);
  EXPECT_EQ(manager->Current(), -1);
  EXPECT_EQ(MaxAbs(Render(*manager, 4410)), 0);
}

TEST_F(SoundTest, NewItemTakesOnThePlayState) {
  RequireTools();
  auto manager = NullManager();
  ASSERT_EQ(manager->Load(Ogg().c_str()), 0);
  ASSERT_EQ(manager->Load(OtherOgg().c_str()), 1);

  manager->Select(0);
  manager->Play();
  // Half a second for the first item, then a quarter for the second. The first still reads 500 ms
  // afterwards, which shows that it was paused by the switch and not left running.
  Render(*manager, 44100 / 2);
  manager->Select(1);  // playing: the new one starts, the old one pauses
  EXPECT_FALSE(manager->Item(0)->IsPlaying());
  EXPECT_TRUE(manager->Item(1)->IsPlaying());
  Render(*manager, 44100 / 4);
  EXPECT_EQ(manager->Item(0)->GetTime(), 500);
  EXPECT_EQ(manager->Item(1)->GetTime(), 250);

  manager->Pause();
  EXPECT_EQ(manager->State(), 1);
  manager->Select(0);  // paused: stays paused where it was
  EXPECT_FALSE(manager->Item(0)->IsPlaying());
  EXPECT_FALSE(manager->Item(1)->IsPlaying());
  EXPECT_EQ(manager->Item(0)->GetTime(), 500);
  EXPECT_EQ(MaxAbs(Render(*manager, 2000)), 0);

  // Item 0 is current again, so this Stop rewinds item 0 only. Item 1 still stands at 250 ms and
  // goes back to zero through the Select that follows, because the state is then stopped.
  manager->Play();
  manager->Stop();
  manager->Select(1);  // stopped: rewound and paused
  EXPECT_FALSE(manager->Item(1)->IsPlaying());
  EXPECT_EQ(manager->Item(1)->GetTime(), 0);
  EXPECT_EQ(manager->Item(0)->GetTime(), 0);  // Stop rewound the one current then
}

TEST_F(SoundTest, StopRewindsStreamsAndModules) {
  RequireTools();
  auto manager = NullManager();
  ASSERT_EQ(manager->Load(Ogg().c_str()), 0);
  ASSERT_EQ(manager->Load(WriteFile("stop.mod", ModFile()).c_str()), 1);
  // Index 0 is a stream and index 1 a module, so both kinds pass through the same steps.
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    manager->Select(index);
    manager->Play();
    Render(*manager, 44100 / 2);
    EXPECT_NEAR(manager->Item(index)->GetTime(), 500, 1);
    manager->Stop();
    EXPECT_EQ(manager->State(), 0);
    EXPECT_FALSE(manager->Item(index)->IsPlaying());
    EXPECT_EQ(manager->Item(index)->GetTime(), 0);
    // Play resumes from the start.
    manager->Play();
    const std::vector<int16_t> again = Render(*manager, 4410);
    EXPECT_GT(MaxAbs(again), 100);
    EXPECT_EQ(manager->Item(index)->GetTime(), 100);
    // Leaves the state stopped, so that the next Select does not start its item at once.
    manager->Stop();
  }
}

TEST_F(SoundTest, SetTimePositionsTheCurrentItem) {
  RequireTools();
  auto manager = NullManager();
  ASSERT_EQ(manager->Load(OtherOgg().c_str()), 0);
  manager->SetTime(1000);  // nothing current: nothing happens
  EXPECT_EQ(manager->Item(0)->GetTime(), 0);
  manager->Select(0);
  // Positioning works before the first Play, on a selected item that is not running.
  manager->SetTime(1500);
  EXPECT_EQ(manager->Item(0)->GetTime(), 1500);
  EXPECT_EQ(manager->GetLength(), 3000);
  // Past the end: the rest is silence.
  manager->SetTime(5000);
  manager->Play();
  EXPECT_EQ(MaxAbs(Render(*manager, 4410)), 0);
}

TEST_F(SoundTest, DestructionWhilePlayingIsClean) {
  RequireTools();
  auto manager = NullManager();
  ASSERT_EQ(manager->Load(Ogg().c_str()), 0);
  ASSERT_EQ(manager->Load(WriteFile("destroy.s3m", S3mFile()).c_str()), 1);
  manager->Select(0);
  manager->Play();
  // Called on the item directly, past the manager: item 1 sounds although item 0 is the current
  // one.
  manager->Item(1)->Play();  // two items mixing at once
  Render(*manager, 1000);
  // There is nothing to compare afterwards; the test passes if tearing down two playing items does
  // not crash or hang.
  manager.reset();
}

TEST_F(SoundTest, UnopenableDeviceFallsBackToSilenceOnce) {
  // SDL reads the driver name when its audio starts.
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  // Copied to a string, since the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string previous = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  CSoundManager first(CreateAudioOutput(AudioOutputKind::Device));
  const int firstResult = first.Init();
  CSoundManager second(CreateAudioOutput(AudioOutputKind::Device));
  const int secondResult = second.Init();
  const std::string err = testing::internal::GetCapturedStderr();
  // The environment is put back before the first check, so a failed assertion cannot leave the
  // wrong driver set for later tests.
  if (saved)
    setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");

  EXPECT_EQ(firstResult, 0);
  EXPECT_EQ(secondResult, 0);
  ASSERT_NE(first.Output(), nullptr);
  // Init reports success in both cases; the fallback shows only in the kind of output the manager
  // ends up with.
  EXPECT_EQ(first.Output()->Kind(), AudioOutputKind::Null);
  EXPECT_EQ(second.Output()->Kind(), AudioOutputKind::Null);
  // Counts the messages of both managers together. Two fallbacks with a count of one mean that the
  // second was silent.
  size_t count = 0;
  for (size_t at = err.find("CSoundManager : "); at != std::string::npos; at = err.find("CSoundManager : ", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << err;
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(SoundTest, DevicePlaysOnItsOwnThread) {
  RequireTools();
  // SDL's dummy driver consumes audio in real time without hardware.
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  const std::string previous = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    CSoundManager manager(CreateAudioOutput(AudioOutputKind::Device));
    ASSERT_EQ(manager.Init(), 0);
    // Init also returns 0 after falling back to the null output, where no thread would move the
    // time, so the kind has to be checked first.
    if (manager.Output()->Kind() == AudioOutputKind::Device) {
      ASSERT_EQ(manager.Load(OtherOgg().c_str()), 0);
      manager.Select(0);
      manager.Play();
      int time = 0;
      // Waits in steps of 10 ms, at most 200 times or about two seconds, and stops as soon as the
      // audio thread has moved the item.
      for (int i = 0; i < 200 && time == 0; ++i) {
        usleep(10000);
        manager.Select(0);  // the frame loop takes the lock at any time
        // The audio thread changes the item's time, so it is read under the output's mutex. The
        // lock comes after Select, which takes it too, and is released at the end of each round.
        std::lock_guard<std::mutex> lock(manager.Output()->Mutex());
        time = manager.Item(0)->GetTime();
      }
      EXPECT_GT(time, 0);
      manager.Pause();
      // Holds the lock only while reading, so the audio thread is free to run during the sleep
      // between the two readings.
      auto timeNow = [&manager] {
        std::lock_guard<std::mutex> lock(manager.Output()->Mutex());
        return manager.Item(0)->GetTime();
      };
      const int paused = timeNow();
      usleep(100000);
      EXPECT_EQ(timeNow(), paused);
    } else {
      ADD_FAILURE() << "SDL's dummy audio driver did not open";
    }
  }
  if (saved)
    setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(SoundTest, StreamVolume) {
  RequireTools();
  auto manager = NullManager();
  ASSERT_EQ(manager->Load(Ogg().c_str()), 0);
  // Volume applies to the channel that playing creates. Set this early it is lost, and the first
  // rendering below is at full volume.
  manager->Item(0)->SetVolume(0);  // never played: no channel yet, nothing changes
  manager->Select(0);
  manager->Play();
  const std::vector<int16_t> full = Render(*manager, 4410);
  // Each Stop rewinds, so all three renderings cover the same first 100 ms and their peaks can be
  // compared.
  manager->Stop();
  manager->Item(0)->SetVolume(0);
  manager->Play();
  EXPECT_EQ(MaxAbs(Render(*manager, 4410)), 0);
  manager->Stop();
  manager->Item(0)->SetVolume(128);
  manager->Play();
  const std::vector<int16_t> half = Render(*manager, 4410);
  EXPECT_GT(MaxAbs(full), 1000);
  // Volume runs from 0 to 255 and scales linearly: at 128, a peak of 10,000 would become about
  // 5,020.
  EXPECT_NEAR(MaxAbs(half), MaxAbs(full) * 128.0 / 255.0, 2);
}
