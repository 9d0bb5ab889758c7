#pragma once

#include <vector>

#include "sound/sound_item.h"

struct openmpt_module;

// Seconds of a module's clock as whole milliseconds (floored), 0 for a
// negative or undefined value and INT_MAX past what an int holds.
int MillisecondsOf(double seconds);

// A tracker module (".xm", ".mod", ".s3m", ".it") rendered by libopenmpt at
// 44,100 Hz stereo. Plays once; the position survives Pause and Play.
class CSoundModule : public CSoundItem {
 public:
  CSoundModule();
  ~CSoundModule() override;
  int Load(const char* path) override;
  void Pause() override;
  void Play() override;
  // Modules keep their own mix volume.
  void SetVolume(int) override {}
  int GetTime() override;
  // Positions the song at the first row starting at or after ms.
  void SetTime(int ms) override;
  // The song's own duration (the rendered sound rings on for 100 ms more).
  int GetLength() override;
  void Mix(float* out, int frames) override;

  bool Loaded() const { return song_ != nullptr; }

 private:
  openmpt_module* song_ = nullptr;
  std::vector<float> rendered_;
};
