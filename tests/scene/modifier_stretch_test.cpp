/*
 * Checks how CModifierStretch moves points along its axis and scales them across it, on small
 * boxes whose results can be worked out by hand. A test sets the axis code and the parameter
 * constants first, then calls Prepare with the box, and only then reads limits, matrices or a
 * Deformed point. The limits come from the box side that the axis code picks, so both must be
 * known by then. The parameterised cases cover the formula, the separate tests the axis codes, the
 * frames and a box with no extent.
 */
#include "scene/modifier_stretch.h"

#include <gtest/gtest.h>

#include "tests/scene/modifier_fixture.h"

using namespace modifier_test;

namespace {

struct StretchCase {
  const char* name;
  float stretch;
  float amplify;
  CVector3 point;  // box y runs 0 … 2 (t = y / 2)
  CVector3 expected;
};

class StretchPoints : public testing::TestWithParam<StretchCase> {};

TEST_P(StretchPoints, ScaleAlongAndAcross) {
  // Along the axis y is multiplied by h, which is 2, 1 and ½ for stretch 1, 0 and −1; across it x
  // and z are multiplied by k(t).
  const StretchCase& c = GetParam();
  CModifierStretch stretch;
  stretch.setAxis(1);
  stretch.parameter(CModifierStretch::kStretch)->setConstant(c.stretch);
  stretch.parameter(CModifierStretch::kAmplify)->setConstant(c.amplify);
  Prepare(stretch, CVector3(-1, 0, -1), CVector3(1, 2, 1));
  ExpectNear(Deformed(stretch, c.point), c.expected, 1e-6f, c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, StretchPoints,
                         testing::Values(
                             // Stretch 1, amplify 0: y doubles, k = 1 at both ends and 0.5 in the middle.
                             StretchCase{"t 0", 1.0f, 0.0f, {1, 0, 1}, {1, 0, 1}},
                             StretchCase{"t half", 1.0f, 0.0f, {1, 1, 1}, {0.5f, 2, 0.5f}},
                             StretchCase{"t 1", 1.0f, 0.0f, {1, 2, 1}, {1, 4, 1}},
                             // Amplify 1: A = 2, g = 1/3, k(½) = 1 − (1 − g) = 1/3.
                             StretchCase{"amplified", 1.0f, 1.0f, {3, 1, 3}, {1, 2, 1}},
                             // Amplify −1: A = ½, g = 2/3, k(½) = 2/3.
                             StretchCase{"damped", 1.0f, -1.0f, {3, 1, 3}, {2, 2, 2}},
                             // Stretch −1: h = ½, g = 2, k(½) = 2: squashed and swollen.
                             StretchCase{"squash", -1.0f, 0.0f, {1, 1, 1}, {2, 0.5f, 2}},
                             StretchCase{"stretch 0", 0.0f, 3.0f, {0.3f, 1.7f, 0.2f}, {0.3f, 1.7f, 0.2f}}),
                         [](const testing::TestParamInfo<StretchCase>& info) {
                           // GoogleTest takes only letters, digits and underscores in these names
                           // and needs them unique in the suite, so "t half" becomes t_half.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

TEST(Stretch, LimitsAndFrameFollowTheAxisCode) {
  const CVector3 boxMin(-1, -2, -4);
  const CVector3 boxMax(1, 2, 4);
  // The half extents 1, 2 and 4 differ, so a limit taken from the wrong side shows. Code 7 gives
  // the y limits, as code 1 does.
  const struct {
    int32_t axis;
    float low;
    float high;
  } cases[] = {{0, -1, 1}, {1, -2, 2}, {2, -4, 4}, {7, -2, 2}};
  for (const auto& c : cases) {
    CModifierStretch stretch;
    stretch.setAxis(c.axis);
    stretch.parameter(CModifierStretch::kStretch)->setConstant(1.0f);
    Prepare(stretch, boxMin, boxMax);
    EXPECT_EQ(stretch.lowLimit(), c.low) << c.axis;
    EXPECT_EQ(stretch.highLimit(), c.high) << c.axis;
    // G undoes F, rotation included.
    const CVector3 p(0.3f, -0.7f, 1.1f);
    ExpectNear(TransformPoint(TransformPoint(p, stretch.frameMatrix()), stretch.inverseFrameMatrix()), p, 1e-6f,
               "G · F");
  }
}

TEST(Stretch, AlongXForAxisZero) {
  // Axis 0: the object's x runs along the stretch (the frame's y is −x, the
  // limits are the box's x); its ends stay at full width.
  CModifierStretch stretch;
  stretch.setAxis(0);
  stretch.parameter(CModifierStretch::kStretch)->setConstant(1.0f);
  Prepare(stretch, CVector3(-2, -1, -1), CVector3(2, 1, 1));
  // Here t is 1 or 0 at the ends, where k = 1, and ½ at x = 0, where k = 0.5.
  ExpectNear(Deformed(stretch, CVector3(2, 1, 1)), CVector3(4, 1, 1), 1e-5f, "one end");
  ExpectNear(Deformed(stretch, CVector3(-2, 1, 1)), CVector3(-4, 1, 1), 1e-5f, "other end");
  ExpectNear(Deformed(stretch, CVector3(0, 1, 1)), CVector3(0, 0.5f, 0.5f), 1e-5f, "middle");
}

TEST(Stretch, EmptyRangeLeavesPoints) {
  CModifierStretch stretch;
  stretch.setAxis(1);
  stretch.parameter(CModifierStretch::kStretch)->setConstant(1.0f);
  // The box's y runs from 1 to 1, so t would divide by zero. The point must come back unchanged,
  // hence the exact comparison.
  Prepare(stretch, CVector3(-1, 1, -1), CVector3(1, 1, 1));
  EXPECT_EQ(Deformed(stretch, CVector3(0.5f, 1, 0.5f)), CVector3(0.5f, 1, 0.5f));
}

}  // namespace
