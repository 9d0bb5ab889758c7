/*
 * Checks that the functions in exact:: return the float nearest the true result, to the last bit.
 * A table of hard arguments has its answers worked out beforehand, two tests cover zeros,
 * infinities, NaN and the quadrants of atan2, and a sweep compares with the double-precision
 * library. Most results are compared as bit patterns through Bits, while NaN results are only
 * tested for being NaN, since their bits are not fixed.
 */
#include "maths/exact_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Comparing bits tells -0.0f (0x80000000) from 0.0f (0), which == treats as equal. The memcpy
// avoids reading a float through a pointer of another type, which C++ does not allow.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// The inverse of Bits; the sweep uses it to walk through floats by counting up their patterns.
float FromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The function is a plain pointer with one argument, so atan2f does not fit and has a table of its
// own. Arguments and results are mostly hex floats, which name one exact float with no decimal
// rounding.
struct Case {
  const char* name;
  float (*f)(float);
  float x;
  float expected;  // the float nearest the true value, worked out with exact rationals
};

// Arguments where a C library rounds the wrong way, huge arguments (whose
// reduction needs 2/π to 200 bits), and arguments next to multiples of π/2.
const Case kCases[] = {
    {"sin near x³/6 = half an ulp", exact::sinf, 0x1.d12ed2p-12f, 0x1.d12edp-12f},
    {"sin small", exact::sinf, 0x1.250cp-11f, 0x1.250bfep-11f},
    {"atan small", exact::atanf, 0x1.4f7476p-11f, 0x1.4f7474p-11f},
    {"atan", exact::atanf, 0x1.695ba4p-10f, 0x1.695b96p-10f},
    {"sin 2^100", exact::sinf, 0x1p100f, -0x1.be8edap-1f},
    {"cos 2^100", exact::cosf, 0x1p100f, 0x1.f4eb4p-2f},
    {"tan 2^100", exact::tanf, 0x1p100f, -0x1.c86fcp+0f},
    {"sin largest float", exact::sinf, 0x1.fffffep127f, -0x1.0b3366p-1f},
    {"cos largest float", exact::cosf, 0x1.fffffep127f, 0x1.b4bf2cp-1f},
    {"sin -1.5 * 2^60", exact::sinf, -0x1.8p60f, 0x1.9a7f0ap-4f},
    {"cos -1.5 * 2^60", exact::cosf, -0x1.8p60f, 0x1.fd6c1cp-1f},
    {"sin beyond the short reduction", exact::sinf, 0x1.5fdbbep21f, -0x1.37281ep-4f},
    {"sin 1e6", exact::sinf, 1e6f, -0x1.6664b2p-2f},
    {"tan below 2^20", exact::tanf, -0x1.c4ep19f, 0x1.8b23a4p+1f},
    {"cos next to π/2", exact::cosf, 0x1.921fb6p+0f, -0x1.777a5cp-25f},
    {"tan next to π/2", exact::tanf, 0x1.921fb6p+0f, -0x1.5d1494p+24f},
    {"sin next to 3π", exact::sinf, 0x1.2d97c8p+3f, -0x1.99bc5cp-26f},
    {"cos next to 3π", exact::cosf, 0x1.2d97c8p+3f, -1.0f},
    {"acos of a tiny number", exact::acosf, 0x1.110b3cp-26f, 0x1.921fb6p+0f},
    {"acos 1", exact::acosf, 1.0f, 0.0f},
    {"acos -1", exact::acosf, -1.0f, 0x1.921fb6p+1f},
    {"asin 1", exact::asinf, 1.0f, 0x1.921fb6p+0f},
    {"atan of infinity", exact::atanf, -kInf, -0x1.921fb6p+0f},
};

TEST(ExactFunctions, NearestFloatOfTheTrueValue) {
  for (const Case& c : kCases) EXPECT_EQ(Bits(c.f(c.x)), Bits(c.expected)) << c.name << ": " << c.f(c.x);
}

TEST(ExactFunctions, ZerosKeepTheirSignAndTheOutsideGivesNaN) {
  // These four functions are odd and pass through zero, so the sign of a zero argument must
  // survive. Cosine gives 1 for either zero and is checked apart.
  for (float (*f)(float) : {exact::sinf, exact::tanf, exact::atanf, exact::asinf}) {
    EXPECT_EQ(Bits(f(-0.0f)), Bits(-0.0f));
    EXPECT_EQ(Bits(f(0.0f)), Bits(0.0f));
  }
  EXPECT_EQ(exact::cosf(-0.0f), 1.0f);
  for (float x : {kInf, -kInf, kNaN}) {
    EXPECT_TRUE(std::isnan(exact::sinf(x)));
    EXPECT_TRUE(std::isnan(exact::cosf(x)));
    EXPECT_TRUE(std::isnan(exact::tanf(x)));
  }
  // 1.0000001f rounds to the first float above 1, so the domain must end exactly at 1.
  for (float x : {1.0000001f, -2.0f, kInf, kNaN}) {
    EXPECT_TRUE(std::isnan(exact::acosf(x))) << x;
    EXPECT_TRUE(std::isnan(exact::asinf(x))) << x;
  }
  EXPECT_TRUE(std::isnan(exact::atanf(kNaN)));
}

TEST(ExactFunctions, Atan2QuadrantsZerosAndInfinities) {
  // Each constant is the float nearest to its multiple of π, not the exact multiple.
  constexpr float kPi = 0x1.921fb6p+1f;
  constexpr float kHalfPi = 0x1.921fb6p+0f;
  constexpr float kQuarterPi = 0x1.921fb6p-1f;
  constexpr float kThreeQuartersPi = 0x1.2d97c8p+1f;
  // The sign of y carries over to the result, even for a zero. The sign of a zero x also counts:
  // with y = 0.0f, x = 0.0f gives 0 but x = -0.0f gives π.
  const struct {
    float y, x, expected;
  } cases[] = {
      {0.0f, 1.0f, 0.0f},
      {-0.0f, 1.0f, -0.0f},
      {0.0f, -1.0f, kPi},
      {-0.0f, -1.0f, -kPi},
      {0.0f, 0.0f, 0.0f},
      {0.0f, -0.0f, kPi},
      {-0.0f, -0.0f, -kPi},
      {1.0f, 0.0f, kHalfPi},
      {-1.0f, -0.0f, -kHalfPi},
      {kInf, kInf, kQuarterPi},
      {kInf, -kInf, kThreeQuartersPi},
      {-kInf, 5.0f, -kHalfPi},
      {1.0f, kInf, 0.0f},
      {-1.0f, -kInf, -kPi},
      {1.0f, 1.0f, kQuarterPi},
      {-1.0f, -1.0f, -kThreeQuartersPi},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Bits(exact::atan2f(c.y, c.x)), Bits(c.expected)) << "atan2(" << c.y << ", " << c.x << ")";
  EXPECT_TRUE(std::isnan(exact::atan2f(kNaN, 1.0f)));
  EXPECT_TRUE(std::isnan(exact::atan2f(1.0f, kNaN)));
}

// Over a sweep of floats of every size: the double-precision library's value
// rounded once to float (a double is precise enough for that but in rare
// hard cases, none of which lie on this sweep), and the symmetries.
TEST(ExactFunctions, SweepAgreesWithDoublePrecisionRoundedOnce) {
  constexpr uint32_t kStep = 40009;  // about 50,000 floats from 2^-126 to the largest
  int differing = 0;
  // Patterns of positive floats rise with their values, and each power of two spans 2^23 of them,
  // so this step takes about 210 samples from each. The bounds leave out zero, subnormals and
  // infinity.
  for (uint32_t b = 0x00800000u; b < 0x7f800000u; b += kStep) {
    const float x = FromBits(b);
    const double d = x;
    // Each comparison adds 0 or 1, so the test ends with one count of mismatches instead of a
    // message for each.
    differing += Bits(exact::sinf(x)) != Bits(static_cast<float>(std::sin(d)));
    differing += Bits(exact::cosf(x)) != Bits(static_cast<float>(std::cos(d)));
    differing += Bits(exact::tanf(x)) != Bits(static_cast<float>(std::tan(d)));
    differing += Bits(exact::atanf(x)) != Bits(static_cast<float>(std::atan(d)));
    // 0.75 is exact in both float and double, so both calls get the same arguments.
    differing += Bits(exact::atan2f(x, 0.75f)) != Bits(static_cast<float>(std::atan2(d, 0.75)));
    // The sweep makes only positive x, so negative arguments are covered by symmetry: sine changes
    // sign, cosine does not. These must match exactly, without the double library.
    EXPECT_EQ(Bits(exact::sinf(-x)), Bits(-exact::sinf(x))) << x;
    EXPECT_EQ(Bits(exact::cosf(-x)), Bits(exact::cosf(x))) << x;
    // Above 1 both functions give NaN, whose bits need not match. The arcsine is taken at -x,
    // which brings the negative half of its domain into the sweep.
    if (x <= 1.0f) {
      differing += Bits(exact::acosf(x)) != Bits(static_cast<float>(std::acos(d)));
      differing += Bits(exact::asinf(-x)) != Bits(static_cast<float>(std::asin(-d)));
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
