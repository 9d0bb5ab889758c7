/*
 * Checks the arithmetic that places the 512 x 256 frame on a screen: which mode a screen size
 * gets, where the frame starts, how far it is zoomed and where the frame-rate text goes.
 * ChoosePresentation makes the layout that FpsOrigin then reads, while FitFrame works from the
 * screen size alone.
 */
#include "app/presentation.h"

#include <gtest/gtest.h>

namespace {

TEST(PresentationTest, ModeAndSetUpFromTheScreenSize) {
  struct Case {
    uint32_t w, h;
    bool stretch;
    PresentationMode mode;
    uint32_t frameX, frameY, stretchHeight;
  };
  // Centring halves the space left over and rounds down: 513x385 leaves 1 and 129, giving 0 and
  // 64. Stretching makes the height half the width, so 640x480 gets 320 rows starting at (480 -
  // 320) / 2 = 80.
  const Case cases[] = {
      {640, 480, true, PresentationMode::kStretched, 0, 80, 320},
      {1024, 768, true, PresentationMode::kStretched, 0, 128, 512},
      {1024, 768, false, PresentationMode::kCentred, 256, 256, 0},
      {640, 480, false, PresentationMode::kCentred, 64, 112, 0},
      {513, 385, false, PresentationMode::kCentred, 0, 64, 0},
      {512, 384, true, PresentationMode::kDirect, 0, 64, 0},
      {512, 384, false, PresentationMode::kDirect, 0, 64, 0},
      // Wider than 512 but not taller than 384: unsupported, as is anything else.
      {640, 384, true, PresentationMode::kNone, 0, 0, 0},
      {512, 480, true, PresentationMode::kNone, 0, 0, 0},
      {320, 240, true, PresentationMode::kNone, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Presentation p = ChoosePresentation(c.w, c.h, c.stretch);
    EXPECT_EQ(p.mode, c.mode) << c.w << "x" << c.h;
    EXPECT_EQ(p.frameX, c.frameX) << c.w << "x" << c.h;
    EXPECT_EQ(p.frameY, c.frameY) << c.w << "x" << c.h;
    EXPECT_EQ(p.stretchHeight, c.stretchHeight) << c.w << "x" << c.h;
  }
}

TEST(PresentationTest, StretchZoomIsTheSizeTimesTheReciprocal) {
  const Presentation p = ChoosePresentation(640, 480, true);
  // Exact equality is meant: multiplying by a rounded reciprocal can differ in the last bit from a
  // plain division, which the looser checks below allow for.
  EXPECT_EQ(p.zoomX, 640.0f * (1.0f / 513.0f));
  EXPECT_EQ(p.zoomY, 320.0f * (1.0f / 257.0f));
  EXPECT_NEAR(p.zoomX, 640.0 / 513.0, 1e-6);
  EXPECT_NEAR(p.zoomY, 320.0 / 257.0, 1e-6);
}

// The text starts at the frame's left edge and 10 rows below its top, as in 256 + 10 = 266.
TEST(PresentationTest, FpsLineOrigin) {
  int x = -1, y = -1;
  FpsOrigin(ChoosePresentation(1024, 768, false), &x, &y);
  EXPECT_EQ(x, 256);
  EXPECT_EQ(y, 266);
  FpsOrigin(ChoosePresentation(640, 480, true), &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 90);
  FpsOrigin(ChoosePresentation(512, 384, true), &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 74);
}

TEST(PresentationTest, FitIsTheLargestCentredTwoToOneRectangle) {
  struct Case {
    uint32_t w, h, x, y, width, height;
  };
  // Odd sizes round down: 1001x300 gives a width of 600 and a left bar of 401 / 2 = 200, and 5x3
  // gives a height of 2 with its one spare row below.
  const Case cases[] = {
      {1920, 1080, 0, 60, 1920, 960},                                 // 16:9: bars above and below
      {2560, 1080, 200, 0, 2160, 1080},                               // wider than 2:1: bars at the sides
      {1024, 512, 0, 0, 1024, 512},     {640, 480, 0, 80, 640, 320},  // 4:3: the same rectangle as the stretch
      {1001, 300, 200, 0, 600, 300},    {5, 3, 0, 0, 5, 2},
  };
  for (const Case& c : cases) {
    const FitRect r = FitFrame(c.w, c.h);
    EXPECT_EQ(r.x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.width, c.width) << c.w << "x" << c.h;
    EXPECT_EQ(r.height, c.height) << c.w << "x" << c.h;
  }
}

}  // namespace
