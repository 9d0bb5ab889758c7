#pragma once

#include <cstdint>
#include <memory>

#include "effects/builtin_effect.h"

class TKSurface;
class CTexture;

// What the image effects share: the picture named by parameter 0, owned,
// and whether it loaded.
template <class Picture>
class TPictureEffect : public CBuiltinEffect {
 public:
  ~TPictureEffect() override;
  void Release() override;

  uint8_t loaded = 0;
  std::unique_ptr<Picture> image;

 protected:
  // Out of line, where the picture's type is complete.
  explicit TPictureEffect(const EffectClassRow& row);

  // Replaces the picture with the file of parameter 0; on failure there is
  // none. 0, 5 or 11.
  int LoadPicture();
};
extern template class TPictureEffect<TKSurface>;
extern template class TPictureEffect<CTexture>;

// Copies a picture from an image file to the layer's top-left corner.
class ImageEffect : public TPictureEffect<TKSurface> {
 public:
  static const EffectClassRow kClass;
  ImageEffect() : TPictureEffect(kClass) {}
  int Init() override;

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// Scrolls a picture endlessly by speedX, speedY pixels per second, tiling it.
class ImageLoopEffect : public TPictureEffect<TKSurface> {
 public:
  static const EffectClassRow kClass;
  ImageLoopEffect() : TPictureEffect(kClass) {}
  int Init() override;

  // Tile offsets for the given demo time: trunc(fmod(time * speed, size)),
  // moved into 0..size - 1.
  void Offsets(float time, int* x, int* y) const;

  float speedX = 0.0f;
  float speedY = 0.0f;

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// Places a picture by animated position, optional animated scale and
// optional bilinear filtering, combined with the layer by one of seven
// blending modes whose strength follows a curve.
class ImageBlitEffect : public TPictureEffect<CTexture> {
 public:
  static const EffectClassRow kClass;
  ImageBlitEffect() : TPictureEffect(kClass) {}
  int Init() override;

  CTCBFloatController* positionX = nullptr;  // fractions of the layer's width
  CTCBFloatController* positionY = nullptr;  // and height
  uint8_t useScale = 0;
  CTCBFloatController* scaleX = nullptr;
  CTCBFloatController* scaleY = nullptr;
  uint8_t bilinear = 0;
  int32_t blendingMode = 0;                      // 0..6
  CTCBFloatController* blendingCurve = nullptr;  // 0..1

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};
