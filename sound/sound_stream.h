#pragma once

#include <memory>
#include <vector>

#include "sound/sound_item.h"
#include "sound/stream_decoder.h"

// A compressed file (".ogg" or ".mp3") decoded while it plays, converted to
// 44,100 Hz stereo. The position survives Pause and Play.
class CSoundStream : public CSoundItem {
 public:
  CSoundStream();
  ~CSoundStream() override;
  int Load(const char* path) override;
  void Pause() override;
  void Play() override;
  void SetVolume(int volume) override;
  int GetTime() override;
  void SetTime(int ms) override;
  int GetLength() override;
  void Mix(float* out, int frames) override;

  int Channel() const { return channel_; }
  bool Loaded() const { return decoder_ != nullptr; }

 private:
  // Next decoded frame as stereo; false at the end of the file.
  bool NextSourceFrame(float* frame);
  // Starts the converter at the decoder's current frame.
  void Prime();

  int channel_ = -1;
  std::unique_ptr<CStreamDecoder> decoder_;  // the stream handle
  float gain_ = 1.0f;

  // Played frames at the output rate since the start of the file.
  int64_t position_ = 0;
  // Rate conversion by linear interpolation between two source frames.
  double step_ = 1.0;
  double phase_ = 0.0;
  float current_[2] = {0, 0};
  float next_[2] = {0, 0};
  bool hasCurrent_ = false;
  bool hasNext_ = false;
  std::vector<float> decoded_;  // one block of decoded frames, file layout
  int decodedFrames_ = 0;
  int decodedPosition_ = 0;
};
