/*
 * Checks the explosion modifier against a second calculation done here in double precision. The
 * fixture fills one modifier with fixed parameters, and its Deform helper runs a frame in the
 * order updateAt, refresh, deformMesh over six loose points, three to a face. The main test
 * replays the same random draws through a local generator and rebuilds each face's motion from
 * them, so the order of draws is part of what is tested. The other tests cover repeatability, the
 * falloff, leftover points, the face matrix alone and the animated parameters.
 */
#include "scene/modifier_explode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/runtime_rand.h"
#include "tests/scene/modifier_fixture.h"

using namespace modifier_test;

namespace {

// The runtime's generator worked out here on its own.
struct ReferenceRand {
  uint32_t state;
  // The state wraps modulo 2^32 and the result is its bits 16 to 30, so a draw lies in 0 to 32767.
  // That is why the callers divide by 32767.
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
  }
};

struct Vec {
  double x, y, z;
};

// k must have length 1, otherwise the k (k · p) term scales the result; the caller normalises its
// drawn axis first.
Vec Rotate(const Vec& p, const Vec& k, double angle) {
  // Rodrigues: p cos θ + (k × p) sin θ + k (k · p)(1 − cos θ).
  const double c = std::cos(angle), s = std::sin(angle);
  const Vec cross{k.y * p.z - k.z * p.y, k.z * p.x - k.x * p.z, k.x * p.y - k.y * p.x};
  const double dot = k.x * p.x + k.y * p.y + k.z * p.z;
  return {p.x * c + cross.x * s + k.x * dot * (1 - c), p.y * c + cross.y * s + k.y * dot * (1 - c),
          p.z * c + cross.z * s + k.z * dot * (1 - c)};
}

// Feeds both the modifier and the reference generator; the two sequences match only while they
// start from the same state.
constexpr int32_t kSeed = 1234;

class Explosion : public testing::Test {
 protected:
  void SetUp() override {
    explode.parameter(CModifierExplode::kStrength)->setConstant(2.0f);
    explode.parameter(CModifierExplode::kGravity)->setConstant(1.5f);
    explode.parameter(CModifierExplode::kChaos)->setConstant(0.4f);
    explode.parameter(CModifierExplode::kDetonation)->setConstant(10.0f);
    explode.parameter(CModifierExplode::kSpin)->setConstant(30.0f);
    explode.setSeed(kSeed);
    explode.setFramePosition(CVector3(0.5f, -1.0f, 0.0f));
    // The mesh's world matrix is a pure shift, so world centroids differ from rest centroids by
    // exactly (0, 0.5, 2).
    world = TranslationMatrix(0.0f, 0.5f, 2.0f);
  }

  // Reads rest at the time of the call, so a test may append points first. Parameters set between
  // two calls take effect because updateAt and refresh run again before deforming.
  std::vector<CVector3> Deform(float t) {
    explode.updateAt(t);
    explode.refresh();
    std::vector<CVector3> out(rest.size());
    explode.deformMesh(rest.data(), out.data(), static_cast<int>(rest.size()), world);
    return out;
  }

  CModifierExplode explode;
  CMatrix4 world;
  // Two faces of an unwelded mesh.
  std::vector<CVector3> rest = {{1, 0, 0}, {2, 0, 0}, {1.5f, 1, 0}, {-1, 2, 1}, {-2, 2, 1}, {-1.5f, 3, 2}};
};

// At time 10 the elapsed time is 0, which makes both the displacement and the turning angle 0
// whatever the draws give.
TEST_F(Explosion, AtDetonationEveryFaceStaysInPlace) {
  const std::vector<CVector3> out = Deform(10.0f);
  for (size_t i = 0; i < rest.size(); ++i) ExpectNear(out[i], rest[i], 1e-6f, "point " + std::to_string(i));
}

TEST_F(Explosion, LaterFacesFollowSevenDrawsEach) {
  // Elapsed time is 2 · 160 = 320, the t used in the motion below.
  const double t = (12.0 - 10.0) * 160.0;
  const double gravity = 1.5 * -0.00000625;
  const double spin = 30.0 * 0.0013089969;
  // With chaos 0.4 the base is 0.8, so a chaos draw gives a factor from 0.8 to 1.2, centred on 1.
  const double chaos = 0.4, base = 1.0 - chaos * 0.5;
  // One generator serves both faces: the second face continues with the eighth draw, so a draw too
  // many or too few in the first shifts everything after it.
  ReferenceRand rand{kSeed};
  auto chaosDraw = [&] { return rand.next() * chaos / 32767.0 + base; };
  auto axisDraw = [&] { return rand.next() * 2.0 / 32767.0 - 1.0; };

  const std::vector<CVector3> out = Deform(12.0f);
  for (int f = 0; f < 2; ++f) {
    Vec q[3];
    for (int c = 0; c < 3; ++c) {
      const CVector3& p = rest[static_cast<size_t>(3 * f + c)];
      q[c] = {p.x + 0.0, p.y + 0.5, p.z + 2.0};  // the mesh's world matrix
    }
    // World centroid of the face; for the first face (1.5, 0.8333, 2), hence d = (1, 1.8333, 2)
    // from the frame position (0.5, −1, 0).
    const Vec m{(q[0].x + q[1].x + q[2].x) / 3, (q[0].y + q[1].y + q[2].y) / 3, (q[0].z + q[1].z + q[2].z) / 3};
    const Vec d{m.x - 0.5, m.y + 1.0, m.z};
    const double n = d.x * d.x + d.y * d.y + d.z * d.z;
    // Dividing d by its squared length gives a speed of strength / distance: for the first face n
    // is about 8.36 and v about (0.239, 0.439, 0.478) before chaos.
    Vec v{2.0 * d.x / n, 2.0 * d.y / n, 2.0 * d.z / n};
    // Draws one to three scale x, y and z separately, so chaos bends the direction as well as the
    // speed.
    v.x *= chaosDraw();
    v.y *= chaosDraw();
    v.z *= chaosDraw();
    // Gravity acts on y alone: 0.5 · 1.5 · −0.00000625 · 320² = −0.48.
    const Vec move{v.x * t, v.y * t + 0.5 * gravity * t * t, v.z * t};
    Vec axis{axisDraw(), 0, 0};
    axis.y = axisDraw();
    axis.z = axisDraw();
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    axis = {axis.x / length, axis.y / length, axis.z / length};
    // The seventh draw scales the angle. Without chaos it is 30 · 0.0013089969 · 320, about 12.57
    // radians or two full turns.
    const double angle = chaosDraw() * spin * t;
    for (int c = 0; c < 3; ++c) {
      // Rest points turn about the world centroid and move by the displacement.
      const CVector3& p = rest[static_cast<size_t>(3 * f + c)];
      const Vec turned = Rotate({p.x - m.x, p.y - m.y, p.z - m.z}, axis, angle);
      const CVector3 expected(static_cast<float>(turned.x + m.x + move.x), static_cast<float>(turned.y + m.y + move.y),
                              static_cast<float>(turned.z + m.z + move.z));
      // The first face moves by more than 100 units, so the float result is given a wider
      // tolerance than in the tests with small motion.
      ExpectNear(out[static_cast<size_t>(3 * f + c)], expected, 2e-3f,
                 "face " + std::to_string(f) + " corner " + std::to_string(c));
    }
  }
}

// Extra draws from the shared generator and a frame at another time come between the two runs, yet
// the points must match exactly: the result may depend on seed and time, not on what was drawn
// before.
TEST_F(Explosion, SameSeedSameExplosionEveryFrame) {
  const std::vector<CVector3> first = Deform(14.0f);
  for (int i = 0; i < 17; ++i) RuntimeRand();
  Deform(3.0f);
  const std::vector<CVector3> again = Deform(14.0f);
  for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(first[i], again[i]) << i;
  explode.setSeed(kSeed + 1);
  const std::vector<CVector3> other = Deform(14.0f);
  EXPECT_NE(first[0], other[0]);
}

TEST_F(Explosion, FacesBeyondTheFalloffOnlyFall) {
  explode.setFalloffEnabled(1);
  explode.parameter(CModifierExplode::kFalloffRange)->setConstant(4.0f);
  const std::vector<CVector3> out = Deform(12.0f);
  const float t = 320.0f;
  // Works out at −0.48. Equal shifts at all three corners also show that the far face does not
  // turn.
  const float fall = 0.5f * (1.5f * -0.00000625f) * (t * t);
  // The second face's centroid lies about 5.5 from the object: k = 0.
  for (size_t i = 3; i < 6; ++i) ExpectNear(out[i], rest[i] + CVector3(0, fall, 0), 1e-5f, "far face");
  // The first (about 2.9 away) lies inside the range and flies off.
  EXPECT_GT(std::fabs(out[0].x - rest[0].x), 1.0f);
}

TEST_F(Explosion, ZeroFalloffRangeAtTheCentreStaysANumber) {
  explode.setFalloffEnabled(1);
  // The first face's centroid exactly on the object: 0 / 0 in the falloff.
  explode.setFramePosition(CVector3(1.5f, 0.5f + 1.0f / 3.0f, 2.0f));
  const std::vector<CVector3> out = Deform(12.0f);
  for (const CVector3& p : out) {
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
}

// Seven points make two whole faces and one left over, which gets neither displacement nor
// gravity.
TEST_F(Explosion, PointsPastTheLastWholeFaceAreCopied) {
  rest.push_back(CVector3(7, 8, 9));
  const std::vector<CVector3> out = Deform(12.0f);
  EXPECT_EQ(out.back(), CVector3(7, 8, 9));
}

TEST(ExplodedFace, ZeroAxisTurnsNothing) {
  // A zero axis cannot be normalised; the face must still move, here (4, 5, 6) + (0.5, −1, 2).
  const CMatrix4 m = ExplodedFaceMatrix(CVector3(1, 2, 3), CVector3(0.5f, -1, 2), CVector3(), 1.3f);
  ExpectNear(TransformPoint(CVector3(4, 5, 6), m), CVector3(4.5f, 4, 8), 1e-6f, "moved only");
  // The axis has length 2 on purpose: the function must normalise it. The point lies (1, 0, 0)
  // from the centroid, turns to (0, 1, 0) and lands on (1, 1, 0).
  const CMatrix4 turned = ExplodedFaceMatrix(CVector3(1, 0, 0), CVector3(), CVector3(0, 0, 2), 1.5707964f);
  ExpectNear(TransformPoint(CVector3(2, 0, 0), turned), CVector3(1, 1, 0), 1e-6f, "quarter turn about the centroid");
}

TEST(ExplodeTracks, OverwriteTheParametersAndKeepTheTime) {
  CModifierExplode explode;
  EXPECT_EQ(explode.keptValue(0), 1.0f);
  EXPECT_EQ(explode.keptValue(1), 1.0f);
  explode.parameter(CModifierExplode::kStrength)->setConstant(4.0f);
  explode.parameter(CModifierExplode::kSpin)->controller = FloatRamp(0.0f, 20.0f);
  explode.parameter(CModifierExplode::kChaos)->controller = FloatTrack(std::nanf(""));
  explode.parameter(CModifierExplode::kChaos)->setConstant(0.25f);
  explode.updateAt(5.0f);
  EXPECT_EQ(explode.time(), 5.0f);
  EXPECT_EQ(explode.parameter(CModifierExplode::kStrength)->value, 4.0f);
  // Time 5 is halfway between the ramp's keys at 0 and 10, so 0 to 20 gives 10.
  EXPECT_FLOAT_EQ(explode.parameter(CModifierExplode::kSpin)->value, 10.0f);
  // A track that gives no number leaves the value as it was.
  EXPECT_EQ(explode.parameter(CModifierExplode::kChaos)->value, 0.25f);
}

}  // namespace
