// Imported models played by the player itself: each model of the assimp test
// set is imported, put in a demo of one layer (clear colour, clear depth,
// the scene) compiled by pldtool, and played headless for a few frames; the
// last frame must show the model and the run must end cleanly.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/tkf_import/import_test_util.h"

using namespace import_test;

namespace {

const std::string kPldTool = std::string(TK_BIN_DIR) + "/pldtool";

constexpr int kFramesPlayed = 3;
constexpr uint32_t kClearColour = 0x00202830;
// examples/imported/imported.json clears to this.
constexpr uint32_t kExampleClearColour = 0x001C2430;

struct RenderCase {
  const char* path;      // under the models folder
  float minimumCover;    // share of the frame the model must cover
  int minimumLuminance;  // mean 0..255 luminance of the covered pixels; 0: not checked
};

// The lowest luminances are well below what each model shows lit from the
// front, and well above what it shows lit from behind (the ambient level).
// The spider is small and brown; the lights scene is lit by its point lights
// alone, darkly.
const RenderCase kCases[] = {
    {"glTF2/BoxTextured-glTF/BoxTextured.gltf", 0.10f, 100},
    {"glTF2/simple_skin/simple_skin.gltf", 0.05f, 60},
    {"OBJ/spider.obj", 0.02f, 15},
    {"3DS/cube_with_diffuse_texture.3DS", 0.10f, 60},
    {"Collada/duck.dae", 0.02f, 100},
    {"Collada/lights.dae", 0.01f, 0},
};

std::string DemoText(const std::string& scene) {
  return R"({ "visual1": [ { "name": "model", "start": 0, "end": 10, "layers": [
    { "name": "scene", "blend": "none", "effects": [
      { "class": "BufferClearEffect", "params": [ { "kind": "color", "value": "#FF202830" } ] },
      { "class": "BufferClearZEffect", "params": [] },
      { "class": "TKFPlayerEffect", "params": { "TKF File": ")" +
         scene + R"(" } } ] } ] } ] })";
}

// Runs a command in `dir`, its output in `out`, the exit status returned.
int RunIn(const test_support::ScratchDir& dir, const std::string& command, std::string* out) {
  const std::string log = dir / "run_out.txt";
  const int status = std::system(("cd '" + dir.path().string() + "' && " + command + " >'" + log + "' 2>&1").c_str());
  std::ifstream in(log);
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Luminance(uint32_t pixel) {
  const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF);
  const int b = static_cast<int>(pixel & 0xFF);
  return (77 * r + 150 * g + 29 * b) >> 8;
}

struct FrameMeasure {
  float cover = 0.0f;  // share of the pixels not of the clear colour
  int luminance = 0;   // their mean luminance
};

FrameMeasure Measure(const std::vector<uint32_t>& frame, uint32_t clearColour = kClearColour) {
  size_t covered = 0;
  long luminance = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    if ((frame[i] & kRgbMask) == clearColour || OnFrameBorder(i)) continue;
    ++covered;
    luminance += Luminance(frame[i]);
  }
  FrameMeasure m;
  m.cover = static_cast<float>(covered) / static_cast<float>(frame.size());
  m.luminance = covered ? static_cast<int>(luminance / static_cast<long>(covered)) : 0;
  return m;
}

class PlayImported : public ::testing::TestWithParam<RenderCase> {};

}  // namespace

TEST_P(PlayImported, ThePlayerDrawsTheModelLit) {
  const RenderCase& c = GetParam();
  const std::filesystem::path model = kModels / c.path;
  if (!std::filesystem::exists(model)) GTEST_SKIP() << "the assimp test models are not installed: " << model;
  test_support::ScratchDir dir;
  std::string out;
  ASSERT_EQ(RunTool(dir, "import '" + model.string() + "' -o scene.tkf", &out), 0) << out;
  {
    std::ofstream demo(dir / "demo.json");
    demo << DemoText("scene.tkf");
  }
  ASSERT_EQ(RunIn(dir, "'" + kPldTool + "' compile demo.json -o vo.pld", &out), 0) << out;
  ASSERT_EQ(
      RunIn(dir, "'" + kPlayer + "' --headless --frames " + std::to_string(kFramesPlayed) + " --dump-raw frames vo.pld",
            &out),
      0)
      << out;

  const std::vector<uint32_t> frame = ReadRawFrame(dir / "frames/frame_000002.bgra");
  ASSERT_FALSE(frame.empty()) << "no whole last frame";
  const FrameMeasure m = Measure(frame);
  EXPECT_GE(m.cover, c.minimumCover);
  if (c.minimumLuminance > 0) {
    EXPECT_GE(m.luminance, c.minimumLuminance);
  }
}

// The example the build makes from its generated model: the three cubes
// cover a good part of the frame, lit, and turn from frame to frame.
TEST(PlayImportedExample, TheBuiltExamplePlays) {
  const std::filesystem::path example = std::filesystem::path(TK_BIN_DIR) / "../examples/imported";
  if (!std::filesystem::exists(example / "vo.pld")) GTEST_SKIP() << "the imported example is not built";
  test_support::ScratchDir dir;
  std::string out;
  ASSERT_EQ(RunIn(dir,
                  "cd '" + example.string() + "' && '" + kPlayer + "' --headless --frames 26 --dump-raw '" +
                      dir.path().string() + "/frames' vo.pld",
                  &out),
            0)
      << out;
  const std::vector<uint32_t> first = ReadRawFrame(dir / "frames/frame_000000.bgra");
  const std::vector<uint32_t> later = ReadRawFrame(dir / "frames/frame_000025.bgra");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(later.empty());
  const FrameMeasure m = Measure(first, kExampleClearColour);
  EXPECT_GE(m.cover, 0.05f);
  EXPECT_GE(m.luminance, 80);
  EXPECT_NE(first, later);
}

INSTANTIATE_TEST_SUITE_P(ThirdParty, PlayImported, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RenderCase>& info) {
                           std::string name = std::filesystem::path(info.param.path).filename().string();
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });
