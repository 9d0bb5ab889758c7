// Box blurs of the surface: running sums, saturations and edge darkening.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "surface/surface.h"
#include "test_util.h"
#include "tests/support/kernel_mode_guard.h"

using fxtest::Channel;
using fxtest::Grey4;
using test_support::KernelModeGuard;

namespace {

// 2^shift / N rounded half up, shift = 8 + highest bit of N.
void Scale(int r, int* shift, uint32_t* mult) {
  const int n = 2 * r + 1;
  int b = 0;
  while ((n >> (b + 1)) != 0) ++b;
  *shift = 8 + b;
  *mult = static_cast<uint32_t>(std::floor(std::ldexp(1.0, *shift) / n + 0.5));
}

// Window sum clipped at the ends, divisor N kept; no 16-bit saturation (N * 255 < 32768).
std::vector<uint32_t> ReferenceBlur(const std::vector<uint32_t>& line, int r) {
  int shift;
  uint32_t mult;
  Scale(r, &shift, &mult);
  const int n = static_cast<int>(line.size());
  std::vector<uint32_t> out(line.size());
  for (int j = 0; j < n; ++j) {
    uint32_t sum = 0;
    for (int k = std::max(0, j - r); k <= std::min(n - 1, j + r); ++k) sum += line[static_cast<size_t>(k)];
    out[static_cast<size_t>(j)] = std::min<uint32_t>(255, (sum * mult) >> shift);
  }
  return out;
}

struct RowCase {
  uint32_t radius;
  std::vector<uint32_t> in;
  std::vector<uint32_t> out;
};

}  // namespace

TEST(BlurH, RowExamples) {
  const RowCase cases[] = {
      {1, {0, 0, 255, 0, 0}, {0, 85, 85, 85, 0}},                 // mult 171, shift 9
      {1, {255, 255, 255, 255, 255}, {170, 255, 255, 255, 170}},  // (510 * 171) >> 9 at both ends
      {0, {0, 0, 255, 0, 0}, {0, 0, 255, 0, 0}},                  // radius 0: unchanged
      {3, {0, 0, 255, 0, 0}, {0, 0, 255, 0, 0}},                  // 2r + 1 > width: unchanged
      {2, {0, 0, 255, 0, 0}, {51, 51, 51, 51, 51}},               // N = 2r + 1 = width: mult 205, shift 10
      {0x10001, {0, 0, 255, 0, 0}, {0, 85, 85, 85, 0}},           // only the low 16 bits count
  };
  for (const RowCase& c : cases) {
    const int n = static_cast<int>(c.in.size());
    TKSurface s(n, 1);
    for (int i = 0; i < n; ++i) s.pixels[i] = Grey4(c.in[static_cast<size_t>(i)]);
    s.BlurH(c.radius);
    for (int i = 0; i < n; ++i) {
      // All four channels alike, alpha included.
      EXPECT_EQ(s.pixels[i], Grey4(c.out[static_cast<size_t>(i)])) << "radius " << c.radius << " pixel " << i;
    }
  }
}

TEST(BlurH, MatchesWindowSumsOnRandomRows) {
  TKSurface s(200, 3);
  fxtest::FillRandom(s, 7);
  for (int r : {1, 2, 5, 17, 63}) {
    TKSurface t(200, 3);
    t.CopyFrom(s);
    t.BlurH(static_cast<uint32_t>(r));
    for (int y = 0; y < 3; ++y)
      for (int c = 0; c < 4; ++c) {
        std::vector<uint32_t> line;
        for (int x = 0; x < 200; ++x) line.push_back(Channel(s.pixels[y * 200 + x], c));
        const std::vector<uint32_t> want = ReferenceBlur(line, r);
        for (int x = 0; x < 200; ++x)
          ASSERT_EQ(Channel(t.pixels[y * 200 + x], c), want[static_cast<size_t>(x)])
              << "r " << r << " row " << y << " x " << x << " channel " << c;
      }
  }
}

TEST(BlurH, LargeRadiusSaturatesTheSixteenBitSums) {
  // Uniform 255, radius 200 on a 512-wide row: the running sum sticks at 65535
  // from the left, so every window reaching 32768 gives 255 until the sums
  // drained at the right end fall below 32768 again.
  TKSurface s(512, 1);
  s.Fill(Grey4(255));
  s.BlurH(200);
  // N = 401: shift 16, mult 163; after j = 311 the sum loses 255 per pixel.
  for (int j = 0; j <= 439; ++j) ASSERT_EQ(s.pixels[j], Grey4(255)) << j;
  auto expected = [](int j) { return ((65535u - static_cast<uint32_t>(j - 311) * 255u) * 163u) >> 16; };
  EXPECT_EQ(expected(440), 81u);
  for (int j = 440; j < 512; ++j) ASSERT_EQ(s.pixels[j], Grey4(expected(j))) << j;
  EXPECT_EQ(s.pixels[511], Grey4(36));

  // A channel whose window sums stay below 65535 but reach 32768: 255 there.
  TKSurface t(512, 1);
  t.Fill(100);  // blue 100: full window 401 * 100 = 40100
  t.BlurH(200);
  EXPECT_EQ(t.pixels[0], (20100u * 163u) >> 16);  // 201 pixels summed at the edge
  EXPECT_EQ(t.pixels[256], 255u);
}

TEST(BlurV, MatchesWindowSumsAndClearsAlpha) {
  TKSurface s(3, 150);
  fxtest::FillRandom(s, 11);
  for (int r : {1, 4, 30}) {
    TKSurface t(3, 150);
    t.CopyFrom(s);
    t.BlurV(static_cast<uint32_t>(r));
    for (int x = 0; x < 3; ++x) {
      for (int c = 0; c < 3; ++c) {
        std::vector<uint32_t> line;
        for (int y = 0; y < 150; ++y) line.push_back(Channel(s.pixels[y * 3 + x], c));
        const std::vector<uint32_t> want = ReferenceBlur(line, r);
        for (int y = 0; y < 150; ++y)
          ASSERT_EQ(Channel(t.pixels[y * 3 + x], c), want[static_cast<size_t>(y)]) << "r " << r << " y " << y;
      }
      for (int y = 0; y < 150; ++y) ASSERT_EQ(Channel(t.pixels[y * 3 + x], 3), 0u);
    }
  }
}

TEST(BlurV, OutOfRangeRadiusLeavesThePicture) {
  TKSurface s(4, 5);
  fxtest::FillRandom(s, 3);
  const std::vector<uint32_t> before = fxtest::Snapshot(s);
  s.BlurV(0);
  s.BlurV(3);  // 7 rows > 5
  EXPECT_EQ(fxtest::Snapshot(s), before);
  s.BlurV(2);  // 5 rows: applied, alpha becomes 0
  for (int i = 0; i < s.PixelCount(); ++i) EXPECT_EQ(s.pixels[i] >> 24, 0u);
}

TEST(BoxBlur, IsVerticalThenHorizontalAndNeedsBothSides) {
  TKSurface s(40, 30);
  fxtest::FillRandom(s, 5);
  TKSurface manual(40, 30);
  manual.CopyFrom(s);
  manual.BlurV(3);
  manual.BlurH(3);
  TKSurface box(40, 30);
  box.CopyFrom(s);
  box.BoxBlur(3);
  EXPECT_EQ(fxtest::Snapshot(box), fxtest::Snapshot(manual));
  for (int i = 0; i < box.PixelCount(); ++i) ASSERT_EQ(box.pixels[i] >> 24, 0u);

  // 2r + 1 fits the width but not the height: nothing at all.
  TKSurface wide(40, 5);
  fxtest::FillRandom(wide, 9);
  const std::vector<uint32_t> before = fxtest::Snapshot(wide);
  wide.BoxBlur(3);
  EXPECT_EQ(fxtest::Snapshot(wide), before);
}

TEST(BlurH, PackedKernelMatchesThePlainOne) {
  // Radii with and without saturation, and a row wide enough for shift 17.
  struct Case {
    int width, height, radius;
  } cases[] = {{512, 8, 1}, {512, 8, 7}, {512, 8, 200}, {512, 8, 255}, {1100, 2, 300}};
  for (const Case& c : cases) {
    TKSurface a(c.width, c.height), b(c.width, c.height);
    fxtest::FillRandom(a, static_cast<uint32_t>(c.radius));
    b.CopyFrom(a);
    {
      const KernelModeGuard mode(false);
      a.BlurH(static_cast<uint32_t>(c.radius));
      mode.Set(true);
      b.BlurH(static_cast<uint32_t>(c.radius));
    }
    EXPECT_EQ(fxtest::Snapshot(a), fxtest::Snapshot(b)) << "radius " << c.radius;
  }
}
