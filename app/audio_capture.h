#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/wav_writer.h"

class CSoundManager;

// Where captured sound goes: interleaved 16-bit stereo frames at 44,100 Hz,
// in the order they play.
class CAudioSink {
 public:
  virtual ~CAudioSink();
  // false when the frames could not be stored.
  virtual bool Append(const int16_t* frames, int count) = 0;
};

// A sink writing a WAV file; the header's sizes are completed by Finish.
class CWavFileSink : public CAudioSink {
 public:
  // false with a message on standard error when the file cannot be created.
  bool Open(const std::string& path);
  bool Append(const int16_t* frames, int count) override;
  // false with a message when the file could not be completed.
  bool Finish();
  int64_t FramesWritten() const { return wav_.FramesWritten(); }

 private:
  CWavWriter wav_;
  std::string path_;
  bool reported_ = false;  // a write failure is told once
};

// The soundtrack of a run on the virtual clock, frame by frame. Video frame
// k covers demo time [k, k + 1) x 1000 / fps ms, so it owns the sound frames
// [AudioFrameAt(k, fps), AudioFrameAt(k + 1, fps)). Called right after the
// demo has rendered frame k (and so positioned its music), CaptureFrame
// mixes exactly those frames from the sound manager, which must play through
// the null output: the music then advances only as far as it is captured.
class CAudioCapture {
 public:
  CAudioCapture(uint32_t fps, CAudioSink* sink);

  // Appends the sound of video frame `frame`; silence without a manager.
  // false when the sink failed.
  bool CaptureFrame(uint64_t frame, CSoundManager* sound);

  // Sound frames that belong to video frame `frame`.
  int FramesOfVideoFrame(uint64_t frame) const;

 private:
  uint32_t fps_;
  CAudioSink* sink_;
  std::vector<int16_t> buffer_;  // one video frame's sound, sized once
};
