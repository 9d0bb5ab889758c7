#pragma once

#include <cstdint>

#include "effects/builtin_effect.h"

// Fills the layer's picture with one colour, alpha included.
class BufferClearEffect : public CBuiltinEffect {
 public:
  BufferClearEffect();
  int Init() override;
  int Render(const CPartTime& time) override;

  uint32_t colour = 0;  // 0xAARRGGBB
};

// Empties the depth buffer of the layer's device (0 = nothing drawn).
class BufferClearZEffect : public CBuiltinEffect {
 public:
  BufferClearZEffect();
  int Init() override;
  int Render(const CPartTime& time) override;
};

ClassDesc* BufferClearEffectDesc();
ClassDesc* BufferClearZEffectDesc();
