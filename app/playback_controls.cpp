#include "app/playback_controls.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>

#include "app/options.h"
#include "demo/demo.h"
#include "demo/music_part.h"
#include "demo/part.h"
#include "demo/timer.h"
#include "platform/tick_clock.h"
#include "sound/sound_manager.h"

void AddPlaybackOptions(CLI::App& app, PlaybackOptions& options) {
  app.add_option("--start", options.start, "begin at SECONDS of demo time")->check(CLI::NonNegativeNumber);
  app.add_flag("--loop", options.loop, "start again from 0 when the last part has ended");
  app.add_flag("--watch", options.watch, "reload the script and its files when the script file changes");
  app.add_option("--keys", options.keys,
                 "scripted keys before given frames, e.g. \"50:space,100:right\" "
                 "(space, left, right, home, r, escape, f2, f3, f11)");
  app.add_option("--video", options.video, "with --headless: capture the frames and the music to FILE (ffmpeg)");
  app.add_option_function<std::string>(
      "--video-size",
      [&options](const std::string& text) {
        if (!ParseScreenSize(text, &options.videoWidth, &options.videoHeight))
          throw CLI::ValidationError("--video-size", "expected WxH, e.g. 1024x512");
      },
      "size of the captured video, WxH (default 1024x512)");
  app.add_option("--audio-out", options.audioOut, "with --headless: write the soundtrack to FILE (WAV)");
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
  const uint32_t ms = static_cast<uint32_t>(std::min(seconds * 1000.0f, 4.0e9f));
  CTimer* clock = demo_->Clock();
  if (clock->state == CTimer::kPaused) {
    clock->pausedElapsed = ms;
  } else {
    clock->start = TickCount() - ms;  // 32-bit wrap-around arithmetic, as Elapsed reads it
    clock->state = CTimer::kRunning;
  }
  FollowMusic(static_cast<float>(ms) * 0.001f);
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
