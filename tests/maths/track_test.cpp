/*
 * Checks keyframe tracks of floats, points and rotations, both the spline kind and the sampled
 * kind. A test fills a track through AddKey, then reads the sorted keys and their tangents through
 * Key, or the curve through Evaluate. No test asks for tangents after adding keys, so AddKey
 * itself must leave order and tangents ready for use. Where a bad index or a lost key has to be
 * reported, a BoxCapture alive during the call collects the message texts in order. Stored values
 * that must come back untouched are compared exactly, while many computed ones get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "maths/float_controller.h"
#include "maths/point_controller.h"
#include "maths/rotation_controller.h"
#include "tests/support/box_capture.h"

namespace {

constexpr float kPi = 3.14159265f;

using test_support::BoxCapture;

// Sets only time, value and the three shape settings; other members keep what TCBFloatKey gives
// them by default.
TCBFloatKey FloatKey(float time, float value, float tension = 0, float continuity = 0, float bias = 0) {
  TCBFloatKey key;
  key.time = time;
  key.value = value;
  key.tension = tension;
  key.continuity = continuity;
  key.bias = bias;
  return key;
}

}  // namespace

TEST(TCBFloatController, SingleKeyHoldsEverywhere) {
  CTCBFloatController track;
  track.AddKey(2.0f, 7.5f);
  // Times before, on and after the key at 2. Exact equality means the stored value must come back
  // without passing through a blend that rounds.
  for (float t : {-100.0f, 0.0f, 2.0f, 2.5f, 1e6f}) EXPECT_EQ(track.Evaluate(t), 7.5f) << t;
}

TEST(TCBFloatController, EmptyTrackGivesZero) {
  CTCBFloatController tcb;
  CSampledFloatController sampled;
  EXPECT_EQ(tcb.Evaluate(1.0f), 0.0f);
  EXPECT_EQ(sampled.Evaluate(1.0f), 0.0f);
  // Starts at a value that is no valid answer, so the check below proves that FindSegment writes u
  // even when there are no keys.
  float u = 5.0f;
  EXPECT_EQ(tcb.FindSegment(1.0f, &u), -1);
  EXPECT_EQ(u, -1.0f);
}

TEST(TCBFloatController, FindSegmentSentinelsAndKeyTimes) {
  CTCBFloatController track;
  track.AddKey(0.0f, 1.0f);
  track.AddKey(1.0f, 3.0f);
  track.AddKey(3.0f, -2.0f);
  struct Case {
    float t;
    int segment;
    float u;
  } cases[] = {{-1.0f, 0, -1.0f}, {0.0f, 0, 0.0f}, {0.5f, 0, 0.5f}, {1.0f, 1, 0.0f},
               {2.5f, 1, 0.75f},  {3.0f, 2, 2.0f}, {9.0f, 2, 2.0f}, {NAN, -1, -1.0f}};
  // Inside the track u is the fraction of the segment: 2.5 lies between keys 1 and 3, so u = (2.5
  // - 1) / (3 - 1) = 0.75. Outside it u is a sentinel, -1 before the first key and 2 from the last
  // key on. NaN gives segment -1, the same answer as an empty track.
  for (const Case& c : cases) {
    float u = 0.0f;
    EXPECT_EQ(track.FindSegment(c.t, &u), c.segment) << c.t;
    EXPECT_EQ(u, c.u) << c.t;
  }
  // On the first key the first segment starts (u = 0); on the last key the last value holds.
  EXPECT_EQ(track.Evaluate(0.0f), 1.0f);
  // An inner key belongs to the segment it starts, not to the one it ends, so time 1 is segment 1
  // at u = 0.
  EXPECT_EQ(track.Evaluate(1.0f), 3.0f);
  EXPECT_EQ(track.Evaluate(3.0f), -2.0f);
  EXPECT_EQ(track.Evaluate(-5.0f), 1.0f);
  EXPECT_EQ(track.Evaluate(50.0f), -2.0f);
}

TEST(TCBFloatController, TwoPlainKeysGiveAStraightLine) {
  CTCBFloatController track;
  track.AddKey(1.0f, 2.0f);
  track.AddKey(3.0f, 6.0f);
  // Tangents are measured per segment, not per unit of time: the value rises by 6 - 2 = 4 over two
  // time units, and 4 is stored, not 2.
  EXPECT_EQ(track.Key(0)->outTangent[0], 4.0f);
  EXPECT_EQ(track.Key(1)->inTangent[0], 4.0f);
  // The step 0.125 is exact in binary, so the loop really reaches t = 3 and covers the last key
  // too.
  for (float t = 1.0f; t <= 3.0f; t += 0.125f) EXPECT_NEAR(track.Evaluate(t), 2.0f + (t - 1.0f) * 2.0f, 1e-5f) << t;

  // Tension scales each key's tangent by (1 - tension).
  CTCBFloatController tense;
  tense.AddKey(FloatKey(0.0f, 0.0f, 0.5f));
  tense.AddKey(FloatKey(1.0f, 2.0f, 0.25f));
  // The step between the keys is 2, so tension 0.5 leaves 0.5 * 2 = 1 here and tension 0.25 leaves
  // 0.75 * 2 = 1.5 on the next key.
  EXPECT_EQ(tense.Key(0)->outTangent[0], 1.0f);
  EXPECT_EQ(tense.Key(1)->inTangent[0], 1.5f);
}

TEST(TCBFloatController, InteriorAndEndTangents) {
  // Keys (0, 0), (1, 1), (3, 0); tangents worked by hand for several
  // tension, continuity and bias settings of the middle key.
  struct Case {
    float tension, continuity, bias;
    // Row two as an example: the steps into and out of the middle key are 1 and -1. Continuity 0.5
    // weighs them 0.25 and 0.75 for the incoming side, giving -0.5, and 0.75 and 0.25 for the
    // outgoing side, giving 0.5. The uneven spacing of 1 and 2 then scales by 2 * 1 / 3 and 2 * 2
    // / 3, hence -1/3 and 2/3.
    float in, out;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {0.0f, 0.5f, 0.0f, -1.0f / 3.0f, 2.0f / 3.0f},
      {0.0f, 0.0f, 0.5f, 1.0f / 3.0f, 2.0f / 3.0f},
      {0.5f, 0.5f, 0.0f, -1.0f / 6.0f, 1.0f / 3.0f},
  };
  for (const Case& c : cases) {
    CTCBFloatController track;
    track.AddKey(FloatKey(0.0f, 0.0f));
    track.AddKey(FloatKey(1.0f, 1.0f, c.tension, c.continuity, c.bias));
    track.AddKey(FloatKey(3.0f, 0.0f));
    EXPECT_NEAR(track.Key(1)->inTangent[0], c.in, 1e-6f) << c.tension << " " << c.continuity << " " << c.bias;
    EXPECT_NEAR(track.Key(1)->outTangent[0], c.out, 1e-6f) << c.tension << " " << c.continuity << " " << c.bias;
    // The end tangents are the same in each row, 1.5 times the steps 1 and -1, so the middle key's
    // settings must not leak into them.
    EXPECT_NEAR(track.Key(0)->outTangent[0], 1.5f, 1e-6f);
    EXPECT_NEAR(track.Key(2)->inTangent[0], -1.5f, 1e-6f);
  }
}

TEST(TCBFloatController, KeysInAnyOrderGiveTheSameTrack) {
  const float times[] = {0.0f, 1.0f, 2.5f, 4.0f};
  const float values[] = {1.0f, -2.0f, 4.0f, 0.5f};
  CTCBFloatController forward, backward;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(forward.AddKey(times[i], values[i]), i);
  // Each key added before the others lands at index 0.
  for (int i = 3; i >= 0; --i) EXPECT_EQ(backward.AddKey(times[i], values[i]), 0);
  // Time 1.5 falls behind the keys at 0 and 1, which makes its sorted index 2.
  EXPECT_EQ(backward.AddKey(1.5f, 9.0f), 2);
  forward.AddKey(1.5f, 9.0f);
  ASSERT_EQ(backward.KeyCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(backward.Key(i)->time, forward.Key(i)->time);
    // Exact equality requires the tangents to follow from the final key list alone. One left over
    // from an earlier insertion, when a key had other neighbours, would show up here.
    EXPECT_EQ(backward.Key(i)->outTangent[0], forward.Key(i)->outTangent[0]);
    EXPECT_EQ(backward.Key(i)->inTangent[0], forward.Key(i)->inTangent[0]);
  }
  for (float t = -1.0f; t < 5.0f; t += 0.3f) EXPECT_EQ(backward.Evaluate(t), forward.Evaluate(t)) << t;
}

TEST(TCBFloatController, SortKeysFindsTheKeyByTimeAndValue) {
  CTCBFloatController track;
  track.AddKey(1.0f, 10.0f);
  track.AddKey(0.0f, 5.0f);
  // Same time, other value: the match on value picks the right one.
  const int index = track.AddKey(1.0f, 20.0f);
  // The index is checked through the key it names, so the test does not fix the order of the two
  // keys that share time 1.
  EXPECT_EQ(track.Key(index)->value, 20.0f);
  // A NaN time sorts last and cannot upset the sort; being equal to
  // nothing, it is not found again.
  BoxCapture boxes;
  TCBFloatKey odd;
  odd.time = NAN;
  // The 0 is the fallback of a failed search, not the position of the new key, which is stored at
  // the end.
  EXPECT_EQ(track.AddKey(odd), 0);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "LibMATHS : SortKeys : Cannot retrieve selected key");
  // A further insertion sorts again with the NaN key present; the finite times must still come out
  // in order.
  track.AddKey(0.5f, 1.0f);
  ASSERT_EQ(track.KeyCount(), 5);
  EXPECT_EQ(track.Key(0)->time, 0.0f);
  EXPECT_EQ(track.Key(1)->time, 0.5f);
  EXPECT_TRUE(std::isnan(track.Key(4)->time));
}

TEST(Controller, SortKeysWarnsOnBadIndex) {
  BoxCapture boxes;
  CTCBFloatController track;
  track.AddKey(2.0f, 1.0f);
  track.AddKey(1.0f, 1.0f);
  // AddKey has already put time 1 first, so sorting again leaves the key at index 0 where it is.
  EXPECT_EQ(track.SortKeys(5), 0);  // index 0 is used instead
  EXPECT_EQ(track.SortKeys(-1), 0);
  CTCBPointController empty;
  // An empty track reports twice: index 0 is out of range, and the fallback to index 0 finds no
  // key either. With one box from each call above, that makes four.
  EXPECT_EQ(empty.SortKeys(0), 0);
  ASSERT_EQ(boxes.texts().size(), 4u);
  EXPECT_EQ(boxes.texts()[0], "LibMATHS : SortKeys : bad index");
  EXPECT_EQ(boxes.texts()[1], "LibMATHS : SortKeys : bad index");
  EXPECT_EQ(boxes.texts()[2], "LibMATHS : SortKeys : bad index");
  EXPECT_EQ(boxes.texts()[3], "LibMATHS : SortKeys : Cannot retrieve selected key");
}

TEST(Controller, SharedKeyTimesStayFinite) {
  // Keys that share a time would divide the tangent formulas by zero.
  CTCBFloatController floats;
  CTCBPointController points;
  CTCBRotationController rotations;
  // The middle one of the three keys at time 1 has a span of zero length on both sides, its two
  // neighbours on one side each.
  const float times[] = {0.0f, 1.0f, 1.0f, 1.0f, 2.0f};
  for (int i = 0; i < 5; ++i) {
    // The values -3, -2, 1, 6, 13 differ, so the keys sharing a time have real steps between them
    // and a division by their zero span would not go unnoticed.
    const float v = static_cast<float>(i * i) - 3.0f;
    floats.AddKey(times[i], v);
    points.AddKey(times[i], CVector3(v, -v, 2 * v));
    rotations.AddKey(times[i], QuatFromAxisAngle(0, 1, 0, v));
  }
  // Here the whole track has zero length, so the end keys have no usable span either.
  CTCBFloatController allEqual;
  for (int i = 0; i < 3; ++i) allEqual.AddKey(4.0f, static_cast<float>(i));
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(std::isfinite(floats.Key(i)->inTangent[0]) && std::isfinite(floats.Key(i)->outTangent[0])) << i;
    // A rotation key's tangents are quaternions, hence four components.
    for (int c = 0; c < 4; ++c) {
      EXPECT_TRUE(std::isfinite(rotations.Key(i)->inTangent[c])) << i;
      EXPECT_TRUE(std::isfinite(rotations.Key(i)->outTangent[c])) << i;
    }
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(allEqual.Key(i)->outTangent[0]));
  for (float t = -0.5f; t <= 2.5f; t += 0.05f) {
    EXPECT_TRUE(std::isfinite(floats.Evaluate(t))) << t;
    EXPECT_TRUE(std::isfinite(allEqual.Evaluate(t))) << t;
    const CVector3 p = points.Evaluate(t);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << t;
    const CQuaternion q = rotations.Evaluate(t);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << t;
  }
}

TEST(Ease, RemapsTheSegmentParameter) {
  struct Case {
    float u, a, b, expected;
  } cases[] = {
      {0.3f, 0.0f, 0.0f, 0.3f},                                   // no ease: identity
      {0.9f, 0.0f, 0.0f, 0.9f},        {0.0f, 0.5f, 0.5f, 0.0f},  // end points stay put
      {1.0f, 0.5f, 0.5f, 1.0f},        {0.0f, 0.2f, 0.3f, 0.0f},
      {1.0f, 0.2f, 0.3f, 1.0f},        {0.5f, 0.5f, 0.5f, 0.5f},  // symmetric ease keeps the middle
      {0.25f, 0.5f, 0.5f, 0.125f},                                // u² · h / a with h = 1
      {0.5f, 0.2f, 0.0f, 0.4f / 0.9f},                            // cruise: h · (2u - a), h = 1 / 1.8
      {0.25f, 1.5f, 1.5f, 0.125f},                                // a + b > 1: scaled to 0.5 and 0.5
      {0.75f, 2.0f, 2.0f, 0.875f},
  };
  // The last row runs through the closing ramp: 2 and 2 are scaled to 0.5 and 0.5, h = 1 / (2 -
  // 0.5 - 0.5) = 1, and 1 - h * (1 - u)² / b = 1 - 0.0625 / 0.5 = 0.875.
  for (const Case& c : cases) EXPECT_NEAR(Ease(c.u, c.a, c.b), c.expected, 1e-6f) << c.u << " " << c.a << " " << c.b;
}

TEST(SampledFloatController, InterpolatesBySampleIndex) {
  CSampledFloatController track;
  // The stored times are not consulted: key i is the sample at time i.
  track.AddKey(0.0f, 10.0f);
  track.AddKey(5.0f, 20.0f);
  track.AddKey(7.0f, 30.0f);
  struct Case {
    float x, expected;
  } cases[] = {{-0.5f, 0.0f}, {-0.0f, 10.0f}, {0.0f, 10.0f},  {0.5f, 15.0f}, {1.25f, 22.5f},
               {2.0f, 30.0f}, {2.5f, 30.0f},  {1e30f, 30.0f}, {NAN, 0.0f}};
  // Times below 0 and NaN give 0, while -0.0 counts as 0 and reads the first sample. At 1.25 the
  // result is a quarter of the way from 20 to 30. 1e30 does not fit an int, so the upper bound has
  // to be tested before the time is turned into an index.
  for (const Case& c : cases) EXPECT_EQ(track.Evaluate(c.x), c.expected) << c.x;
}

TEST(TCBPointController, EasedKeysStartAndEndAtRest) {
  CTCBPointController track;
  TCBPointKey first;
  first.time = 0.0f;
  // A segment takes its opening ease from easeOut of the key it leaves and its closing ease from
  // easeIn of the key it reaches.
  first.easeOut = 0.5f;
  TCBPointKey second;
  second.time = 10.0f;
  second.easeIn = 0.5f;
  second.value = CVector3(10, 20, 30);
  track.AddKey(first);
  track.AddKey(second);
  const CVector3 middle = track.Evaluate(5.0f);
  EXPECT_NEAR(middle.x, 5.0f, 1e-5f);
  EXPECT_NEAR(middle.y, 10.0f, 1e-5f);
  EXPECT_NEAR(middle.z, 15.0f, 1e-5f);
  // Zero speed at both ends: a hundredth of the way in, far less than a hundredth of the way moved.
  EXPECT_LT(track.Evaluate(0.1f).z, 0.01f);
  // At time 0.1, u is 0.01 and the ease turns it into 0.01² / 0.5 = 0.0002, so z has moved only 30
  // * 0.0002 = 0.006. At 9.9 it is equally short of 30.
  EXPECT_GT(track.Evaluate(9.9f).z, 30.0f - 0.01f);
  // The unease track moves at constant speed.
  CTCBPointController plain;
  plain.AddKey(0.0f, CVector3());
  plain.AddKey(10.0f, CVector3(10, 20, 30));
  EXPECT_NEAR(plain.Evaluate(0.1f).z, 0.3f, 1e-5f);
}

TEST(TCBPointController, ConstantKeysGiveTheirValueEverywhere) {
  CTCBPointController track;
  // The spacing is uneven on purpose: with no step between values the tangents must stay zero
  // whatever the spans are.
  for (float t : {0.0f, 1.0f, 3.0f, 3.5f, 8.0f}) track.AddKey(t, CVector3(1.5f, -2.0f, 4.0f));
  // Up to the rounding of h1 + h2 = 1.
  for (float t = -1.0f; t < 9.0f; t += 0.25f) {
    const CVector3 v = track.Evaluate(t);
    EXPECT_FLOAT_EQ(v.x, 1.5f) << t;
    EXPECT_FLOAT_EQ(v.y, -2.0f) << t;
    EXPECT_FLOAT_EQ(v.z, 4.0f) << t;
  }
}

TEST(SampledPointController, HoldsEachKeyUntilTheNext) {
  CSampledPointController track;
  EXPECT_EQ(track.Evaluate(1.0f), CVector3());
  track.AddKey(1.0f, CVector3(1, 1, 1));
  track.AddKey(2.0f, CVector3(2, 2, 2));
  // Before its first key this track holds that key and it does use the stored times, unlike the
  // sampled float track, which gives 0 there.
  EXPECT_EQ(track.Evaluate(0.0f), CVector3(1, 1, 1));
  EXPECT_EQ(track.Evaluate(1.99f), CVector3(1, 1, 1));
  EXPECT_EQ(track.Evaluate(2.0f), CVector3(2, 2, 2));
}

TEST(TCBRotationController, NegativeDotTakesTheLongArc) {
  const float h = sqrtf(0.5f);
  const CQuaternion q0 = QuatIdentity();
  const CQuaternion q1(0, 0, -h, -h);  // a quarter turn about z, stored negated
  CTCBRotationController track;
  track.AddKey(0.0f, q0);
  track.AddKey(1.0f, q1);
  EXPECT_EQ(track.Evaluate(0.0f), q0);
  EXPECT_EQ(track.Evaluate(1.0f), q1);
  const CQuaternion middle = track.Evaluate(0.5f);
  // The dot product of the keys is -h, an angle of 3π/4 between them, and neither key is negated
  // to shorten it. Halfway is 3π/8, about z = -0.924 and w = 0.383; the short arc would give z =
  // 0.383 and w = 0.924.
  EXPECT_NEAR(middle.z, -sinf(3 * kPi / 8), 1e-5f);
  EXPECT_NEAR(middle.w, cosf(3 * kPi / 8), 1e-5f);
}

TEST(TCBRotationController, EvenTurnAboutOneAxisIsUniform) {
  // Keys 0°, 30°, 60°, 90° about z, one per second: the spline is the plain
  // slerp, so the angle grows linearly and every tangent is its own key.
  CTCBRotationController track;
  for (int i = 0; i < 4; ++i) track.AddKey(static_cast<float>(i), QuatFromAxisAngle(0, 0, 1, i * kPi / 6));
  for (int i = 0; i < 4; ++i) {
    const TCBRotationKey* k = track.Key(i);
    EXPECT_NEAR(k->inTangent[2], k->value.z, 1e-5f) << i;
    EXPECT_NEAR(k->outTangent[3], k->value.w, 1e-5f) << i;
    EXPECT_EQ(k->spin, 0.0f);
  }
  for (float t = 0.0f; t <= 3.0f; t += 0.2f) {
    const CQuaternion q = track.Evaluate(t);
    // 30° per second, so the angle in radians is t * π / 6.
    EXPECT_NEAR(QuatToAxisAngle(q).angle, t * kPi / 6, 1e-4f) << t;
    EXPECT_NEAR(QuatLength(q), 1.0f, 1e-5f) << t;
  }
}

TEST(TCBRotationController, SplineBendsThroughUnevenKeys) {
  // Three keys about different axes: the curve passes through each key, and
  // halfway along a segment it differs from the plain slerp (the tangents act).
  CTCBRotationController track;
  const CQuaternion q0 = QuatIdentity();
  const CQuaternion q1 = QuatFromAxisAngle(0, 0, 1, 1.0f);
  const CQuaternion q2 = QuatFromAxisAngle(1, 0, 0, 1.5f);
  track.AddKey(0.0f, q0);
  track.AddKey(1.0f, q1);
  track.AddKey(3.0f, q2);
  EXPECT_EQ(track.Evaluate(1.0f), q1);
  EXPECT_EQ(track.Evaluate(3.0f), q2);
  // The segment runs from time 1 to 3, so time 2 is its halfway point, matching the 0.5 given to
  // Slerp.
  const CQuaternion middle = track.Evaluate(2.0f);
  const CQuaternion plain = Slerp(q1, q2, 0.5f, 0.0f);
  EXPECT_GT(fabsf(middle.x - plain.x) + fabsf(middle.z - plain.z), 1e-3f);
  // The two bounds work together: the curve must leave the slerp, yet stay within about 11° of it
  // (the arc cosine of 0.98).
  EXPECT_GT(QuatCosAngle(middle, plain), 0.98f);
}

TEST(SampledRotationController, HalfwayReturnsTheEarlierKey) {
  CSampledRotationController track;
  EXPECT_EQ(track.Evaluate(0.0f), QuatIdentity());
  // The squares of a add up to 0.95, so it is not of unit length; the exact comparisons also show
  // that keys are returned without normalising.
  const CQuaternion a(0.1f, 0.2f, 0.3f, 0.9f), b(0.0f, 1.0f, 0.0f, 0.0f);
  track.AddKey(0.0f, a);
  track.AddKey(1.0f, b);
  EXPECT_EQ(track.Evaluate(0.5f), a);
  EXPECT_EQ(track.Evaluate(-3.0f), a);
  EXPECT_EQ(track.Evaluate(1.0f), b);
}

TEST(FloatRotationController, TurnsAboutYByTheInnerTrack) {
  CFloatRotationController noInner(kControllerTCB);
  // With no inner track the value counts as 0 and the axis is still y.
  EXPECT_EQ(noInner.Evaluate(3.0f), CQuaternion(0, 1, 0, 0));
  noInner.ComputeTangents();  // nothing to forward to

  CFloatRotationController driven(kControllerTCB);
  auto owned = std::make_unique<CTCBFloatController>();
  // The raw pointer is taken before the move, which leaves owned empty; it stays usable while
  // driven holds the track.
  const CTCBFloatController* inner = owned.get();
  owned->AddKey(0.0f, 0.0f);
  owned->AddKey(2.0f, 4.0f);
  driven.SetInner(std::move(owned));
  // The inner value goes into the fourth component as it is, with no half-angle sine or cosine: 2
  // at time 1 and 4 at time 2.
  EXPECT_EQ(driven.Evaluate(1.0f), CQuaternion(0, 1, 0, inner->Evaluate(1.0f)));
  EXPECT_EQ(driven.Evaluate(2.0f), CQuaternion(0, 1, 0, 4.0f));
}
