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

constexpr float kSeekStep = 5.0f;       // seconds per arrow key
constexpr float kShortSeekStep = 1.0f;  // seconds per Page Up or Page Down

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Count(int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

}  // namespace

void CPlayer::InitPlayback() {
  // A scene alone plays its animation over and over.
  if (!options_.scene.empty()) options_.playback.loop = true;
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
  controls_.Attach(Demo());
  if (options_.playback.start > 0.0f) controls_.Seek(options_.playback.start);
  if (options_.scene.empty()) lastGoodScript_ = ReadWhole(options_.script);
  if (options_.playback.watch) WatchDemoFiles();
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
  const float time = controls_.Time();
  const bool paused = controls_.Paused();
  controls_.Attach(nullptr);
  const std::string script = options_.scene.empty() ? ReadWhole(options_.script) : std::string();
  LoadResult result = LoadDemo(options_.script.c_str());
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
    if (result == kLoaded)
      std::fprintf(stderr, "demoplayer: %s does not load; playing on with the previous version\n",
                   options_.script.c_str());
  } else if (result == kLoaded) {
    lastGoodScript_ = script;
  }
  reloading_ = false;
  if (result != kLoaded) {
    // Nothing to play. A watching player waits for the files to change
    // again; otherwise the run ends.
    engine_.reset();
    if (options_.playback.watch) {
      std::fprintf(stderr, "demoplayer: %s does not load, nor its previous version; waiting for a change\n",
                   SourcePath().c_str());
      return true;  // still watching the files of the demo that last played
    }
    pump_->PostQuit();
    return false;
  }
  if (options_.playback.watch) WatchDemoFiles();
  controls_.Attach(Demo(), paused);
  controls_.Seek(time);
  std::fprintf(stderr, "demoplayer: reloaded %s (%s, %s, %s, %s) at %.2f s\n", SourcePath().c_str(),
               Count(Demo()->Count(kListVisual1Parts), "visual1 part").c_str(),
               Count(Demo()->Count(kListVisual2Parts), "visual2 part").c_str(),
               Count(Demo()->Count(kListTransitions), "transition").c_str(),
               Count(Demo()->Count(kListMusicParts), "music part").c_str(), static_cast<double>(time));
  return true;
}

void CPlayer::HandlePlaybackKey(AppKey key) {
  switch (key) {
    case AppKey::kSpace:
      controls_.TogglePause();
      break;
    case AppKey::kLeft:
      controls_.SeekBy(-kSeekStep);
      break;
    case AppKey::kRight:
      controls_.SeekBy(kSeekStep);
      break;
    case AppKey::kPageUp:
      controls_.SeekBy(kShortSeekStep);
      break;
    case AppKey::kPageDown:
      controls_.SeekBy(-kShortSeekStep);
      break;
    case AppKey::kPeriod:
      controls_.StepFrames(1, options_.fps);
      break;
    case AppKey::kComma:
      controls_.StepFrames(-1, options_.fps);
      break;
    case AppKey::kHome:
      controls_.Restart();
      break;
    case AppKey::kR:
      if (!Reload()) frameFailed_ = true;
      break;
    default:
      break;
  }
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
  if (options_.playback.loop) controls_.LoopIfEnded();
  return true;
}

void CPlayer::AfterFrame() {
  controls_.AfterFrame();
  if (!captures_.AddVideoFrame(device_->frame())) frameFailed_ = true;
}
