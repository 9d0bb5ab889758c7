#pragma once

#include <cstdint>
#include <vector>

#include "scene/modifier.h"

// Id of the explosion chunk inside a space warp object's chunk.
constexpr int32_t kModifierExplodeChunk = 146;

// The explosion of a space warp object: every face of a bound mesh flies
// away from the object's position, falls and spins. The scatter comes from
// the runtime's generator seeded afresh each time, so one seed gives the
// same explosion in every frame.
class CModifierExplode : public CModifier {
 public:
  enum Parameter { kStrength, kGravity, kChaos, kDetonation, kSpin, kFalloffRange, kParameterCount };

  CModifierExplode();

  int init() override;
  void refresh() override;
  // Evaluates the six tracks and keeps the time for deformMesh.
  void updateAt(float t) override;
  // Reads the sub-chunks of the explosion chunk, which the caller has opened.
  int Load(CStream& stream) override;
  // Writes the whole explosion chunk.
  int Save(FileSaver& saver) override;
  const char* kindName() const override { return "explosion"; }
  int parameterCount() const override { return kParameterCount; }
  const CModifierParameter* parameter(int index) const override;
  using CModifier::parameter;

  // Points 3f … 3f + 2 belong to face f (the mesh was unwelded); points past
  // the last whole face are copied unchanged.
  void deformMesh(const CVector3* restPoints, CVector3* deformedPoints, int pointCount,
                  const CMatrix4& meshWorld) override;

  int32_t falloffEnabled() const { return falloffEnabled_; }
  void setFalloffEnabled(int32_t enabled) { falloffEnabled_ = enabled; }
  int32_t seed() const { return seed_; }
  void setSeed(int32_t seed) { seed_ = seed; }
  // The two values the file keeps beside the parameters (index 0 or 1).
  float keptValue(int index) const { return keptValues_[index]; }
  float time() const { return time_; }

 private:
  std::vector<CModifierParameter> parameters_;
  int32_t falloffEnabled_ = 0;
  float keptValues_[2] = {1.0f, 1.0f};
  int32_t seed_ = 0;
  float time_ = 0.0f;
};

// The matrix that moves one face: Tr(−centroid) · R · Tr(centroid + displacement),
// R the rotation by `angle` about the normalised axis; a zero axis turns nothing.
CMatrix4 ExplodedFaceMatrix(const CVector3& centroid, const CVector3& displacement, const CVector3& axis, float angle);
