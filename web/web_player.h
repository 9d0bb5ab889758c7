#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/audio_capture.h"
#include "app/fps_counter.h"
#include "app/frame_presenter.h"
#include "app/playback_controls.h"
#include "demo/load_progress.h"
#include "platform/event_pump.h"

class CDemoSoft;
class CDisplay;
class CEngine;
class CRenderDevice;
class CTickClock;
class CVirtualTickClock;

struct WebPlayerSettings {
  // Frames on a virtual clock of fps frames a second, without sound output:
  // what the native player's --headless does. Otherwise the page's clock.
  bool headless = false;
  uint32_t fps = 50;
  uint32_t screenWidth = 640;
  uint32_t screenHeight = 480;
};

// Sound captured frame by frame in memory.
class CMemoryAudioSink : public CAudioSink {
 public:
  bool Append(const int16_t* frames, int count) override;
  const std::vector<int16_t>& Samples() const { return samples_; }

 private:
  std::vector<int16_t> samples_;
};

// The player of the web page, step by step so that the page's event loop
// drives it: the script is opened through the engine's front door, the demo
// loads one step per call, then plays one frame per call, with the same
// presentation and playback controls as the native player. Errors reach the page as message boxes
// with the native error log's texts.
class CWebPlayer {
 public:
  enum LoadState { kLoading = 0, kLoaded = 1, kLoadFailed = -1 };

  explicit CWebPlayer(const WebPlayerSettings& settings);
  ~CWebPlayer();
  CWebPlayer(const CWebPlayer&) = delete;
  CWebPlayer& operator=(const CWebPlayer&) = delete;

  // Sets up the display and reads the script at path; false after the error box.
  bool Open(const char* path);
  // The files the script names (pictures, scenes, music), each once.
  std::vector<std::string> Files() const;
  // Names the demo looked for and did not find since Open (a scene's
  // texture, say, which no parameter of the script names), each once.
  std::vector<std::string> MissingFiles() const;
  LoadState LoadStep();
  // Loading done so far, 0..1.
  float LoadFraction() const;

  enum FrameResult { kFrameFailed = 0, kFrameDrawn = 1, kStopped = 2 };
  // One frame at the clock's time: drawn, failed (error box shown), or
  // stopped by Escape (the native player quits there; the page stops playing).
  FrameResult Frame();
  // Headless: frame k on the virtual clock, its sound captured; the
  // 512 x 256 frame, or null when it could not be drawn.
  const uint32_t* RenderFrame(uint64_t frame);
  int FrameWidth() const;
  int FrameHeight() const;
  const std::vector<int16_t>& Sound() const { return sound_.Samples(); }

  // A key of the native player. False after Escape: the demo is stopped.
  bool Key(AppKey key);
  CPlaybackControls& Controls() { return controls_; }
  // The parts, transitions and music parts with their times, as JSON.
  std::string TimelineJson() const;

 private:
  void DrawProgress();
  void ShowTitle();
  int OpenScriptText(const char* path, const std::vector<uint8_t>& text);
  CDemoSoft& Demo() const;

  WebPlayerSettings settings_;
  CFramePresenter presenter_;
  std::unique_ptr<CDisplay> display_;
  std::unique_ptr<CEventPump> pump_;
  std::unique_ptr<CTickClock> clock_;
  std::unique_ptr<CVirtualTickClock> virtualClock_;
  CTickClock* previousClock_ = nullptr;
  std::unique_ptr<CRenderDevice> device_;
  std::unique_ptr<CEngine> engine_;
  CFpsCounter fpsCounter_;
  CPlaybackControls controls_;
  LoadProgress progress_;
  CMemoryAudioSink sound_;
  std::unique_ptr<CAudioCapture> capture_;
  bool loaded_ = false;
  std::vector<std::string> requested_;  // every file name the demo asked for, once
};
