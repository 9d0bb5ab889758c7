#pragma once

#include <cstdint>
#include <memory>

#include "effects/builtin_effect.h"

class CSoftScene;

// Plays a TKF scene on the layer: loads it in Init, poses it at the part's
// time (in scene frames, looping at the scene's frame count) and draws it
// into the working device every frame.
class TKFPlayerEffect : public CBuiltinEffect {
 public:
  static const EffectClassRow kClass;
  TKFPlayerEffect();
  ~TKFPlayerEffect() override;
  // 0; 5 without a file parameter; 11 when the file does not load or the
  // scene asks for more memory than the demo has left (the load budget).
  int Init() override;
  void Release() override;

  // The scene time for `seconds` since the part began: seconds x frame rate,
  // wrapped at the frame count (sign kept); unwrapped when the scene has no
  // frame count.
  float SceneTime(float seconds) const;

  uint8_t loaded = 0;
  std::unique_ptr<CSoftScene> scene;
  float sceneTime = 0.0f;

 protected:
  explicit TKFPlayerEffect(const EffectClassRow& row);
  // Seconds the scene has played at the part's time block.
  virtual float PlayedSeconds(const CPartTime& time) const;

 private:
  int reserveSceneMemory(const char* fileName);
  // Nothing without a scene; otherwise the field of view of the first
  // camera, the pose at the scene time and the scene's frame.
  int Draw(TKSurface& layer, const CPartTime& time) override;

  uint64_t reservedBytes_ = 0;  // of the load budget, while the scene is loaded
};

// The same player with its synchro 0 added to the part's clock, so a synchro
// track can push the scene's time forwards or backwards.
class TKFTimeEffect : public TKFPlayerEffect {
 public:
  static const EffectClassRow kClass;
  TKFTimeEffect();

 protected:
  float PlayedSeconds(const CPartTime& time) const override;
};
