// tkftool preview on models of the assimp test set and the showcase: the
// sheet's layout, every view framed and lit, and the errors.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "surface/png_load.h"
#include "surface/surface.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string kTool = std::string(TK_BIN_DIR) + "/tkftool";
const std::string kModels = "/usr/share/assimp/models/";
constexpr uint32_t kViewBackground = 0xFF181820u;
constexpr int kGap = 4;

int Tool(const test_support::ScratchDir& dir, const std::string& arguments, std::string* out) {
  const std::string command = "cd '" + dir.path().string() + "' && '" + kTool + "' " + arguments + " >out.txt 2>&1";
  const int status = std::system(command.c_str());
  *out = test_support::ReadText(dir / "out.txt");
  return WEXITSTATUS(status);
}

struct SheetCase {
  const char* model;  // under the assimp models, or a showcase scene
  const char* options;
  int views, columns, viewWidth, viewHeight;
  // Looked for in the tool's printed output, not in the picture.
  const char* captionLine;
};

class PreviewSheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(PreviewSheet, EveryViewIsFramedAndLit) {
  const SheetCase& c = GetParam();
  test_support::ScratchDir dir;
  std::string out;
  std::string scene = c.model;
  // A name without .tkf is an assimp model and is first imported into the scratch directory.
  if (scene.find(".tkf") == std::string::npos) {
    ASSERT_EQ(Tool(dir, "import '" + kModels + c.model + "' -o model.tkf", &out), 0) << out;
    scene = "model.tkf";
  }
  ASSERT_EQ(Tool(dir, "preview '" + scene + "' -o sheet.png " + c.options, &out), 0) << out;
  EXPECT_NE(out.find(c.captionLine), std::string::npos) << out;
  TKSurface sheet;
  ASSERT_EQ(LoadPng(sheet, (dir / "sheet.png").c_str()), 0);
  // Rounded up: 5 views in 3 columns give (5 + 2) / 3 = 2 rows.
  const int rows = (c.views + c.columns - 1) / c.columns;
  // A gap on the left and one after each column: 4 + 3 * (512 + 4) = 1552. The height is only
  // bounded from below, so the sheet may hold more under the views.
  EXPECT_EQ(sheet.Width(), kGap + c.columns * (c.viewWidth + kGap));
  EXPECT_GT(sheet.Height(), kGap + rows * (c.viewHeight + kGap));
  for (int i = 0; i < c.views; ++i) {
    // The view's top left corner in the sheet. With 3 columns of 512x256 views, view 4 is in
    // column 1 of row 1, at (520, 264).
    const int x0 = kGap + i % c.columns * (c.viewWidth + kGap), y0 = kGap + i / c.columns * (c.viewHeight + kGap);
    // An inverted box that any drawn pixel corrects; `right` still at -1 means an empty view.
    int left = c.viewWidth, right = -1, top = c.viewHeight, bottom = -1, bright = 0;
    // Below the label row: the model alone.
    for (int y = 20; y < c.viewHeight; ++y)
      for (int x = 0; x < c.viewWidth; ++x) {
        // Alpha is forced to opaque so that only the colour decides what counts as background.
        const uint32_t p = sheet.Pixels()[(y0 + y) * sheet.Width() + x0 + x] | 0xFF000000u;
        if (p == kViewBackground) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        // Lit: not black, even for the spider's dark textures.
        bright += std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}) > 0x28;
      }
    SCOPED_TRACE(testing::Message() << c.model << " view " << i);
    ASSERT_GE(right, 0) << "nothing drawn";
    // The file's own camera (the last view) frames as its maker chose.
    if (i < 4) {
      // A model touching an edge could be cut off. The top is not checked, since the scan starts
      // at row 20 and cannot see above it.
      EXPECT_GT(left, 0);
      EXPECT_LT(right, c.viewWidth - 1);
      EXPECT_LT(bottom, c.viewHeight - 1);
      EXPECT_TRUE(right - left > c.viewWidth / 3 || bottom - top > c.viewHeight / 3)
          << left << ".." << right << " x " << top << ".." << bottom;
    }
    EXPECT_GT(bright, 50) << "not lit";
    // The label: light text in the top left corner.
    int text = 0;
    for (int y = 3; y < 16; ++y)
      for (int x = 4; x < 40; ++x) text += sheet.Pixels()[(y0 + y) * sheet.Width() + x0 + x] == 0xFFF0F0F0u;
    EXPECT_GT(text, 10);
  }
}

const std::string kShowcase = std::string(TK_BINARY_DIR) + "/examples/showcase/";

// Without --views, 5 views are expected. The columns are 3 unless there are fewer views, as with
// the duck's 2.
INSTANTIATE_TEST_SUITE_P(
    Models, PreviewSheet,
    ::testing::Values(SheetCase{"glTF2/BoxTextured-glTF/BoxTextured.gltf", "", 5, 3, 512, 256,
                                "1 mesh, 12 faces, 24 vertices"},
                      SheetCase{"Collada/duck.dae", "--views 2", 2, 2, 512, 256, "1 mesh, 4212 faces"},
                      SheetCase{"OBJ/spider.obj", "--size 256x128", 5, 3, 256, 128, "6 materials"},
                      SheetCase{"Collada/lights.dae", "--views 4 --size 1024x512", 4, 3, 1024, 512, "light"}));

TEST(PreviewSheetErrors, BadInputFailsCleanly) {
  test_support::ScratchDir dir;
  ASSERT_TRUE(test_support::WriteText(dir / "words.tkf", "not a scene"));
  std::string out;
  // Text that is no scene gives exit status 1, and no sheet may be left behind.
  EXPECT_EQ(Tool(dir, "preview words.tkf -o sheet.png", &out), 1);
  EXPECT_NE(out.find("words.tkf holds no mesh to draw"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(dir / "sheet.png"));
  // An option value that is refused ends with status 2, while a sheet that cannot be written ends
  // with 1, like a bad input file.
  EXPECT_EQ(Tool(dir, "preview '" + kShowcase + "maps.tkf' -o sheet.png --size 300x150", &out), 2);
  EXPECT_NE(out.find("powers of two"), std::string::npos) << out;
  EXPECT_EQ(Tool(dir, "preview '" + kShowcase + "maps.tkf' -o sheet.png --views 9", &out), 2);
  EXPECT_EQ(Tool(dir, "preview '" + kShowcase + "maps.tkf' -o /nonexistent/sheet.png", &out), 1);
  EXPECT_NE(out.find("cannot write"), std::string::npos) << out;
}

}  // namespace
