/*
 * Checks the frame that deforming modifiers work in, and the factory that creates modifiers from
 * chunk ids. The helpers write single-key tracks as controller records and nest them into a
 * stretch chunk, which is then loaded, so the frame tests with tracks also exercise the loading
 * path. After init, updateAt samples the tracks and refresh precedes the reading of the frame
 * matrix and its inverse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "maths/point_controller.h"
#include "maths/rotation_controller.h"
#include "scene/modifier_stretch.h"
#include "tests/scene/modifier_fixture.h"

using namespace modifier_test;

namespace {

// A single key gives the same value at all times, so the expected frame does not depend on the
// time passed to updateAt.
Bytes PointRecord(const CVector3& value) {
  CSampledPointController track;
  track.AddKey(0.0f, value);
  return ControllerRecord(&track);
}

Bytes RotationRecord(const CQuaternion& value) {
  CSampledRotationController track;
  track.AddKey(0.0f, value);
  return ControllerRecord(&track);
}

Bytes Int(int32_t v) {
  Bytes bytes;
  Put(bytes, v);
  return bytes;
}

// A stretch of axis 1 (no rotation of its own) whose frame is fully animated.
Bytes FramedStretch(const CMatrix4& base, const CVector3& centre, const CVector3& position, const CQuaternion& rotation,
                    const CVector3& scale) {
  // Chunk 1 wraps the frame, with the base matrix in 194 and the centre, position, rotation and
  // scale tracks in 195 to 198; chunk 2 holds the axis code.
  Bytes matrix;
  Put(matrix, base);
  const Bytes frame =
      Concat({Chunk(193, {}), Chunk(194, matrix), Chunk(195, PointRecord(centre)), Chunk(196, PointRecord(position)),
              Chunk(197, RotationRecord(rotation)), Chunk(198, PointRecord(scale))});
  return Chunk(kModifierStretchChunk, Concat({Chunk(1, frame), Chunk(2, Int(1))}));
}

TEST(ModifierFrame, TranslatesScalesAndTurnsBackInOrder) {
  CMatrix4 base;
  base.m[3][0] = 10.0f;  // a base shift applied first
  const float half = std::sqrt(0.5f);
  // Components are x, y, z, w. Both sin 45° and cos 45° are √0.5, which makes a turn of 90° about
  // z.
  const CQuaternion quarterAboutZ(0, 0, half, half);
  auto modifier =
      LoadModifier(FramedStretch(base, CVector3(1, 0, 0), CVector3(0, 2, 0), quarterAboutZ, CVector3(2, 2, 2)));
  ASSERT_NE(modifier, nullptr);
  // The offset is not part of the chunk built above, so it is set after loading and before the
  // frame is computed.
  modifier->setOffset(CVector3(0, 0, 3));
  ASSERT_EQ(modifier->init(), 0);
  modifier->updateAt(0.0f);
  modifier->refresh();
  // p = (3, 4, 5): base → (13, 4, 5); + offset − position − centre → (12, 2, 8);
  // ÷ scale → (6, 1, 4); turned back a quarter about z → (1, −6, 4).
  ExpectNear(TransformPoint(CVector3(3, 4, 5), modifier->frameMatrix()), CVector3(1, -6, 4), 1e-5f, "F");
  // The inverse must lead the result back to the starting point, which ties the two matrices
  // together.
  ExpectNear(TransformPoint(CVector3(1, -6, 4), modifier->inverseFrameMatrix()), CVector3(3, 4, 5), 1e-5f, "G");
}

TEST(ModifierFrame, WithoutTracksTheFrameIsTheBaseAndOffset) {
  CModifierStretch stretch;
  stretch.setAxis(1);
  stretch.setOffset(CVector3(1, 2, 3));
  stretch.init();
  stretch.updateAt(5.0f);
  stretch.refresh();
  ExpectNear(TransformPoint(CVector3(), stretch.frameMatrix()), CVector3(1, 2, 3), 0.0f, "offset only");
}

// One NaN component discards the whole track value. The centre stays 0 and the rotation stays the
// identity, so only position acts: (1, 1, 1) − (0, 2, 0) = (1, −1, 1).
TEST(ModifierFrame, TrackValuesThatAreNoNumbersAreIgnored) {
  const float nan = std::nanf("");
  auto modifier = LoadModifier(
      FramedStretch(CMatrix4(), CVector3(nan, 0, 0), CVector3(0, 2, 0), CQuaternion(0, nan, 0, 1), CVector3(1, 1, 1)));
  ASSERT_NE(modifier, nullptr);
  modifier->init();
  modifier->updateAt(0.0f);
  modifier->refresh();
  const CVector3 p = TransformPoint(CVector3(1, 1, 1), modifier->frameMatrix());
  ExpectNear(p, CVector3(1, -1, 1), 0.0f, "centre and rotation kept, position applied");
}

TEST(CreateModifier, KnowsTheKindChunks) {
  const struct {
    int32_t chunk;
    int32_t type;
    const char* name;
  } kinds[] = {{kModifierSkinChunk, kModifierSkin, "skin"},          {kModifierBendChunk, kModifierBend, "bend"},
               {kModifierStretchChunk, kModifierStretch, "stretch"}, {kModifierWaveChunk, kModifierWave, "wave"},
               {kModifierRippleChunk, kModifierRipple, "ripple"},    {kModifierTwistChunk, kModifierTwist, "twist"}};
  for (const auto& k : kinds) {
    auto modifier = CreateModifier(k.chunk);
    ASSERT_NE(modifier, nullptr) << k.chunk;
    EXPECT_EQ(modifier->type(), k.type);
    EXPECT_STREQ(modifier->kindName(), k.name);
  }
  EXPECT_EQ(CreateModifier(80), nullptr);
  // The factory does not make the explosion, which is why LoadModifier in the fixture constructs
  // that kind itself.
  EXPECT_EQ(CreateModifier(kModifierExplodeChunk), nullptr);
}

}  // namespace
