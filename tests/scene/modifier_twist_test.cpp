/*
 * Checks that CModifierTwist turns points about y by an angle that grows with height, and how bias
 * bends that growth. Parameters are set first, then Prepare or refresh derives height, angle per
 * unit and exponent, and Deformed applies them. The later tests change a parameter or the axis
 * code between refreshes, to show what is derived anew and what stays.
 */
#include "scene/modifier_twist.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/scene/modifier_fixture.h"

using namespace modifier_test;

namespace {

// Angle constants are given in radians; an angle track holds degrees and is converted when it is
// evaluated.
constexpr float kHalfPi = 1.5707964f;

struct TwistCase {
  const char* name;
  float angle;
  float bias;
  CVector3 point;  // axis 2: box y runs 0 … 1
  CVector3 expected;
};

class TwistPoints : public testing::TestWithParam<TwistCase> {};

TEST_P(TwistPoints, TurnWithHeight) {
  const TwistCase& c = GetParam();
  CModifierTwist twist;
  // The cases never set an axis, so they rely on the default code 2, which measures height along
  // y.
  EXPECT_EQ(twist.axis(), 2);
  twist.parameter(CModifierTwist::kAngle)->setConstant(c.angle);
  twist.parameter(CModifierTwist::kBias)->setConstant(c.bias);
  Prepare(twist, CVector3(-1, 0, -1), CVector3(1, 1, 1));
  ExpectNear(Deformed(twist, c.point), c.expected, 1e-6f, c.name);
}

// Cosine and sine of 45 degrees, the coordinates of (1, y, 0) after an eighth of a full turn.
const float kHalfRoot = std::sqrt(0.5f);

// The power works on the size of y and keeps its sign. At bias 50 and y = −0.5 the turn is −(0.5²)
// · π, or −45 degrees, so z comes out positive where y = 0.5 gives a negative one.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwistPoints,
    testing::Values(TwistCase{"angle 0", 0.0f, 0.0f, {0.3f, 0.8f, -0.4f}, {0.3f, 0.8f, -0.4f}},
                    TwistCase{"angle 0 with bias", 0.0f, 40.0f, {0.3f, 0.8f, -0.4f}, {0.3f, 0.8f, -0.4f}},
                    TwistCase{"top turns fully", kHalfPi, 0.0f, {1, 1, 0}, {0, 1, -1}},
                    TwistCase{"half way", kHalfPi, 0.0f, {1, 0.5f, 0}, {kHalfRoot, 0.5f, -kHalfRoot}},
                    // Bias 50: base 0.25, exponent 2; half way turns by a quarter of the angle.
                    TwistCase{"biased half way", 2 * kHalfPi, 50.0f, {1, 0.5f, 0}, {kHalfRoot, 0.5f, -kHalfRoot}},
                    TwistCase{"biased below", 2 * kHalfPi, 50.0f, {1, -0.5f, 0}, {kHalfRoot, -0.5f, kHalfRoot}}),
    [](const testing::TestParamInfo<TwistCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST(Twist, ConstantBiasGivesTheSameExponentEveryFrame) {
  CModifierTwist twist;
  twist.parameter(CModifierTwist::kAngle)->controller = FloatRamp(0.0f, 180.0f);
  twist.parameter(CModifierTwist::kBias)->setConstant(50.0f);
  Prepare(twist, CVector3(-1, 0, -1), CVector3(1, 1, 1));
  // The times jump back and forth because a frame must not depend on the one before. If refresh
  // wrote its derived base over the bias value, the second pass would start from 0.25 instead of
  // 50. Time 10 comes last, so the angle check below sees the ramp's end.
  for (float t : {3.0f, 0.0f, 2.5f, 7.0f, 10.0f}) {
    twist.updateAt(t);
    twist.refresh();
    EXPECT_TRUE(twist.biased());
    EXPECT_FLOAT_EQ(twist.exponent(), 2.0f) << t;
    EXPECT_EQ(twist.parameter(CModifierTwist::kBias)->value, 50.0f);
  }
  // The angle track holds degrees.
  EXPECT_EQ(twist.parameter(CModifierTwist::kAngle)->value, 180.0f * 0.017453292f);
}

TEST(Twist, BiasBaseIsLimited) {
  // Bias −100 would give base 1 and exponent 0: limited to 0.99999.
  CModifierTwist twist;
  twist.parameter(CModifierTwist::kBias)->setConstant(-100.0f);
  Prepare(twist, CVector3(), CVector3(1, 1, 1));
  EXPECT_FLOAT_EQ(twist.exponent(), logf(0.99999f) / logf(0.5f));
  twist.parameter(CModifierTwist::kBias)->setConstant(100.0f);
  // A new constant reaches the exponent only through refresh. At bias 100 the base would be 0 and
  // its logarithm infinite; the limit 0.00001 gives an exponent of about 16.6.
  twist.refresh();
  EXPECT_FLOAT_EQ(twist.exponent(), logf(0.00001f) / logf(0.5f));
}

TEST(Twist, HeightFollowsTheAxisCode) {
  const struct {
    int32_t axis;
    float height;
  } cases[] = {{0, 2.0f}, {1, 6.0f}, {2, 4.0f}};
  // The sides are 2, 4 and 6 long: code 0 measures x, code 1 measures z and code 2 measures y.
  // Code 1 means y in the stretch modifier, so the two tables can't be shared.
  for (const auto& c : cases) {
    CModifierTwist twist;
    twist.setAxis(c.axis);
    twist.parameter(CModifierTwist::kAngle)->setConstant(1.0f);
    Prepare(twist, CVector3(-1, -2, -3), CVector3(1, 2, 3));
    EXPECT_EQ(twist.height(), c.height) << c.axis;
    EXPECT_FLOAT_EQ(twist.anglePerUnit(), 1.0f / c.height) << c.axis;
  }
  // Another code keeps the height it had.
  CModifierTwist twist;
  twist.parameter(CModifierTwist::kAngle)->setConstant(1.0f);
  Prepare(twist, CVector3(-1, -2, -3), CVector3(1, 2, 3));
  twist.setAxis(5);
  twist.refresh();
  EXPECT_EQ(twist.height(), 4.0f);
}

TEST(Twist, NoHeightMeansNoTurn) {
  CModifierTwist twist;
  twist.parameter(CModifierTwist::kAngle)->setConstant(1.0f);
  twist.parameter(CModifierTwist::kBias)->setConstant(30.0f);
  // With a height of 0 the angle per unit would divide by zero. The angle's stored value becomes 0
  // instead, although its constant was set to 1.
  Prepare(twist, CVector3(-1, 0.5f, -1), CVector3(1, 0.5f, 1));
  EXPECT_EQ(twist.parameter(CModifierTwist::kAngle)->value, 0.0f);
  EXPECT_EQ(Deformed(twist, CVector3(1, 0.5f, 0)), CVector3(1, 0.5f, 0));
}

}  // namespace
