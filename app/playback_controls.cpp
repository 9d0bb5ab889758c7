#include "app/playback_controls.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo/demo.h"
#include "demo/music_part.h"
#include "demo/part.h"
#include "demo/timer.h"
#include "platform/tick_clock.h"
#include "sound/sound_manager.h"

void CPlaybackControls::Attach(CDemo* demo, bool paused) {
  demo_ = demo;
  paused_ = false;
  if (paused) SetPaused(true);
}

float CPlaybackControls::Time() const {
  if (!demo_ || !demo_->Clock()) return 0.0f;
  return static_cast<float>(demo_->Clock()->Elapsed()) * 0.001f;
}

float CPlaybackControls::EndTime() const {
  if (!demo_) return 0.0f;
  float end = 0.0f;
  for (const auto* list : {&demo_->Visual1Parts(), &demo_->Visual2Parts()})
    for (const auto& part : *list) end = std::max(end, part->time.end);
  return end;
}

void CPlaybackControls::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (!demo_) return;
  CTimer* clock = demo_->Clock();
  CSoundManager* sound = demo_->SoundManager();
  if (paused) {
    if (clock) clock->Pause();
    if (sound) sound->Pause();
  } else {
    if (clock) clock->Start();
    if (sound) sound->Play();
  }
}

void CPlaybackControls::TogglePause() { SetPaused(!paused_); }

void CPlaybackControls::Seek(float seconds) {
  if (!demo_ || !demo_->Clock()) return;
  if (!(seconds > 0.0f)) seconds = 0.0f;  // also catches NaN
  SeekMilliseconds(static_cast<uint32_t>(std::min(seconds * 1000.0f, 4.0e9f)));
}

void CPlaybackControls::SeekMilliseconds(uint32_t ms) {
  CTimer* clock = demo_->Clock();
  if (clock->state == CTimer::kPaused) {
    clock->pausedElapsed = ms;
  } else {
    clock->start = TickCount() - ms;  // 32-bit wrap-around arithmetic, as Elapsed reads it
    clock->state = CTimer::kRunning;
  }
  FollowMusic(static_cast<float>(ms) * 0.001f);
}

namespace {

// Where frame n of a clock at fps frames a second starts, as that clock counts it.
uint64_t FrameStartMs(uint64_t frame, uint32_t fps) { return frame * 1000u / fps; }

}  // namespace

void CPlaybackControls::StepFrames(int frames, uint32_t fps) {
  if (!demo_ || !demo_->Clock() || fps == 0) return;
  SetPaused(true);
  const uint64_t ms = demo_->Clock()->Elapsed();
  // The frame on show is the last one that starts at or before the clock:
  // the largest n with n * 1000 / fps <= ms, that is n * 1000 < (ms + 1) * fps.
  const uint64_t frame = ((ms + 1u) * fps - 1u) / 1000u;
  const int64_t target = std::max<int64_t>(static_cast<int64_t>(frame) + frames, 0);
  SeekMilliseconds(
      static_cast<uint32_t>(std::min<uint64_t>(FrameStartMs(static_cast<uint64_t>(target), fps), 4000000000u)));
}

void CPlaybackControls::FollowMusic(float seconds) {
  CSoundManager* sound = demo_->SoundManager();
  if (!sound) return;
  // The music part the timeline will choose at that time: the first whose
  // span contains it.
  const CMusicPart* music = nullptr;
  for (const auto& m : demo_->MusicParts()) {
    if (m->time.Contains(seconds)) {
      music = m.get();
      break;
    }
  }
  if (!music) {
    sound->Select(-1);
    if (paused_) sound->Pause();
    return;
  }
  sound->Stop();
  sound->Select(music->SoundItem());
  sound->SetTime(static_cast<int>((seconds - music->time.start) * 1000.0f));
  if (paused_)
    sound->Pause();
  else
    sound->Play();
}

bool CPlaybackControls::LoopIfEnded() {
  const float end = EndTime();
  if (!demo_ || end <= 0.0f || Time() < end) return false;
  Seek(0.0f);
  return true;
}

bool CPlaybackControls::HoldIfEnded() {
  const float end = EndTime();
  if (!demo_ || !demo_->Clock() || end <= 0.0f || Time() < end) return false;
  // The clock counts milliseconds and a part shows while t < end: the last
  // millisecond that reads below the end.
  uint32_t ms = static_cast<uint32_t>(std::min(end * 1000.0f, 4.0e9f));
  while (ms > 0 && static_cast<float>(ms) * 0.001f >= end) --ms;
  SetPaused(true);
  SeekMilliseconds(ms);
  return true;
}

void CPlaybackControls::AfterFrame() {
  if (!demo_ || !paused_) return;
  CSoundManager* sound = demo_->SoundManager();
  if (sound && sound->State() != 1) sound->Pause();
}

void CFileWatch::Watch(const std::string& path) {
  path_ = path;
  if (!Stat(&stamp_, &size_)) stamp_ = size_ = -1;
}

bool CFileWatch::Stat(int64_t* stamp, int64_t* size) const {
  struct stat st;
  if (path_.empty() || stat(path_.c_str(), &st) != 0) return false;
  *stamp = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  *size = static_cast<int64_t>(st.st_size);
  return true;
}

bool CFileWatch::Changed() {
  int64_t stamp = -1, size = -1;
  // A file being replaced may be missing for a moment: wait until it is back.
  if (!Stat(&stamp, &size)) return false;
  if (stamp == stamp_ && size == size_) return false;
  stamp_ = stamp;
  size_ = size;
  return true;
}

void CFileWatchSet::Watch(const std::vector<std::string>& paths) {
  // A file watched already keeps the state it was last seen in, so that a
  // change made while the demo was loading is still noticed.
  std::vector<CFileWatch> watches;
  for (const std::string& path : paths) {
    auto kept = std::find_if(watches_.begin(), watches_.end(), [&](const CFileWatch& w) { return w.Path() == path; });
    if (kept != watches_.end()) {
      watches.push_back(*kept);
    } else {
      watches.emplace_back();
      watches.back().Watch(path);
    }
  }
  watches_ = std::move(watches);
}

bool CFileWatchSet::Changed() {
  bool changed = false;
  for (CFileWatch& watch : watches_) changed = watch.Changed() || changed;
  return changed;
}

namespace {
constexpr float kSeekStep = 5.0f;       // seconds per arrow key
constexpr float kShortSeekStep = 1.0f;  // seconds per Page Up or Page Down
}  // namespace

bool CPlaybackControls::HandleKey(AppKey key, uint32_t fps) {
  switch (key) {
    case AppKey::kSpace:
      TogglePause();
      return true;
    case AppKey::kLeft:
      SeekBy(-kSeekStep);
      return true;
    case AppKey::kRight:
      SeekBy(kSeekStep);
      return true;
    case AppKey::kPageUp:
      SeekBy(kShortSeekStep);
      return true;
    case AppKey::kPageDown:
      SeekBy(-kShortSeekStep);
      return true;
    case AppKey::kPeriod:
      StepFrames(1, fps);
      return true;
    case AppKey::kComma:
      StepFrames(-1, fps);
      return true;
    case AppKey::kHome:
      Restart();
      return true;
    case AppKey::kA:
    case AppKey::kB:
      if (const std::string said = MarkLoop(key); !said.empty()) std::fprintf(stderr, "demoplayer: %s\n", said.c_str());
      return true;
    default:
      return false;
  }
}

void CPlaybackControls::LoopBetween(float start, float end) {
  loopStart_ = start;
  loopEnd_ = end;
  if (Time() < loopStart_ || Time() >= loopEnd_) Seek(loopStart_);
}

std::string CPlaybackControls::MarkLoop(AppKey key) {
  char said[64];
  const float now = Time();
  if (key == AppKey::kA) {
    loopStart_ = now;
    loopMarked_ = true;
    if (loopEnd_ <= loopStart_) loopEnd_ = 0.0f;
    std::snprintf(said, sizeof said, "loop start at %.2f s", static_cast<double>(now));
    return said;
  }
  if (key != AppKey::kB) return "";
  if (loopEnd_ > 0.0f) {
    loopEnd_ = 0.0f;
    loopMarked_ = false;
    return "loop off";
  }
  const float start = loopMarked_ ? loopStart_ : 0.0f;
  if (now <= start) return "";  // a span needs an end after its start
  loopStart_ = start;
  loopEnd_ = now;
  Seek(loopStart_);
  std::snprintf(said, sizeof said, "looping %.2f s to %.2f s", static_cast<double>(loopStart_),
                static_cast<double>(loopEnd_));
  return said;
}

bool CPlaybackControls::WrapLoop() {
  if (loopEnd_ <= 0.0f || Time() < loopEnd_) return false;
  Seek(loopStart_);
  return true;
}
