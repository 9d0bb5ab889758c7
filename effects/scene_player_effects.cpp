#include "effects/scene_player_effects.h"

#include <cmath>

#include "core/error_log.h"
#include "render/render_device.h"
#include "render/scene/soft_scene.h"

namespace {

const ParamInfo kPlayerParams[] = {{kParamFile, "TKF File"}};
constexpr float kInversePi = 0.31831014f;
constexpr float kHalfTurnDegrees = 180.0f;

}  // namespace

TKFPlayerEffect::TKFPlayerEffect() : TKFPlayerEffect(0) {}
TKFPlayerEffect::TKFPlayerEffect(int synchroCount) : CBuiltinEffect(kPlayerParams, synchroCount) {}
TKFPlayerEffect::~TKFPlayerEffect() = default;

int TKFPlayerEffect::Init() {
  const CStringValue* file = FileParam(0);
  if (!file) return kBadParameter;
  scene = std::make_unique<CSoftScene>();
  if (scene->load(file->value.c_str()) != 0) {
    scene.reset();
    return kResourceNotLoadable;
  }
  loaded = 1;
  // A scene whose init reports a failure still plays what it could set up.
  scene->init(device);
  return kOk;
}

void TKFPlayerEffect::Release() {
  if (!loaded) return;
  scene.reset();
  loaded = 0;
}

float TKFPlayerEffect::PlayedSeconds(const CPartTime& time) const { return time.current - time.start; }

float TKFPlayerEffect::SceneTime(float seconds) const {
  if (!scene) return 0.0f;
  const float frames = seconds * static_cast<float>(scene->frameRate());
  if (scene->frameCount() <= 0) return frames;
  return fmodf(frames, static_cast<float>(scene->frameCount()));
}

int TKFPlayerEffect::Render(const CPartTime& time) {
  if (!scene) return kOk;
  if (!device) return kFailed;
  if (!scene->cameras().empty()) {
    const float radians = scene->cameras().front()->fieldOfView();
    device->setFieldOfView(radians * kInversePi * kHalfTurnDegrees);
  }
  sceneTime = SceneTime(PlayedSeconds(time));
  scene->update(sceneTime);
  return scene->render(device);
}

TKFTimeEffect::TKFTimeEffect() : TKFPlayerEffect(1) {}

float TKFTimeEffect::PlayedSeconds(const CPartTime& time) const {
  const float elapsed = time.current - time.start;
  return GetSynchroValue(0) + elapsed;
}

ClassDesc* TKFPlayerEffectDesc() {
  static TEffectClassDesc<TKFPlayerEffect> desc("TKFPlayerEffect", "Player of TKF Files");
  return &desc;
}

ClassDesc* TKFTimeEffectDesc() {
  static TEffectClassDesc<TKFTimeEffect> desc("TKFTimeEffect", "Player of TKF Files with synchro on time");
  return &desc;
}
