/*
 * Pins down float-to-integer conversion where a plain C++ cast is undefined: values beyond the
 * target range, infinities and NaN. One table runs each input through four whole-range rules side
 * by side. Two further tests cover conversion into bounds given by the caller and into 64 bits.
 */
#include "core/float_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace float_convert;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Equals INT32_MIN, so from TruncOrIndefinite the valid input -2^31 and a failed conversion look
// alike.
constexpr int32_t kIndefinite = INT32_MIN;

// Wrapping has a limit: as a float, 5.0e18 is a multiple of 2^32, so its low bits alone would give
// 0, yet the wrapped column expects kIndefinite.
struct ConversionCase {
  float value;
  int32_t roundSaturated, roundWrapped, truncSaturated, truncIndefinite;
};

// Each row: one input under the four whole-range rules. The rules agree in
// range and part where the input is beyond it or not a number.
const ConversionCase kCases[] = {
    {0.0f, 0, 0, 0, 0},
    {2.5f, 2, 2, 2, 2},  // ties to even
    {3.5f, 4, 4, 3, 3},
    {-2.5f, -2, -2, -2, -2},
    {-2.7f, -3, -3, -2, -2},
    {2147483520.0f, 2147483520, 2147483520, 2147483520, 2147483520},  // largest float below 2^31
    {-2147483648.0f, INT32_MIN, INT32_MIN, INT32_MIN, kIndefinite},
    {2147483648.0f, INT32_MAX, INT32_MIN, INT32_MAX, kIndefinite},  // 2^31 wraps to -2^31
    {6442450944.0f, INT32_MAX, INT32_MIN, INT32_MAX, kIndefinite},  // 1.5 * 2^32: low bits 0x80000000
    {4294967808.0f, INT32_MAX, 512, INT32_MAX, kIndefinite},        // 2^32 + 512 wraps to 512
    {-4294967808.0f, INT32_MIN, -512, INT32_MIN, kIndefinite},
    {5.0e18f, INT32_MAX, kIndefinite, INT32_MAX, kIndefinite},
    {kInf, INT32_MAX, kIndefinite, INT32_MAX, kIndefinite},
    {-kInf, INT32_MIN, kIndefinite, INT32_MIN, kIndefinite},
    {kNaN, 0, kIndefinite, 0, kIndefinite},
};

TEST(FloatConvert, EachRuleKeepsItsOutOfRangeResult) {
  for (const ConversionCase& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoundNearestSaturated(c.value), c.roundSaturated);
    EXPECT_EQ(RoundNearestWrapped(c.value), c.roundWrapped);
    EXPECT_EQ(TruncSaturated(c.value), c.truncSaturated);
    EXPECT_EQ(TruncOrIndefinite(c.value), c.truncIndefinite);
  }
}

TEST(FloatConvert, TruncClampedLimitsAndSendsNaNToTheLowBound) {
  EXPECT_EQ(TruncClamped(127.9f, 0, 255), 127);
  EXPECT_EQ(TruncClamped(-0.5f, 0, 255), 0);
  EXPECT_EQ(TruncClamped(-3.0f, -2, 255), -2);
  EXPECT_EQ(TruncClamped(255.0f, 0, 255), 255);
  EXPECT_EQ(TruncClamped(1.0e10f, 0, 512), 512);
  // The low bound is 7 here, which tells NaN going to the bound apart from NaN going to 0.
  EXPECT_EQ(TruncClamped(kNaN, 7, 255), 7);
}

TEST(FloatConvert, TruncInt64OrZeroGivesZeroBeyondTheLatticeReach) {
  EXPECT_EQ(TruncInt64OrZero(-3.75f), -3);
  // 8.0e18 lies below 2^63, about 9.22e18, and converts; 1.0e19 lies above it and gives 0.
  EXPECT_EQ(TruncInt64OrZero(8.0e18f), static_cast<int64_t>(8.0e18f));
  EXPECT_EQ(TruncInt64OrZero(1.0e19f), 0);
  EXPECT_EQ(TruncInt64OrZero(-1.0e19f), 0);
  EXPECT_EQ(TruncInt64OrZero(kNaN), 0);
}

}  // namespace
