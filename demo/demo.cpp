#include "demo/demo.h"

#include <cstdio>
#include <new>
#include <string>

#include "core/error_log.h"
#include "core/stream.h"
#include "demo/class_registry.h"
#include "demo/load_budget.h"
#include "demo/music_part.h"
#include "demo/part.h"
#include "demo/synchro.h"
#include "demo/timer.h"
#include "render/render_device.h"
#include "sound/sound_manager.h"

namespace {

constexpr uint32_t kNoPartColour = 0x282828;

// Index of the first element whose span contains t, or -1.
template <class List, class TimeOf>
int FirstContaining(const List& list, float t, TimeOf timeOf) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (timeOf(*list[i]).Contains(t)) return static_cast<int>(i);
  }
  return -1;
}

// One item per call, so the loading screen can redraw: initialises item
// *index with `init` and moves on; past the end (or at a negative index)
// marks the list done.
template <typename List, typename Init>
int InitNext(List& list, int32_t* index, uint8_t* done, Init init) {
  if (*index >= 0 && static_cast<size_t>(*index) < list.size()) {
    const int r = init(*list[static_cast<size_t>(*index)]);
    if (r != 0) return r;
    *index += 1;
  }
  if (*index < 0 || static_cast<size_t>(*index) >= list.size()) *done = 1;
  return 0;
}

// What the initialisation step at `progress` creates, for messages.
std::string InitStage(const LoadProgress* progress) {
  if (!progress->soundReady) return "the sound manager and the visual2 device";
  if (!progress->visual1Done) return "visual1 part " + std::to_string(progress->visual1Index);
  if (!progress->transitionsDone) return "transition " + std::to_string(progress->transitionIndex);
  if (!progress->visual2Done) return "visual2 part " + std::to_string(progress->visual2Index);
  if (!progress->audioDone) return "the music";
  return "the radial tables";
}

}  // namespace

CDemo::CDemo() = default;

CDemo::~CDemo() {
  visual2Device_ = nullptr;
  soundManager_.reset();
  visual1_.clear();
  visual2_.clear();
  transitions_.clear();
  musicParts_.clear();
  clock_.reset();
  if (registryOwner_) CClassRegistry::Destroy();
}

int CDemo::RegisterClasses() {
  registryOwner_ = true;
  char path[1024];
  std::snprintf(path, sizeof path, "%s\\Plugins\\", TKError::Instance()->GetCurrentDirectory());
  const int v = CClassRegistry::Instance()->Classes().LoadPlugins(path);
  if (v != 0) {
    AddError(v, FormatText("LibDemo : Cannot load plugins from \"%s\" directory", path));
    return kPluginStepFailed;
  }
  return kOk;
}

// A script can name more than memory holds: allocation failures end the
// read (and each initialisation step) with the failure code and a message.
int CDemo::ReadScript(const char* path) try {
  CStream stream;
  if (stream.Open(path, "NOTHING") != 0) {
    AddError(0, FormatText("LibDemo : Cannot open pld file %s", path));
    return kReadFailure;
  }
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case 0:
      case 1: {
        const bool first = stream.ChunkId() == 0;
        const char* context =
            first ? "LibDemo : Cannot read part on visual1 layer" : "LibDemo : Cannot read part on visual2 layer";
        std::unique_ptr<CPart> part;
        int r = CreatePart(&part);
        if (r == 0 && !part) r = kFailed;
        if (r == 0) r = part->Read(stream);
        if (r != 0) {
          AddError(r, context);
          return r;
        }
        (first ? visual1_ : visual2_).push_back(std::move(part));
        break;
      }
      case 2: {
        TransitionPtr transition;
        const int r = CreateTransition(stream, &transition);
        if (r != 0) {
          AddError(r, "LibDemo : Cannot read transition");
          return r;
        }
        transitions_.push_back(std::move(transition));
        break;
      }
      case 3: {
        auto music = std::make_unique<CMusicPart>();
        const int r = music->Read(stream);
        if (r != 0) {
          AddError(r, "LibDemo : Cannot read music part");
          return r;
        }
        musicParts_.push_back(std::move(music));
        break;
      }
      case 4: {
        auto synchro = std::make_unique<CSynchro>();
        const int r = synchro->Read(stream);
        if (r != 0) {
          AddError(r, "LibDemo : Cannot read synchro");
          return r;
        }
        CClassRegistry::Instance()->Synchros().push_back(std::move(synchro));
        break;
      }
      default:
        break;
    }
    stream.CloseChunk();
  }
  stream.Close();
  return kOk;
} catch (const std::bad_alloc&) {
  AddError(kFailed, FormatText("LibDemo : Cannot allocate memory for the script %s", path));
  return kFailed;
}

int CDemo::InitStep(CRenderDevice* device, LoadProgress* progress) try {
  if (!device) {
    AddError(1, "LibDemo : Device is NULL");
    return kFailed;
  }
  if (!progress) return kFailed;

  if (!progress->soundReady) {
    const int budget = CLoadBudget::Check(visual1_, visual2_, musicParts_, device->frame().width,
                                          device->frame().height);
    if (budget != kOk) return budget;
    soundManager_ = std::make_unique<CSoundManager>();
    // Without sound the demo still plays.
    if (soundManager_->Init() != 0) soundManager_.reset();
    clock_ = std::make_unique<CTimer>();
    visual1Device_ = device;
    int r = SetVisual1Device();
    if (r != 0) return r;
    r = CreateVisual2Device();
    if (r != 0) return r;
    if (!visual2Device_) return kFailed;
    progress->soundReady = 1;
    return kOk;
  }

  if (!progress->visual1Done)
    return InitNext(visual1_, &progress->visual1Index, &progress->visual1Done,
                    [this](CPart& part) { return part.Init(visual1Device_); });

  if (!progress->transitionsDone)
    return InitNext(transitions_, &progress->transitionIndex, &progress->transitionsDone,
                    [this](CTransition& transition) { return transition.InitDevices(visual1Device_, visual2Device_); });

  if (!progress->visual2Done)
    return InitNext(visual2_, &progress->visual2Index, &progress->visual2Done,
                    [this](CPart& part) { return part.Init(visual2Device_); });

  if (!progress->audioDone) {
    for (const auto& music : musicParts_) {
      const int r = music->Init(soundManager_.get());
      if (r != 0) return r;
    }
    progress->audioDone = 1;
    return kOk;
  }

  if (!progress->done) {
    const int r = FinishInit();
    if (r != 0) return r;
    progress->done = 1;
  }
  return kOk;
} catch (const std::bad_alloc&) {
  AddError(kFailed, FormatText("LibDemo : Cannot allocate memory for %s", InitStage(progress).c_str()));
  return kFailed;
}

int CDemo::Count(int selector) const {
  switch (selector) {
    case 0:
      return static_cast<int>(visual1_.size());
    case 1:
      return static_cast<int>(visual2_.size());
    case 2:
      return static_cast<int>(transitions_.size());
    case 3:
      return static_cast<int>(musicParts_.size());
    default:
      return -1;
  }
}

void CDemo::Stop() {
  if (clock_) clock_->Stop();
  if (soundManager_) soundManager_->Stop();
  playState_ = 0;
}

void CDemo::Start() {
  if (clock_) clock_->Start();
  if (soundManager_) {
    soundManager_->SetTime(clock_ ? static_cast<int>(clock_->Elapsed()) : 0);
    soundManager_->Play();
  }
  playState_ = 2;
}

int CDemo::UpdateAndRender() {
  float t = 0.0f;
  if (clock_) t = static_cast<float>(clock_->Elapsed()) * 0.001f;
  return UpdateAndRenderAt(t);
}

int CDemo::UpdateAndRenderAt(float t) {
  currentTime_ = t;
  for (const auto& part : visual1_) part->time.Update(t);
  for (const auto& transition : transitions_) transition->time.Update(t);
  for (const auto& part : visual2_) part->time.Update(t);
  for (const auto& music : musicParts_) music->time.Update(t);

  const int previousMusic = currentMusic_;
  auto partTime = [](const CPart& part) -> const CPartTime& { return part.time; };
  currentVisual1_ = FirstContaining(visual1_, t, partTime);
  currentTransition_ = FirstContaining(transitions_, t, [](const CTransition& tr) -> const CPartTime& { return tr.time; });
  currentVisual2_ = FirstContaining(visual2_, t, partTime);
  currentMusic_ = FirstContaining(musicParts_, t, [](const CMusicPart& m) -> const CPartTime& { return m.time; });
  UpdateMusic(previousMusic);

  if (CClassRegistry::Exists()) {
    for (const auto& synchro : CClassRegistry::Instance()->Synchros()) synchro->Update(t);
  }
  return Render();
}

void CDemo::UpdateMusic(int previousMusic) {
  if (!soundManager_) return;
  if (currentMusic_ < 0) {
    soundManager_->Select(-1);
    return;
  }
  const CMusicPart& music = *musicParts_[static_cast<size_t>(currentMusic_)];
  if (currentMusic_ == previousMusic) {
    soundManager_->Select(music.SoundItem());
    return;
  }
  soundManager_->Stop();
  soundManager_->Select(music.SoundItem());
  const float elapsed = music.time.current - music.time.start;
  soundManager_->SetTime(static_cast<int>(elapsed * 1000.0f));
  if (playState_ == 2) {
    soundManager_->Play();
  } else {
    soundManager_->Stop();
  }
}

CDemoSoft::CDemoSoft() = default;

CDemoSoft::~CDemoSoft() {
  visual2Device_ = nullptr;
  visual2Ref_ = nullptr;
  // The parts and transitions hold plain pointers to it; none of their
  // destructors draws, so the device can go first.
  ownedVisual2_.reset();
}

int CDemoSoft::FinishInit() {
  if (visual1Device_) visual1Device_->frame().BuildRadialTable();
  if (visual2Device_) visual2Device_->frame().BuildRadialTable();
  return kOk;
}

int CDemoSoft::Render() {
  if (!visual1Device_) return kFailed;
  CPart* first = currentVisual1_ >= 0 ? visual1_[static_cast<size_t>(currentVisual1_)].get() : nullptr;
  CPart* second = currentVisual2_ >= 0 ? visual2_[static_cast<size_t>(currentVisual2_)].get() : nullptr;
  CTransition* transition =
      currentTransition_ >= 0 ? transitions_[static_cast<size_t>(currentTransition_)].get() : nullptr;

  if (!first && !second) {
    visual1Device_->frame().Fill(kNoPartColour);
  } else if (!first || !second || !transition || !visual2Device_) {
    // One part alone, or both without a transition: visual2 is not drawn then.
    CPart* only = first ? first : second;
    only->Attach(visual1Device_);
    only->Render();
  } else {
    // The part that starts strictly earlier is the base picture.
    const bool firstIsBase = first->time.start < second->time.start;
    (firstIsBase ? first : second)->Attach(visual1Device_);
    (firstIsBase ? second : first)->Attach(visual2Device_);
    first->Render();
    second->Render();
    transition->Compose(visual1Device_);
  }
  visual1Device_->clearBorder();
  return kOk;
}

int CDemoSoft::SetVisual1Device() {
  visual1Ref_ = visual1Device_;
  return visual1Ref_ ? kOk : kFailed;
}

int CDemoSoft::AdoptVisual2Device() {
  visual2Ref_ = visual2Device_;
  return visual2Ref_ ? kOk : kFailed;
}

int CDemoSoft::CreatePart(std::unique_ptr<CPart>* part) {
  *part = std::make_unique<CPartSoft>();
  return kOk;
}

int CDemoSoft::CreateDefaultTransition(TransitionPtr* transition) {
  transition->reset(new CDefaultTransition());
  return kOk;
}

int CDemoSoft::CreateVisual2Device() {
  if (!visual1Device_ || visual2Device_) return kDeviceConflict;
  const CTexture& frame = visual1Device_->frame();
  ownedVisual2_ = std::make_unique<CRenderDevice>(frame.width, frame.height);
  ownedVisual2_->init();
  visual2Device_ = ownedVisual2_.get();
  visual2Ref_ = visual2Device_;
  return kOk;
}
