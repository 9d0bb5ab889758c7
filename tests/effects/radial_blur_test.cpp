// Radial blur of the surface: quadrant sweeps, table weights, limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "surface/surface.h"
#include "test_util.h"
#include "tests/support/kernel_mode_guard.h"

using fxtest::Grey4;
using test_support::KernelModeGuard;

namespace {

uint32_t Scaled255(uint32_t p) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= ((fxtest::Channel(p, c) * 255) >> 8) << (8 * c);
  return out;
}

}  // namespace

TEST(RadialBlur, SelfWeightOnlyDarkensEveryProcessedPixelOnce) {
  // blurWeight 0, selfWeight 256 (limited to 255): P = (P * 255) >> 8. With a
  // centre of (10, 10), row 0 and column 0 stay, except (0, 10) on the centre row.
  TKSurface s(512, 256);
  s.BuildRadialTable();
  fxtest::FillRandom(s, 21);
  const std::vector<uint32_t> before = fxtest::Snapshot(s);
  s.RadialBlur(0, 256, 10, 10);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) {
      const uint32_t old = before[static_cast<size_t>(y * 512 + x)];
      const bool untouched = y == 0 || (x == 0 && y != 10);
      ASSERT_EQ(s.pixels[y * 512 + x], untouched ? old : Scaled255(old)) << x << "," << y;
    }
}

TEST(RadialBlur, BrightPixelAboveTheCentreTrailsUpward) {
  TKSurface s(64, 64);
  s.BuildRadialTable();
  s.Fill(0);
  s.pixels[20 * 64 + 30] = Grey4(255);
  s.RadialBlur(200, 55, 30, 40);
  // On the centre column (hd = 0, t = 0) the only neighbour is the pixel below.
  uint32_t v = (255 * 55) >> 8;
  EXPECT_EQ(s.pixels[20 * 64 + 30], Grey4(v));
  for (int y = 19; y >= 1; --y) {
    v = (((v * 255) >> 8) * 200) >> 8;
    ASSERT_EQ(s.pixels[y * 64 + 30], Grey4(v)) << y;
  }
  EXPECT_EQ(s.pixels[21 * 64 + 30], 0u);  // below it nothing moved
}

TEST(RadialBlur, WeightsAreLimitedAnd16BitCentresClamped) {
  TKSurface a(32, 16), b(32, 16);
  a.BuildRadialTable();
  b.BuildRadialTable();
  fxtest::FillRandom(a, 4);
  b.CopyFrom(a);
  a.RadialBlur(300, 0x10000 + 40, 0xFFFF, 100);  // 300 -> 255, self low bits 40, centre -> (31, 15)
  b.RadialBlur(255, 40, 31, 15);
  EXPECT_EQ(fxtest::Snapshot(a), fxtest::Snapshot(b));
}

TEST(RadialBlur, SmallPictureByHand) {
  // 3 x 3, centre (1, 1), blur 128, self 128, channel values in blue only.
  // Table rows r, columns c: [0][*] = 0, [1][0] = 0, [1][1] = 0, [1][2] = 128, [2][1] = 128.
  TKSurface s(3, 3);
  s.BuildRadialTable();
  const uint32_t in[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  for (int i = 0; i < 9; ++i) s.pixels[i] = in[i];
  s.RadialBlur(128, 128, 1, 1);
  auto mix = [](uint32_t n, uint32_t p) { return std::min<uint32_t>(255, (n * 128 + p * 128) >> 8); };
  auto ray = [](uint32_t d, uint32_t a, uint32_t t) { return (d * t + a * (255 - t)) >> 8; };
  // Upper right, row 1 (vd 0): (1,1) from (0,1); (2,1) from the new (1,1).
  const uint32_t p11 = mix(ray(in[6], in[3], 0), in[4]);  // D = (0, 2), A = (0, 1)
  const uint32_t p21 = mix(ray(in[7], p11, 0), in[5]);    // D = (1, 2), A = (1, 1)
  // Lower right, row 2 (vd 1): (1,2) hd 0 < 1 -> vertical A = (1,1), t = [0][0];
  // (2,2) hd 1 = vd -> horizontal A = (1,2), D = (1,1), t = [0][1] = 0.
  const uint32_t p12 = mix(ray(in[3], p11, 0), in[7]);  // D = (0, 1) is untouched by the right passes
  const uint32_t p22 = mix(ray(p11, p12, 0), in[8]);
  // Upper left, row 1: (0,1) on the centre row, hd 1: A = (1,1), D = (1,2), t = [0][1] = 0.
  const uint32_t p01 = mix(ray(p12, p11, 0), in[3]);
  // Lower left, row 2: x from 0 down to 1 -> nothing; row 0 is never processed.
  const uint32_t want[9] = {in[0], in[1], in[2], p01, p11, p21, in[6], p12, p22};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s.pixels[i], want[i]) << i;

  // Centre (0, 0): only the lower right pass runs. On the diagonal (2, 2)
  // the lower quadrant reads table row vd - 1 = 1, column 2: t = 128.
  for (int i = 0; i < 9; ++i) s.pixels[i] = in[i];
  s.RadialBlur(128, 128, 0, 0);
  const uint32_t q01 = mix(ray(in[0], in[0], 0), in[3]);  // column -1 reads column 0
  const uint32_t q11 = mix(ray(in[0], q01, 0), in[4]);    // hd = vd: horizontal
  const uint32_t q21 = mix(ray(in[1], q11, 0), in[5]);
  const uint32_t q02 = mix(ray(q01, q01, 0), in[6]);
  const uint32_t q12 = mix(ray(q01, q11, 0), in[7]);  // hd < vd: vertical
  const uint32_t q22 = mix(ray(q11, q12, 128), in[8]);
  const uint32_t want2[9] = {in[0], in[1], in[2], q01, q11, q21, q02, q12, q22};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s.pixels[i], want2[i]) << "centre (0, 0) pixel " << i;
}

TEST(RadialBlur, WithoutTableNothingHappens) {
  TKSurface s(8, 8);
  fxtest::FillRandom(s, 1);
  const std::vector<uint32_t> before = fxtest::Snapshot(s);
  s.RadialBlur(128, 128, 4, 4);
  EXPECT_EQ(fxtest::Snapshot(s), before);
}

TEST(RadialBlur, CentreInLastRowAndFirstColumnStaysInside) {
  // The neighbour row below a centre in the last row, and column -1 beside a
  // centre in column 0, are outside the picture: no read there (the sanitizer
  // build checks), and the centre pixel mixes with itself.
  TKSurface s(16, 8);
  s.BuildRadialTable();
  s.Fill(Grey4(100));
  s.RadialBlur(128, 128, 0, 7);
  EXPECT_EQ(s.pixels[7 * 16 + 0], Grey4((((100 * 255) >> 8) * 128 + 100 * 128) >> 8));
}

TEST(RadialBlur, PackedKernelMatchesThePlainOne) {
  struct Case {
    uint32_t blur, self, cx, cy;
  } cases[] = {{200, 60, 256, 128}, {255, 255, 0, 0}, {128, 128, 511, 255}, {31, 250, 10, 200}, {0, 0, 300, 5}};
  for (const Case& c : cases) {
    TKSurface a(512, 256), b(512, 256);
    a.BuildRadialTable();
    b.BuildRadialTable();
    fxtest::FillRandom(a, c.cx * 7 + c.cy);
    b.CopyFrom(a);
    {
      const KernelModeGuard mode(false);
      a.RadialBlur(c.blur, c.self, c.cx, c.cy);
      mode.Set(true);
      b.RadialBlur(c.blur, c.self, c.cx, c.cy);
    }
    EXPECT_EQ(fxtest::Snapshot(a), fxtest::Snapshot(b)) << c.blur << " " << c.self << " " << c.cx << "," << c.cy;
  }
}
