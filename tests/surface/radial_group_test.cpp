// The AVX2 steps of a group of radial blur rows against the SSE2 steps
// (the table in force holds only the widest the processor has): four rows
// of a sweep on a random picture, walking right and left, with the rows'
// switch from the row toward the centre to their own neighbour before,
// inside and after the steps, and weights that saturate.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "core/cpu_features.h"
#include "surface/radial_kernels.h"

namespace {

using tk_radial::kRadialGroup;
using tk_radial::RadialRow;

struct Case {
  int dx, n;
  int splits[kRadialGroup];
  uint32_t blur, self;
};

// Runs steps [kRadialGroup, n) of four rows above each other (row r + 1
// above row r, each reading the one below) on a copy of picture.
std::vector<uint32_t> Steps(tk_radial::GroupStepsOp steps, const Case& c, std::vector<uint32_t> picture,
                            const std::vector<uint32_t>& table, int w) {
  RadialRow rows[kRadialGroup];
  const int x0 = c.dx > 0 ? 3 : w - 4;
  for (int r = 0; r < kRadialGroup; ++r) {
    const int y = kRadialGroup - r;  // rows 4, 3, 2, 1; row 5 lies below the first
    rows[r] = {&picture[static_cast<size_t>(y) * w],
               &picture[static_cast<size_t>(y + 1) * w],
               x0,
               c.dx,
               c.n,
               x0 - c.dx,
               c.splits[r],
               &table[static_cast<size_t>(r) * w]};
  }
  steps(rows, kRadialGroup, c.n, c.blur, c.self);
  return picture;
}

}  // namespace

TEST(RadialGroupSteps, Avx2MatchesSse2) {
  if (!HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  constexpr int w = 300, h = 6;
  std::mt19937 random(5);
  std::vector<uint32_t> picture(static_cast<size_t>(w) * h), table(static_cast<size_t>(w) * kRadialGroup);
  for (uint32_t& p : picture) p = static_cast<uint32_t>(random());
  for (uint32_t& t : table) {
    const uint32_t v = random() % 256;
    t = v | v << 16;
  }
  const Case cases[] = {
      {1, 290, {0, 1, 2, 3}, 200, 60},        {-1, 290, {0, 1, 2, 3}, 200, 60}, {1, 290, {150, 151, 152, 153}, 180, 90},
      {-1, 200, {299, 300, 0, 90}, 255, 255}, {1, 4, {4, 4, 4, 4}, 128, 128},   {-1, 9, {5, 2, 7, 0}, 255, 0},
      {1, 120, {120, 120, 120, 120}, 0, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Steps(tk_radial::GroupStepsAvx2, c, picture, table, w),
              Steps(tk_radial::GroupStepsSse2, c, picture, table, w))
        << "dx " << c.dx << ", " << c.n << " pixels, splits " << c.splits[0] << " " << c.splits[1] << " " << c.splits[2]
        << " " << c.splits[3];
}
