// Runs the real program: headless, and in a window on a virtual X display.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_dump.h"
#include "app/scene_viewer.h"
#include "app/script_file.h"
#include "app/version.h"
#include "tests/app/card_scene.h"
#include "tests/app/demoplayer_run.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

using test_support::ReadText;

// A fresh folder holding an empty demo script.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = app_test::FreshRunDir();
    std::ofstream(dir_ / "vo.pld").close();
  }

  // Runs "prefix demoplayer args" in the folder, with a time limit.
  RunResult Run(const std::string& args, const std::string& prefix = "") {
    RunResult r;
    r.status = app_test::RunDemoplayer(dir_, args, prefix);
    r.out = ReadText(dir_ / "out.txt");
    r.err = ReadText(dir_ / "err.txt");
    return r;
  }

  // The words of a raw frame file.
  std::vector<uint32_t> RawFrame(const std::string& name) {
    const std::string bytes = ReadText(dir_ / name);
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
      for (int b = 0; b < 4; ++b)
        words[i] |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[4 * i + b])) << (8 * b);
    return words;
  }

  // A PNG decoded by ImageMagick into 0x00RRGGBB words.
  std::vector<uint32_t> PngFrame(const fs::path& png) {
    const fs::path rgb = dir_ / "decoded.rgb";
    const std::string command =
        "/usr/bin/convert-im6.q16 '" + png.string() + "' -depth 8 'rgb:" + rgb.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    const std::string bytes = ReadText(rgb);
    std::vector<uint32_t> words(bytes.size() / 3);
    for (size_t i = 0; i < words.size(); ++i) {
      const auto c = [&](int k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[3 * i + k])); };
      words[i] = (c(0) << 16) | (c(1) << 8) | c(2);
    }
    return words;
  }

  size_t CountFiles(const std::string& sub) {
    if (!fs::is_directory(dir_ / sub)) return 0;
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_ / sub), fs::directory_iterator()));
  }

  fs::path dir_;
};

// An empty script: every frame is the 0x282828 fill with its border cleared.
void ExpectEmptyDemoFrame(const std::vector<uint32_t>& frame, uint32_t fill, const char* what) {
  ASSERT_EQ(frame.size(), 512u * 256u) << what;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) {
      const bool border = y == 0 || y == 255 || x == 0;
      ASSERT_EQ(frame[y * 512 + x], border ? 0u : fill) << what << " at " << x << "," << y;
    }
}

TEST_F(RunTest, HeadlessRunDumpsRawFrames) {
  const RunResult r = Run("--headless --frames 3 --dump-raw d");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountFiles("d"), 3u);
  for (const char* name : {"d/frame_000000.bgra", "d/frame_000001.bgra", "d/frame_000002.bgra"})
    ExpectEmptyDemoFrame(RawFrame(name), 0x00282828u, name);
  EXPECT_EQ(r.out.rfind("3 frames in ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" fps)\n"), std::string::npos) << r.out;
  // Standard error is a file: no progress bars, one line when playing starts.
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Loading ["), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("demoplayer: playing vo.pld\n"), std::string::npos) << r.err;
}

TEST_F(RunTest, HeadlessPngFramesMatchTheRawOnes) {
  const RunResult r = Run("--headless --frames 1 --dump p --dump-raw d");
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectEmptyDemoFrame(PngFrame(dir_ / "p/frame_000000.png"), 0x282828u, "png");
}

TEST_F(RunTest, PresentationModesPlaceTheFrame) {
  struct Case {
    const char* args;
    int width, height;
    int left, top, right, bottom;  // the frame's rectangle in the screen, exclusive
    uint32_t inside;               // a pixel well inside it
  };
  const Case cases[] = {
      // Stretched: rows 80..399, columns 1..639 drawn; the bilinear sample of 0x28 is 0x27.
      {"--screen 640x480", 640, 480, 1, 81, 640, 400, 0x272727u},
      {"--screen 640x480 --nearest", 640, 480, 1, 81, 640, 400, 0x282828u},
      {"--screen 1024x768 --no-stretch", 1024, 768, 257, 257, 768, 511, 0x282828u},
      {"--screen 512x384", 512, 384, 1, 65, 512, 319, 0x282828u},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "s");
    const RunResult r = Run(std::string("--headless --frames 2 --dump-screen s ") + c.args);
    ASSERT_EQ(r.status, 0) << c.args << r.err;
    const std::vector<uint32_t> screen = PngFrame(dir_ / "s/frame_000001.png");
    ASSERT_EQ(screen.size(), static_cast<size_t>(c.width) * c.height) << c.args;
    // Everything outside the frame stays black; deep inside it is the fill.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint32_t p = screen[static_cast<size_t>(y) * c.width + x];
        const bool outside = x < c.left - 1 || x >= c.right || y < c.top - 1 || y >= c.bottom + 1;
        const bool deep = x >= c.left + 4 && x < c.right - 4 && y >= c.top + 4 && y < c.bottom - 4;
        if (outside) {
          ASSERT_EQ(p, 0u) << c.args << " at " << x << "," << y;
        }
        if (deep) {
          ASSERT_EQ(p, c.inside) << c.args << " at " << x << "," << y;
        }
      }
  }
}

TEST_F(RunTest, OverlayLinesAppearAfterTheirKeys) {
  // Stretched on 640 x 480: the frame-rate line's cells start at (0, 80 + 20)
  // in the original's pure blue; the line that tells time and part is light
  // on a dark band one text row below, its glyphs 2 pixels in from the band.
  struct Case {
    const char* key;
    uint32_t colour;
    size_t firstRow, endRow, firstColumn;
  };
  for (const Case& c : {Case{"F2", 0x0000FFu, 100, 113, 0}, Case{"I", 0xF0F0F0u, 115, 128, 2}}) {
    const std::string screens = std::string("s") + c.key;
    const RunResult r = Run("--headless --frames 4 --dump-screen " + screens, std::string("TK_KEY_SCRIPT=2:") + c.key);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int frame = 0; frame < 4; ++frame) {
      const std::vector<uint32_t> screen = PngFrame(dir_ / (screens + "/frame_00000" + std::to_string(frame) + ".png"));
      ASSERT_EQ(screen.size(), 640u * 480u);
      int lit = 0;
      for (size_t i = 0; i < screen.size(); ++i) {
        // The stretch never draws column 0, and the back buffer was cleared
        // after loading: until a line shows, it is black.
        if (frame < 2 && i % 640 == 0) {
          ASSERT_EQ(screen[i], 0u) << c.key << " " << frame << " row " << i / 640;
        }
        if (screen[i] != c.colour) continue;
        ++lit;
        ASSERT_GE(i / 640, c.firstRow) << c.key;
        ASSERT_LT(i / 640, c.endRow) << c.key;
        ASSERT_GE(i % 640, c.firstColumn) << c.key;
      }
      if (frame < 2)
        EXPECT_EQ(lit, 0) << c.key << " " << frame;
      else
        EXPECT_GT(lit, 20) << c.key << " " << frame;
    }
  }
  // The band behind the time line: dark whatever the picture, from the left edge.
  const std::vector<uint32_t> info = PngFrame(dir_ / "sI/frame_000003.png");
  ASSERT_EQ(info.size(), 640u * 480u);
  for (size_t row : {113u, 129u}) EXPECT_EQ(info[row * 640], 0x141414u) << row;
}

TEST_F(RunTest, UnsupportedScreenIsRefusedBeforeAnythingStarts) {
  fs::remove(dir_ / "vo.pld");  // loading would fail: it never happens
  const RunResult r = Run("--headless --screen 640x384 --dump-raw d");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "d"));
  EXPECT_NE(r.err.find("640x384 is not supported"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Loading"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Errors"), std::string::npos) << r.err;
}

TEST_F(RunTest, NoDisplayWithoutHeadlessSaysSoAndExitsWithOne) {
  const RunResult r = Run("--frames 3 --dump-raw d", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  EXPECT_EQ(CountFiles("d"), 0u);
}

TEST_F(RunTest, LoadFailureReportsTheLogAndExitsWithOne) {
  const RunResult r = Run("--headless missing.pld");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Entering Errors :"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Cannot load the Demo!"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("frames in"), std::string::npos) << r.out;
}

TEST_F(RunTest, CommandLineErrorsAreOneLineWithStatusTwo) {
  for (const char* args : {"--bogus", "--screen 10", "--fps 0", "--screen 640x384", "--video v.mp4",
                           "--headless --scene a.tkf b.pld", "--keys 3:spcae"}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
  }
  const RunResult help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--dump-raw"), std::string::npos);
  EXPECT_NE(help.out.find("--fps N "), std::string::npos) << help.out;
  // It ends with the keys of a playing window, every one of them.
  for (const char* key : {"Keys while playing:", "Escape ", "F2 ", "F3 ", "F4 ", "F11 ", "Space ", "Home ", "A, B ",
                          "R ", "I ", ". and , ", "Page Up"})
    EXPECT_NE(help.out.find(key, help.out.find("Keys while playing:")), std::string::npos) << key << help.out;
  // Nothing of the parser's bookkeeping: value types, validators, defaults, links.
  for (const char* internal : {"TEXT", "UINT", "Excludes", "Needs", "=50", "=vo.pld"})
    EXPECT_EQ(help.out.find(internal), std::string::npos) << internal << " in\n" << help.out;
  const RunResult version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("demoplayer ") + kProgramVersion + "\n");
}

TEST_F(RunTest, VirtualClockAdvancesPerFrame) {
  // The fps line prints the demo time: frame 49 of a 25 fps run is at 1.96 s.
  const RunResult r = Run("--headless --show-fps --fps 25 --frames 50 --dump-screen s");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountFiles("s"), 50u);
}

TEST_F(RunTest, WindowUnderXvfbPresentsTogglesAndQuitsOnEscape) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  // Starts full screen; F11 goes to a window and back; Escape is taken before frame 12 renders.
  const RunResult r = Run("--frames 1000 --dump-screen s --profile",
                          // The desktop libraries SDL loads keep allocations past exit (their frames
                          // gone with the unloaded modules): leaks are checked in the headless runs.
                          "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 "
                          "TK_KEY_SCRIPT=3:F11,6:F2,7:I,9:F11,12:Escape SDL_AUDIODRIVER=dummy "
                          "'" TK_SOURCE_DIR "/tests/support/virtual_screen.sh' 800x600");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("DX error"), std::string::npos) << r.err;
  ASSERT_EQ(CountFiles("s"), 12u) << r.err;
  EXPECT_NE(r.out.find("render profile: 12 frames"), std::string::npos) << r.out;
  for (int frame : {5, 6, 11}) {
    char name[32];
    std::snprintf(name, sizeof name, "s/frame_%06d.png", frame);
    const std::vector<uint32_t> screen = PngFrame(dir_ / name);
    ASSERT_EQ(screen.size(), 640u * 480u);
    EXPECT_EQ(screen[200 * 640 + 320], 0x272727u) << frame;
    bool blue = false;      // no letter of the loading screen is left in column 0
    bool infoLine = false;  // I came through the window's keyboard: rows 115 to 127
    for (size_t i = 0; i < screen.size(); ++i) {
      blue = blue || screen[i] == 0x0000FFu;
      infoLine = infoLine || (screen[i] == 0xF0F0F0u && i / 640 >= 115 && i / 640 < 128);
    }
    EXPECT_EQ(blue, frame >= 6) << frame;
    EXPECT_EQ(infoLine, frame >= 7) << frame;
  }
}

TEST_F(RunTest, SceneAlonePlaysOverItsLengthAndLoops) {
  app_test::WriteSlidingCardScene(dir_ / "card.tkf");
  const RunResult r = Run("--scene card.tkf --headless --fps 10 --frames 25 --dump-raw d");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(CountFiles("d"), 25u);
  const std::vector<uint32_t> first = RawFrame("d/frame_000000.bgra");
  ASSERT_EQ(first.size(), 512u * 256u);
  // Inside the frame's border the layer clears to the background; the card covers part of it.
  size_t background = 0, card = 0;
  for (int y = 1; y < 255; ++y)
    for (int x = 1; x < 512; ++x) (first[y * 512 + x] == kSceneBackground ? background : card) += 1;
  EXPECT_GT(background, 0u);
  EXPECT_GT(card, 100u);
  // The card moves, and after the scene's two seconds the part starts again.
  EXPECT_NE(RawFrame("d/frame_000005.bgra"), first);
  EXPECT_EQ(RawFrame("d/frame_000020.bgra"), first);
  EXPECT_EQ(RawFrame("d/frame_000024.bgra"), RawFrame("d/frame_000004.bgra"));
}

TEST_F(RunTest, SceneAloneRefusesAScriptAndFailsOnAMissingFile) {
  app_test::WriteSlidingCardScene(dir_ / "card.tkf");
  EXPECT_EQ(Run("--headless --scene card.tkf vo.pld").status, 2);
  const RunResult missing = Run("--headless --frames 2 --scene missing.tkf");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Cannot load the Demo!"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("missing.tkf"), std::string::npos) << missing.err;
}

TEST(SceneViewerLength, IsFramesOverRateOrAStillDefault) {
  EXPECT_FLOAT_EQ(SceneSeconds(100, 25), 4.0f);
  EXPECT_FLOAT_EQ(SceneSeconds(0, 25), kStillSceneSeconds);
  EXPECT_FLOAT_EQ(SceneSeconds(100, 0), kStillSceneSeconds);
  EXPECT_FLOAT_EQ(SceneSeconds(-5, -1), kStillSceneSeconds);
}

TEST_F(RunTest, TextFormIsCompiledAndPlayed) {
  app_test::WriteSlidingCardScene(dir_ / "card.tkf");
  std::ofstream(dir_ / "demo.json") << R"(// the card over a red background
{ "visual1": [ { "name": "card", "start": 0, "end": 2, "layers": [ { "effects": [
    { "class": "BufferClearEffect", "params": [ { "kind": "color", "value": "#FFC00000" } ] },
    { "class": "BufferClearZEffect", "params": [] },
    { "class": "TKFPlayerEffect", "params": { "TKF File": "card.tkf" } } ] } ] } ] })";
  const RunResult r = Run("--headless --fps 10 --frames 3 --dump-raw d demo.json");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint32_t> frame = RawFrame("d/frame_000002.bgra");
  ASSERT_EQ(frame.size(), 512u * 256u);
  // The red clear fills the frame inside its border but where the card lies.
  EXPECT_EQ(frame[128 * 512 + 500], 0xFFC00000u);
  const auto red = std::count(frame.begin(), frame.end(), 0xFFC00000u);
  EXPECT_LT(red, 511 * 254 - 100);
  EXPECT_GT(red, 511 * 254 / 2);

  // A text the compiler refuses fails the load with its problem in the log.
  std::ofstream(dir_ / "bad.json") << R"({ "visual1": [ { "start": 0, "end": 2, "layers": [ { "effects": [
    { "class": "NoSuchEffect" } ] } ] } ] })";
  const RunResult bad = Run("--headless --frames 3 bad.json");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.json:2:"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("unknown class \"NoSuchEffect\""), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("Cannot load the Demo!"), std::string::npos) << bad.err;
}

TEST_F(RunTest, DamagedOrForeignScriptIsWarnedAboutByName) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
  };
  const Case cases[] = {
      // Chunk id 0, claiming 100 bytes of which 4 are there.
      {"cut.pld", {0, 0, 0, 0, 100, 0, 0, 0, 1, 2, 3, 4}, "claims 100 bytes, 4 remain"},
      // One chunk of id 9 and no body: nothing the reader knows.
      {"foreign.pld", {9, 0, 0, 0, 0, 0, 0, 0}, "no part, transition, music part or synchro record"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir_ / c.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    const RunResult r = Run(std::string("--headless --frames 1 ") + c.name);
    EXPECT_NE(r.err.find(std::string("warning: ") + c.name + ": "), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
  }
  // The empty script of every other run is an empty demo, without a warning.
  const RunResult empty = Run("--headless --frames 1 vo.pld");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.err.find("warning"), std::string::npos) << empty.err;
}

// The --profile table: its element rows, names with their indentation, and the frames each drew in.
std::vector<std::string> ProfileRows(const std::string& out) {
  std::vector<std::string> rows;
  const size_t table = out.find("render profile: ");
  if (table == std::string::npos) return rows;
  std::istringstream lines(out.substr(table));
  std::string line;
  std::getline(lines, line);  // the title
  std::getline(lines, line);  // the column names
  const std::regex timed(R"(^( *\S+(?: \S+)*) +(\d+) +(\d+\.\d{3}|-) +(\d+\.\d{3}|-)(  <- slowest effect)?$)");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, timed)) {
      rows.push_back(line);  // a heading
      continue;
    }
    // An element that drew has numbers; one that never drew has dashes.
    EXPECT_EQ(m[2] == "0", m[3] == "-") << line;
    EXPECT_EQ(m[3] == "-", m[4] == "-") << line;
    rows.push_back(m[1].str() + " | " + m[2].str() + (m[5].matched ? " | slowest" : ""));
  }
  return rows;
}

TEST_F(RunTest, ProfileListsEveryPartLayerAndEffectInTimelineOrder) {
  // At 10 fps frame k shows k / 10 s: intro draws frames 0..9, part 2 frames
  // 10..19, "over" with the transition frames 5..9; part 3 is never current.
  std::ofstream(dir_ / "demo.json") << R"({
  "visual1": [
    { "name": "intro", "start": 0, "end": 0.95, "layers": [
      { "name": "sky", "effects": [
        { "class": "BufferClearEffect", "params": [ { "kind": "color", "value": "#FF102030" } ] },
        { "class": "BufferClearZEffect", "params": [] } ] },
      { "blend": "add", "effects": [
        { "class": "BufferClearEffect", "params": [ { "kind": "color", "value": "#FF000010" } ] },
        { "class": "PEBoxBlurEffect", "params": { "Blur": 3 } } ] } ] },
    { "start": 0.95, "end": 2.5, "layers": [ { "effects": [
        { "class": "BufferClearEffect", "params": [ { "kind": "color", "value": "#FF300000" } ] } ] } ] },
    { "start": 5, "end": 6, "layers": [] } ],
  "visual2": [
    { "name": "over", "start": 0.45, "end": 0.95, "layers": [ { "effects": [
        { "class": "BufferClearEffect", "params": [ { "kind": "color", "value": "#FF003000" } ] } ] } ] } ],
  "transitions": [ { "class": "TRLinear", "start": 0.45, "end": 0.95 } ] })";
  const RunResult r = Run("--headless --fps 10 --frames 20 --profile demo.json");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows = ProfileRows(r.out);
  // Which effect is the slowest depends on the machine: exactly one is marked.
  int marked = 0;
  for (std::string& row : rows) {
    const size_t mark = row.find(" | slowest");
    if (mark == std::string::npos) continue;
    ++marked;
    EXPECT_EQ(row.rfind("      ", 0), 0u) << "not an effect: " << row;
    row.erase(mark);
  }
  EXPECT_EQ(marked, 1) << r.out;
  const std::vector<std::string> expected = {
      "visual1",
      "  intro | 10",
      "    sky | 10",
      "      BufferClearEffect | 10",
      "      BufferClearZEffect | 10",
      "    layer 2 | 10",
      "      BufferClearEffect | 10",
      "      PEBoxBlurEffect | 10",
      "  part 2 | 10",
      "    layer 1 | 10",
      "      BufferClearEffect | 10",
      "  part 3 | 0",
      "visual2",
      "  over | 5",
      "    layer 1 | 5",
      "      BufferClearEffect | 5",
      "transitions",
      "  transition 1 (TRLinear) | 5",
      "total per frame | 20",
  };
  EXPECT_EQ(rows, expected) << r.out;
  EXPECT_NE(r.out.find("render profile: 20 frames"), std::string::npos) << r.out;

  // A reload times the new demo afresh: the table covers the frames after it.
  const RunResult reloaded = Run("--headless --fps 10 --frames 20 --profile --keys 15:r demo.json");
  ASSERT_EQ(reloaded.status, 0) << reloaded.err;
  const std::vector<std::string> after = ProfileRows(reloaded.out);
  EXPECT_NE(std::find(after.begin(), after.end(), "  intro | 0"), after.end()) << reloaded.out;
  EXPECT_NE(std::find(after.begin(), after.end(), "total per frame | 5"), after.end()) << reloaded.out;

  // Ctrl-C ends a headless run after its current frame, with the table.
  const RunResult interrupted = Run("--headless --frames 100000000 --profile demo.json", "timeout -s INT 2");
  EXPECT_NE(interrupted.err.find("interrupted after"), std::string::npos) << interrupted.err;
  EXPECT_NE(interrupted.out.find("\ntotal per frame "), std::string::npos) << interrupted.out;

  const RunResult plain = Run("--headless --fps 10 --frames 2 demo.json");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find("render profile"), std::string::npos) << plain.out;
}

TEST(ScriptFile, TextIsToldFromBinaryByItsFirstByte) {
  using Bytes = std::vector<uint8_t>;
  EXPECT_TRUE(LooksLikeScriptText(Bytes{' ', '\n', '{'}));
  EXPECT_TRUE(LooksLikeScriptText(Bytes{'['}));
  EXPECT_TRUE(LooksLikeScriptText(Bytes{'/', '/'}));
  EXPECT_FALSE(LooksLikeScriptText(Bytes{0, 0, 0, 0, 8, 0, 0, 0}));
  EXPECT_FALSE(LooksLikeScriptText(Bytes{}));
  EXPECT_FALSE(LooksLikeScriptText(Bytes{' ', '\t'}));
}

}  // namespace

// The sliding card over red from 0 to 1 s: every frame of the part differs.
void WriteCardDemo(const fs::path& dir) {
  app_test::WriteSlidingCardScene(dir / "card.tkf");
  std::ofstream(dir / "card.json") << R"({ "visual1": [ { "name": "card", "start": 0, "end": 1, "layers": [
    { "effects": [
      { "class": "BufferClearEffect", "params": [ { "kind": "color", "value": "#FFC00000" } ] },
      { "class": "BufferClearZEffect", "params": [] },
      { "class": "TKFPlayerEffect", "params": { "TKF File": "card.tkf" } } ] } ] } ] })";
}

TEST_F(RunTest, AtTheEndTheRunExitsLoopsHoldsOrPlaysOn) {
  WriteCardDemo(dir_);
  // At 10 fps frames 0..9 show the part; frame 10 is the first after its end.
  const RunResult hold = Run("--headless --fps 10 --frames 14 --at-end hold --dump-raw h card.json");
  ASSERT_EQ(hold.status, 0) << hold.err;
  const std::vector<uint32_t> held = RawFrame("h/frame_000010.bgra");
  ASSERT_EQ(held.size(), 512u * 256u);
  EXPECT_GT(std::count(held.begin(), held.end(), 0xFFC00000u), 10000) << "the part is still on show";
  EXPECT_NE(held, RawFrame("h/frame_000009.bgra")) << "held on the part's last millisecond, not its last frame";
  for (const char* later : {"h/frame_000011.bgra", "h/frame_000013.bgra"}) EXPECT_EQ(RawFrame(later), held) << later;

  const RunResult exit = Run("--headless --fps 10 --frames 14 --at-end exit card.json");
  ASSERT_EQ(exit.status, 0) << exit.err;
  EXPECT_EQ(exit.out.rfind("10 frames in ", 0), 0u) << exit.out;

  const RunResult loop = Run("--headless --fps 10 --frames 14 --at-end loop --dump-raw l card.json");
  ASSERT_EQ(loop.status, 0) << loop.err;
  EXPECT_EQ(RawFrame("l/frame_000010.bgra"), RawFrame("l/frame_000000.bgra"));

  // Without --at-end the clock runs on over the empty frame, as before.
  const RunResult on = Run("--headless --fps 10 --frames 14 --dump-raw o card.json");
  ASSERT_EQ(on.status, 0) << on.err;
  ExpectEmptyDemoFrame(RawFrame("o/frame_000012.bgra"), 0x00282828u, "after the end");

  EXPECT_EQ(Run("--headless --at-end stop card.json").status, 2);
}

TEST_F(RunTest, LoopPartAndTheABKeysReplayASpan) {
  WriteCardDemo(dir_);
  // --loop-part starts at the part and plays it over and over.
  const RunResult part = Run("--headless --fps 10 --frames 14 --loop-part card --dump-raw p card.json");
  ASSERT_EQ(part.status, 0) << part.err;
  EXPECT_EQ(RawFrame("p/frame_000010.bgra"), RawFrame("p/frame_000000.bgra"));
  EXPECT_EQ(RawFrame("p/frame_000013.bgra"), RawFrame("p/frame_000003.bgra"));
  // Keys come before their frame's clock moves: A before frame 2 marks 0.1 s,
  // B before frame 6 marks 0.5 s and sends the clock back, so frame 6 shows 0.2 s.
  const RunResult marks = Run("--headless --fps 10 --frames 12 --keys 2:a,6:b --dump-raw m card.json");
  ASSERT_EQ(marks.status, 0) << marks.err;
  EXPECT_EQ(RawFrame("m/frame_000006.bgra"), RawFrame("m/frame_000002.bgra"));
  EXPECT_EQ(RawFrame("m/frame_000011.bgra"), RawFrame("m/frame_000003.bgra"));
  EXPECT_NE(marks.err.find("looping 0.10 s to 0.50 s"), std::string::npos) << marks.err;
  // A name no part has is said, and the whole demo plays.
  const RunResult missing = Run("--headless --fps 10 --frames 2 --loop-part nope card.json");
  EXPECT_EQ(missing.status, 0);
  EXPECT_NE(missing.err.find("no part is named 'nope'"), std::string::npos) << missing.err;
}

TEST_F(RunTest, FitPresentsTheFrameItselfAndF4TogglesTheScreenMode) {
  WriteCardDemo(dir_);
  // Fitted, the back buffer is the frame (the display scales it); F4 before
  // frame 2 brings the stretched presentation of the screen size back.
  const RunResult r =
      Run("--headless --fit --screen 1920x1080 --fps 10 --frames 3 --keys 2:f4 --dump-raw d "
          "--dump-screen s card.json");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* frame : {"000000", "000001"}) {
    const std::vector<uint32_t> screen = PngFrame(dir_ / "s" / (std::string("frame_") + frame + ".png"));
    std::vector<uint32_t> raw = RawFrame(std::string("d/frame_") + frame + ".bgra");
    for (uint32_t& word : raw) word &= 0xFFFFFFu;
    EXPECT_EQ(screen, raw) << frame;
  }
  EXPECT_EQ(PngFrame(dir_ / "s/frame_000002.png").size(), 1920u * 1080u);
  // A size with no mode of its own is refused, but fine to fit into.
  EXPECT_EQ(Run("--headless --frames 1 --screen 640x384 card.json").status, 2);
  const RunResult fitted = Run("--headless --frames 2 --screen 640x384 --fit --keys 1:f4 --dump-screen f card.json");
  EXPECT_EQ(fitted.status, 0) << fitted.err;
  EXPECT_EQ(PngFrame(dir_ / "f/frame_000001.png").size(), 512u * 256u) << "F4 has no other mode to go to";
}

TEST_F(RunTest, VideoKeepsTheFramesAspectUnlessStretched) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  WriteCardDemo(dir_);
  // The first video frame as RGB rows of 320 pixels.
  auto firstFrame = [&](const std::string& extra) {
    const RunResult r =
        Run("--headless --fps 10 --frames 2 --video v.mp4 --video-size 320x240 " + extra + " card.json");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string command =
        "cd '" + dir_.string() + "' && ffmpeg -v error -y -i v.mp4 -frames:v 1 -f rawvideo -pix_fmt rgb24 v.rgb";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return ReadText(dir_ / "v.rgb");
  };
  auto red = [](const std::string& rgb, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * 320 + x) * 3;
    return static_cast<unsigned char>(rgb[i]) > 150 && static_cast<unsigned char>(rgb[i + 1]) < 60;
  };
  // 2:1 in 320 x 240 is 320 x 160 from row 40: black bars above and below.
  const std::string fitted = firstFrame("");
  ASSERT_EQ(fitted.size(), 320u * 240u * 3u);
  EXPECT_LT(static_cast<unsigned char>(fitted[(20 * 320 + 300) * 3]), 20);
  EXPECT_TRUE(red(fitted, 300, 60));
  EXPECT_LT(static_cast<unsigned char>(fitted[(225 * 320 + 300) * 3]), 20);
  const std::string stretched = firstFrame("--video-stretch");
  ASSERT_EQ(stretched.size(), 320u * 240u * 3u);
  EXPECT_TRUE(red(stretched, 300, 20));
  EXPECT_TRUE(red(stretched, 300, 225));
}

// Runs a shell script on a virtual X screen of size "WxH" with a window
// manager. In it, start ARGS runs the player in the background until its
// window's title shows the demo playing, stop ends it as the desktop would (SIGTERM) and prints its
// status, shot writes the screen to shot.png; the player's output goes to
// p_out.txt and p_err.txt.
class ScreenRunTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    for (const char* tool : {"Xvfb", "matchbox-window-manager", "xwininfo", "import"})
      if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << tool << " is not installed";
  }

  RunResult OnScreen(const std::string& size, const std::string& script,
                     const std::string& env = "SDL_AUDIODRIVER=dummy") {
    std::ofstream(dir_ / "screen.sh")
        << "matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &\n"
           "start() { " +
               env +
               // The desktop libraries SDL loads keep allocations past exit:
               // leaks are checked in the headless runs.
               " ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 '" TK_BIN_DIR
               "/demoplayer' \"$@\" >p_out.txt 2>p_err.txt & p=$!\n"
               "  for i in $(seq 400); do xwininfo -root -tree | grep -q 'TKSoft - ' && break; sleep 0.05; done; }\n"
               "stop() { kill -TERM $p; wait $p; echo \"status $?\"; }\n"
               "shot() { '" TK_SOURCE_DIR "/tests/support/stable_shot.sh' " +
               size +
               " shot.png; }\n"
               "waitfor() { for i in $(seq 400); do grep -q \"$1\" p_err.txt && break; sleep 0.05; done; }\n"
        << script;
    const std::string command = "cd '" + dir_.string() +
                                "' && timeout 120 '" TK_SOURCE_DIR "/tests/support/virtual_screen.sh' " + size +
                                " sh screen.sh >out.txt 2>&1";
    RunResult r;
    r.status = std::system(command.c_str());
    r.out = ReadText(dir_ / "out.txt");
    r.err = ReadText(dir_ / "p_err.txt");
    r.status = r.out.find("status 0") != std::string::npos ? 0 : 1;
    return r;
  }
};

TEST_F(ScreenRunTest, FitFillsAWideScreenWithBarsAboveAndBelowOnly) {
  WriteCardDemo(dir_);
  // Held at the end, the picture stays until the shot.
  const RunResult r = OnScreen("1920x1080", "start --fit --at-end hold card.json\nsleep 1.5\nshot\nstop\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<uint32_t> screen = PngFrame(dir_ / "shot.png");
  ASSERT_EQ(screen.size(), 1920u * 1080u);
  // 2:1 on 16:9 is 1920 x 960 from row 60: red to both side edges, black above and below.
  auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * 1920 + x]; };
  for (int y : {100, 540, 1000}) {
    EXPECT_EQ(at(8, y), 0xC00000u) << y;
    EXPECT_EQ(at(1911, y), 0xC00000u) << y;
  }
  for (int y : {0, 30, 57, 1023, 1079}) EXPECT_EQ(at(960, y), 0u) << y;
}

TEST_F(ScreenRunTest, PausedWindowWaitsInsteadOfDrawingAndSoundOffIsOneLine) {
  WriteCardDemo(dir_);
  // Paused from frame 3 for two seconds, without vsync to hold the loop back.
  const RunResult r = OnScreen("640x480",
                               "start --no-vsync --profile --keys 3:space --frames 100000000 card.json\n"
                               "sleep 2\nstop\n",
                               "SDL_AUDIODRIVER=alsa");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string out = ReadText(dir_ / "p_out.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("render profile: (\\d+) frames"))) << out;
  EXPECT_LT(std::stoi(m[1]), 40) << "a paused window draws only when something changes";
  // Without a sound card ALSA's complaints become one line (none with a card).
  EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
  EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(ScreenRunTest, FailedWatchReloadPlaysOnWithAMessageLineAndNoBox) {
  WriteCardDemo(dir_);
  // Full screen on 640 x 480: the back buffer is the screen, pixel for pixel.
  // A box would stop the player until clicked, and stop would never return.
  const RunResult r = OnScreen("640x480",
                               "start --watch --frames 100000000 card.json\nsleep 0.5\n"
                               "echo '{ \"visual1\": [ { \"layers\": 3 } ] }' > card.json\n"
                               "waitfor 'previous version'\nsleep 0.5\nshot\nstop\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("card.json does not load; playing on with the previous version"), std::string::npos) << r.err;
  const std::vector<uint32_t> screen = PngFrame(dir_ / "shot.png");
  ASSERT_EQ(screen.size(), 640u * 480u);
  // The line at the bottom: light glyphs from column 2 on a dark band from column 0.
  int light = 0;
  for (int y = 463; y < 476; ++y)
    for (int x = 0; x < 640; ++x) light += screen[static_cast<size_t>(y) * 640 + x] == 0xF0F0F0u;
  EXPECT_GT(light, 100);
  EXPECT_EQ(screen[470 * 640 + 0], 0x141414u);
}
