// The player's authoring and playback workflow: pause, seek, restart,
// reload (on R or when the script changes), start time, loop and the
// render profile.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/demo_files.h"
#include "app/player.h"
#include "app/profile_report.h"
#include "app/scene_viewer.h"
#include "core/error_log.h"
#include "demo/demo.h"
#include "demo/music_part.h"
#include "demo/part.h"
#include "demo/render_profile.h"
#include "engine/engine.h"
#include "platform/event_pump.h"
#include "platform/tick_clock.h"
#include "render/render_device.h"
#include "surface/surface.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Count(int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

}  // namespace

void CPlayer::InitPlayback() {
  // A scene alone plays its animation over and over.
  if (!options_.scene.empty()) options_.playback.atEnd = AtEnd::kLoop;
  if (!options_.playback.keys.empty() && !ParseKeyScript(options_.playback.keys, &keys_))
    std::fprintf(stderr, "demoplayer: ignoring unreadable --keys\n");
  if (options_.profile) profile_ = std::make_unique<CRenderProfile>();
}

void CPlayer::StartProfile() {
  // A reload builds new parts, layers and effects (at addresses the old ones
  // may have had): the table covers the demo that played last, from its load.
  if (!profile_) return;
  profile_->Reset();
  if (engine_) Demo()->SetProfile(profile_.get());
}

void CPlayer::ReportProfile() {
  if (!profile_) return;
  std::fputs(ProfileReport(*profile_, Demo()).c_str(), stdout);
  std::fflush(stdout);
}

void CPlayer::StartPlayback() {
  // The scene viewer shows its info line from the start (I hides it).
  if (viewer_ && !presenter_.ShowsInfo()) presenter_.ToggleInfo();
  controls_.Attach(Demo());
  if (options_.playback.start > 0.0f) controls_.Seek(options_.playback.start);
  if (options_.scene.empty()) lastGoodScript_ = ReadWhole(options_.script);
  if (options_.playback.watch) WatchDemoFiles();
  SetLoopPart();
}

void CPlayer::SetLoopPart() {
  if (options_.playback.loopPart.empty() || !engine_) return;
  for (const auto* list : {&Demo()->Visual1Parts(), &Demo()->Visual2Parts()})
    for (const auto& part : *list)
      if (part->hasName && part->name == options_.playback.loopPart && part->time.end > part->time.start) {
        controls_.LoopBetween(part->time.start, part->time.end);
        return;
      }
  std::fprintf(stderr, "demoplayer: warning: no part is named '%s' (--loop-part); playing the whole demo\n",
               options_.playback.loopPart.c_str());
  options_.playback.loopPart.clear();
}

void CPlayer::WatchDemoFiles() {
  std::vector<std::string> files{SourcePath()};
  if (engine_)
    for (const std::string& file : DemoFiles(*Demo()))
      if (file != SourcePath()) files.push_back(file);
  watch_.Watch(files);
}

bool CPlayer::Reload() {
  // Keys that arrive while the new script loads do not start another load.
  if (reloading_) return true;
  reloading_ = true;
  // Nothing of a reload may wait for a click: its errors come to the message line.
  const bool caught = messageLine_.CatchesBoxes();
  messageLine_.CatchBoxes();
  messageLine_.Clear();
  const float time = controls_.Time();
  const bool paused = controls_.Paused();
  controls_.Attach(nullptr);
  const std::string script = options_.scene.empty() ? ReadWhole(options_.script) : std::string();
  LoadResult result = LoadDemo(options_.script.c_str());
  const std::string why = messageLine_.Text();
  if (result == kLoadFailed && !lastGoodScript_.empty()) {
    // The changed script does not load (the error box said why): go on with
    // the last one that did, from a copy beside it so its files are found.
    const std::string previous = options_.script + ".last";
    {
      std::ofstream out(previous, std::ios::binary);
      out.write(lastGoodScript_.data(), static_cast<std::streamsize>(lastGoodScript_.size()));
    }
    result = LoadDemo(previous.c_str());
    std::remove(previous.c_str());
    if (result == kLoaded) {
      std::fprintf(stderr, "demoplayer: %s does not load; playing on with the previous version\n",
                   options_.script.c_str());
      messageLine_.Set("Reload failed; playing the previous version: " + why);
    }
  } else if (result == kLoaded) {
    lastGoodScript_ = script;
  }
  reloading_ = false;
  redraw_ = true;
  if (!caught) messageLine_.ReleaseBoxes();
  if (result != kLoaded) {
    // Nothing to play. A watching player waits for the files to change
    // again; otherwise the run ends.
    engine_.reset();
    if (options_.playback.watch) {
      std::fprintf(stderr, "demoplayer: %s does not load, nor its previous version; waiting for a change\n",
                   SourcePath().c_str());
      messageLine_.Set("Reload failed; waiting for a change: " + why);
      return true;  // still watching the files of the demo that last played
    }
    pump_->PostQuit();
    return false;
  }
  if (options_.playback.watch) WatchDemoFiles();
  if (viewer_) {
    std::fprintf(stderr, "demoplayer: reloaded %s\n", SourcePath().c_str());
    return true;
  }
  controls_.Attach(Demo(), paused);
  controls_.Seek(time);
  SetLoopPart();
  std::fprintf(stderr, "demoplayer: reloaded %s (%s, %s, %s, %s) at %.2f s\n", SourcePath().c_str(),
               Count(Demo()->Count(kListVisual1Parts), "visual1 part").c_str(),
               Count(Demo()->Count(kListVisual2Parts), "visual2 part").c_str(),
               Count(Demo()->Count(kListTransitions), "transition").c_str(),
               Count(Demo()->Count(kListMusicParts), "music part").c_str(), static_cast<double>(time));
  return true;
}

void CPlayer::HandlePlaybackKey(AppKey key) {
  if (controls_.HandleKey(key, options_.fps)) return;
  if (key == AppKey::kR && !Reload()) frameFailed_ = true;
}

bool CPlayer::WatchDue() {
  // A headless run looks every frame, so that what it sees depends on frames
  // only; a window looks five times a second.
  if (options_.headless) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastWatch_ < std::chrono::milliseconds(200)) return false;
  lastWatch_ = now;
  return true;
}

bool CPlayer::BeforeFrame() {
  // The virtual clock shows this frame's time already, so that a loop
  // lands exactly on 0.
  if (virtualClock_) virtualClock_->SetFrame(frame_);
  if (options_.playback.watch && WatchDue() && watch_.Changed() && !Reload()) return false;
  AtTheEnd();
  return true;
}

void CPlayer::AtTheEnd() {
  if (controls_.WrapLoop()) return;
  switch (options_.playback.atEnd) {
    case AtEnd::kLoop:
      controls_.LoopIfEnded();
      break;
    case AtEnd::kHold:
      controls_.HoldIfEnded();
      break;
    case AtEnd::kExit:  // the frame loop ends before drawing
    case AtEnd::kPlayOn:
      break;
  }
}

void CPlayer::AfterFrame() {
  controls_.AfterFrame();
  if (!captures_.AddVideoFrame(device_->frame())) frameFailed_ = true;
}
