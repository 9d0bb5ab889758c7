#pragma once

#include <cstdint>

#include "effects/builtin_effect.h"

// Radial blur of the layer with fixed weights and centre.
class PERadialBlurEffect : public CBuiltinEffect {
 public:
  static const EffectClassRow kClass;
  PERadialBlurEffect() : CBuiltinEffect(kClass) {}
  int Init() override;

  int32_t blur = 0;
  int32_t intensity = 0;
  int32_t positionX = 0;  // pixels
  int32_t positionY = 0;

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// Radial blur whose weights and centre follow curves over the part.
class PERadialBlurSplineEffect : public CBuiltinEffect {
 public:
  static const EffectClassRow kClass;
  PERadialBlurSplineEffect() : CBuiltinEffect(kClass) {}
  int Init() override;
  // Computes the four integers for progress p on a width x height layer.
  void Compute(float p, int width, int height);

  CTCBFloatController* blurCurve = nullptr;       // 0..1
  CTCBFloatController* intensityCurve = nullptr;  // 0..1
  CTCBFloatController* positionX = nullptr;       // fraction of the width
  CTCBFloatController* positionY = nullptr;       // fraction of the height
  // The values of the last frame.
  int32_t blurWeight = 0;
  int32_t selfWeight = 0;
  int32_t centreX = 0;
  int32_t centreY = 0;

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};
