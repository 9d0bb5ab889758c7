// The picture side of the importer: power-of-two sizes and the filters.

#include <gtest/gtest.h>

#include "tools/tkf_import/texture_converter.h"

TEST(ImportTextures, SidesGoToTheNearestPowerOfTwoWithinTheLimit) {
  const struct {
    int side, limit, expected;
  } cases[] = {{1, 1024, 1},     {3, 1024, 4},     {5, 1024, 4},     {6, 1024, 8},       {211, 1024, 256},
               {256, 1024, 256}, {383, 1024, 256}, {384, 1024, 512}, {4000, 1024, 1024}, {300, 128, 128}};
  for (const auto& c : cases) EXPECT_EQ(NearestPowerOfTwo(c.side, c.limit), c.expected) << c.side;
}

TEST(ImportTextures, ShrinkingAveragesAreasAndGrowingInterpolates) {
  RgbaImage row;
  row.width = 4;
  row.height = 1;
  row.pixels = {0, 0, 0, 255, 100, 0, 0, 255, 200, 40, 0, 255, 220, 60, 0, 255};
  const RgbaImage half = ResizeImage(row, 2, 1);
  ASSERT_EQ(half.pixels.size(), 8u);
  EXPECT_EQ(half.pixels[0], 50);   // (0 + 100) / 2
  EXPECT_EQ(half.pixels[4], 210);  // (200 + 220) / 2
  EXPECT_EQ(half.pixels[5], 50);

  RgbaImage pair;
  pair.width = 2;
  pair.height = 1;
  pair.pixels = {0, 0, 0, 255, 200, 0, 0, 255};
  const RgbaImage wide = ResizeImage(pair, 4, 1);
  // Output centres at 0.125, 0.375, 0.625, 0.875 of the span: clamped, a
  // quarter, three quarters, clamped.
  EXPECT_EQ(wide.pixels[0], 0);
  EXPECT_EQ(wide.pixels[4], 50);
  EXPECT_EQ(wide.pixels[8], 150);
  EXPECT_EQ(wide.pixels[12], 200);

  // A clear pixel lends no colour to its opaque neighbour.
  RgbaImage edge;
  edge.width = 2;
  edge.height = 1;
  edge.pixels = {255, 0, 0, 0, 0, 0, 255, 255};
  const RgbaImage one = ResizeImage(edge, 1, 1);
  EXPECT_EQ(one.pixels[0], 0);
  EXPECT_EQ(one.pixels[2], 255);
  EXPECT_EQ(one.pixels[3], 128);
}
