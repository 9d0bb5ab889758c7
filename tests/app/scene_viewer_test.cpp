// demoplayer --scene: the viewer run by the real program, headless with
// scripted keys, and in a window under a window manager on a virtual X
// display, driven by real key presses and mouse moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/scene_viewer.h"
#include "surface/png_load.h"
#include "surface/surface.h"
#include "tests/app/card_scene.h"
#include "tests/app/demoplayer_run.h"
#include "tests/render_scene/render_scene_fixture.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 512, kHeight = 256;

using test_support::ReadText;

// A still scene: a wall that receives, a box in front of it that casts,
// and a shadow light off to the side.
void WriteStillScene(const fs::path& path) {
  using namespace rs_test;
  CNullScene data;
  data.addMaterial(Material(Colour(0.8f, 0.7f, 0.6f)));
  auto wall = Grid("wall", -15, -8, 15, 8, 8, 6, 4, 0);
  wall->setShadowBytes(0, 1);
  data.addMesh(std::move(wall));
  auto box = std::make_unique<CNullMesh>();
  scene_test::MakeCube(*box, false);
  CMatrix4 placed;
  placed.m[0][0] = placed.m[1][1] = placed.m[2][2] = 2.5f;
  box->setInitialMatrix(placed);
  box->setShadowBytes(1, 0);
  data.addMesh(std::move(box));
  AddShadowLight(data, CVector3(8, 0, -20), CVector3(0, 0, 10), 0.8f);
  ASSERT_EQ(data.saveFile(path.string().c_str()), 0);
}

class SceneViewerRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = app_test::FreshRunDir(); }

  int Run(const std::string& args, std::string* out = nullptr, const std::string& prefix = "") {
    const int status = app_test::RunDemoplayer(dir_, args, prefix);
    if (out) *out = ReadText(dir_ / "out.txt") + ReadText(dir_ / "err.txt");
    return status;
  }

  std::vector<uint32_t> Raw(int frame) const {
    char name[40];
    std::snprintf(name, sizeof name, "d/frame_%06d.bgra", frame);
    const std::string bytes = ReadText(dir_ / name);
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
  }

  fs::path dir_;
};

int Covered(const std::vector<uint32_t>& frame) {
  return static_cast<int>(std::count_if(frame.begin(), frame.end(), [](uint32_t p) {
    return p != kSceneBackground && p != 0;  // the cleared border is 0
  }));
}

int Yellow(const std::vector<uint32_t>& frame) {
  return static_cast<int>(std::count_if(frame.begin(), frame.end(), [](uint32_t p) {
    return rs_test::Lane(p, 1) > rs_test::Lane(p, 0) + 60 && rs_test::Lane(p, 2) > rs_test::Lane(p, 0) + 60;
  }));
}

// Each key changes the frame as it says, and pressed again (or Home) puts it back.
TEST_F(SceneViewerRun, KeysChangeTheFrameAsTheySay) {
  WriteStillScene(dir_ / "still.tkf");
  const char* keys = "1:W,2:W,3:Left,4:Home,5:Up,6:Home,7:N,8:N,9:S,10:S,11:L,12:L,13:Right,14:Down,15:Home";
  std::string out;
  ASSERT_EQ(Run(std::string("--scene still.tkf --headless --frames 16 --dump-raw d --keys ") + keys, &out), 0) << out;
  const std::vector<uint32_t> home = Raw(0);
  ASSERT_EQ(home.size(), static_cast<size_t>(kWidth * kHeight));
  EXPECT_GT(Covered(home), 10000) << "the model is framed: it fills much of the frame";
  for (int y = 1; y < kHeight - 1; ++y)  // and stays inside it
    for (int x : {1, kWidth - 2})
      EXPECT_EQ(home[static_cast<size_t>(y * kWidth + x)], kSceneBackground) << x << "," << y;

  // W: edges only.
  EXPECT_LT(Covered(Raw(1)), Covered(home) / 4);
  EXPECT_GT(Covered(Raw(1)), 200);
  // Left and Up turn the view; Home frames it again.
  for (int turned : {3, 5, 13, 14}) EXPECT_NE(Raw(turned), home) << turned;
  EXPECT_NE(Raw(3), Raw(5));
  // N: the normals as short yellow lines.
  EXPECT_EQ(Yellow(home), 0);
  EXPECT_GT(Yellow(Raw(7)), 10);
  // S: without shadows nothing is darker and the shadow's pixels are lighter.
  const std::vector<uint32_t> lit = Raw(9);
  int lighter = 0;
  for (size_t i = 0; i < home.size(); ++i) {
    for (int k = 0; k < 3; ++k) ASSERT_GE(rs_test::Lane(lit[i], k), rs_test::Lane(home[i], k)) << i;
    lighter += lit[i] != home[i];
  }
  EXPECT_GT(lighter, 200);
  // L: a key light from above the view's left: the upper left gains on the lower right.
  const auto leftOverRight = [](const std::vector<uint32_t>& f) {
    double upperLeft = 0, lowerRight = 0;
    for (int y = 0; y < kHeight / 2; ++y)
      for (int x = 0; x < kWidth / 2; ++x) {
        upperLeft += rs_test::Lane(f[static_cast<size_t>(y * kWidth + x)], 1);
        lowerRight += rs_test::Lane(f[static_cast<size_t>((y + kHeight / 2) * kWidth + x + kWidth / 2)], 1);
      }
    return upperLeft / std::max(lowerRight, 1.0);
  };
  EXPECT_GT(leftOverRight(Raw(11)), leftOverRight(home) * 1.1);
  for (int back : {2, 4, 6, 8, 10, 12, 15}) EXPECT_EQ(Raw(back), home) << back;
}

TEST_F(SceneViewerRun, SpacePausesAndPeriodAndCommaStepTheAnimation) {
  app_test::WriteSlidingCardScene(dir_ / "card.tkf");
  std::string out;
  ASSERT_EQ(
      Run("--scene card.tkf --headless --fps 10 --frames 9 --dump-raw d --keys 2:Space,5:Period,6:Comma,7:Space", &out),
      0)
      << out;
  EXPECT_NE(Raw(1), Raw(0));  // the card slides
  EXPECT_EQ(Raw(3), Raw(2));  // paused
  EXPECT_EQ(Raw(4), Raw(2));
  EXPECT_NE(Raw(5), Raw(4));  // a frame on
  EXPECT_EQ(Raw(6), Raw(4));  // and back
  EXPECT_NE(Raw(8), Raw(7));  // playing again
}

TEST_F(SceneViewerRun, TurntableTurnsOnceRoundInItsSeconds) {
  WriteStillScene(dir_ / "still.tkf");
  std::string out;
  ASSERT_EQ(Run("--scene still.tkf --headless --fps 10 --turntable 2 --dump-raw d", &out), 0) << out;
  EXPECT_NE(out.find("20 frames"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir_ / "d/frame_000020.bgra"));
  const std::vector<uint32_t> first = Raw(0);
  for (int f = 1; f < 20; ++f) EXPECT_NE(Raw(f), first) << f;
  // T stops it: the view stays where it was.
  ASSERT_EQ(Run("--scene still.tkf --headless --fps 10 --turntable 2 --frames 6 --dump-raw d --keys 3:T", &out), 0);
  EXPECT_NE(Raw(2), Raw(1));
  EXPECT_EQ(Raw(4), Raw(3));
}

TEST_F(SceneViewerRun, ModelsAssimpReadsAreImportedAndShown) {
  std::string out;
  ASSERT_EQ(Run("--scene /usr/share/assimp/models/glTF2/BoxTextured-glTF/BoxTextured.gltf --headless --frames 2 "
                "--dump-raw d",
                &out),
            0)
      << out;
  EXPECT_NE(out.find("imported /usr/share/assimp/models/glTF2/BoxTextured-glTF/BoxTextured.gltf"), std::string::npos)
      << out;
  EXPECT_NE(out.find("CesiumLogoFlat.tga 256x256"), std::string::npos) << out;
  const std::vector<uint32_t> frame = Raw(0);
  EXPECT_GT(Covered(frame), 10000);
  // The texture's blue sky and green hills came through.
  EXPECT_GT(std::count_if(frame.begin(), frame.end(),
                          [](uint32_t p) { return rs_test::Lane(p, 0) > rs_test::Lane(p, 2) + 40; }),
            500);
  // Nothing is left beside the model.
  EXPECT_FALSE(fs::exists("/usr/share/assimp/models/glTF2/BoxTextured-glTF/CesiumLogoFlat.tga"));

  std::ofstream(dir_ / "broken.obj") << "v 1 2\nf 1 2 3 4 5\n";
  EXPECT_EQ(Run("--scene broken.obj --headless --frames 2", &out), 1);
  EXPECT_NE(out.find("cannot import broken.obj"), std::string::npos) << out;
  EXPECT_NE(out.find("Cannot load the Demo!"), std::string::npos) << out;
}

TEST_F(SceneViewerRun, HelpNamesTheViewersKeysAndMouse) {
  std::string out;
  ASSERT_EQ(Run("--help", &out), 0);
  for (const char* text :
       {"--turntable SECONDS", "scene viewer (--scene)", "left-drag         orbit", "wheel             zoom",
        "right-drag        pan", "T                 turntable", "W                 wireframe",
        "L                 the key light", "S                 shadows", "N                 face normals",
        "Space             pause and resume the animation"})
    EXPECT_NE(out.find(text), std::string::npos) << text;
  EXPECT_EQ(Run("--turntable 3 vo.pld", &out), 2);
  EXPECT_EQ(Run("--scene a.tkf --turntable 0", &out), 2);
}

// The script of the window test: a window manager, the viewer in a window,
// real key presses and mouse moves through the X test extension, and a shot
// of the whole screen after each.
const char* const kDriveScript = R"(
set -u
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
sleep 0.5
"$PLAYER" --windowed --scene still.tkf >out.txt 2>err.txt &
player=$!
window=""
for i in $(seq 100); do
  window=$(xdotool search --class demoplayer 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; kill $player; exit 3; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5
# A still view, once the screen has settled.
shot() { sleep 0.3; "$SHOT" 800x600 "shots/$1.png"; }
# A view that keeps moving.
moving() { sleep 0.4; import -window root "shots/$1.png"; }
key() { xdotool key --clearmodifiers "$1"; }
# The info line shows the frame time, which changes from frame to frame.
key i; shot home
key w; shot wire
key w; shot home_again
xdotool mousemove 400 300 mousedown 1
for i in $(seq 8); do xdotool mousemove_relative -- 10 0; sleep 0.02; done
xdotool mouseup 1; shot dragged
key Home; shot home_after_drag
xdotool click 4 click 4 click 4; shot zoomed
key Home
xdotool mousemove 400 300 mousedown 3
for i in $(seq 8); do xdotool mousemove_relative -- 0 10; sleep 0.02; done
xdotool mouseup 3; shot panned
key Home
key Up; shot up
key Home
key n; shot normals
key n
key s; shot no_shadows
key s
key l; shot key_light
key l
key t; moving turning_1; moving turning_2
key t; shot stopped_1; shot stopped_2
key Escape
wait $player
echo "player exit $?" >>out.txt
)";

std::vector<uint32_t> Shot(const fs::path& png) {
  TKSurface surface;
  if (LoadPng(surface, png.string().c_str()) != 0) return {};
  return std::vector<uint32_t>(surface.Pixels(), surface.Pixels() + surface.Width() * surface.Height());
}

// Lit pixels of the model: far brighter than the backdrop, whatever the
// window system's scaling made of its edges.
int Drawn(const std::vector<uint32_t>& shot) {
  return static_cast<int>(std::count_if(shot.begin(), shot.end(), [](uint32_t p) {
    return std::max({rs_test::Lane(p, 0), rs_test::Lane(p, 1), rs_test::Lane(p, 2)}) > 0x50;
  }));
}

}  // namespace

TEST_F(SceneViewerRun, AWindowFollowsRealKeysAndTheMouse) {
  for (const char* tool : {"Xvfb", "xdotool", "matchbox-window-manager", "import"})
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  WriteStillScene(dir_ / "still.tkf");
  fs::create_directories(dir_ / "shots");
  std::ofstream(dir_ / "drive.sh") << kDriveScript;
  const std::string command =
      "cd '" + dir_.string() +
      "' && SHOT='" TK_SOURCE_DIR "/tests/support/stable_shot.sh' PLAYER='" TK_BIN_DIR
      "/demoplayer' ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy timeout 120 '" TK_SOURCE_DIR
      "/tests/support/virtual_screen.sh' 800x600 sh drive.sh >drive.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(dir_ / "drive.txt");
  EXPECT_NE(ReadText(dir_ / "out.txt").find("player exit 0"), std::string::npos)
      << ReadText(dir_ / "out.txt") << ReadText(dir_ / "err.txt");
  std::map<std::string, std::vector<uint32_t>> shots;
  for (const char* name : {"home", "wire", "home_again", "dragged", "home_after_drag", "zoomed", "panned", "up",
                           "normals", "no_shadows", "key_light", "turning_1", "turning_2", "stopped_1", "stopped_2"}) {
    shots[name] = Shot(dir_ / "shots" / (std::string(name) + ".png"));
    ASSERT_EQ(shots[name].size(), 800u * 600u) << name;
  }
  const std::vector<uint32_t>& home = shots["home"];
  EXPECT_GT(Drawn(home), 40000);
  EXPECT_LT(Drawn(shots["wire"]), Drawn(home) / 4);          // W: edges only
  EXPECT_EQ(shots["home_again"], home);                      // W again
  EXPECT_NE(shots["dragged"], home);                         // the left drag orbits
  EXPECT_EQ(shots["home_after_drag"], home);                 // Home frames it again
  EXPECT_GT(Drawn(shots["zoomed"]), Drawn(home) * 11 / 10);  // the wheel zooms in
  EXPECT_NE(shots["panned"], home);                          // the right drag pans
  EXPECT_NE(shots["up"], home);                              // the arrow keys orbit
  for (const char* toggled : {"normals", "no_shadows", "key_light"}) EXPECT_NE(shots[toggled], home) << toggled;
  EXPECT_NE(shots["turning_1"], shots["turning_2"]);  // T turns the camera on ...
  EXPECT_EQ(shots["stopped_1"], shots["stopped_2"]);  // ... and off
}
