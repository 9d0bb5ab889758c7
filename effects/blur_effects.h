#pragma once

#include <cstdint>
#include <memory>

#include "effects/builtin_effect.h"

class TKSurface;

// A blur of the layer with the fixed radius of parameter "Blur".
class CFixedBlurEffect : public CBuiltinEffect {
 public:
  int Init() override;
  int32_t radius = 0;

 protected:
  using CBuiltinEffect::CBuiltinEffect;
};

// Box blur (vertical then horizontal) of the layer with a fixed radius.
class PEBoxBlurEffect : public CFixedBlurEffect {
 public:
  static const EffectClassRow kClass;
  PEBoxBlurEffect() : CFixedBlurEffect(kClass) {}

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

class PEBlurHEffect : public CFixedBlurEffect {
 public:
  static const EffectClassRow kClass;
  PEBlurHEffect() : CFixedBlurEffect(kClass) {}

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

class PEBlurVEffect : public CFixedBlurEffect {
 public:
  static const EffectClassRow kClass;
  PEBlurVEffect() : CFixedBlurEffect(kClass) {}

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// Horizontal blur whose radius follows a curve plus a synchro:
// trunc(curve(p) * 255 + sync * 255) limited to 0..254.
class PEBlurSyncHEffect : public CSyncLevelEffect {
 public:
  static const EffectClassRow kClass;
  PEBlurSyncHEffect();

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// Vertical blur whose radius follows a curve plus a synchro:
// trunc(curve(p) * 128 + sync * 128) limited to 0..127.
class PEBlurSyncVEffect : public CSyncLevelEffect {
 public:
  static const EffectClassRow kClass;
  PEBlurSyncVEffect();

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// Mixes a box-blurred copy of the layer by the depth buffer: near pixels
// stay sharp, far ones and the background take the blurred copy. With
// "TestMode" 0 it shows the focus factor as grey instead.
class PEDepthOfField : public CBuiltinEffect {
 public:
  static const EffectClassRow kClass;
  PEDepthOfField();
  ~PEDepthOfField() override;
  int Init() override;
  void Release() override;

  float distance = 0.0f;
  int32_t radius = 0;
  uint8_t testMode = 0;
  std::unique_ptr<TKSurface> blurred;  // the layer's size, made by Init

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};
