#include "scene/modifier_bend.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/scene/modifier_fixture.h"

using namespace modifier_test;

namespace {

constexpr float kHalfPi = 1.5707964f;

struct BendCase {
  const char* name;
  int32_t axis;
  float angle;  // running value, radians
  CVector3 boxMax;
  CVector3 point;
  CVector3 expected;
  float tolerance;
};

class BendPoints : public testing::TestWithParam<BendCase> {};

TEST_P(BendPoints, FollowTheArc) {
  const BendCase& c = GetParam();
  CModifierBend bend;
  bend.setAxis(c.axis);
  bend.parameter(CModifierBend::kAngle)->setConstant(c.angle);
  Prepare(bend, CVector3(), c.boxMax);
  ExpectNear(Deformed(bend, c.point), c.expected, c.tolerance, c.name);
}

// Axis 1 bends in the object's own frame: extent 2 and angle 1 give R = 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, BendPoints,
    testing::Values(BendCase{"quarter arc", 1, 1.0f, {1, 2, 1}, {0, 2 * kHalfPi, 0}, {2, 2, 0}, 1e-5f},
                    BendCase{"base line stays", 1, 1.0f, {1, 2, 1}, {0.5f, 0, -0.25f}, {0.5f, 0, -0.25f}, 1e-5f},
                    BendCase{"half arc", 1, 1.0f, {1, 2, 1}, {0, 2 * 2 * kHalfPi, 0}, {4, 0, 0}, 1e-5f},
                    // Angle 0 becomes 0.00001: a radius of 1e5, straight up to its rounding.
                    BendCase{
                        "angle 0 leaves the point", 1, 0.0f, {1, 1, 1}, {0.3f, 0.7f, 0.2f}, {0.3f, 0.7f, 0.2f}, 2e-2f},
                    BendCase{"angle 0 at the base", 1, 0.0f, {1, 1, 1}, {0.3f, 0.0f, 0.2f}, {0.3f, 0.0f, 0.2f}, 2e-2f},
                    // No extent along the bend: radius 0, nothing to bend around.
                    BendCase{"flat box", 1, 1.0f, {1, 0, 1}, {0.3f, 0.7f, 0.2f}, {0.3f, 0.7f, 0.2f}, 0.0f}),
    [](const testing::TestParamInfo<BendCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST(Bend, RadiusFromTheExtentEachAxisCodeNames) {
  const CVector3 boxMax(1, 2, 4);
  // Axis 0 and axis 2 (and any other code) both measure along z.
  const struct {
    int32_t axis;
    float radius;
  } cases[] = {{0, 4.0f}, {1, 2.0f}, {2, 4.0f}, {9, 4.0f}};
  for (const auto& c : cases) {
    CModifierBend bend;
    bend.setAxis(c.axis);
    bend.parameter(CModifierBend::kAngle)->setConstant(1.0f);
    Prepare(bend, CVector3(), boxMax);
    EXPECT_FLOAT_EQ(bend.radius(), c.radius) << c.axis;
  }
}

TEST(Bend, RotatedAxesBendInTheirOwnFrame) {
  // Axis 2 turns the frame by Rx(quarter turn): the object's −z runs along the bend.
  CModifierBend bend;
  bend.setAxis(2);
  bend.parameter(CModifierBend::kAngle)->setConstant(1.0f);
  Prepare(bend, CVector3(), CVector3(1, 1, 2));
  const CVector3 inFrame = TransformPoint(CVector3(0, 0, -2 * kHalfPi), bend.frameMatrix());
  EXPECT_NEAR(inFrame.y, 2 * kHalfPi, 1e-5f);
  const CVector3 out = Deformed(bend, CVector3(0, 0, -2 * kHalfPi));
  ExpectNear(TransformPoint(out, bend.frameMatrix()), CVector3(2, 2, 0), 1e-5f, "in the frame");
}

TEST(Bend, TracksGiveDegreesOfTheOppositeSense) {
  CModifierBend bend;
  bend.setAxis(1);
  bend.parameter(CModifierBend::kAngle)->setConstant(0.5f);
  bend.parameter(CModifierBend::kAngle)->controller = FloatRamp(0.0f, 90.0f);
  bend.parameter(CModifierBend::kDirection)->controller = FloatTrack(180.0f);
  Prepare(bend, CVector3(), CVector3(1, 2, 1), 10.0f);
  EXPECT_EQ(bend.parameter(CModifierBend::kAngle)->value, -90.0f * 0.017453292f);
  EXPECT_EQ(bend.parameter(CModifierBend::kDirection)->value, -180.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(bend.radius(), 2.0f / (-90.0f * 0.017453292f));
  // The constant stays what the file said.
  EXPECT_EQ(bend.parameter(CModifierBend::kAngle)->constant, 0.5f);
}

}  // namespace
