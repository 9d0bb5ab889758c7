// Gradient noise tables, lattice noise and its fractal sum.

#include "effects/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/runtime_rand.h"

// The comparison is exact, so the interpolation must add no rounding residue at whole coordinates,
// including negative ones and ones past the table period such as 9999.
TEST(Noise, ZeroAtLatticePoints) {
  const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-5, 7, 511}, {512, 1024, -3}, {37, 0, 9999}};
  for (const auto& p : points) EXPECT_EQ(Noise3(p[0], p[1], p[2]), 0.0f) << p[0] << "," << p[1] << "," << p[2];
  // Between lattice points it is not identically zero and stays finite.
  int nonZero = 0;
  // The fixed z of 3.25 keeps all 200 samples off the lattice, even where x or y happens to be
  // whole.
  for (int i = 0; i < 200; ++i) {
    const float v = Noise3(i * 0.37f, i * 0.11f + 0.5f, 3.25f);
    ASSERT_TRUE(std::isfinite(v));
    EXPECT_LT(std::fabs(v), 1.5f);
    if (v != 0.0f) ++nonZero;
  }
  EXPECT_GT(nonZero, 150);
}

TEST(Noise, PermutationIsAShuffleWithPeriod512) {
  std::set<int> seen;
  for (int n = 0; n < 512; ++n) {
    const int v = PermutationValue(n);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 512);
    seen.insert(v);
    EXPECT_EQ(PermutationValue(n + 512), v);
  }
  // With the range check above, 512 distinct values out of 0..511 prove that none is missing or
  // repeated.
  EXPECT_EQ(seen.size(), 512u);
  EXPECT_EQ(PermutationValue(512), PermutationValue(0));
  EXPECT_EQ(PermutationValue(-1), PermutationValue(511));
  int moved = 0;
  for (int n = 0; n < 512; ++n) moved += PermutationValue(n) != n;
  EXPECT_GT(moved, 400);
}

TEST(Noise, InitIsRepeatableAndReseedsRandWithOne) {
  int before[512];
  for (int n = 0; n < 512; ++n) before[n] = PermutationValue(n);
  const float sample = Noise3(0.3f, 0.6f, 0.9f);
  // A foreign seed goes in first, so unchanged tables show that InitNoise does not depend on the
  // generator's state.
  RuntimeSrand(12345);
  InitNoise();
  const int next = RuntimeRand();
  RuntimeSrand(1);
  EXPECT_EQ(next, RuntimeRand());
  for (int n = 0; n < 512; ++n) ASSERT_EQ(PermutationValue(n), before[n]);
  EXPECT_EQ(Noise3(0.3f, 0.6f, 0.9f), sample);
}

TEST(FractalNoise, FractionalOctavesAddPartOfTheNextOne) {
  const float x = 0.3f, y = 0.7f, z = 1.9f, h = 0.45f;
  const float w1 = powf(2.0f, -h);
  const float w2 = powf(4.0f, -h);
  // 2.5 octaves are two whole ones plus half of the third, whose weight 4^-0.45 is about 0.54 and
  // so counts about 0.27.
  const float want =
      Noise3(x, y, z) * 1.0f + Noise3(2 * x, 2 * y, 2 * z) * w1 + Noise3(4 * x, 4 * y, 4 * z) * w2 * 0.5f;
  EXPECT_FLOAT_EQ(FractalNoise(x, y, z, h, 2.0f, 2.5f), want);
  EXPECT_EQ(FractalNoise(x, y, z, 0.55f, 2.0f, 0.0f), 0.0f);
}

TEST(FractalNoise, WeightsRefillOnlyWhenHChanges) {
  const float x = 0.21f, y = 0.43f, z = 5.5f;
  const float a = 0.8f, b = 0.3f;
  FractalNoise(x, y, z, a, 2.0f, 7.0f);  // weights 0..7 for H = a
  FractalNoise(x, y, z, b, 2.0f, 2.0f);  // weights 0..2 for H = b, 3..7 still H = a
  // H equals that of the call before, so the table is not refilled although more octaves are asked
  // for: octaves 3 and 4 use 8^-0.8 and 16^-0.8. The three calls must stay in this order.
  const float got = FractalNoise(x, y, z, b, 2.0f, 5.0f);
  float want = 0.0f;
  float f = 1.0f;
  for (int i = 0; i < 5; ++i) {
    const float w = powf(f, -(i < 3 ? b : a));
    want += Noise3(x * f, y * f, z * f) * w;
    f *= 2.0f;
  }
  EXPECT_FLOAT_EQ(got, want);
}

TEST(FractalNoise, OctavesBeyondTheTableSumOnlyItsWeights) {
  const float x = 0.1f, y = 0.2f, z = 0.3f, h = 0.9f;
  const float many = FractalNoise(x, y, z, h, 2.0f, 80.0f);
  float want = 0.0f, f = 1.0f, px = x, py = y, pz = z;
  for (int i = 0; i < kFractalWeightCount; ++i) {
    want += Noise3(px, py, pz) * powf(f, -h);
    f *= 2.0f;
    px *= 2.0f;
    py *= 2.0f;
    pz *= 2.0f;
  }
  EXPECT_FLOAT_EQ(many, want);
  // A negative or NaN octave count runs no octave and leaves the sum at 0.
  EXPECT_EQ(FractalNoise(x, y, z, h, 2.0f, -3.0f), 0.0f);
  EXPECT_EQ(FractalNoise(x, y, z, h, 2.0f, NAN), 0.0f);
}
