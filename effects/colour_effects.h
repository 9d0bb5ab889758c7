#pragma once

#include <cstdint>

#include "effects/builtin_effect.h"

// Brightens the layer by a level that follows a curve plus a synchro:
// trunc(curve(p) * 255 + sync * 255) limited to 0..254.
class PEIntensEffect : public CSyncLevelEffect {
 public:
  static const EffectClassRow kClass;
  PEIntensEffect();

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// Darkens the layer by a level that follows a curve plus a synchro, as
// PEIntensEffect.
class PEDarkEffect : public CSyncLevelEffect {
 public:
  static const EffectClassRow kClass;
  PEDarkEffect();

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// Inverts the layer while its synchro is at least 0.01.
class PEInvertEffect : public CBuiltinEffect {
 public:
  static const EffectClassRow kClass;
  PEInvertEffect() : CBuiltinEffect(kClass) {}
  int Init() override;

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// Fades the layer toward a colour by a level that follows a curve plus a synchro.
class PEFadeToEffect : public CBuiltinEffect {
 public:
  static const EffectClassRow kClass;
  PEFadeToEffect() : CBuiltinEffect(kClass) {}
  int Init() override;
  // trunc(curve(p) * 255 + sync * 255) limited to 0..255.
  uint32_t Level(float progress) const;
  uint32_t colour = 0;  // 0xAARRGGBB
  CTCBFloatController* curve = nullptr;

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// Replaces the layer by a grey rendering of its depth buffer between a near
// and a far distance; blue where it is farther (or nothing was drawn).
class PEFogEffect : public CBuiltinEffect {
 public:
  static const EffectClassRow kClass;
  PEFogEffect() : CBuiltinEffect(kClass) {}
  int Init() override;
  // (1 - distance) * 65536 rounded, with distances not below 1 taken as 0.9.
  static int64_t Limit(float distance);

  uint32_t colour = 0;  // read, not drawn
  CTCBFloatController* nearDistance = nullptr;
  CTCBFloatController* farDistance = nullptr;

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};
