#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/audio_capture.h"
#include "app/frame_dump.h"
#include "app/options.h"
#include "app/video_capture.h"

class CSoundManager;
class TKSurface;

// What a run records besides showing itself: the finished frames as PNG
// and raw files, the presented screens, the soundtrack of a headless run as
// WAV and the frames with their sound as a video.
class CCaptureSet {
 public:
  explicit CCaptureSet(const AppOptions& options);
  ~CCaptureSet();
  CCaptureSet(const CCaptureSet&) = delete;
  CCaptureSet& operator=(const CCaptureSet&) = delete;

  // Makes the dump folders, starts the video and opens the soundtrack;
  // false (with a message) when one of them cannot be set up.
  bool Open();
  // The finished 512 x 256 frame number `frame` into the frame dumps.
  bool AddFrame(uint64_t frame, const TKSurface& pixels);
  // The presented back buffer into the screen dump.
  bool AddScreen(uint64_t frame, const uint32_t* locked, int width, int height, int pitchWords);
  // The stretch of sound that belongs to `frame`.
  bool AddSound(uint64_t frame, CSoundManager* sound);
  // The finished frame into the video.
  bool AddVideoFrame(const TKSurface& pixels);
  // Completes the soundtrack and the video; false when either fails.
  bool Finish();
  // Closes what is still open; an unfinished soundtrack keeps its sizes.
  void Release();

 private:
  bool OpenVideo();

  bool headless_;
  uint32_t fps_;
  PlaybackOptions playback_;
  std::string audioOut_;  // --audio-out, or the temporary soundtrack of --video
  CFrameDumper frameDump_;
  CFrameDumper rawDump_;
  CFrameDumper screenDump_;
  std::unique_ptr<CWavFileSink> audioSink_;
  std::unique_ptr<CAudioCapture> audioCapture_;  // feeds audioSink_ frame by frame
  CVideoCapture video_;
  CTemporaryFile audioTemp_;  // the soundtrack of --video without --audio-out
};
