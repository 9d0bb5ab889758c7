/*
 * Forwards opening, loading and playing to one owned demo and flattens what was read into timeline
 * entries. Each way of opening first makes sure the built-in classes are registered, then hands
 * the demo a path or script bytes, text being compiled to bytes on the way. Loading advances in
 * steps through a progress record that the caller owns.
 */
#include "engine/engine.h"

#include <utility>

#include "core/error_log.h"
#include "demo/class_registry.h"
#include "demo/demo.h"
#include "demo/music_part.h"
#include "demo/part.h"
#include "demo/synchro.h"
#include "effects/builtin_classes.h"
#include "script/pld_text.h"

namespace {

constexpr const char* kLaneVisual1 = "visual1";
constexpr const char* kLaneVisual2 = "visual2";
constexpr const char* kLaneTransition = "transition";
constexpr const char* kLaneMusic = "music";
constexpr const char* kLaneSynchro = "synchro";

void AddTimed(const char* lane, size_t index, const char* label, const CPartTime& time,
              std::vector<TimelineEntry>* entries) {
  entries->push_back({lane, static_cast<int>(index), label && *label ? label : "(unnamed)", time.start, time.end, {}});
}

}  // namespace

CEngine::CEngine() : demo_(std::make_unique<CDemoSoft>()) {}

// Takes ownership; the demo must not be null, since the other methods dereference it unchecked.
CEngine::CEngine(std::unique_ptr<CDemoSoft> demo) : demo_(std::move(demo)) {}

// Defined here because the header only forward-declares CDemoSoft, and unique_ptr needs the
// complete type to delete it.
CEngine::~CEngine() = default;

int CEngine::RegisterClasses() {
  if (registered_) return kOk;
  const int result = demo_->RegisterClasses(RegisterBuiltinClasses);
  // Set only on success, so after a failure the next opening tries the registration again.
  registered_ = result == kOk;
  return result;
}

int CEngine::OpenFile(const char* path) {
  const int registered = RegisterClasses();
  if (registered != kOk) return registered;
  return demo_->ReadScript(path);
}

int CEngine::OpenBytes(std::vector<uint8_t> script, const char* name) {
  const int registered = RegisterClasses();
  if (registered != kOk) return registered;
  return demo_->ReadScriptData(std::move(script), name);
}

int CEngine::OpenText(const std::string& text, const char* name, ScriptDiagnostics* diagnostics) {
  const int registered = RegisterClasses();
  if (registered != kOk) return registered;
  std::vector<uint8_t> script;
  // The return value alone decides, so warnings do not stop the script. diagnostics must not be
  // null.
  if (!pld::Compile(text, name, &script, &diagnostics->problems, &diagnostics->warnings)) return kFailed;
  return demo_->ReadScriptData(std::move(script), name);
}

int CEngine::LoadStep(CRenderDevice* device, LoadProgress* progress) { return demo_->InitStep(device, progress); }

int CEngine::Load(CRenderDevice* device, LoadProgress* progress, int maxSteps) {
  int result = kOk;
  // done is tested before the first step, so a finished progress record or a maxSteps of 0 runs
  // nothing and returns kOk.
  for (int step = 0; !progress->done && result == kOk && step < maxSteps; ++step)
    result = demo_->InitStep(device, progress);
  return result;
}

int CEngine::RenderAt(float t) { return demo_->UpdateAndRenderAt(t); }

int CEngine::RenderNow() { return demo_->UpdateAndRender(); }

std::vector<TimelineEntry> CEngine::Timeline() const {
  std::vector<TimelineEntry> entries;
  const auto& visual1 = demo_->Visual1Parts();
  for (size_t i = 0; i < visual1.size(); ++i) AddTimed(kLaneVisual1, i, visual1[i]->Name(), visual1[i]->time, &entries);
  const auto& visual2 = demo_->Visual2Parts();
  for (size_t i = 0; i < visual2.size(); ++i) AddTimed(kLaneVisual2, i, visual2[i]->Name(), visual2[i]->time, &entries);
  const auto& transitions = demo_->Transitions();
  for (size_t i = 0; i < transitions.size(); ++i)
    AddTimed(kLaneTransition, i, transitions[i]->ClassNameText(), transitions[i]->time, &entries);
  const auto& music = demo_->MusicParts();
  for (size_t i = 0; i < music.size(); ++i) AddTimed(kLaneMusic, i, music[i]->Name(), music[i]->time, &entries);
  const auto& synchros = CClassRegistry::Instance()->Synchros();
  for (size_t i = 0; i < synchros.size(); ++i) {
    const CSynchro& s = *synchros[i];
    CPartTime span;
    if (!s.positions.empty()) {
      span.start = s.positions.front();
      // Relies on the positions being in ascending order: events at 4, 8 and 12 with a period of 2
      // span 4 to 14.
      span.end = s.positions.back() + s.period;
    }
    AddTimed(kLaneSynchro, i, s.name.c_str(), span, &entries);
    // back() is the entry AddTimed has just pushed, so this has to follow that call.
    entries.back().events = s.positions;
  }
  return entries;
}
