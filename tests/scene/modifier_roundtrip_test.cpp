/*
 * Checks that modifiers survive being saved and loaded. Each round trip saves a modifier, loads
 * the bytes into a new one and saves again; comparing the two byte strings also covers data that
 * is not compared field by field, such as track keys. Between the saves the tests look at child
 * chunk ids and chosen values. A last test builds the explosion's value chunks by hand to fix
 * which id feeds which value and with which type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "maths/point_controller.h"
#include "maths/rotation_controller.h"
#include "scene/modifier_deform.h"
#include "scene/modifier_explode.h"
#include "tests/scene/modifier_fixture.h"

using namespace modifier_test;

namespace {

// Chunk ids differ between kinds: bend has its frame in 209 and its code in 210, the others use 1
// and 2. The constant of parameter i is expected in chunk firstConstantChunk + i.
struct KindCase {
  const char* name;
  int32_t kindChunk;
  int32_t frameChunk;
  int32_t codeChunk;
  int32_t code;
  int32_t firstConstantChunk;
};

// Builds a frame without chunk 196, so the loaded modifier must report no position track. Centre
// and rotation use TCB keys and scale a sampled track, which sends both sorts of record through
// the loader.
Bytes Frame(int32_t frameChunk) {
  CMatrix4 base;
  base.m[3][1] = -4.0f;
  Bytes matrix;
  Put(matrix, base);
  CTCBPointController centre;
  centre.AddKey(0.0f, CVector3(1, 2, 3));
  centre.AddKey(5.0f, CVector3(-1, 0, 2));
  CTCBRotationController rotation;
  rotation.AddKey(0.0f, CQuaternion(0, 0, 0, 1));
  // 0.6² + 0.8² = 1, so this key is already a unit quaternion.
  rotation.AddKey(8.0f, CQuaternion(0, 0.6f, 0, 0.8f));
  CSampledPointController scale;
  scale.AddKey(0.0f, CVector3(1, 2, 1));
  return Chunk(frameChunk, Concat({Chunk(193, {}), Chunk(194, matrix), Chunk(195, ControllerRecord(&centre)),
                                   Chunk(197, ControllerRecord(&rotation)), Chunk(198, ControllerRecord(&scale))}));
}

class DeformRoundTrip : public testing::TestWithParam<KindCase> {};

TEST_P(DeformRoundTrip, SaveLoadSaveGivesTheSameBytes) {
  const KindCase& c = GetParam();
  Bytes code;
  Put(code, c.code);
  // Starts from a chunk holding just frame and code; the parameters are filled in afterwards
  // through the interface.
  auto loaded = LoadModifier(Chunk(c.kindChunk, Concat({Frame(c.frameChunk), Chunk(c.codeChunk, code)})));
  auto* modifier = dynamic_cast<CDeformModifier*>(loaded.get());
  ASSERT_NE(modifier, nullptr);
  ASSERT_NE(modifier->centreController(), nullptr);
  EXPECT_EQ(modifier->centreController()->KeyCount(), 2);
  EXPECT_EQ(modifier->positionController(), nullptr);
  EXPECT_EQ(modifier->code(), c.code);

  // Parameter 0 animated with constant 0 (left out of the file), parameter 1
  // animated and constant, the others plain constants.
  const int count = modifier->parameterCount();
  for (int i = 0; i < count; ++i) {
    CModifierParameter* p = modifier->parameter(i);
    if (i < 2) p->controller = FloatRamp(static_cast<float>(i), 30.0f);
    // Multiples of 0.25 (0.5 for parameter 1, 0.75 for parameter 2) are exact in binary, so the
    // later comparisons can ask for equality.
    if (i > 0) p->setConstant(0.25f * static_cast<float>(i + 1));
  }
  const Bytes bytes = SaveBytes(*modifier);
  const std::vector<int32_t> ids = ChildIds(bytes);
  EXPECT_EQ(ids.front(), c.frameChunk);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), c.firstConstantChunk), 0) << "a zero constant is left out";
  // Each nonzero constant must appear exactly once, including that of parameter 1, which has a
  // track as well: a track does not replace the constant in the file.
  for (int i = 1; i < count; ++i) EXPECT_EQ(std::count(ids.begin(), ids.end(), c.firstConstantChunk + i), 1) << i;

  auto again = LoadModifier(bytes);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->type(), modifier->type());
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(again->parameter(i)->constant, modifier->parameter(i)->constant) << i;
    EXPECT_EQ(again->parameter(i)->controller != nullptr, i < 2) << i;
  }
  // Equal bytes show that the frame, the tracks and the order of chunks came through too.
  EXPECT_EQ(SaveBytes(*again), bytes);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeformRoundTrip,
                         testing::Values(KindCase{"bend", kModifierBendChunk, 209, 210, 2, 213},
                                         KindCase{"stretch", kModifierStretchChunk, 1, 2, 0, 5},
                                         KindCase{"twist", kModifierTwistChunk, 1, 2, 1, 5},
                                         KindCase{"wave", kModifierWaveChunk, 1, 2, kModifierWave, 8},
                                         KindCase{"ripple", kModifierRippleChunk, 1, 2, kModifierRipple, 8}),
                         [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(ExplodeRoundTrip, SaveLoadSaveGivesTheSameBytes) {
  CModifierExplode explode;
  explode.parameter(CModifierExplode::kStrength)->setConstant(3.0f);
  explode.parameter(CModifierExplode::kDetonation)->setConstant(12.0f);
  explode.parameter(CModifierExplode::kGravity)->controller = FloatRamp(0.0f, 2.0f);
  explode.parameter(CModifierExplode::kFalloffRange)->controller = FloatTrack(50.0f);
  explode.setFalloffEnabled(1);
  // A negative seed shows that the sign is kept.
  explode.setSeed(-77);
  const Bytes bytes = SaveBytes(explode);
  const std::vector<int32_t> ids = ChildIds(bytes);
  // Chunks 218 to 227 all appear, even for parameters given no constant here, unlike the deforming
  // kinds, which leave out a zero constant. The order matters too, since the vectors are compared
  // element by element.
  const std::vector<int32_t> expectedIds = {211, 215, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227};
  EXPECT_EQ(ids, expectedIds);

  auto again = LoadModifier(bytes);
  auto* loaded = dynamic_cast<CModifierExplode*>(again.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->seed(), -77);
  EXPECT_EQ(loaded->falloffEnabled(), 1);
  EXPECT_EQ(loaded->keptValue(1), 1.0f);
  EXPECT_EQ(loaded->parameter(CModifierExplode::kDetonation)->constant, 12.0f);
  ASSERT_NE(loaded->parameter(CModifierExplode::kGravity)->controller, nullptr);
  EXPECT_EQ(loaded->parameter(CModifierExplode::kGravity)->controller->KeyCount(), 2);
  EXPECT_EQ(SaveBytes(*loaded), bytes);
}

// Chunks 218 to 223 map to parameters 0 to 5 in order. Chunk 225 is left out on purpose, so
// keptValue(0) must hold its initial 1.
TEST(ExplodeLoad, ReadsTheTenValuesWithTheirTypes) {
  Bytes body;
  const float floats[] = {1.5f, -2.0f, 0.3f, 7.0f, 45.0f, 9.0f};
  for (int i = 0; i < 6; ++i) {
    Bytes v;
    Put(v, floats[i]);
    body = Concat({body, Chunk(218 + i, v)});
  }
  Bytes enabled, kept, seed;
  // The flag is an integer that must come back as 3, not reduced to 1.
  Put(enabled, int32_t{3});
  // Zero differs from the initial 1, so reading it back proves that chunk 226 was used.
  Put(kept, 0.0f);
  Put(seed, int32_t{424242});
  body = Concat({body, Chunk(224, enabled), Chunk(226, kept), Chunk(227, seed)});
  auto again = LoadModifier(Chunk(kModifierExplodeChunk, body));
  auto* loaded = dynamic_cast<CModifierExplode*>(again.get());
  ASSERT_NE(loaded, nullptr);
  // Compares the running value with no updateAt in between: loading must set it along with the
  // constant.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(loaded->parameter(i)->value, floats[i]) << i;
  EXPECT_EQ(loaded->falloffEnabled(), 3);
  EXPECT_EQ(loaded->keptValue(0), 1.0f);
  EXPECT_EQ(loaded->keptValue(1), 0.0f);
  EXPECT_EQ(loaded->seed(), 424242);
}

}  // namespace
