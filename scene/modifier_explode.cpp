/*
 * Breaks a mesh into loose triangles and throws each one away from framePosition_ with its own
 * scatter and spin. The constructor or Load sets the parameters, updateAt brings them to a time,
 * and deformMesh works out every point afresh from the rest points. updateAt must therefore run
 * before deformMesh. The scatter comes from the shared runtime generator, so both its seeding and
 * the order of the draws decide the result.
 */
#include "scene/modifier_explode.h"

#include <cmath>

#include "core/runtime_rand.h"
#include "core/stream.h"

namespace {

// Sub-chunks of the explosion chunk: a track slot per animatable parameter,
// then one 4-byte value per stored parameter.
enum ExplodeChunk : int32_t {
  // Controller ids run from 210 to 215 and constant ids from 218 to 223, both in the order of
  // CModifierExplode::Parameter. Load subtracts the first id of a range to get the index, and Save
  // adds it back.
  kStrengthControllerChunk = 210,
  kStrengthChunk = 218,
  kFalloffEnabledChunk = 224,
  kKeptValue1Chunk = 225,
  kKeptValue2Chunk = 226,
  kSeedChunk = 227,
};

constexpr int kAnimatedCount = CModifierExplode::kParameterCount;

// Kept in the order of the Parameter enum, because the constructor fills parameters_ from this
// list and the enum then indexes it.
const char* const kParameterNames[kAnimatedCount] = {
    "strength", "gravity", "chaos", "detonation time", "spin", "falloff range",
};

// Scene frames to the explosion's own time unit.
constexpr float kTimeScale = 160.0f;
constexpr float kGravityFactor = -0.00000625f;
constexpr float kSpinFactor = 0.0013089969f;
constexpr float kSmallestSquaredDistance = 0.000001f;
constexpr float kRandMax = static_cast<float>(kRuntimeRandMax);

// rand() · chaos / 32767 + base: a factor between base and base + chaos.
float ChaosDraw(float chaos, float base) { return static_cast<float>(RuntimeRand()) * chaos / kRandMax + base; }

// A coordinate between −1 and 1.
float AxisDraw() { return static_cast<float>(RuntimeRand()) * 2.0f / kRandMax - 1.0f; }

CMatrix4 Translation(const CVector3& v) {
  CMatrix4 m;
  m.m[3][0] = v.x;
  m.m[3][1] = v.y;
  m.m[3][2] = v.z;
  return m;
}

template <typename T>
void ReadInto(CStream& stream, T& value) {
  // Reading into a temporary means that a short read leaves the current value, such as a default
  // of 1, in place.
  T v{};
  if (stream.Read(&v, sizeof v, 1) == sizeof v) value = v;
}

template <typename T>
void WriteChunk(FileSaver& saver, int32_t id, const T& value) {
  saver.FSBeginChunk(id);
  saver.WriteValue(value);
  saver.FSEndChunk();
}

}  // namespace

CMatrix4 ExplodedFaceMatrix(const CVector3& centroid, const CVector3& displacement, const CVector3& axis, float angle) {
  CMatrix4 rotation;
  const float length = sqrtf(axis.LengthSquared());
  if (length != 0.0f) {
    const CVector3 unit = axis / length;
    rotation = QuatToMatrix(QuatFromAxisAngle(unit.x, unit.y, unit.z, angle));
  }
  // Points are row vectors, so the leftmost matrix acts first: the pivot goes to the origin, the
  // face turns there, then it moves to its displaced place.
  const CMatrix4 m = Translation(CVector3(-centroid.x, -centroid.y, -centroid.z)) * rotation;
  return m * Translation(centroid + displacement);
}

CModifierExplode::CModifierExplode() : CModifier(kModifierExplode) {
  parameters_.reserve(kParameterCount);
  for (const char* name : kParameterNames) parameters_.emplace_back(name, 1.0f);
}

// The tracks keep the tangents their keys gave them.
int CModifierExplode::init() { return 0; }

// Nothing is derived ahead: deformMesh works from the parameters.
void CModifierExplode::refresh() {}

void CModifierExplode::updateAt(float t) {
  for (CModifierParameter& p : parameters_) p.evaluate(t);
  time_ = t;
}

const CModifierParameter* CModifierExplode::parameter(int index) const {
  if (index < 0 || index >= kParameterCount) return nullptr;
  return &parameters_[static_cast<size_t>(index)];
}

int CModifierExplode::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    const int32_t id = stream.ChunkId();
    // Id 212, for instance, gives index 2, the chaos track.
    if (id >= kStrengthControllerChunk && id < kStrengthControllerChunk + kAnimatedCount) {
      parameters_[static_cast<size_t>(id - kStrengthControllerChunk)].loadController(stream);
    } else if (id >= kStrengthChunk && id < kStrengthChunk + kAnimatedCount) {
      parameters_[static_cast<size_t>(id - kStrengthChunk)].loadConstant(stream);
    } else if (id == kFalloffEnabledChunk) {
      ReadInto(stream, falloffEnabled_);
    } else if (id == kKeptValue1Chunk) {
      ReadInto(stream, keptValues_[0]);
    } else if (id == kKeptValue2Chunk) {
      ReadInto(stream, keptValues_[1]);
    } else if (id == kSeedChunk) {
      ReadInto(stream, seed_);
    }
    stream.CloseChunk();
  }
  return 0;
}

// Every stored value is written, zero or not: the kept values start at 1,
// so leaving one out would not read back as 0.
int CModifierExplode::Save(FileSaver& saver) {
  saver.FSBeginChunk(kModifierExplodeChunk);
  for (int i = 0; i < kAnimatedCount; ++i)
    parameters_[static_cast<size_t>(i)].saveController(saver, kStrengthControllerChunk + i);
  // The constant is written rather than the running value, so the time last evaluated does not
  // leak into the file.
  for (int i = 0; i < kAnimatedCount; ++i)
    WriteChunk(saver, kStrengthChunk + i, parameters_[static_cast<size_t>(i)].constant);
  WriteChunk(saver, kFalloffEnabledChunk, falloffEnabled_);
  WriteChunk(saver, kKeptValue1Chunk, keptValues_[0]);
  WriteChunk(saver, kKeptValue2Chunk, keptValues_[1]);
  WriteChunk(saver, kSeedChunk, seed_);
  saver.FSEndChunk();
  return 0;
}

void CModifierExplode::deformMesh(const CVector3* restPoints, CVector3* deformedPoints, int pointCount,
                                  const CMatrix4& meshWorld) {
  auto value = [this](int i) { return parameters_[static_cast<size_t>(i)].value; };
  const float t = (time_ - value(kDetonation)) * kTimeScale;
  const float gravity = value(kGravity) * kGravityFactor;
  const float spin = value(kSpin) * kSpinFactor;
  const float chaos = value(kChaos);
  // Centres the random factor on 1: chaos 0.4 draws between 0.8 and 1.2, and chaos 0 gives exactly
  // 1.
  const float chaosBase = 1.0f - chaos * 0.5f;
  const float strength = value(kStrength);
  const float falloffRange = value(kFalloffRange);
  // Ten frames after the detonation t is 1600, so gravity 1 gives 0.5 · −0.00000625 · 1600² = −8
  // along y.
  const float fall = 0.5f * gravity * (t * t);

  // Each face takes seven draws in a fixed order, three for the velocity, three for the axis and
  // one for the angle, even when chaos or k is 0. Adding, dropping or moving a draw changes the
  // explosion that a given seed produces.
  RuntimeSrand(static_cast<uint32_t>(seed_));
  const int faceCount = pointCount / 3;
  for (int f = 0; f < faceCount; ++f) {
    const CVector3* rest = restPoints + 3 * f;
    const CVector3 centroid =
        (TransformPoint(rest[0], meshWorld) + TransformPoint(rest[1], meshWorld) + TransformPoint(rest[2], meshWorld)) /
        3.0f;
    const CVector3 d = centroid - framePosition_;

    float k = 1.0f;
    if (falloffEnabled_ != 0) {
      // With a range of 100, a face 25 away keeps 0.75 of its strength and spin, and one 100 or
      // more away keeps none. Such a face still falls, since k does not scale gravity.
      k = 1.0f - sqrtf(d.LengthSquared()) / falloffRange;
      // Also catches 0 / 0 at the centre of a zero range.
      if (!(k >= 0.0f)) k = 0.0f;
    }
    float n = d.LengthSquared();
    // A face centred on the frame position gets zero velocity this way, where 0 / 0 would put NaN
    // into its points.
    if (n == 0.0f) n = kSmallestSquaredDistance;
    // Dividing by the squared distance makes the speed strength · k / distance: d = (2, 0, 0) with
    // strength 10 gives (5, 0, 0) before the scatter.
    CVector3 v = d * (strength * k) / n;
    v.x = v.x * ChaosDraw(chaos, chaosBase);
    v.y = v.y * ChaosDraw(chaos, chaosBase);
    v.z = v.z * ChaosDraw(chaos, chaosBase);
    CVector3 displacement = v * t;
    displacement.y = displacement.y + fall;

    CVector3 axis;
    axis.x = AxisDraw();
    axis.y = AxisDraw();
    axis.z = AxisDraw();
    const float angle = ChaosDraw(chaos, chaosBase) * k * spin * t;

    // Using one matrix for all three corners keeps the triangle rigid.
    const CMatrix4 face = ExplodedFaceMatrix(centroid, displacement, axis, angle);
    for (int corner = 0; corner < 3; ++corner) deformedPoints[3 * f + corner] = TransformPoint(rest[corner], face);
  }
  for (int i = 3 * faceCount; i < pointCount; ++i) deformedPoints[i] = restPoints[i];
}
