// Playback controls and capture: pause, seek, restart, start time, loop and
// reload in headless runs of the player, the music following the clock, and
// a video capture measured by ffprobe.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/playback_controls.h"
#include "app/video_capture.h"
#include "core/error_log.h"
#include "demo/demo.h"
#include "demo/music_part.h"
#include "demo/timer.h"
#include "engine/engine.h"
#include "platform/audio_output.h"
#include "platform/tick_clock.h"
#include "render/render_device.h"
#include "sound/sound_item.h"
#include "sound/sound_manager.h"
#include "tests/tools/tools_test_util.h"
#include "script/pld_text.h"

namespace {

using tools_test::Bytes;
using tools_test::Demoplayer;
using tools_test::Quote;
using tools_test::ReadFile;
using tools_test::ReadText;
using tools_test::Scratch;
using tools_test::Shell;
using tools_test::ShowcaseDir;
using tools_test::WriteFile;

// A demo whose every frame shows its time and nothing of the frames before:
// a picture as large as the frame scrolling over 0..length seconds.
void WriteScrollDemo(const Scratch& dir, float length, int parts = 1) {
  // Overwriting is allowed because the watch test calls this a second time on a folder that
  // already has the picture.
  std::filesystem::copy_file(ShowcaseDir() + "/stripes.tga", dir / "stripes.tga",
                             std::filesystem::copy_options::overwrite_existing);
  // All parts are alike and span the same time. More of them change the part count that the player
  // logs, which lets a test recognise the reloaded script.
  std::string partsText;
  for (int i = 0; i < parts; ++i) {
    partsText += std::string(i ? "," : "") + R"({"start": 0, "end": )" + std::to_string(length) +
                 R"(, "layers": [{"effects": [
      {"class": "ImageLoopEffect", "params": {"Image File": "stripes.tga", "Speed X": 37, "Speed Y": 23}}]}]})";
  }
  Bytes script;
  std::vector<std::string> problems, warnings;
  // ASSERT inside a helper returns from the helper only; the test that called it goes on.
  ASSERT_TRUE(pld::Compile("{\"visual1\": [" + partsText + "]}", "t", &script, &problems, &warnings)) << problems[0];
  // The new script is written under another name in the same folder and then renamed, which
  // replaces the old one in a single step. Written in place, it could be picked up half finished.
  const std::string temp = dir / "vo.pld.new";
  WriteFile(temp, script);
  std::filesystem::rename(temp, dir / "vo.pld");  // whole, for a watching player
}

// Frame hashes of a headless run at 10 frames a second.
std::vector<uint64_t> RunFrames(const Scratch& dir, int frames, const std::string& extra, std::string* log = nullptr) {
  // The folder name is derived from the options, so runs with different keys in one scratch folder
  // get separate dumps.
  const std::string dumps = dir / ("dump" + std::to_string(std::hash<std::string>()(extra)));
  std::filesystem::remove_all(dumps);
  // The extra options are inserted unquoted, so that the shell splits them into several arguments.
  const std::string command = "cd " + Quote(dir.str()) + " && " + Quote(Demoplayer()) +
                              " --headless --fps 10 --frames " + std::to_string(frames) + " --dump-raw " +
                              Quote(dumps) + " " + extra + " vo.pld >" + Quote(dir / "out.txt") + " 2>&1";
  EXPECT_EQ(Shell(command), 0) << command << "\n" << ReadText(dir / "out.txt");
  if (log) *log = ReadText(dir / "out.txt");
  std::vector<uint64_t> hashes;
  for (int i = 0; i < frames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06d.bgra", i);
    const Bytes bytes = ReadFile(dumps + name);
    // Each byte is xored in and the result multiplied, so the order of the bytes counts and a
    // shifted picture gives another value. Keeping 8 bytes instead of a whole frame makes long
    // runs cheap to hold and compare.
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    // A frame that reads as empty gets 0 instead of the bare starting value, so it stands out in a
    // failure message.
    hashes.push_back(bytes.empty() ? 0 : h);
  }
  return hashes;
}

// Holds one script and one undisturbed run that all its tests measure against. Since a frame
// depends on its time alone, comparing with plain()[n] reads as "this frame shows n / 10 s",
// whatever keys led there.
class HeadlessControls : public ::testing::Test {
 protected:
  // Done once for the suite, because rendering the reference run for every test would be slow.
  static void SetUpTestSuite() {
    dir_ = new Scratch;
    WriteScrollDemo(*dir_, 100);
    // The tests may index this up to 79. The furthest they go is 64, in the seek by 5 s.
    plain_ = new std::vector<uint64_t>(RunFrames(*dir_, 80, ""));
  }
  static void TearDownTestSuite() {
    delete plain_;
    delete dir_;
  }
  void SetUp() override {
    // Every frame of the plain run is a different time.
    ASSERT_EQ(plain().size(), 80u);
    // These two checks keep the comparisons meaningful: if the picture stood still, all frames
    // would match and every test would pass.
    ASSERT_NE(plain()[0], plain()[1]);
    ASSERT_NE(plain()[10], plain()[60]);
  }
  static const Scratch& dir() { return *dir_; }
  static const std::vector<uint64_t>& plain() { return *plain_; }  // frame k shows k / 10 s

 private:
  static Scratch* dir_;
  static std::vector<uint64_t>* plain_;
};

Scratch* HeadlessControls::dir_ = nullptr;
std::vector<uint64_t>* HeadlessControls::plain_ = nullptr;

// The keys option takes frame:key pairs, and a key acts before its frame is drawn.
TEST_F(HeadlessControls, SpacePausesAndResumes) {
  // Pressed before frames 10 and 20: frames 9 to 19 show the same time,
  // then the clock carries on from there.
  const auto run = RunFrames(dir(), 40, "--keys 10:space,20:space");
  for (int k = 0; k < 10; ++k) EXPECT_EQ(run[k], plain()[k]) << k;
  // The pause freezes the time last shown, 0.9 s, and not the 1.0 s that frame 10 would have had.
  for (int k = 10; k < 20; ++k) EXPECT_EQ(run[k], plain()[9]) << k;
  // Resuming lets one frame's time pass before frame 20 is drawn, so it shows 0.9 + 0.1 = 1.0 s,
  // which is plain frame 10.
  for (int k = 20; k < 40; ++k) EXPECT_EQ(run[k], plain()[k - 10]) << k;
}

// A seek starts from the time last shown, and the next frame then adds its own tenth of a second.
// Right before frame 10 gives 0.9 + 5 = 5.9 s, and frame 10 shows 6.0 s, plain frame 60.
TEST_F(HeadlessControls, ArrowsSeekAndHomeRestarts) {
  const auto run = RunFrames(dir(), 40, "--keys 10:right,15:left,20:left,30:home");
  for (int k = 0; k < 10; ++k) EXPECT_EQ(run[k], plain()[k]) << k;
  for (int k = 10; k < 15; ++k) EXPECT_EQ(run[k], plain()[k + 50]) << k;  // 5 s ahead
  for (int k = 15; k < 20; ++k) EXPECT_EQ(run[k], plain()[k]) << k;       // and back
  // 5 s back from 1.9 s stops at 0.
  for (int k = 20; k < 30; ++k) EXPECT_EQ(run[k], plain()[k - 19]) << k;
  // Home sets 0 as well, so the same reasoning gives frame 30 the plain frame 1.
  for (int k = 30; k < 40; ++k) EXPECT_EQ(run[k], plain()[k - 29]) << k;
}

TEST_F(HeadlessControls, FrameStepsAndShortSeeks) {
  // Each case: the keys, then the plain frame each frame of the run shows.
  struct Case {
    const char* keys;
    // Indices into plain(), one for each frame of the run. The length of the list also decides how
    // many frames are rendered.
    std::vector<int> shows;
  };
  // In the second row the step before frame 3 goes from frame 2 to 3 and stays there, as the step
  // itself pauses. In the third, Page Up before frame 3 gives 0.2 + 1 + 0.1 = 1.3 s, and Page Down
  // before frame 8 goes from 0.7 s to 0 and shows 0.1 s.
  const Case cases[] = {
      // Paused at 0.9 s; a step forward, another, one back; 1 s forward, 1 s back; resumed.
      {"10:space,12:period,14:period,16:comma,18:pageup,20:pagedown,22:space",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 10, 10, 11, 11, 10, 10, 20, 20, 10, 10, 11, 12}},
      // A step pauses a playing demo; steps back stop at 0.
      {"3:period,5:comma,6:comma,7:comma,8:comma", {0, 1, 2, 3, 3, 2, 1, 0, 0, 0}},
      // Page Up and Down while playing; back from 0.4 s stops at 0.
      {"3:pageup,6:pagedown,8:pagedown", {0, 1, 2, 13, 14, 15, 6, 7, 1, 2}},
  };
  for (const Case& c : cases) {
    const auto run = RunFrames(dir(), static_cast<int>(c.shows.size()), std::string("--keys ") + c.keys);
    for (size_t k = 0; k < c.shows.size(); ++k) EXPECT_EQ(run[k], plain()[c.shows[k]]) << c.keys << ", frame " << k;
  }
}

TEST_F(HeadlessControls, StartSeconds) {
  // Unlike a seek, a start time applies to the first frame itself: frame 0 shows exactly 3.0 s,
  // with no tenth added.
  const auto run = RunFrames(dir(), 20, "--start 3");
  for (int k = 0; k < 20; ++k) EXPECT_EQ(run[k], plain()[k + 30]) << k;
}

TEST_F(HeadlessControls, LoopAfterTheLastPart) {
  Scratch dir;
  // Two seconds are 20 frames, so the second round begins at frame 20. The fixture's plain run
  // still serves as reference, as the picture depends on the time and not on the demo's length.
  WriteScrollDemo(dir, 2);
  const auto run = RunFrames(dir, 50, "--loop");
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(run[k], plain()[k]) << k;
    // Frame 20 falls on 2.0 s, the end itself, and must show time 0 again without a gap or a
    // doubled frame.
    EXPECT_EQ(run[k + 20], plain()[k]) << k + 20;
  }
  // Without --loop the demo shows the empty grey frame after its end.
  const auto once = RunFrames(dir, 25, "");
  // Frame 22 is where a looping demo would show plain frame 2, so a difference here proves that
  // looping is not the default.
  EXPECT_NE(once[22], plain()[2]);
}

// The reload before frame 10 must not cost or add a frame, so the run matches the plain one
// straight through it. The later pause checks that the controls still work on the reloaded demo.
TEST_F(HeadlessControls, ReloadKeepsTheTime) {
  std::string log;
  const auto run = RunFrames(dir(), 30, "--keys 10:r,20:space", &log);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(run[k], plain()[k]) << k;
  for (int k = 20; k < 30; ++k) EXPECT_EQ(run[k], plain()[19]) << k;
  EXPECT_NE(log.find("demoplayer: reloaded vo.pld (1 visual1 part, 0 visual2 parts, 0 transitions, 0 music parts) "
                     "at 0.90 s"),
            std::string::npos)
      << log;
}

// Leaves the shared script with two parts, while ReloadKeepsTheTime expects one in its log. That
// test therefore has to run earlier, as it does in the order of declaration.
TEST_F(HeadlessControls, WatchReloadsAChangedScript) {
  // A long run in the background; the script changes under it.
  const std::string pidFile = dir() / "pid";
  // The player is put in the background and its process id, $!, is written to a file. The shell
  // then returns at once, while the huge frame count keeps the player busy until it is stopped.
  const std::string command = "cd " + Quote(dir().str()) + " && { " + Quote(Demoplayer()) +
                              " --headless --fps 10 --frames 100000000 --watch vo.pld >" + Quote(dir() / "watch.txt") +
                              " 2>&1 & echo $! > " + Quote(pidFile) + "; }";
  ASSERT_EQ(Shell(command), 0);
  // The id file is complete by now, because the echo ran in the foreground.
  const pid_t pid = static_cast<pid_t>(std::stol(ReadText(pidFile)));
  // The run is stopped whatever happens below.
  struct Stop {
    pid_t pid;
    // Runs on every way out of the test, including a failed ASSERT, so the endless player does not
    // outlive it.
    ~Stop() { kill(pid, SIGTERM); }
  } stop{pid};
  // Polls the log up to 600 times with 50 ms between, about 30 s in all, and returns as soon as
  // the text appears.
  auto waitFor = [&](const std::string& text) {
    for (int i = 0; i < 600; ++i) {
      if (ReadText(dir() / "watch.txt").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  // The result is kept and checked at the end, after the change has been made as well.
  const bool loaded = waitFor("demoplayer: playing ");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Writes the same picture and a script with two equal parts; the count in the log is what
  // distinguishes the new version from the old.
  WriteScrollDemo(dir(), 100, 2);
  const bool reloaded = waitFor("reloaded vo.pld (2 visual1 parts");
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(reloaded) << ReadText(dir() / "watch.txt");
}

// Uses a folder of its own rather than the fixture's, since it damages the picture that the other
// tests rely on.
TEST(Watch, FailedReloadsKeepTheRunAndThePicturesAreWatchedToo) {
  Scratch dir;
  WriteScrollDemo(dir, 100);
  const std::string pidFile = dir / "pid";
  const std::string command = "cd " + Quote(dir.str()) + " && { " + Quote(Demoplayer()) +
                              " --headless --fps 10 --frames 100000000 --watch vo.pld >" + Quote(dir / "watch.txt") +
                              " 2>&1 & echo $! > " + Quote(pidFile) + "; }";
  ASSERT_EQ(Shell(command), 0);
  const pid_t pid = static_cast<pid_t>(std::stol(ReadText(pidFile)));
  struct Stop {
    pid_t pid;
    ~Stop() { kill(pid, SIGTERM); }
  } stop{pid};
  auto waitFor = [&](const std::string& text) {
    for (int i = 0; i < 600; ++i) {
      if (ReadText(dir / "watch.txt").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  ASSERT_TRUE(waitFor("demoplayer: playing ")) << ReadText(dir / "watch.txt");
  // Kept in memory, so that the very same bytes can be put back later.
  const Bytes picture = ReadFile(dir / "stripes.tga");
  // A damaged picture: the script and its previous version both fail to load.
  WriteFile(dir / "stripes.tga", Bytes{1, 2, 3});
  // The script itself is unchanged here, so this message also proves that a change to a picture
  // triggers a reload.
  EXPECT_TRUE(waitFor("vo.pld does not load, nor its previous version; waiting for a change"))
      << ReadText(dir / "watch.txt");
  // Gives the player time to end if the failed reload were going to bring it down.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Signal 0 delivers nothing; kill only reports whether the process still exists.
  EXPECT_EQ(kill(pid, 0), 0) << "the run ended";
  // The picture mended, the demo plays again.
  WriteFile(dir / "stripes.tga", picture);
  EXPECT_TRUE(waitFor("reloaded vo.pld (1 visual1 part")) << ReadText(dir / "watch.txt");
  EXPECT_EQ(kill(pid, 0), 0) << "the run ended";
}

// ---- the music follows ---------------------------------------------------------------

TEST(PlaybackControls, MusicFollowsPauseAndSeek) {
  // The null output needs no sound device, so the test can run on a machine without one.
  SetDefaultAudioOutputKind(AudioOutputKind::Null);
  // Time is driven by hand: at 10 frames a second, SetFrame(5) means 0.5 s.
  CVirtualTickClock ticks(10);
  // The clock is global, so the former one is kept and put back at the end for the tests that
  // follow.
  CTickClock* previous = SetTickClock(&ticks);
  // The script and its files are opened by relative names, so the test moves into the showcase
  // folder and returns afterwards.
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(ShowcaseDir());
  {
    // Lives in an inner block so that the engine is destroyed before the clock and the folder are
    // restored.
    CEngine engine;
    CDemoSoft& demo = engine.Demo();
    CRenderDevice device(512, 256);
    device.init();
    ASSERT_EQ(engine.OpenFile("vo.pld"), 0);
    LoadProgress progress;
    ASSERT_EQ(engine.Load(&device, &progress), 0);
    ASSERT_TRUE(progress.done);
    demo.Stop();
    demo.Start();
    CSoundManager* sound = demo.SoundManager();
    ASSERT_NE(sound, nullptr);
    // The first music part is the Ogg file and the second the module. The later checks tell by
    // these two indices which of them is selected.
    const int ogg = demo.MusicParts()[0]->SoundItem();
    const int mod = demo.MusicParts()[1]->SoundItem();
    ASSERT_GE(ogg, 0);
    ASSERT_GE(mod, 0);

    CPlaybackControls controls;
    controls.Attach(&demo);
    ticks.SetFrame(5);
    engine.RenderNow();
    EXPECT_FLOAT_EQ(controls.Time(), 0.5f);

    controls.Seek(20.25f);
    // The sound is checked right after the seek, with no frame rendered in between, so Seek itself
    // must move the music.
    EXPECT_EQ(sound->Current(), ogg);
    // In this test state 2 goes with a playing item and state 1 with a paused one.
    EXPECT_EQ(sound->State(), 2);
    // The item counts in milliseconds; 30 ms are allowed, as a sound need not seek to the exact
    // sample.
    EXPECT_NEAR(sound->Item(ogg)->GetTime(), 20250, 30);
    EXPECT_FLOAT_EQ(controls.Time(), 20.25f);

    controls.SetPaused(true);
    EXPECT_EQ(sound->State(), 1);
    EXPECT_FALSE(sound->Item(ogg)->IsPlaying());
    ticks.SetFrame(50);  // time passes, the clock does not
    engine.RenderNow();
    controls.AfterFrame();
    EXPECT_FLOAT_EQ(controls.Time(), 20.25f);

    // Seeking while paused into the module's part: selected, still paused,
    // also after the timeline has switched to it.
    controls.SeekBy(35);
    // 20.25 + 35 = 55.25 s lies in the second music part, so the selection changes although
    // nothing may be heard yet.
    EXPECT_EQ(sound->Current(), mod);
    // Rendering lets the timeline make its own switch to the new part, which must not start the
    // music while the controls are paused.
    engine.RenderNow();
    controls.AfterFrame();
    EXPECT_EQ(sound->Current(), mod);
    EXPECT_EQ(sound->State(), 1);
    EXPECT_FALSE(sound->Item(mod)->IsPlaying());

    controls.SetPaused(false);
    EXPECT_TRUE(sound->Item(mod)->IsPlaying());
    ticks.SetFrame(60);
    // The pause was lifted at tick 50 and the clock is now at 60, so one second was added to
    // 55.25.
    EXPECT_FLOAT_EQ(controls.Time(), 56.25f);
    EXPECT_FLOAT_EQ(controls.EndTime(), 90.0f);
    EXPECT_FALSE(controls.LoopIfEnded());
    // Tick 398 is 33.8 s after tick 60, and 56.25 + 33.8 = 90.05 s is just past the end at 90.
    ticks.SetFrame(398);
    EXPECT_TRUE(controls.LoopIfEnded());
    // A loop sets the clock to 0 and also selects and starts the first music again.
    EXPECT_FLOAT_EQ(controls.Time(), 0.0f);
    EXPECT_EQ(sound->Current(), ogg);
    EXPECT_TRUE(sound->Item(ogg)->IsPlaying());
  }
  std::filesystem::current_path(cwd);
  SetTickClock(previous);
  TKError::Destroy();
}

// A step goes to the start of a neighbouring frame on the grid, not a fixed distance from the
// current time. Frame n starts at n * 1000 / fps milliseconds, rounded down.
TEST(PlaybackControls, FrameStepsLandOnTheFrameGrid) {
  CVirtualTickClock ticks(60);
  CTickClock* previous = SetTickClock(&ticks);
  {
    CEngine engine;
    CDemoSoft& demo = engine.Demo();
    ScriptDiagnostics diagnostics;
    // A single empty part of 100 s gives the clock room to move without loading any file.
    ASSERT_EQ(engine.OpenText(R"({"visual1": [{"start": 0, "end": 100, "layers": []}]})", "t", &diagnostics), 0);
    CRenderDevice device(512, 256);
    device.init();
    LoadProgress progress;
    ASSERT_EQ(engine.Load(&device, &progress), 0);
    ASSERT_TRUE(progress.done);
    demo.Stop();
    demo.Start();
    // The clock's milliseconds before and after steps of a clock at fps.
    struct Case {
      uint32_t fps;
      float from;  // seconds
      int frames;
      uint32_t ms;
    };
    // At 60 fps, 16 ms is frame 1 rounded down, so a step from there leads to 33 and not to 16
    // again. 20 ms lies inside frame 1 and leads to 33 too. 100 ms is frame 6 and steps back to
    // 83, while 99 ms is still frame 5 and steps back to 66. Nine frames back from 50 ms stops at
    // 0.
    const Case cases[] = {
        {60, 0.0f, 1, 16},    {60, 0.016f, 1, 33},  {60, 0.033f, 2, 66},     {60, 0.020f, 1, 33},
        {60, 0.100f, -1, 83}, {60, 0.099f, -1, 66}, {60, 0.050f, -9, 0},     {50, 0.0f, 3, 60},
        {50, 1.0f, -1, 980},  {10, 0.95f, 1, 1000}, {60, 59.999f, 1, 60000},
    };
    for (const Case& c : cases) {
      CPlaybackControls controls;
      controls.Attach(&demo);
      controls.Seek(c.from);
      controls.StepFrames(c.frames, c.fps);
      EXPECT_TRUE(controls.Paused()) << c.from;
      EXPECT_EQ(demo.Clock()->Elapsed(), c.ms) << c.fps << " fps, " << c.frames << " from " << c.from;
      // The rows share one demo and its clock, so the pause left by the step is lifted before the
      // next controls attach.
      controls.SetPaused(false);
    }
    // Steps from one frame to the next never drift off the grid.
    CPlaybackControls controls;
    controls.Attach(&demo);
    controls.Seek(0.0f);
    // Ten seconds of single steps. Adding a rounded 16 ms each time would reach 9,600 ms instead
    // of 10,000, so the frame number has to be recovered at every step.
    for (uint32_t frame = 1; frame <= 600; ++frame) {
      controls.StepFrames(1, 60);
      ASSERT_EQ(demo.Clock()->Elapsed(), frame * 1000u / 60u) << frame;
    }
  }
  SetTickClock(previous);
  TKError::Destroy();
}

// Changed answers for the time since it was last asked, so each change is reported once. A missing
// file does not count as a change, but its return does.
TEST(PlaybackControls, FileWatchSeesEveryChange) {
  Scratch dir;
  const std::string path = dir / "f";
  WriteFile(path, std::string("a"));
  CFileWatch watch;
  watch.Watch(path);
  EXPECT_FALSE(watch.Changed());
  // Every write in this test has another length, so the change shows in the file's size even where
  // time stamps are too coarse to differ.
  WriteFile(path, std::string("bb"));
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());
  std::filesystem::remove(path);
  EXPECT_FALSE(watch.Changed());  // missing for a moment while being replaced
  WriteFile(path, std::string("ccc"));
  EXPECT_TRUE(watch.Changed());
}

// A player that reloads has to replace its list of files, and a change that falls between the two
// Watch calls must not be lost.
TEST(PlaybackControls, FileWatchSetKeepsWhatItSawAcrossARewatch) {
  Scratch dir;
  const std::string script = dir / "s", picture = dir / "p", added = dir / "a";
  for (const std::string& f : {script, picture, added}) WriteFile(f, std::string("1"));
  CFileWatchSet watch;
  watch.Watch({script});
  EXPECT_FALSE(watch.Changed());
  WriteFile(picture, std::string("22"));
  EXPECT_FALSE(watch.Changed());  // not watched yet
  // A change while the demo loads, before its files are watched again.
  WriteFile(script, std::string("333"));
  // The script was in the old list, so its state from before the change is carried over and the
  // next question still reports it. Starting afresh would take the new content as already seen.
  watch.Watch({script, picture, added});
  EXPECT_EQ(watch.Count(), 3u);
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());
  WriteFile(added, std::string("4444"));
  EXPECT_TRUE(watch.Changed());
  // The new list replaces the old one and does not add to it, so the script is dropped here.
  watch.Watch({picture});
  WriteFile(script, std::string("55555"));
  EXPECT_FALSE(watch.Changed());  // no longer watched
}

// ---- capture -------------------------------------------------------------------------

std::string Probe(const Scratch& dir, const std::string& args) {
  // The exit status is ignored: if ffprobe fails or is absent the result is an empty string, which
  // the callers' comparisons and emptiness checks catch.
  Shell("ffprobe -v error " + args + " > " + Quote(dir / "probe.txt") + " 2>/dev/null");
  std::string s = ReadText(dir / "probe.txt");
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

TEST(VideoCapture, TenSecondsOfTheShowcase) {
  Scratch dir;
  const std::string video = dir / "showcase.mp4";
  const std::string wav = dir / "showcase.wav";
  // 250 frames at 25 a second are 10 s, the figure all lengths below are measured against. The
  // video size differs from the 512 by 256 frame, so the picture has to be scaled.
  const std::string command = "cd " + Quote(ShowcaseDir()) + " && " + Quote(Demoplayer()) +
                              " --headless --fps 25 --frames 250 --video " + Quote(video) + " --video-size 640x320" +
                              " --audio-out " + Quote(wav) + " vo.pld >" + Quote(dir / "out.txt") + " 2>&1";
  ASSERT_EQ(Shell(command), 0) << ReadText(dir / "out.txt");
  // With -count_frames ffprobe decodes the stream and counts, so the number does not rest on what
  // the file's header claims.
  EXPECT_EQ(
      Probe(dir, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 " + Quote(video)),
      "250");
  EXPECT_EQ(Probe(dir, "-select_streams v:0 -show_entries stream=width,height -of csv=p=0 " + Quote(video)), "640,320");
  const std::string videoSeconds =
      Probe(dir, "-select_streams v:0 -show_entries stream=duration -of csv=p=0 " + Quote(video));
  const std::string audioSeconds =
      Probe(dir, "-select_streams a:0 -show_entries stream=duration -of csv=p=0 " + Quote(video));
  // std::stod throws on an empty string, so a failed probe must end the test here.
  ASSERT_FALSE(videoSeconds.empty());
  ASSERT_FALSE(audioSeconds.empty());
  EXPECT_NEAR(std::stod(videoSeconds), 10.0, 1e-6);
  // AAC works in blocks of 1,024 samples: the stream may run a block longer.
  EXPECT_NEAR(std::stod(audioSeconds), 10.0, 0.03);
  // The soundtrack itself is exactly the video's length and not silent.
  const Bytes sound = ReadFile(wav);
  // 44 bytes of WAV header, then 10 s at 44,100 samples a second with 4 bytes each, two channels
  // of 16 bits.
  ASSERT_EQ(sound.size(), 44u + 441000u * 4u);
  int peak = 0;
  for (size_t i = 44; i + 1 < sound.size(); i += 2) {
    // Samples are stored low byte first. The cast to int16_t restores the sign, without which
    // quiet negative samples would count as loud ones.
    const int s = static_cast<int16_t>(sound[i] | (sound[i + 1] << 8));
    peak = std::max(peak, std::abs(s));
  }
  EXPECT_GT(peak, 2000);
}

TEST(HeadlessRun, WithoutAFrameCountPlaysToTheEndOfTheLastPart) {
  Scratch dir;
  // The end lies between two frames, so it is clear which frame is the last: 2.0 s is still
  // inside, 2.1 s is not.
  WriteScrollDemo(dir, 2.05f);
  // The two streams go to separate files, as the frame summary is expected on one and the other is
  // searched for redrawn progress lines.
  const std::string command = "cd " + Quote(dir.str()) + " && " + Quote(Demoplayer()) +
                              " --headless --fps 10 --dump-raw d vo.pld >" + Quote(dir / "out.txt") + " 2>" +
                              Quote(dir / "err.txt");
  ASSERT_EQ(Shell(command), 0) << ReadText(dir / "err.txt");
  // Frames 0..20 show 0 s to 2 s, all before the end at 2.05 s.
  EXPECT_EQ(ReadText(dir / "out.txt").rfind("21 frames in ", 0), 0u) << ReadText(dir / "out.txt");
  EXPECT_TRUE(std::filesystem::exists(dir / "d/frame_000020.bgra"));
  EXPECT_FALSE(std::filesystem::exists(dir / "d/frame_000021.bgra"));
  // A carriage return would mean a progress line that redraws itself, which has no place in a
  // file.
  EXPECT_EQ(ReadText(dir / "err.txt").find('\r'), std::string::npos) << ReadText(dir / "err.txt");
}

TEST(VideoCapture, InterruptedRunLeavesAPlayableVideoAndNoTemporaries) {
  Scratch dir;
  WriteScrollDemo(dir, 600);  // far longer than the test waits
  const std::string video = dir / "cut.mp4";
  // With exec the shell is replaced by the player, so the process id from fork is the player's own
  // and the signal below reaches it directly.
  const std::string command = "cd " + Quote(dir.str()) + " && exec " + Quote(Demoplayer()) +
                              " --headless --fps 25 --video " + Quote(video) + " --video-size 256x128 vo.pld >" +
                              Quote(dir / "out.txt") + " 2>" + Quote(dir / "err.txt");
  const pid_t player = fork();
  ASSERT_GE(player, 0);
  if (player == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit leaves the child without running the exit handlers it
    // shares with the test program.
    _exit(127);
  }
  // ffmpeg writes its file's header once the first frame has reached it; a
  // loaded machine may take seconds to get there, so the test waits for it.
  const std::string videoTemp = video + ".video.mkv";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto started = [&] {
    std::error_code error;
    // On failure file_size returns the largest possible value, which is greater than 0, so the
    // error has to be checked as well.
    return std::filesystem::file_size(videoTemp, error) > 0 && !error;
  };
  // Gives up after 60 s and goes on, leaving the later checks to fail with the player's log.
  while (!started() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(kill(player, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(player, &status, 0), player);
  // Tells a player that caught the signal and left by itself from one that was killed by it.
  ASSERT_TRUE(WIFEXITED(status)) << ReadText(dir / "err.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadText(dir / "err.txt");
  EXPECT_NE(ReadText(dir / "err.txt").find("interrupted after "), std::string::npos) << ReadText(dir / "err.txt");
  const std::string frames =
      Probe(dir, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 " + Quote(video));
  ASSERT_FALSE(frames.empty()) << "ffprobe does not read " << video;
  // The number of frames depends on the machine's speed, so it is only required that some were
  // kept.
  EXPECT_GT(std::stoi(frames), 0);
  // The sound must be in the cut video too, so the final joining of the streams took place despite
  // the interruption.
  EXPECT_EQ(Probe(dir, "-select_streams a:0 -show_entries stream=codec_type -of csv=p=0 " + Quote(video)), "audio");
  EXPECT_FALSE(std::filesystem::exists(videoTemp));
  EXPECT_FALSE(std::filesystem::exists(video + ".audio.wav"));
}

TEST(VideoCapture, SaysWhenFfmpegIsMissing) {
  Scratch dir;
  // Both ways to ffmpeg are closed, the variable and the search path. The player still starts
  // because it is called by its path and not looked up.
  const std::string command = "cd " + Quote(ShowcaseDir()) + " && env -u TK_FFMPEG PATH=/nonexistent " +
                              Quote(Demoplayer()) + " --headless --frames 5 --video " + Quote(dir / "x.mp4") +
                              " vo.pld >" + Quote(dir / "out.txt") + " 2>&1";
  EXPECT_EQ(Shell(command), 1);
  EXPECT_NE(ReadText(dir / "out.txt").find("--video needs ffmpeg, which was not found"), std::string::npos)
      << ReadText(dir / "out.txt");
  EXPECT_FALSE(std::filesystem::exists(dir / "x.mp4"));
}

}  // namespace
