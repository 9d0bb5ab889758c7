/*
 * Builds in memory the script of a demo that shows a single scene file. BuildSceneScript loads the
 * file to learn its length, fills one part with one layer of three effects, and saves that part as
 * a single chunk. A failed step returns false, and the bytes are handed over only at the very end.
 */
#include "app/scene_script.h"

#include <stdio.h>

#include <cstdlib>
#include <memory>

#include "core/error_log.h"
#include "core/stream.h"
#include "demo/class_registry.h"
#include "demo/effect.h"
#include "demo/param_value.h"
#include "demo/part.h"
#include "demo/script_records.h"
#include "scene/null_scene.h"

namespace {

// An effect of a registered class, null (logged) when the class is unknown.
EffectPtr NewEffect(const char* className) {
  ClassDesc* desc = FindClassDesc(className);
  // The kind is checked before the cast, since static_cast would accept an object of another kind
  // of class unchecked.
  EffectPtr effect(desc && desc->ClassKind() == kEffectClass ? static_cast<CEffect*>(desc->Create()) : nullptr);
  if (!effect) {
    AddError(0, FormatText("demoplayer : class %s is not available", className));
    return nullptr;
  }
  effect->classDesc = desc;
  return effect;
}

std::unique_ptr<CLayer> SceneLayer(const std::string& tkfPath) {
  EffectPtr clear = NewEffect("BufferClearEffect");
  EffectPtr clearDepth = NewEffect("BufferClearZEffect");
  EffectPtr player = NewEffect("TKFPlayerEffect");
  // One missing class gives up the whole layer.
  if (!clear || !clearDepth || !player) return nullptr;
  auto colour = std::make_unique<CColorValue>();
  colour->value = kSceneBackground;
  clear->parameters.push_back(std::move(colour));
  auto file = std::make_unique<CStringValue>(kParamFile);
  file->value = tkfPath;
  player->parameters.push_back(std::move(file));

  auto layer = std::make_unique<CLayerSoft>();
  layer->name = "scene";
  layer->hasName = true;
  // Both clears go in ahead of the player.
  layer->effects.push_back(std::move(clear));
  layer->effects.push_back(std::move(clearDepth));
  layer->effects.push_back(std::move(player));
  return layer;
}

}  // namespace

float SceneSeconds(int32_t frameCount, int32_t frameRate) {
  // Also keeps a zero rate out of the division; 90 frames at 30 give 3 seconds.
  if (frameCount <= 0 || frameRate <= 0) return kStillSceneSeconds;
  return static_cast<float>(frameCount) / static_cast<float>(frameRate);
}

bool BuildSceneScript(const std::string& tkfPath, SceneScript* script) {
  CNullScene scene;
  if (scene.load(tkfPath.c_str()) != 0) return false;
  // Set before the later steps, so a false return can leave a new length beside the old bytes.
  script->seconds = SceneSeconds(scene.frameCount(), scene.frameRate());

  CPartSoft part;
  part.SetName(tkfPath.c_str());
  part.time.start = 0.0f;
  part.time.end = script->seconds;
  std::unique_ptr<CLayer> layer = SceneLayer(tkfPath);
  if (!layer) return false;
  part.layers.push_back(std::move(layer));

  std::optional<std::vector<uint8_t>> bytes = SaveToBytes([&part](FileSaver& saver) {
    saver.FSBeginChunk(kRecordVisual1Part);
    part.Save(saver);
    saver.FSEndChunk();
  });
  if (!bytes) {
    AddError(0, "demoplayer : Cannot allocate the scene's script");
    return false;
  }
  script->bytes = std::move(*bytes);
  return true;
}
