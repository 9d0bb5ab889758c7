/*
 * Plays a scene file inside a demo part: the scene is loaded and measured, its memory is booked
 * with the load budget, and only then is it initialised on the device. Each frame turns the part's
 * clock into seconds and the seconds into a looping frame number, then poses and renders the scene
 * there. The virtual seconds step is the one place where the synchro variant differs.
 */
#include "effects/scene_player_effects.h"

#include <cinttypes>
#include <cmath>

#include "core/error_log.h"
#include "demo/load_budget.h"
#include "render_scene/scene_memory.h"
#include "render/render_device.h"
#include "render_scene/soft_scene.h"

namespace {

const ParamInfo kPlayerParams[] = {{kParamFile, "TKF File"}};
constexpr float kInversePi = 0.31831014f;
constexpr float kHalfTurnDegrees = 180.0f;
constexpr uint64_t kMegabyte = uint64_t{1} << 20;

// Rounded up: a scene that does not fit never reads as asking for 0 MB.
uint64_t MegabytesUp(uint64_t bytes) { return (bytes + kMegabyte - 1) / kMegabyte; }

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
TKFPlayerEffect::~TKFPlayerEffect() { CLoadBudget::Release(reservedBytes_); }

int TKFPlayerEffect::Init() {
  const CStringValue* file = FileParam(0);
  if (!file) return kBadParameter;
  CLoadBudget::Release(reservedBytes_);  // a scene loaded before goes now
  // Cleared at once: if the load below fails nothing is booked, and the destructor would otherwise
  // return the old bytes a second time.
  reservedBytes_ = 0;
  scene = std::make_unique<CSoftScene>();
  if (scene->load(file->value.c_str()) != 0 || reserveSceneMemory(file->value.c_str()) != kOk) {
    scene.reset();
    return kResourceNotLoadable;
  }
  loaded = 1;
  // A scene whose init reports a failure still plays what it could set up.
  scene->init(device);
  return kOk;
}

// Before the renderer's initialisation allocates the scene's projectors,
// textures and drawing arrays: they must fit in what the demo has left.
int TKFPlayerEffect::reserveSceneMemory(const char* fileName) {
  SceneMemory memory;
  if (MeasureScene(*scene, fileName, &memory) != 0) return kFailed;
  if (!CLoadBudget::Reserve(memory.Total())) {
    // The need is rounded up and the remainder down, so 10.2 MB wanted with 10.1 MB left reads as
    // 11 against 10, not 10 against 10.
    AddError(kFailed, FormatText("LibTKF : Cannot allocate the scene %s: it asks for %" PRIu64 " MB (%d shadow "
                                 "projectors %" PRIu64 " MB, textures %" PRIu64 " MB, meshes %" PRIu64
                                 " MB) and the demo has %" PRIu64 " MB left of the %" PRIu64 " MB it may use",
                                 fileName, MegabytesUp(memory.Total()), memory.projectorLights,
                                 MegabytesUp(memory.projectorBytes), MegabytesUp(memory.textureBytes),
                                 MegabytesUp(memory.meshBytes), CLoadBudget::Available() / kMegabyte,
                                 CLoadBudget::Limit() / kMegabyte));
    return kFailed;
  }
  reservedBytes_ = memory.Total();
  return kOk;
}

void TKFPlayerEffect::Release() {
  if (!loaded) return;
  scene.reset();
  CLoadBudget::Release(reservedBytes_);
  reservedBytes_ = 0;
  loaded = 0;
}

float TKFPlayerEffect::PlayedSeconds(const CPartTime& time) const { return time.current - time.start; }

float TKFPlayerEffect::SceneTime(float seconds) const {
  if (!scene) return 0.0f;
  const float frames = seconds * static_cast<float>(scene->frameRate());
  // A zero divisor would make fmodf return NaN. With 100 frames at 30 per second, 5 seconds is
  // frame 150, which wraps to 50.
  if (scene->frameCount() <= 0) return frames;
  return fmodf(frames, static_cast<float>(scene->frameCount()));
}

int TKFPlayerEffect::Draw(TKSurface&, const CPartTime& time) {
  if (!scene) return kOk;
  if (!scene->cameras().empty()) {
    const float radians = scene->cameras().front()->fieldOfView();
    // Radians to degrees: 0.7854 x 0.31831 x 180 is about 45.
    device->setFieldOfView(radians * kInversePi * kHalfTurnDegrees);
  }
  sceneTime = SceneTime(PlayedSeconds(time));
  scene->update(sceneTime);
  return scene->render(device);
}

// Inside this class kClass is its own row, which hides the base's, so the base is built with the
// synchro player's description.
TKFTimeEffect::TKFTimeEffect() : TKFPlayerEffect(kClass) {}

float TKFTimeEffect::PlayedSeconds(const CPartTime& time) const {
  const float elapsed = time.current - time.start;
  // The synchro value counts as seconds: a value of 2 with 3 seconds elapsed plays the scene at 5.
  return GetSynchroValue(0) + elapsed;
}
