#pragma once

#include <cstdint>

// One loaded music file. Positions are milliseconds; the manager mixes every
// playing item into the output, at 44,100 Hz stereo.
class CSoundItem {
 public:
  CSoundItem() = default;
  CSoundItem(const CSoundItem&) = delete;
  CSoundItem& operator=(const CSoundItem&) = delete;

  virtual ~CSoundItem();
  // 0, or 53 after an error box naming the file.
  virtual int Load(const char* path) = 0;
  virtual void Pause() = 0;
  virtual void Play() = 0;
  // 0 (silent) to 255 (full).
  virtual void SetVolume(int volume) = 0;
  virtual int GetTime() = 0;
  virtual void SetTime(int ms) = 0;
  virtual int GetLength() = 0;
  // Adds `frames` stereo frames of playback to out (interleaved float) and
  // advances the position; silent past the end.
  virtual void Mix(float* out, int frames) = 0;

  bool IsPlaying() const { return playing_ != 0; }

 protected:
  uint8_t playing_ = 0;
};
