#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TKSurface;

// A file removed when this object goes away: the soundtrack of a video
// captured without --audio-out, also when the run ends early.
class CTemporaryFile {
 public:
  CTemporaryFile() = default;
  CTemporaryFile(const CTemporaryFile&) = delete;
  CTemporaryFile& operator=(const CTemporaryFile&) = delete;
  ~CTemporaryFile();
  void Set(const std::string& path) { path_ = path; }

 private:
  std::string path_;
};

// Records a headless run as a video: every frame is scaled with the player's
// bilinear stretch, to the largest 2:1 rectangle of the video size centred on
// black (or to the whole size), and piped to ffmpeg; when the run
// ends, the soundtrack the player wrote in step with the frames (--audio-out)
// is joined to it.
class CVideoCapture {
 public:
  CVideoCapture();
  // A capture that was not closed is dropped: ffmpeg is stopped, its
  // partial output removed.
  ~CVideoCapture();

  // The ffmpeg program: $TK_FFMPEG, else "ffmpeg" from the PATH; empty when
  // there is none.
  static std::string FindFfmpeg();

  // Starts ffmpeg. false with a message on standard error.
  bool Open(const std::string& path, uint32_t width, uint32_t height, uint32_t fps, bool fit = true);
  // One frame (0xAARRGGBB, rows top to bottom).
  bool AddFrame(const uint32_t* pixels, int width, int height);
  // Ends the video and joins the finished WAV soundtrack at audioPath to it
  // (none when empty); false with a message on failure.
  bool Close(const std::string& audioPath);
  bool IsOpen() const { return pipe_ != nullptr; }

 private:
  std::string path_;
  std::string videoTemp_;
  std::string ffmpeg_;
  FILE* pipe_ = nullptr;
  std::unique_ptr<TKSurface> scaled_;
  // With the frame fitted inside a size of another shape: the whole video
  // frame, black around the scaled picture at (placeX_, placeY_).
  std::vector<uint32_t> framed_;
  uint32_t videoWidth_ = 0, placeX_ = 0, placeY_ = 0;
  float zoomX_ = 1.0f, zoomY_ = 1.0f;
  bool failed_ = false;
};
