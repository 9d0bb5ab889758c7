#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/capture_set.h"
#include "app/frame_presenter.h"
#include "app/key_script.h"
#include "app/message_line.h"
#include "app/options.h"
#include "app/playback_controls.h"
#include "demo/load_progress.h"
#include "platform/event_pump.h"

class CDisplay;
class CDemoSoft;
class CEngine;
class CFpsCounter;
class CRenderDevice;
class CRenderProfile;
class CSceneViewer;
class CTickClock;
class CVirtualTickClock;
class TKSurface;

// The application: display, presentation of the frame, loading screen,
// frame loop and shutdown. Run returns the process exit status: 0 after a
// normal quit, 1 when the display or the demo cannot be set up or a frame
// cannot be drawn, 2 for an unsupported screen size (which the command line
// refuses already).
class CPlayer {
 public:
  explicit CPlayer(const AppOptions& options);
  ~CPlayer();
  CPlayer(const CPlayer&) = delete;
  CPlayer& operator=(const CPlayer&) = delete;

  int Run();

  // A headless run presents on this display instead of a plain headless one
  // (one whose pitch is wider than its width, say).
  void UseHeadlessDisplay(std::unique_ptr<CDisplay> display);
  // A headless run takes its events from this pump instead of an empty one.
  void UseHeadlessPump(std::unique_ptr<CEventPump> pump);

  // The window procedure: one platform event.
  void Dispatch(const PumpEvent& event);

 private:
  enum LoadResult { kLoaded = 0, kLoadFailed = 1, kQuitWhileLoading = 2 };
  static constexpr int kRefused = 2;  // the exit status of a refused setting

  // Run up to the shutdown, which Run does once for every way out.
  int Play();
  bool CreateDisplay();
  LoadResult LoadDemo(const char* path);
  LoadResult LoadAndInit(const char* path);
  // --scene: the viewer instead of a demo.
  LoadResult OpenViewer();
  // A binary script (warned about when its outline is damaged) or its text form.
  int OpenScriptFile(const char* path);
  int OpenScriptText(const char* path, const std::vector<uint8_t>& text);
  void SetUpErrorLog();
  // The file the demo comes from: the scene or the script.
  // The engine's demo; null before the first load and after the shutdown.
  CDemoSoft* Demo() const;
  const std::string& SourcePath() const { return options_.scene.empty() ? options_.script : options_.scene; }
  void DrawProgress(const LoadProgress& progress);
  void ShowHeadlessProgress(const LoadProgress& progress);
  void RunFrames();
  // A window with nothing to change on screen (paused, or waiting for a
  // reload) sleeps until an event comes instead of drawing the same frame.
  bool Idle() const;
  // Between the fitted frame and the mode of --screen (F4).
  void ToggleFit();
  // The back buffer of the presentation in use.
  bool ApplyBackBufferSize();
  // A loop span or --at-end once the clock has passed its end (exit is the frame loop's).
  void AtTheEnd();
  // --loop-part: the named part's span loops.
  void SetLoopPart();
  // Progress bars are for a terminal; logs get none.
  bool ShowsProgress() const { return options_.headless && progressToTerminal_; }
  // One frame; false when it could not be drawn or a dump could not be written.
  bool Frame();
  void PushScriptedKeys();
  // A headless run without a frame count: the clock has reached the end of the last part.
  bool PlayedToTheEnd();
  // Of the frame count, or of the demo's length without one.
  float PlayedFraction(bool toTheEnd) const;
  void ShowPlayProgress(float fraction);
  // The overlay's time and info line: the demo's, or the scene viewer's.
  float OverlayTime() const;
  std::string OverlayInfo() const;
  // The window's caption: where the demo is.
  void ShowTitle();
  // The playback workflow (app/player_playback.cpp).
  void InitPlayback();
  void StartPlayback();
  bool Reload();
  // With --watch: the source file and every file the demo reads.
  void WatchDemoFiles();
  void HandlePlaybackKey(AppKey key);
  // With --profile: a (re)loaded demo is timed afresh; the table at the end of the run.
  void StartProfile();
  void ReportProfile();
  bool WatchDue();
  bool BeforeFrame();
  void AfterFrame();
  void Shutdown();

  AppOptions options_;
  CFramePresenter presenter_;
  int active_ = 0;
  int ready_ = 0;

  std::unique_ptr<CEventPump> pump_;
  std::unique_ptr<CDisplay> display_;
  std::unique_ptr<CDisplay> headlessDisplay_;
  std::unique_ptr<CEventPump> headlessPump_;
  std::unique_ptr<CVirtualTickClock> virtualClock_;
  CTickClock* previousClock_ = nullptr;
  std::unique_ptr<CFpsCounter> fpsCounter_;
  std::unique_ptr<CRenderDevice> device_;
  std::unique_ptr<CRenderProfile> profile_;  // outlives the demo that points to it
  std::unique_ptr<CEngine> engine_;
  std::unique_ptr<CSceneViewer> viewer_;  // with --scene, instead of a demo

  CCaptureSet captures_;
  std::vector<ScriptedKey> keys_;
  uint64_t frame_ = 0;
  bool frameFailed_ = false;  // a dump could not be written
  bool shutDown_ = false;
  CPlaybackControls controls_;
  CFileWatchSet watch_;
  std::string lastGoodScript_;  // the script as it last loaded
  bool reloading_ = false;
  CMessageLine messageLine_;  // what went wrong in a reload, light on a dark band at the bottom
  bool redraw_ = true;        // something changed since the last frame
  bool progressToTerminal_ = false;
  bool loading_ = false;  // the loading screen is up: only Escape counts
  bool progressShown_ = false;
  int shownPercent_ = -1;
  std::chrono::steady_clock::time_point lastWatch_;
};
