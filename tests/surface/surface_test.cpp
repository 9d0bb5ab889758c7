/*
 * Checks the surface's pixel storage and the operations that fill, swap, copy and resize it, along
 * with its radial table and the power-of-two helper. The tests build small surfaces, write known
 * words through the raw pixel pointer or Fill, run one operation and compare the resulting words.
 * Pixels are addressed row by row without padding, so the word at column x of row y is y * width +
 * x. The radial table stays null until it is built explicitly.
 */
#include "surface/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

TEST(SurfaceTest, CreateSizesPixelsAndWorkingBuffers) {
  TKSurface empty;
  EXPECT_EQ(empty.Pixels(), nullptr);
  EXPECT_EQ(empty.Width(), 0);
  EXPECT_EQ(empty.copyBuffer, nullptr);
  EXPECT_EQ(empty.radialTable, nullptr);

  TKSurface s(7, 3);
  ASSERT_NE(s.Pixels(), nullptr);
  ASSERT_NE(s.copyBuffer, nullptr);
  ASSERT_NE(s.columnSums, nullptr);
  EXPECT_EQ(s.PixelCount(), 21);
  // Every word of the three blocks is writable (the sanitizer build checks the bounds).
  std::fill_n(s.Pixels(), 21, 1u);
  std::fill_n(s.copyBuffer, 21, 2u);
  // One sum per column, so the count is the width, 7, and not the 21 pixels.
  std::fill_n(s.columnSums, 7, ColumnSum{1, 2, 3, 4});
  EXPECT_EQ(s.radialTable, nullptr);
}

TEST(SurfaceTest, FillZeroesEveryWordAlphaIncluded) {
  TKSurface s(512, 256);
  std::fill_n(s.Pixels(), s.PixelCount(), 0xFFFFFFFFu);
  s.Fill(0);
  EXPECT_EQ(std::count(s.Pixels(), s.Pixels() + 131072, 0u), 131072);
  s.Fill(0x12345678u);
  EXPECT_EQ(std::count(s.Pixels(), s.Pixels() + 131072, 0x12345678u), 131072);
}

TEST(SurfaceTest, ExternalPixelsAndBackToTheOwnedBlock) {
  TKSurface s(4, 2);
  uint32_t* own = s.Pixels();
  std::vector<uint32_t> external(8, 0);
  s.SetExternalPixels(external.data());
  s.Fill(0xAB);
  EXPECT_EQ(external[7], 0xABu);
  s.RestoreOwnPixels();
  EXPECT_EQ(s.Pixels(), own);
  // Zero here shows two things: a new surface starts cleared, and the fill with 0xAB went only to
  // the external block.
  EXPECT_EQ(own[0], 0u);
}

TEST(SurfaceTest, AdoptPixelsTakesALargerBlockAndTheSize) {
  TKSurface s;
  std::vector<uint32_t> block(3 * 2 + 4, 5u);  // extra words after the picture
  s.AdoptPixels(std::move(block), 3, 2);
  EXPECT_EQ(s.Width(), 3);
  EXPECT_EQ(s.Height(), 2);
  EXPECT_EQ(s.Pixels()[9], 5u);
  s.Fill(1);
  EXPECT_EQ(s.Pixels()[5], 1u);
  EXPECT_EQ(s.Pixels()[6], 5u);  // fill stops at width x height
}

// The copy runs over consecutive words and does not line up rows. Four words from a 2 x 2 source
// fill row 0 of the 3 x 3 surface and the first pixel of row 1, and the other five keep their 7.
TEST(SurfaceTest, CopyFromCopiesThisSizeAndNeverReadsPastASmallerSource) {
  TKSurface source(2, 2);
  std::iota(source.Pixels(), source.Pixels() + 4, 10u);
  TKSurface same(2, 2);
  same.CopyFrom(source);
  EXPECT_TRUE(std::equal(same.Pixels(), same.Pixels() + 4, source.Pixels()));

  TKSurface larger(3, 3);
  larger.Fill(7);
  larger.CopyFrom(source);
  const std::vector<uint32_t> expected = {10, 11, 12, 13, 7, 7, 7, 7, 7};
  EXPECT_EQ(std::vector<uint32_t>(larger.Pixels(), larger.Pixels() + 9), expected);
}

TEST(SurfaceTest, ResizeToTheCurrentSizeKeepsTheBuffer) {
  TKSurface s(8, 4);
  uint32_t* before = s.Pixels();
  s.Fill(3);
  s.Resize(8, 4);
  EXPECT_EQ(s.Pixels(), before);
  EXPECT_EQ(s.Pixels()[31], 3u);
}

// The old pixels are all ones, so a zero result means that no old sample was drawn into the new
// block.
TEST(SurfaceTest, ResizeThreeByThreeToOneIsASingleZeroPixel) {
  TKSurface s(3, 3);
  s.Fill(0xFFFFFFFFu);
  s.Resize(1, 1);
  ASSERT_EQ(s.Width(), 1);
  ASSERT_EQ(s.Height(), 1);
  EXPECT_EQ(s.Pixels()[0], 0u);
}

TEST(SurfaceTest, ResizeDoublesAndHalvesWithNearestSamples) {
  TKSurface up;
  up.AdoptPixels({1, 2, 3, 4}, 2, 2);
  up.Resize(4, 4);
  const std::vector<uint32_t> doubled = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
  EXPECT_EQ(std::vector<uint32_t>(up.Pixels(), up.Pixels() + 16), doubled);

  TKSurface down(4, 4);
  std::iota(down.Pixels(), down.Pixels() + 16, 0u);
  down.Resize(2, 2);
  // At half size, columns 0 and 2 of rows 0 and 2 are sampled: 0 * 4 + 0, 0 * 4 + 2, 2 * 4 + 0 and
  // 2 * 4 + 2.
  const std::vector<uint32_t> halved = {0, 2, 8, 10};
  EXPECT_EQ(std::vector<uint32_t>(down.Pixels(), down.Pixels() + 4), halved);
}

// The new size still takes effect when the stretch draws nothing, and the old 9 is lost.
TEST(SurfaceTest, ResizeBeyondTheScaleLimitLeavesZeros) {
  TKSurface s(1, 1);
  s.Fill(9);
  s.Resize(256 * 1, 2);  // 256 times wider: rejected by the stretch
  ASSERT_EQ(s.PixelCount(), 512);
  EXPECT_EQ(std::count(s.Pixels(), s.Pixels() + 512, 0u), 512);
}

TEST(SurfaceTest, RadialTableHoldsTheRatioInBothHalves) {
  TKSurface square(4, 4);
  square.BuildRadialTable();
  ASSERT_NE(square.radialTable, nullptr);
  const uint32_t* t = square.radialTable;
  EXPECT_EQ(std::vector<uint32_t>(t, t + 4), (std::vector<uint32_t>{0, 0, 0, 0}));
  // An entry is 256 * smaller / larger of row and column, truncated, and multiplying by 65537
  // repeats it in both 16-bit halves. In row 1, column 2 gives 256 / 2 = 128 and column 3 gives
  // 256 / 3 = 85.
  EXPECT_EQ(std::vector<uint32_t>(t + 4, t + 8), (std::vector<uint32_t>{0, 0, 128 * 65537u, 85 * 65537u}));
  // The diagonal holds 0, although a ratio of 1 would give 256.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i * 4 + i], 0u);

  // Not square: the entry of row r, column c lives at r * width + c.
  TKSurface wide(6, 3);
  wide.BuildRadialTable();
  EXPECT_EQ(wide.radialTable[2 * 6 + 5], (256u * 2 / 5) * 65537u);
  EXPECT_EQ(wide.radialTable[1 * 6 + 5], (256u * 1 / 5) * 65537u);
  EXPECT_EQ(wide.radialTable[2 * 6 + 1], 128u * 65537u);
  // Building again replaces the table.
  wide.BuildRadialTable();
  EXPECT_EQ(wide.radialTable[2 * 6 + 3], (256u * 2 / 3) * 65537u);
}

TEST(SurfaceTest, IsPowerOfTwo) {
  struct Case {
    uint32_t n;
    bool result;
    int exponent;
    uint32_t mask;
  };
  const Case cases[] = {
      {256, true, 8, 255},        {1, true, 0, 0},    {0x80000000u, true, 31, 0x7FFFFFFFu},
      {0, false, 0, 0xFFFFFFFFu}, {96, false, 5, 95}, {3, false, 0, 2},
  };
  for (const Case& c : cases) {
    // Neither starting value is expected by a row of the table, so an output left unwritten fails
    // the comparison.
    int exponent = -1;
    uint32_t mask = 1234;
    EXPECT_EQ(IsPowerOfTwo(c.n, &exponent, &mask), c.result) << c.n;
    EXPECT_EQ(mask, c.mask) << c.n;
    // The exponent counts only for powers of two; the exponents listed in the other rows are not
    // compared.
    if (c.result) {
      EXPECT_EQ(exponent, c.exponent) << c.n;
    }
  }
}

}  // namespace
