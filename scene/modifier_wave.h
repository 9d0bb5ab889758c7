#pragma once

#include "scene/modifier_deform.h"

// Wave (type 5): parallel crests along the frame's z, the amplitude blended
// from the centre line to the sides. Ripple (any other type): circular
// crests around the frame's y axis, the amplitude blended by direction.
// Both lift points along y and die away with the decay.
class CModifierWave : public CDeformModifier {
 public:
  enum Parameter { kAmplitude1, kAmplitude2, kWavelength, kPhase, kDecay };

  explicit CModifierWave(int32_t type);
  int init() override;
  void refresh() override;
  void deformPoint(const CVector3& input, CVector3& output, int index) override;
  const char* kindName() const override;

  // The int32 of the file is the type code.
  int32_t code() const override { return type_; }
  void setCode(int32_t value) override { type_ = value; }

  float width() const { return width_; }

 protected:
  int32_t kindChunk() const override;

 private:
  float Envelope(float distance) const;
  float WavelengthForDivision() const;
  void DeformAsWave(CVector3& p) const;
  void DeformAsRipple(CVector3& p) const;

  bool isWave_;
  float width_ = 0.0f;
};
