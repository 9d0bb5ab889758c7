#include "effects/scene_player_effects.h"

#include <cmath>

#include "core/error_log.h"
#include "render/render_device.h"
#include "render_scene/soft_scene.h"

namespace {

const ParamInfo kPlayerParams[] = {{kParamFile, "TKF File"}};
constexpr float kInversePi = 0.31831014f;
constexpr float kHalfTurnDegrees = 180.0f;

}  // namespace

const EffectClassRow TKFPlayerEffect::kClass = {
    "TKFPlayerEffect", kPlainEffect, "Player of TKF Files", kPlayerParams, 0, MakeEffect<TKFPlayerEffect>,
};
const EffectClassRow TKFTimeEffect::kClass = {
    "TKFTimeEffect",           kPlainEffect, "Player of TKF Files with synchro on time", kPlayerParams, 1,
    MakeEffect<TKFTimeEffect>,
};

TKFPlayerEffect::TKFPlayerEffect() : TKFPlayerEffect(kClass) {}
TKFPlayerEffect::TKFPlayerEffect(const EffectClassRow& row) : CBuiltinEffect(row) {}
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

int TKFPlayerEffect::Draw(TKSurface&, const CPartTime& time) {
  if (!scene) return kOk;
  if (!scene->cameras().empty()) {
    const float radians = scene->cameras().front()->fieldOfView();
    device->setFieldOfView(radians * kInversePi * kHalfTurnDegrees);
  }
  sceneTime = SceneTime(PlayedSeconds(time));
  scene->update(sceneTime);
  return scene->render(device);
}

TKFTimeEffect::TKFTimeEffect() : TKFPlayerEffect(kClass) {}

float TKFTimeEffect::PlayedSeconds(const CPartTime& time) const {
  const float elapsed = time.current - time.start;
  return GetSynchroValue(0) + elapsed;
}
