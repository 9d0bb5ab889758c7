/*
 * Checks the two kinds CModifierWave can take: a wave that runs along z and a ripple that spreads
 * from the centre in the xz plane. Both lift points along y by an amplitude times a sine of the
 * distance, damped by decay. Tests set the parameters, call Prepare with a box and compare
 * Deformed points; the wavelength is chosen so that the sine is 1, 0 or −1. Limits on decay and
 * wavelength are applied by refresh, which therefore has to follow updateAt in a frame.
 */
#include "scene/modifier_wave.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/scene/modifier_fixture.h"

using namespace modifier_test;

namespace {

// Wavelength 4 and phase 0: a distance of 1 sits on a crest, sin(2π · ¼) = 1
// (the wave's phase term 1 − phase adds a whole period).
void SetAmplitudes(CModifierWave& m, float amplitude1, float amplitude2) {
  m.parameter(CModifierWave::kAmplitude1)->setConstant(amplitude1);
  m.parameter(CModifierWave::kAmplitude2)->setConstant(amplitude2);
  m.parameter(CModifierWave::kWavelength)->setConstant(4.0f);
}

struct WaveCase {
  const char* name;
  int32_t type;
  float amplitude1;
  float amplitude2;
  CVector3 point;
  // The full y after the lift, not the lift alone: a point at y 0.5 on a crest of amplitude 1 ends
  // at 1.5.
  float expectedY;
};

class WavePoints : public testing::TestWithParam<WaveCase> {};

TEST_P(WavePoints, LiftAlongY) {
  const WaveCase& c = GetParam();
  CModifierWave m(c.type);
  SetAmplitudes(m, c.amplitude1, c.amplitude2);
  Prepare(m, CVector3(-1, -1, -1), CVector3(1, 1, 1));
  const CVector3 out = Deformed(m, c.point);
  // Only y may move, so x and z are compared exactly while y gets a tolerance.
  EXPECT_EQ(out.x, c.point.x) << c.name;
  EXPECT_EQ(out.z, c.point.z) << c.name;
  // The smallest decay, 0.000001, still damps a little.
  EXPECT_NEAR(out.y, c.expectedY, 1e-5f) << c.name;
}

// Puts the diagonal point at distance 1, on the crest, since ½ + ½ = 1.
const float kDiagonal = std::sqrt(0.5f);

// Between centre line and side the wave blends by the square of the sideways position: x = 0.5 in
// a half width of 1 gives weights 0.75 and 0.25, so 1.5. The ripple's diagonal lies half way
// between its amplitudes, (1 + 3) / 2 = 2. A distance of 3 is three quarters of the wavelength,
// where the sine is −1.
INSTANTIATE_TEST_SUITE_P(Cases, WavePoints,
                         testing::Values(
                             // Wave: amplitude 1 on the centre line, amplitude 2 at the box's sides.
                             WaveCase{"wave centre", kModifierWave, 1.0f, 3.0f, {0, 0.5f, 1}, 1.5f},
                             WaveCase{"wave side", kModifierWave, 1.0f, 3.0f, {1, 0.5f, 1}, 3.5f},
                             WaveCase{
                                 "wave half way", kModifierWave, 1.0f, 3.0f, {0.5f, 0, 1}, 0.75f * 1.0f + 0.25f * 3.0f},
                             WaveCase{"wave trough", kModifierWave, 2.0f, 2.0f, {0, 0, 3}, -2.0f},
                             // Ripple: amplitude 1 along ±x, amplitude 2 across, smoothstep between.
                             WaveCase{"ripple along x", kModifierRipple, 1.0f, 3.0f, {1, 0, 0}, 1.0f},
                             WaveCase{"ripple along minus x", kModifierRipple, 1.0f, 3.0f, {-1, 0, 0}, 1.0f},
                             WaveCase{"ripple across", kModifierRipple, 1.0f, 3.0f, {0, 0, 1}, 3.0f},
                             WaveCase{"ripple diagonal", kModifierRipple, 1.0f, 3.0f, {kDiagonal, 0, kDiagonal}, 2.0f},
                             // Equal amplitudes: amplitude 1 in every direction.
                             WaveCase{"equal along x", kModifierRipple, 2.0f, 2.0f, {1, 0, 0}, 2.0f},
                             WaveCase{"equal across", kModifierRipple, 2.0f, 2.0f, {0, 0, -1}, 2.0f},
                             WaveCase{"equal diagonal", kModifierRipple, 2.0f, 2.0f, {-0.6f, 0, 0.8f}, 2.0f},
                             WaveCase{"ripple centre", kModifierRipple, 1.0f, 3.0f, {0, 0, 0}, 0.0f}),
                         [](const testing::TestParamInfo<WaveCase>& info) {
                           // Test names can't hold spaces, so "wave side" is registered as
                           // wave_side.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

TEST(Wave, ZeroWidthLeavesTheMesh) {
  CModifierWave m(kModifierWave);
  SetAmplitudes(m, 1.0f, 3.0f);
  // Both box sides sit at x = 0.5, so a sideways position relative to the width would divide by
  // zero.
  Prepare(m, CVector3(0.5f, -1, -1), CVector3(0.5f, 1, 1));
  EXPECT_EQ(m.width(), 0.0f);
  EXPECT_EQ(Deformed(m, CVector3(0.5f, 0.2f, 1)), CVector3(0.5f, 0.2f, 1));
}

TEST(Wave, RefreshStoresTheSmallestDecayAndWavelength) {
  CModifierWave m(kModifierRipple);
  m.parameter(CModifierWave::kDecay)->setConstant(-3.0f);
  // The wavelength was never set here and still comes out as 0.0001, which keeps the division of
  // the distance by it defined.
  Prepare(m, CVector3(-1, -1, -1), CVector3(1, 1, 1));
  EXPECT_EQ(m.parameter(CModifierWave::kDecay)->value, 0.000001f);
  EXPECT_EQ(m.parameter(CModifierWave::kWavelength)->value, 0.0001f);
  // A decay track may bring it back to 0 in the next frame: refresh lifts it again.
  m.parameter(CModifierWave::kDecay)->controller = FloatTrack(0.0f);
  // Evaluating the track writes its raw value over the limited one, so refresh has to run after
  // every updateAt.
  m.updateAt(1.0f);
  EXPECT_EQ(m.parameter(CModifierWave::kDecay)->value, 0.0f);
  m.refresh();
  EXPECT_EQ(m.parameter(CModifierWave::kDecay)->value, 0.000001f);
}

TEST(Wave, DecayDampsWithDistance) {
  CModifierWave m(kModifierRipple);
  SetAmplitudes(m, 2.0f, 2.0f);
  m.parameter(CModifierWave::kDecay)->setConstant(0.5f);
  Prepare(m, CVector3(-1, -1, -1), CVector3(1, 1, 1));
  EXPECT_NEAR(Deformed(m, CVector3(1, 0, 0)).y, 2.0f * expf(-0.5f), 1e-6f);
  // Distance 5 is one wavelength past 1 and so again a crest; only the decay differs, exp(−0.5 ·
  // 5). The point lies outside the box and is lifted all the same.
  EXPECT_NEAR(Deformed(m, CVector3(0, 0, 5)).y, 2.0f * expf(-2.5f), 1e-6f);
}

TEST(Wave, RippleOfATinyPointStaysANumber) {
  // x² rounds down among the subnormals: x / ‖p‖ lands above 1.
  CModifierWave m(kModifierRipple);
  SetAmplitudes(m, 1.0f, 3.0f);
  Prepare(m, CVector3(-1, -1, -1), CVector3(1, 1, 1));
  // The square is about 2.0e-45 and rounds to the smallest subnormal, about 1.4e-45. Its root is
  // about 3.74e-23, so the ratio becomes roughly 1.19, for which an arc cosine is not a number.
  const float x = 4.47e-23f;
  // Makes sure the rounding really happens on this platform; otherwise the check below would prove
  // nothing.
  ASSERT_GT(x / std::sqrt(x * x), 1.0f);
  const CVector3 out = Deformed(m, CVector3(x, 0, 0));
  EXPECT_TRUE(std::isfinite(out.y));
}

TEST(Wave, TypeCodeChoosesTheKind) {
  // A wave chunk whose type code says 6 deforms as a ripple and is written as one.
  CModifierWave m(kModifierWave);
  m.setCode(kModifierRipple);
  SetAmplitudes(m, 1.0f, 3.0f);
  Prepare(m, CVector3(-1, -1, -1), CVector3(1, 1, 1));
  EXPECT_STREQ(m.kindName(), "ripple");
  // Tells the kinds apart: on the centre line a wave would lift this point by amplitude 1, which
  // is 1, while a ripple uses amplitude 2 across x.
  EXPECT_NEAR(Deformed(m, CVector3(0, 0, 1)).y, 3.0f, 1e-5f);
  const Bytes bytes = SaveBytes(m);
  CStream stream;
  stream.SetData(bytes);
  ASSERT_EQ(stream.OpenChunk(), 0);
  EXPECT_EQ(stream.ChunkId(), kModifierRippleChunk);
}

}  // namespace
