#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TKSurface;

// The soundtrack of a headless run as a 16-bit stereo 44,100 Hz WAV file.
class CWavWriter {
 public:
  ~CWavWriter();
  bool Open(const std::string& path);
  void Write(const int16_t* frames, int count);  // interleaved stereo frames
  // Fills in the sizes; false when the file could not be written.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }
  uint64_t Frames() const { return frames_; }

 private:
  FILE* file_ = nullptr;
  uint64_t frames_ = 0;
  bool failed_ = false;
};

// Records a headless run as a video: every frame is scaled to the video
// size with the player's bilinear stretch and piped to ffmpeg; the music is
// written beside it and joined to the video when the run ends.
class CVideoCapture {
 public:
  CVideoCapture();
  ~CVideoCapture();

  // The ffmpeg program: $TK_FFMPEG, else "ffmpeg" from the PATH; empty when
  // there is none.
  static std::string FindFfmpeg();

  // Starts ffmpeg. audioPath: where the soundtrack goes (a temporary beside
  // the video when empty). false with a message on standard error.
  bool Open(const std::string& path, uint32_t width, uint32_t height, uint32_t fps, const std::string& audioPath);
  // One 512 x 256 frame (0xAARRGGBB).
  bool AddFrame(const uint32_t* pixels, int width, int height);
  // The soundtrack of that frame.
  void AddAudio(const int16_t* frames, int count);
  // Ends the video, joins the sound; false with a message on failure.
  bool Close();
  bool IsOpen() const { return pipe_ != nullptr; }

 private:
  std::string path_;
  std::string videoTemp_;
  std::string audioPath_;
  bool audioTemp_ = false;
  std::string ffmpeg_;
  FILE* pipe_ = nullptr;
  std::unique_ptr<TKSurface> scaled_;
  float zoomX_ = 1.0f, zoomY_ = 1.0f;
  CWavWriter wav_;
  bool failed_ = false;
};

// Frames of sound that belong to frame `frame` of a run at fps frames per
// second: the frame spans [frame / fps, (frame + 1) / fps).
int AudioFramesOfVideoFrame(uint64_t frame, uint32_t fps);
