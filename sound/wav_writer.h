#pragma once

#include <cstdint>
#include <cstdio>

// Writes a 16-bit stereo 44,100 Hz PCM WAV file; the sizes in the header
// are filled in by Close.
class CWavWriter {
 public:
  CWavWriter() = default;
  CWavWriter(const CWavWriter&) = delete;
  CWavWriter& operator=(const CWavWriter&) = delete;
  ~CWavWriter();

  // 0, or 1 when the file cannot be created.
  int Open(const char* path);
  // Appends interleaved frames. 0, or 1 on a write failure.
  int Write(const int16_t* frames, int count);
  // 0, or 1 when the file could not be completed.
  int Close();

  int64_t FramesWritten() const { return frames_; }

 private:
  FILE* file_ = nullptr;
  int64_t frames_ = 0;
  bool failed_ = false;
};

// First output frame of video frame k at `fps` frames per second: frame k
// covers demo time [k, k + 1) x 1000 / fps ms, so it gets the frames
// AudioFrameAt(k + 1, fps) - AudioFrameAt(k, fps).
int64_t AudioFrameAt(int64_t videoFrame, double fps);
