#pragma once

#include <cstdint>
#include <memory>

#include "effects/builtin_effect.h"

class TKSurface;
class CTexture;

// Copies a picture from an image file to the layer's top-left corner.
class ImageEffect : public CBuiltinEffect {
 public:
  ImageEffect();
  ~ImageEffect() override;
  int Init() override;
  void Release() override;
  int Render(const CPartTime& time) override;

  uint8_t loaded = 0;
  std::unique_ptr<TKSurface> image;
};

// Scrolls a picture endlessly by speedX, speedY pixels per second, tiling it.
class ImageLoopEffect : public CBuiltinEffect {
 public:
  ImageLoopEffect();
  ~ImageLoopEffect() override;
  int Init() override;
  void Release() override;
  int Render(const CPartTime& time) override;

  // Tile offsets for the given demo time: trunc(fmod(time * speed, size)),
  // moved into 0..size - 1.
  void Offsets(float time, int* x, int* y) const;

  uint8_t loaded = 0;
  std::unique_ptr<TKSurface> image;
  float speedX = 0.0f;
  float speedY = 0.0f;
};

// Places a picture by animated position, optional animated scale and
// optional bilinear filtering, combined with the layer by one of seven
// blending modes whose strength follows a curve.
class ImageBlitEffect : public CBuiltinEffect {
 public:
  ImageBlitEffect();
  ~ImageBlitEffect() override;
  int Init() override;
  void Release() override;
  int Render(const CPartTime& time) override;

  uint8_t loaded = 0;
  std::unique_ptr<CTexture> image;
  CTCBFloatController* positionX = nullptr;  // fractions of the layer's width
  CTCBFloatController* positionY = nullptr;  // and height
  uint8_t useScale = 0;
  CTCBFloatController* scaleX = nullptr;
  CTCBFloatController* scaleY = nullptr;
  uint8_t bilinear = 0;
  int32_t blendingMode = 0;                      // 0..6
  CTCBFloatController* blendingCurve = nullptr;  // 0..1
};

ClassDesc* ImageEffectDesc();
ClassDesc* ImageLoopEffectDesc();
ClassDesc* ImageBlitEffectDesc();
