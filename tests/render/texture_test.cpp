#include "render/texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/error_log.h"
#include "tests/support/image_files.h"
#include "tests/support/logged.h"

namespace {

using test_support::EncodeTga;
using test_support::ScratchDir;
using test_support::WriteBytes;

std::vector<uint32_t> Gradient(int w, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p[static_cast<size_t>(y) * w + x] = 0xFF000000u | (y << 16) | (x << 8) | ((x + y) & 0xFF);
  return p;
}

void ExpectGuardRow(const CTexture& t) {
  const size_t w = static_cast<size_t>(t.width), image = w * static_cast<size_t>(t.height);
  ASSERT_TRUE(t.HasGuardRow());
  EXPECT_EQ(0, std::memcmp(t.pixels + image, t.pixels + image - w, w * 4));
  EXPECT_EQ(t.pixels[image + w], t.pixels[image + w - 1]);
}

}  // namespace

TEST(CTexture, SizeRuleMasksAndExponents) {
  struct Case {
    int w, h, W, H, maskU, maskV, log2W, log2H;
  } cases[] = {
      {128, 64, 128, 64, 127, 63, 7, 6},
      {100, 64, 256, 256, 255, 255, 8, 8},
      {64, 100, 256, 256, 255, 255, 8, 8},
      {512, 512, 512, 512, 511, 511, 9, 9},
      {1, 1, 1, 1, 0, 0, 0, 0},
      {0, 0, 256, 256, 255, 255, 8, 8},
      {1024, 2, 1024, 2, 1023, 1, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    CTexture t(c.w, c.h);
    EXPECT_EQ(t.width, c.W);
    EXPECT_EQ(t.height, c.H);
    EXPECT_EQ(t.maskU, c.maskU);
    EXPECT_EQ(t.maskV, c.maskV);
    EXPECT_EQ(t.log2W, c.log2W);
    EXPECT_EQ(t.log2H, c.log2H);
    ExpectGuardRow(t);
    for (size_t i = 0; i < static_cast<size_t>(t.width) * (t.height + 1) + 1; ++i) ASSERT_EQ(t.pixels[i], 0u);
  }
}

TEST(CTexture, LoadKeepsPowerOfTwoPicturesAndAddsTheGuardRow) {
  ScratchDir dir;
  const auto picture = Gradient(128, 64);
  WriteBytes(dir / "p.tga", EncodeTga(128, 64, picture, 32, true, false));
  CTexture t;
  ASSERT_EQ(t.Load((dir / "p.tga").c_str()), 0);
  ASSERT_EQ(t.width, 128);
  ASSERT_EQ(t.height, 64);
  EXPECT_EQ(t.maskU, 127);
  EXPECT_EQ(t.maskV, 63);
  EXPECT_EQ(t.log2W, 7);
  EXPECT_EQ(t.log2H, 6);
  EXPECT_EQ(0, std::memcmp(t.pixels, picture.data(), picture.size() * 4));
  ExpectGuardRow(t);
}

TEST(CTexture, LoadRescalesOtherSizesTo256) {
  ScratchDir dir;
  WriteBytes(dir / "p.tga", EncodeTga(100, 64, std::vector<uint32_t>(6400, 0xFF336699u), 24, false, true));
  CTexture t;
  ASSERT_EQ(t.Load((dir / "p.tga").c_str()), 0);
  EXPECT_EQ(t.width, 256);
  EXPECT_EQ(t.height, 256);
  EXPECT_EQ(t.maskU, 255);
  EXPECT_EQ(t.log2H, 8);
  EXPECT_EQ(t.pixels[128 * 256 + 128], 0xFF336699u);
  ExpectGuardRow(t);
}

TEST(CTexture, FailedLoadReportsTheImageError) {
  ScratchDir dir;
  const size_t before = test_support::EntryCount();
  CTexture t;
  EXPECT_EQ(t.Load((dir / "missing.tga").c_str()), 1);
  ASSERT_GT(test_support::EntryCount(), before);
  EXPECT_EQ(test_support::LastMessage(), "TKSurface : Cannot read " + (dir / "missing.tga"));
  // The owner still gets a usable (black) texture.
  EXPECT_EQ(t.width, 256);
  ExpectGuardRow(t);
}

TEST(CBumpTexture, DeltaTable) {
  CBumpTexture uniform;
  uniform.Create(8, 4);
  uniform.Fill(0xFF808080u);
  uniform.BuildGuardRow();
  uniform.BuildDeltaTable();
  ASSERT_EQ(uniform.deltas.size(), 8u * 5 + 1);
  for (const BumpDelta& d : uniform.deltas) ASSERT_TRUE(d.dc == 0 && d.dr == 0);

  // blue = 10 * x + 50 * y on a 4 x 2 texture.
  CBumpTexture t;
  t.Create(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) t.pixels[y * 4 + x] = static_cast<uint32_t>(10 * x + 50 * y);
  t.BuildGuardRow();
  t.BuildDeltaTable();
  ASSERT_EQ(t.deltas.size(), 4u * 3 + 1);
  EXPECT_EQ(t.deltas[0].dc, 50);       // down one row
  EXPECT_EQ(t.deltas[0].dr, -10);      // blue(0,0) - blue(1,0)
  EXPECT_EQ(t.deltas[3].dr, 30 - 50);  // last column reads the next row's first pixel
  EXPECT_EQ(t.deltas[4 + 1].dc, 0);    // last row reads the guard row
  EXPECT_EQ(t.deltas[7].dr, 80 - 50);  // last pixel's right neighbour: the guard row's first
  // Guard entries repeat the last row, then the first of them is cleared.
  EXPECT_EQ(t.deltas[8].dc, 0);
  EXPECT_EQ(t.deltas[8].dr, 0);
  for (int x = 1; x < 4; ++x) {
    EXPECT_EQ(t.deltas[8 + x].dc, t.deltas[4 + x].dc);
    EXPECT_EQ(t.deltas[8 + x].dr, t.deltas[4 + x].dr);
  }
  EXPECT_EQ(t.deltas[12].dc, 0);  // the guard row's first entry as it was before the copy
}

TEST(Procedural, OpacityToAlpha) {
  CTexture diffuse(2, 2), opacity(2, 2);
  for (int i = 0; i < 4; ++i) diffuse.pixels[i] = 0x00123456u;
  // Opacity without alpha: its grey becomes the alpha.
  opacity.pixels[0] = 0x00FFFFFFu;
  opacity.pixels[1] = 0x00FF0000u;
  opacity.pixels[2] = 0x0000FF00u;
  opacity.pixels[3] = 0x000000FFu;
  OpacityToAlpha(diffuse, opacity);
  EXPECT_EQ(diffuse.pixels[0], 0xFF123456u);  // (151 + 77 + 28) * 255 >> 8
  EXPECT_EQ(diffuse.pixels[1], 0x4C123456u);  // 77 * 255 >> 8
  EXPECT_EQ(diffuse.pixels[2], 0x96123456u);  // 151 * 255 >> 8
  EXPECT_EQ(diffuse.pixels[3], 0x1B123456u);  // 28 * 255 >> 8
  // With alpha anywhere, the alpha bytes are copied (zeros included).
  opacity.pixels[0] = 0x80FFFFFFu;
  OpacityToAlpha(diffuse, opacity);
  EXPECT_EQ(diffuse.pixels[0], 0x80123456u);
  EXPECT_EQ(diffuse.pixels[1], 0x00123456u);
  // Different sizes: nothing changes.
  CTexture other(4, 2);
  other.Fill(0xFF000000u);
  OpacityToAlpha(diffuse, other);
  EXPECT_EQ(diffuse.pixels[0], 0x80123456u);
}

TEST(Procedural, GradientRemap) {
  CTexture t(4, 1);
  const uint32_t reds[4] = {0x00000000u, 0xFFFFFFFFu, 0x00807F7Fu, 0x12010203u};
  std::memcpy(t.pixels, reds, sizeof reds);
  GradientRemap(t, 0xFFFFFF, 0x000000);
  EXPECT_EQ(t.pixels[0], 0x00FFFFFFu);  // red 0 -> white
  EXPECT_EQ(t.pixels[1], 0x00000000u);  // red 255 -> black
  EXPECT_EQ(t.pixels[2], 0x007F7F7Fu);  // t = 0.5: 127.5 truncated
  EXPECT_EQ(t.pixels[3], 0x00FEFEFEu);  // t = 1/256: 254.00390625
  ExpectGuardRow(t);
  // Each channel follows its own pair of values.
  t.pixels[0] = 0x00800000u;
  GradientRemap(t, 0x00FF0000u, 0x000000FFu);
  EXPECT_EQ(t.pixels[0], 0x007F007Fu);
}

TEST(Procedural, RadialSpot) {
  CTexture t(256, 256);
  RadialSpot(t, 135);
  const uint32_t* row = t.pixels + 128 * 256;
  EXPECT_EQ(row[128], 0xFFFFFFu);
  EXPECT_EQ(row[128 + 60], 0xFFFFFFu);  // cos > 0 saturates
  uint32_t previous = 0xFFFFFF;
  for (int k = 0; k < 128; ++k) {
    const uint32_t p = row[128 + k];
    ASSERT_EQ(p, (p & 0xFF) * 0x010101u) << k;  // grey, alpha 0
    ASSERT_LE(p, previous) << k;
    previous = p;
  }
  EXPECT_GT(row[128 + 120] & 0xFF, 0u);
  EXPECT_EQ(t.pixels[0], 0u);  // the corner lies outside the spot
  // The spot is round: the same distance up as right.
  EXPECT_EQ(t.pixels[(128 - 100) * 256 + 128], row[128 + 100]);
  ExpectGuardRow(t);
}

TEST(Procedural, CloudNoiseHash) {
  EXPECT_FLOAT_EQ(CloudNoise(0), -0.28179097175598145f);
  EXPECT_FLOAT_EQ(CloudNoise(1), -0.2263730764389038f);
  EXPECT_FLOAT_EQ(CloudNoise(12345), -0.892892599105835f);
}

TEST(Procedural, ValueNoiseGrid) {
  // Cell 1: every pixel is its grid value (seed = k * (step & 0xFFFF)).
  TKSurface s(256, 256);
  ValueNoise(s, 1, 180, 0x10003);
  const uint32_t expected[12] = {180, 180, 60, 180, 122, 129, 162, 62, 180, 113, 180, 180};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(s.pixels[k], expected[k] * 0x010101u) << k;
  // Cell 4: grid values sit at every 4th pixel of every 4th row, row-major.
  ValueNoise(s, 4, 180, 7);
  const uint32_t grid7[12] = {180, 60, 180, 62, 157, 146, 171, 64, 119, 180, 99, 180};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(s.pixels[k * 4], grid7[k] * 0x010101u) << k;
  // Grid value 64 is row 1, column 0 of the 64-wide grid.
  TKSurface cell1(256, 256);
  ValueNoise(cell1, 1, 180, 7);
  EXPECT_EQ(s.pixels[4 * 256], cell1.pixels[64]);
}

TEST(Procedural, CloudsAreDeterministicGreyNoise) {
  CTexture a(256, 256), b(256, 256), c(256, 256);
  Clouds(a, 17);
  Clouds(b, 17);
  Clouds(c, 18);
  EXPECT_EQ(0, std::memcmp(a.pixels, b.pixels, 256 * 256 * 4));
  EXPECT_NE(0, std::memcmp(a.pixels, c.pixels, 256 * 256 * 4));
  uint32_t low = 255, high = 0;
  for (int i = 0; i < 256 * 256; ++i) {
    const uint32_t p = a.pixels[i];
    ASSERT_EQ(p, (p & 0xFF) * 0x010101u) << i;
    low = std::min(low, p & 0xFF);
    high = std::max(high, p & 0xFF);
  }
  // Octaves mixed with weights towards the finest: values stay near 60..180.
  EXPECT_GE(low, 30u);
  EXPECT_LE(high, 200u);
  EXPECT_GT(high - low, 40u);
  ExpectGuardRow(a);
}
