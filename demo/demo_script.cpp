// The demo's loading: the plug-in step, the script reader and the
// step-by-step initialisation.

#include <cstdio>
#include <new>
#include <string>

#include "core/error_log.h"
#include "core/stream.h"
#include "demo/class_registry.h"
#include "demo/demo.h"
#include "demo/load_budget.h"
#include "demo/music_part.h"
#include "demo/part.h"
#include "demo/script_records.h"
#include "demo/synchro.h"
#include "demo/timer.h"
#include "render/render_device.h"
#include "sound/sound_manager.h"

namespace {

// One item per call, so the loading screen can redraw: initialises item
// *index with `init` and moves on; past the end (or at a negative index)
// marks the list done.
template <typename List, typename Init>
int InitNext(List& list, int32_t* index, uint8_t* done, Init init) {
  // With three items, three calls initialise one each and the third also sets done; an empty list
  // is done on the first call, without calling init.
  if (*index >= 0 && static_cast<size_t>(*index) < list.size()) {
    const int r = init(*list[static_cast<size_t>(*index)]);
    // The index stays put on failure, so it still names the failed item and a repeated call tries
    // that item again.
    if (r != 0) return r;
    *index += 1;
  }
  if (*index < 0 || static_cast<size_t>(*index) >= list.size()) *done = 1;
  return 0;
}

// What the initialisation step at `progress` creates, for messages.
std::string InitStage(const LoadProgress* progress) {
  // The flags are tested in the order InitStep works through them, so the first unset one names
  // the step that was running.
  if (!progress->soundReady) return "the sound manager and the visual2 device";
  if (!progress->visual1Done) return "visual1 part " + std::to_string(progress->visual1Index);
  if (!progress->transitionsDone) return "transition " + std::to_string(progress->transitionIndex);
  if (!progress->visual2Done) return "visual2 part " + std::to_string(progress->visual2Index);
  if (!progress->audioDone) return "the music";
  return "the radial tables";
}

}  // namespace

int CDemo::RegisterClasses(ClassRegistrar registrar) {
  // Set before anything can fail, so ~CDemo destroys the registry even after a failed plug-in
  // step.
  registryOwner_ = true;
  char path[1024];
  // LoadPlugins lists no directory, so the path matters only for the error text; snprintf cuts one
  // that is too long and still terminates it.
  std::snprintf(path, sizeof path, "%s\\Plugins\\", TKError::Instance()->GetCurrentDirectory());
  const int v = CClassRegistry::Instance()->Classes().LoadPlugins(path, registrar);
  if (v != 0) {
    AddError(v, FormatText("LibDemo : Cannot load plugins from \"%s\" directory", path));
    return kPluginStepFailed;
  }
  return kOk;
}

// A script can name more than memory holds: allocation failures end the
// read (and each initialisation step) with the failure code and a message.
int CDemo::ReadScript(const char* path) {
  CStream stream;
  if (stream.Open(path, "NOTHING") != 0) {
    AddError(0, FormatText("LibDemo : Cannot open pld file %s", path));
    return kReadFailure;
  }
  return ReadRecords(stream, path);
}

int CDemo::ReadScriptData(std::vector<uint8_t> data, const char* name) {
  CStream stream;
  // The bytes are moved, not copied, and the local stream frees them when reading ends.
  stream.SetData(std::move(data));
  return ReadRecords(stream, name);
}

// The try covers the whole body, so an allocation that fails inside a nested reader also ends here
// as a result code. Records stored before a failure stay in their lists.
int CDemo::ReadRecords(CStream& stream, const char* path) try {
  // Each pass takes one top-level record. Fewer than eight remaining bytes end the loop without an
  // error.
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kRecordVisual1Part:
      case kRecordVisual2Part: {
        const bool first = stream.ChunkId() == kRecordVisual1Part;
        const char* context =
            first ? "LibDemo : Cannot read part on visual1 layer" : "LibDemo : Cannot read part on visual2 layer";
        std::unique_ptr<CPart> part;
        int r = CreatePart(&part);
        // Success without a part counts as a failure, so the Read below has an object to work on.
        if (r == 0 && !part) r = kFailed;
        if (r == 0) r = part->Read(stream);
        if (r != 0) {
          AddError(r, context);
          return r;
        }
        (first ? visual1_ : visual2_).push_back(std::move(part));
        break;
      }
      case kRecordTransition: {
        TransitionPtr transition;
        const int r = CreateTransition(stream, &transition);
        // The transition may be partly read here; returning frees it, since it joins the list only
        // on success.
        if (r != 0) {
          AddError(r, "LibDemo : Cannot read transition");
          return r;
        }
        transitions_.push_back(std::move(transition));
        break;
      }
      case kRecordMusicPart: {
        auto music = std::make_unique<CMusicPart>();
        const int r = music->Read(stream);
        if (r != 0) {
          AddError(r, "LibDemo : Cannot read music part");
          return r;
        }
        musicParts_.push_back(std::move(music));
        break;
      }
      case kRecordSynchro: {
        auto synchro = std::make_unique<CSynchro>();
        const int r = synchro->Read(stream);
        if (r != 0) {
          AddError(r, "LibDemo : Cannot read synchro");
          return r;
        }
        // Synchros belong to the registry, not to the demo. Instance creates the registry if
        // needed, but only RegisterClasses makes this demo the one that destroys it.
        CClassRegistry::Instance()->Synchros().push_back(std::move(synchro));
        break;
      }
      default:
        // An unknown record is no error: CloseChunk skips its body.
        break;
    }
    // Moves to the end of the record however much its reader consumed, provided the reader closed
    // the chunks it opened itself.
    stream.CloseChunk();
  }
  stream.Close();
  return kOk;
} catch (const std::bad_alloc&) {
  AddError(kFailed, FormatText("LibDemo : Cannot allocate memory for the script %s", path));
  return kFailed;
}

// Each call does one step, chosen by the first flag in progress that is still unset, so the caller
// must pass the same progress object until done is set.
int CDemo::InitStep(CRenderDevice* device, LoadProgress* progress) try {
  if (!device) {
    AddError(1, "LibDemo : Device is NULL");
    return kFailed;
  }
  // The handler at the end passes progress to InitStage, which reads it, so no step may run with a
  // null one.
  if (!progress) return kFailed;

  if (!progress->soundReady) {
    // Checked once the script lists are filled and before sound, clock or second device exist; any
    // result but kOk ends the step with nothing created.
    const int budget =
        CLoadBudget::Check(visual1_, visual2_, musicParts_, device->frame().width, device->frame().height);
    if (budget != kOk) return budget;
    soundManager_ = std::make_unique<CSoundManager>();
    // Without sound the demo still plays.
    if (soundManager_->Init() != 0) soundManager_.reset();
    clock_ = std::make_unique<CTimer>();
    // Must come before the two calls below: CDemoSoft copies this pointer in one and takes the
    // frame size from it in the other.
    visual1Device_ = device;
    int r = SetVisual1Device();
    if (r != 0) return r;
    r = CreateVisual2Device();
    if (r != 0) return r;
    if (!visual2Device_) return kFailed;
    // Set only after the whole step succeeded, so a call after a failure starts again at the
    // budget check.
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
    // All music parts are initialised in one call, unlike the lists above. The manager pointer is
    // null when sound failed to start, so CMusicPart::Init has to cope with null.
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
  // Flags and indexes change only after success, so progress still describes the step that ran out
  // of memory.
  AddError(kFailed, FormatText("LibDemo : Cannot allocate memory for %s", InitStage(progress).c_str()));
  return kFailed;
}

int CDemo::Count(int selector) const {
  switch (selector) {
    case kListVisual1Parts:
      return static_cast<int>(visual1_.size());
    case kListVisual2Parts:
      return static_cast<int>(visual2_.size());
    case kListTransitions:
      return static_cast<int>(transitions_.size());
    case kListMusicParts:
      return static_cast<int>(musicParts_.size());
    default:
      return -1;
  }
}
