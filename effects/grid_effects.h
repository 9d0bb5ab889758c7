#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "effects/builtin_effect.h"

class CTexture;
class CGridSoft;

// Common ground of the grid effects: a texture and a grid, both owned, the
// flags that choose the drawing routine and the additive level curve.
class CGridEffectBase : public CBuiltinEffect {
 public:
  ~CGridEffectBase() override;
  void Release() override;

  std::unique_ptr<CTexture> texture;
  std::unique_ptr<CGridSoft> grid;
  int32_t precision = 0;  // cell size in pixels
  int32_t seed = 0;
  CTCBFloatController* frequency = nullptr;
  uint8_t bilinear = 0;
  uint8_t tile = 0;
  uint8_t additive = 0;
  CTCBFloatController* additiveCurve = nullptr;

 protected:
  // Out of line, where the owned types are complete.
  explicit CGridEffectBase(const EffectClassRow& row);

  // Loads the texture from the file of parameter `index`: 0, 5 or 11.
  int LoadTexture(int index);
  // Creates the grid over 512 x 256 with the cell size of parameter `index`
  // (the texture expected at 512 x 256): 0, or 5 for a missing parameter or
  // a cell size below 1.
  int CreateGrid(int index);
  // Names this effect and the file of parameter `index` in the grid's warnings.
  void NameTextureSource(int index);
  // The four flag and curve parameters from `first` on, already checked
  // (HasParams).
  void ReadDrawOptions(int first);
  // Draws through the grid with the routine the flags choose.
  void DrawLayer(TKSurface& layer, float progress);
};

// An image drawn through the simple time deformation, always bilinear.
class FXGrid : public CGridEffectBase {
 public:
  static const EffectClassRow kClass;
  FXGrid() : CGridEffectBase(kClass) {}
  int Init() override;

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;
};

// A grid deformed each frame over an image file or over the layer itself.
// Parameters: the file (with an image of its own), then precision, seed,
// frequency, the deformation's own curves and the four draw options.
class CGridDeformEffect : public CGridEffectBase {
 protected:
  CGridDeformEffect(const EffectClassRow& row, bool ownImage) : CGridEffectBase(row), ownImage_(ownImage) {}

  // Reads every parameter; `curves` are the slots of the frequency and of
  // the curves after it, in parameter order. Fields change only on success.
  int InitDeformation(std::initializer_list<CTCBFloatController**> curves);
  virtual void Deform(float seconds, float progress) = 0;

 private:
  int Draw(TKSurface& layer, const CPartTime& time) override;

  bool ownImage_;  // true: picture from a file; false: the layer itself
};

// Noise deformation of an image file or of the layer itself.
class CGridNoiseEffect : public CGridDeformEffect {
 public:
  int Init() override { return InitDeformation({&frequency, &scale}); }

  CTCBFloatController* scale = nullptr;

 protected:
  using CGridDeformEffect::CGridDeformEffect;
  void Deform(float seconds, float progress) override;
};

// Fractal noise deformation of an image file or of the layer itself.
class CGridFractalEffect : public CGridDeformEffect {
 public:
  int Init() override { return InitDeformation({&frequency, &height, &iterations}); }

  CTCBFloatController* height = nullptr;
  CTCBFloatController* iterations = nullptr;

 protected:
  using CGridDeformEffect::CGridDeformEffect;
  void Deform(float seconds, float progress) override;
};

class FXGridNoiseLayer : public CGridNoiseEffect {
 public:
  static const EffectClassRow kClass;
  FXGridNoiseLayer() : CGridNoiseEffect(kClass, false) {}
};

class FXGridFractalNoiseLayer : public CGridFractalEffect {
 public:
  static const EffectClassRow kClass;
  FXGridFractalNoiseLayer() : CGridFractalEffect(kClass, false) {}
};

class FXGridNoise : public CGridNoiseEffect {
 public:
  static const EffectClassRow kClass;
  FXGridNoise() : CGridNoiseEffect(kClass, true) {}
};

class FXGridFractalNoise : public CGridFractalEffect {
 public:
  static const EffectClassRow kClass;
  FXGridFractalNoise() : CGridFractalEffect(kClass, true) {}
};
