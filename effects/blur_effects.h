#pragma once

#include <cstdint>
#include <memory>

#include "effects/builtin_effect.h"

class TKSurface;

// Box blur (vertical then horizontal) of the layer with a fixed radius.
class PEBoxBlurEffect : public CBuiltinEffect {
 public:
  PEBoxBlurEffect();
  int Init() override;
  int Render(const CPartTime& time) override;
  int32_t radius = 0;
};

class PEBlurHEffect : public CBuiltinEffect {
 public:
  PEBlurHEffect();
  int Init() override;
  int Render(const CPartTime& time) override;
  int32_t radius = 0;
};

class PEBlurVEffect : public CBuiltinEffect {
 public:
  PEBlurVEffect();
  int Init() override;
  int Render(const CPartTime& time) override;
  int32_t radius = 0;
};

// Horizontal blur whose radius follows a curve plus a synchro: up to 254.
class PEBlurSyncHEffect : public CBuiltinEffect {
 public:
  PEBlurSyncHEffect();
  int Init() override;
  int Render(const CPartTime& time) override;
  // trunc(curve(p) * 255 + sync * 255) limited to 0..254.
  uint32_t Radius(float progress) const;
  CTCBFloatController* curve = nullptr;
};

// Vertical blur whose radius follows a curve plus a synchro: up to 127.
class PEBlurSyncVEffect : public CBuiltinEffect {
 public:
  PEBlurSyncVEffect();
  int Init() override;
  int Render(const CPartTime& time) override;
  // trunc(curve(p) * 128 + sync * 128) limited to 0..127.
  uint32_t Radius(float progress) const;
  CTCBFloatController* curve = nullptr;
};

// Mixes a box-blurred copy of the layer by the depth buffer: near pixels
// stay sharp, far ones and the background take the blurred copy. With
// "TestMode" 0 it shows the focus factor as grey instead.
class PEDepthOfField : public CBuiltinEffect {
 public:
  PEDepthOfField();
  ~PEDepthOfField() override;
  int Init() override;
  void Release() override;
  int Render(const CPartTime& time) override;

  float distance = 0.0f;
  int32_t radius = 0;
  uint8_t testMode = 0;
  std::unique_ptr<TKSurface> blurred;  // the layer's size, made by Init
};

ClassDesc* PEBoxBlurEffectDesc();
ClassDesc* PEBlurHEffectDesc();
ClassDesc* PEBlurVEffectDesc();
ClassDesc* PEDepthOfFieldDesc();
ClassDesc* PEBlurSyncHEffectDesc();
ClassDesc* PEBlurSyncVEffectDesc();
