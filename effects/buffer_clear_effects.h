#pragma once

#include <cstdint>

#include "effects/builtin_effect.h"

// Fills the layer's picture with one colour, alpha included.
class BufferClearEffect : public CBuiltinEffect {
 public:
  static const EffectClassRow kClass;
  BufferClearEffect() : CBuiltinEffect(kClass) {}
  int Init() override;

  uint32_t colour = 0;  // 0xAARRGGBB

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// Empties the depth buffer of the layer's device (0 = nothing drawn).
class BufferClearZEffect : public CBuiltinEffect {
 public:
  static const EffectClassRow kClass;
  BufferClearZEffect() : CBuiltinEffect(kClass) {}
  int Init() override;

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};
