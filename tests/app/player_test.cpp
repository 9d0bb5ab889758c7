// The player in this process, on headless displays of different pitches.

#include "app/player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "demo/class_desc.h"
#include "demo/class_registry.h"
#include "platform/event_pump.h"
#include "platform/headless_display.h"
#include "tests/app/card_scene.h"
#include "tests/support/out_of_memory_effects.h"
#include "script/pld_text.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadText;

// Plays the same empty demo twice in each mode, on displays built with padding 0 and 7, and
// compares the screens written. Code that stepped from row to row by the width instead of the
// pitch would shift pixels on the padded display and make the two files differ.
TEST(PlayerTest, BackBufferWithAWiderPitchPresentsTheSamePicture) {
  const fs::path dir = fs::path(TK_BINARY_DIR) / "tests" / "app_runs" / "PlayerPitch";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // An empty script file is a valid demo without parts, so no other input is needed.
  std::ofstream(dir / "vo.pld").close();

  struct Mode {
    const char* name;
    uint32_t w, h;
    bool stretch, bilinear;
  };
  const Mode modes[] = {
      {"stretched", 640, 480, true, true},
      {"nearest", 640, 480, true, false},
      {"centred", 1024, 768, false, true},
      {"direct", 512, 384, true, true},
  };
  for (const Mode& m : modes) {
    std::string screens[2];
    for (int padding : {0, 7}) {
      AppOptions options;
      options.script = (dir / "vo.pld").string();
      options.headless = true;
      options.frames = 2;
      options.framesGiven = true;
      // The frame-rate line is switched on so that the text drawing has to cope with the wider
      // pitch too.
      options.showFps = true;
      options.screenWidth = m.w;
      options.screenHeight = m.h;
      options.stretchToScreen = m.stretch;
      options.bilinearStretch = m.bilinear;
      const fs::path out = dir / (std::string(m.name) + std::to_string(padding));
      options.screenDirectory = out.string();
      CPlayer player(options);
      player.UseHeadlessDisplay(std::make_unique<CHeadlessDisplay>(padding));
      ASSERT_EQ(player.Run(), 0) << m.name << " padding " << padding;
      // Slot 0 keeps the screen without padding and slot 1 the padded one; frame_000001 is the
      // second and last frame of the run.
      screens[padding ? 1 : 0] = ReadText(out / "frame_000001.png");
    }
    // Two empty strings would compare equal, so runs that wrote no picture must fail here.
    ASSERT_FALSE(screens[0].empty()) << m.name;
    EXPECT_TRUE(screens[0] == screens[1]) << m.name << ": the screens differ";
  }
}

// Raw frames of a headless in-process run of the sliding card, with `key`
// waiting in the event queue before loading starts (none when null).
std::vector<std::string> CardFrames(const fs::path& dir, const char* name, const AppKey* key, int* status) {
  // Six frames at 10 a second show 0.0 to 0.5 s, the first quarter of the card's two-second slide.
  AppOptions options;
  options.scene = (dir / "card.tkf").string();
  options.headless = true;
  options.fps = 10;
  options.frames = 6;
  options.framesGiven = true;
  const fs::path out = dir / name;
  options.rawDirectory = out.string();
  CPlayer player(options);
  if (key) {
    auto pump = std::make_unique<CHeadlessEventPump>();
    // The key has to be pushed before the pump is moved into the player, because this function no
    // longer owns the pump afterwards.
    pump->PushKey(*key);
    player.UseHeadlessPump(std::move(pump));
  }
  *status = player.Run();
  std::vector<std::string> frames;
  // A frame that was not written comes back as an empty string, which the Escape check relies on.
  // The name has room for one digit after the five zeros, enough for up to ten frames.
  for (int k = 0; k < 6; ++k) frames.push_back(ReadText(out / ("frame_00000" + std::to_string(k) + ".bgra")));
  return frames;
}

TEST(PlayerTest, OnlyEscapeActsOnTheLoadingScreen) {
  const fs::path dir = fs::path(TK_BINARY_DIR) / "tests" / "app_runs" / "PlayerLoadingKeys";
  fs::remove_all(dir);
  fs::create_directories(dir);
  app_test::WriteSlidingCardScene(dir / "card.tkf");
  int status = -1;
  const std::vector<std::string> plain = CardFrames(dir, "plain", nullptr, &status);
  ASSERT_EQ(status, 0);
  ASSERT_FALSE(plain[0].empty());
  // The card must have moved between frames 0 and 5; with a still picture, the comparisons below
  // could not notice a clock that was paused or moved by a key.
  ASSERT_NE(plain[0], plain[5]);
  struct Case {
    const char* name;
    AppKey key;
  };
  for (const Case& c : {Case{"r", AppKey::kR}, Case{"space", AppKey::kSpace}, Case{"right", AppKey::kRight},
                        Case{"left", AppKey::kLeft}, Case{"home", AppKey::kHome}, Case{"f2", AppKey::kF2}}) {
    // The whole run is compared with the one without a key. A Space kept until playing started,
    // for example, would pause the clock and change the later frames.
    EXPECT_EQ(CardFrames(dir, c.name, &c.key, &status), plain) << c.name;
    EXPECT_EQ(status, 0) << c.name;
  }
  const AppKey escape = AppKey::kEscape;
  const std::vector<std::string> quit = CardFrames(dir, "escape", &escape, &status);
  // Quitting during loading counts as a normal end, so the status is 0 and only the absence of
  // frames tells the runs apart.
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(quit[0].empty()) << "Escape on the loading screen ends the run before any frame";
}

// A headless display that remembers every caption it was given.
class CTitleRecorder : public CHeadlessDisplay {
 public:
  // Only the pointer is kept: the vector belongs to the caller and must outlive the display.
  explicit CTitleRecorder(std::vector<std::string>* titles) : titles_(titles) {}
  void SetTitle(const std::string& title) override {
    CHeadlessDisplay::SetTitle(title);
    titles_->push_back(title);
  }

 private:
  std::vector<std::string>* titles_;
};

// Frame k shows k / 10 s. The part starting at 0.2 s has no name and is called by its position,
// "part 2"; 0.4 s falls in the gap before the third part, and from 0.6 s the visual2 part is added
// after a plus sign.
TEST(PlayerTest, TitleTellsTimeAndPartsOnShow) {
  const fs::path dir = fs::path(TK_BINARY_DIR) / "tests" / "app_runs" / "PlayerTitle";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A named part, a nameless one, a gap, and a visual2 part over the last one.
  const char* text = R"({"visual1": [{"name": "intro", "start": 0, "end": 0.2, "layers": []},
                                    {"start": 0.2, "end": 0.4, "layers": []},
                                    {"start": 0.5, "end": 1, "layers": []}],
                         "visual2": [{"name": "flash", "start": 0.6, "end": 1, "layers": []}]})";
  std::vector<uint8_t> script;
  std::vector<std::string> problems, warnings;
  // The streamed message is evaluated only when the check fails, so problems[0] is not read from
  // an empty list after a successful compile.
  ASSERT_TRUE(pld::Compile(text, "t", &script, &problems, &warnings)) << problems[0];
  std::ofstream(dir / "vo.pld", std::ios::binary)
      .write(reinterpret_cast<const char*>(script.data()), static_cast<std::streamsize>(script.size()));
  AppOptions options;
  options.script = (dir / "vo.pld").string();
  options.headless = true;
  options.fps = 10;
  options.frames = 8;
  options.framesGiven = true;
  // Declared before the player so that it is destroyed after it, as the recorder inside the player
  // writes through a pointer to it.
  std::vector<std::string> titles;
  CPlayer player(options);
  player.UseHeadlessDisplay(std::make_unique<CTitleRecorder>(&titles));
  ASSERT_EQ(player.Run(), 0);
  // Set once per change, one frame a tenth of a second.
  const std::vector<std::string> expected = {
      "TKSoft - 0.0 s  intro",          "TKSoft - 0.1 s  intro",          "TKSoft - 0.2 s  part 2",
      "TKSoft - 0.3 s  part 2",         "TKSoft - 0.4 s  no part",        "TKSoft - 0.5 s  part 3",
      "TKSoft - 0.6 s  part 3 + flash", "TKSoft - 0.7 s  part 3 + flash",
  };
  // Comparing whole lists also checks the number of calls: the time text changes on each of the
  // eight frames, so there are exactly eight captions.
  EXPECT_EQ(titles, expected);
}

TEST(PlayerTest, AFrameThatRunsOutOfMemoryEndsTheRunWithStatus1) {
  const fs::path dir = fs::path(TK_BINARY_DIR) / "tests" / "app_runs" / "PlayerFrameMemory";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The class is registered beside the built-in ones, which the player adds.
  static TEffectClassDesc<test_support::OutOfMemoryDrawingEffect> desc("TestOutOfMemory", "runs out of memory drawing");
  // The list is given the address of desc, which is static so that the address stays valid after
  // this test returns.
  CClassList::Instance()->Add(&desc);
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before the player opens it.
  std::ofstream(dir / "vo.pld") << R"({ "visual1": [ { "name": "big", "start": 0, "end": 10, "layers": [
      { "name": "l", "blend": "none", "effects": [ { "class": "TestOutOfMemory" } ] } ] } ] })";
  AppOptions options;
  options.script = (dir / "vo.pld").string();
  options.headless = true;
  options.frames = 3;
  options.framesGiven = true;
  options.rawDirectory = (dir / "raw").string();
  options.profile = true;  // its timings unwind with the frame
  CPlayer player(options);
  testing::internal::CaptureStderr();
  const int status = player.Run();
  const std::string text = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  // The newlines on both sides make sure the message stands on a line of its own.
  EXPECT_NE(text.find("\nLibDemo : Cannot draw the frame at 0.00 s: not enough memory\n"), std::string::npos) << text;
  // The run stopped at that frame, and nothing of it was captured.
  EXPECT_FALSE(fs::exists(dir / "raw" / "frame_000000.bgra"));
}

}  // namespace
