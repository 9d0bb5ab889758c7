#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/event_pump.h"

class CDemo;

// Pause, seek, restart and loop over the demo being played. The demo's
// clock is moved directly and the music follows: the sound item of the
// music part at the new time is selected, positioned and played (or kept
// paused).
class CPlaybackControls {
 public:
  // The demo just loaded (or reloaded) and started; null detaches. With
  // paused set it is paused at once (a reload keeps a pause).
  void Attach(CDemo* demo, bool paused = false);

  bool Paused() const { return paused_; }
  void TogglePause();
  void SetPaused(bool paused);
  // Absolute position in seconds, limited to 0 and above.
  void Seek(float seconds);
  void SeekBy(float seconds) { Seek(Time() + seconds); }
  // Pauses, then moves the clock by whole frames of a clock running at fps
  // frames a second (backwards for negative frames), never before 0.
  void StepFrames(int frames, uint32_t fps);
  void Restart() { Seek(0.0f); }
  // The playback keys (Space, the arrows, Page Up and Down, `.` and `,`,
  // Home, and A and B, which say on standard error how the loop changed) on
  // a clock of fps frames a second; false for every other key.
  bool HandleKey(AppKey key, uint32_t fps);
  // Seconds on the demo's clock.
  float Time() const;
  // End of the last visual part, 0 without parts.
  float EndTime() const;
  // Back to 0 once the clock has passed the end of the last part. True when it looped.
  bool LoopIfEnded();
  // Once the clock has passed the end of the last part: paused on the last
  // millisecond the part still shows. True when it held.
  bool HoldIfEnded();
  // Called after every frame: the demo restarts the music of a part it
  // switches to, which a pause must hold back.
  void AfterFrame();

  // The span played over and over (--loop-part, or the A and B marks); the
  // clock goes to its start when it is outside.
  void LoopBetween(float start, float end);
  // Before every frame: back to the span's start once the clock has passed
  // its end. True when it went back.
  bool WrapLoop();

 private:
  // A marks the loop's start at the present time; B then loops from it (or
  // from 0) to the present time, or ends a loop that runs. Returns what
  // changed ("" for nothing).
  std::string MarkLoop(AppKey key);
  void SeekMilliseconds(uint32_t ms);
  void FollowMusic(float seconds);

  CDemo* demo_ = nullptr;
  bool paused_ = false;
  // The span that loops; end 0 when none.
  float loopStart_ = 0.0f;
  float loopEnd_ = 0.0f;
  bool loopMarked_ = false;  // A has set loopStart_
};

// Notices changes of a file by its modification time and size.
class CFileWatch {
 public:
  void Watch(const std::string& path);
  // True once per change since the last call (or since Watch).
  bool Changed();
  const std::string& Path() const { return path_; }

 private:
  bool Stat(int64_t* stamp, int64_t* size) const;

  std::string path_;
  int64_t stamp_ = -1;
  int64_t size_ = -1;
};

// Watches several files at once: the script and the files its demo reads.
class CFileWatchSet {
 public:
  // Replaces what is watched; for a file not watched before, its present
  // state is the reference.
  void Watch(const std::vector<std::string>& paths);
  // True once per round of changes: every watch takes note of its own.
  bool Changed();
  size_t Count() const { return watches_.size(); }

 private:
  std::vector<CFileWatch> watches_;
};
