#include "app/player.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/fps_counter.h"
#include "app/interrupt.h"
#include "app/play_info.h"
#include "app/progress_screen.h"
#include "app/scene_viewer.h"
#include "app/script_file.h"
#include "core/error_log.h"
#include "core/worker_pool.h"
#include "demo/demo.h"
#include "demo/render_profile.h"
#include "demo/script_shape.h"
#include "engine/engine.h"
#include "platform/audio_output.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/sdl_display.h"
#include "platform/sdl_lifetime.h"
#include "platform/sdl_message_box.h"
#include "platform/tick_clock.h"
#include "render/render_device.h"
#include "surface/surface.h"

namespace {

constexpr int kProgressCells = 40;  // width of the headless progress bars
constexpr int kInfoDecimals = 2;    // of the on-screen seconds: enough to tell stepped frames apart
constexpr int kIdleWaitMs = 100;    // an idle window looks at its watched files this often at least
// A fitted window without --screen opens at the frame's aspect.
constexpr uint32_t kFitWindowWidth = 1024;
constexpr uint32_t kFitWindowHeight = 512;

}  // namespace

CPlayer::CPlayer(const AppOptions& options)
    : options_(options), presenter_(options.showFps, options.bilinearStretch), captures_(options) {
  // The workers are made now, not during a frame.
  if (options.threads > 0)
    workers::SetThreadCount(options.threads);
  else
    workers::ThreadCount();
  if (const char* script = std::getenv("TK_KEY_SCRIPT")) {
    if (!ParseKeyScript(script, &keys_)) std::fprintf(stderr, "demoplayer: ignoring unreadable TK_KEY_SCRIPT\n");
  }
  progressToTerminal_ = isatty(STDERR_FILENO) == 1;
  InitPlayback();
}

CPlayer::~CPlayer() { Shutdown(); }

void CPlayer::UseHeadlessDisplay(std::unique_ptr<CDisplay> display) { headlessDisplay_ = std::move(display); }

void CPlayer::UseHeadlessPump(std::unique_ptr<CEventPump> pump) { headlessPump_ = std::move(pump); }

bool CPlayer::CreateDisplay() {
  DisplayMode mode;
  const bool fitWindow = options_.fit && !options_.screenGiven && !options_.headless;
  mode.width = fitWindow ? kFitWindowWidth : options_.screenWidth;
  mode.height = fitWindow ? kFitWindowHeight : options_.screenHeight;
  mode.bitsPerPixel = 32;
  if (options_.headless) {
    display_ = headlessDisplay_ ? std::move(headlessDisplay_) : std::make_unique<CHeadlessDisplay>();
    pump_ = headlessPump_ ? std::move(headlessPump_) : std::make_unique<CHeadlessEventPump>();
  } else {
    std::string driver;
    if (!SdlHasScreen(&driver)) {
      std::fprintf(stderr,
                   "demoplayer: there is no display to show the demo on (video driver: %s); "
                   "use --headless to render without one\n",
                   driver.c_str());
      return false;
    }
    SdlDisplayOptions sdl;
    sdl.vsync = options_.vsync;
    sdl.nearest = !options_.bilinearStretch;
    display_ = std::make_unique<CSdlDisplay>(sdl);
    pump_ = std::make_unique<CSdlEventPump>();
  }
  // The display shows its own message when it fails. Without a window the
  // loop would wait for activation forever, so the run ends here.
  if (display_->Create(mode, !options_.windowed, true) != 0) return false;
  // A new window is the active one; focus changes update this later.
  active_ = 1;
  return true;
}

int CPlayer::Run() {
  const int status = Play();
  Shutdown();
  return status;
}

int CPlayer::Play() {
  ready_ = 0;
  active_ = 0;
  if (!CreateDisplay()) return 1;

  SetUpErrorLog();
  if (display_->Window()) InstallSdlMessageBoxSink(display_->Window());
  // While a demo is edited nothing may wait for a click.
  if (options_.playback.watch) messageLine_.CatchBoxes();

  if (options_.headless) {
    // A window hears Ctrl-C as a quit event; a headless run stops its loop.
    CatchInterrupts();
    // No audio device: the music is decoded only when something asks for it.
    SetDefaultAudioOutputKind(AudioOutputKind::Null);
    virtualClock_ = std::make_unique<CVirtualTickClock>(options_.fps);
    previousClock_ = SetTickClock(virtualClock_.get());
  }
  fpsCounter_ = std::make_unique<CFpsCounter>();
  fpsCounter_->Start();
  ready_ = 1;

  if (!captures_.Open()) return 1;

  device_ = presenter_.SetUp(options_.screenWidth, options_.screenHeight, options_.stretchToScreen, options_.fit);
  if (!device_) {
    std::fprintf(stderr, "demoplayer: a %ux%u screen is not supported\n", options_.screenWidth, options_.screenHeight);
    return kRefused;
  }
  if (!ApplyBackBufferSize()) return 1;

  const LoadResult loaded = LoadDemo(options_.script.c_str());
  if (loaded != kLoaded) return loaded == kLoadFailed ? 1 : 0;
  StartPlayback();
  // A log gets no progress bars, only this line.
  if (options_.headless && !progressToTerminal_) std::fprintf(stderr, "demoplayer: playing %s\n", SourcePath().c_str());
  RunFrames();
  if (!captures_.Finish()) frameFailed_ = true;
  return frameFailed_ ? 1 : 0;
}

bool CPlayer::ApplyBackBufferSize() {
  uint32_t width = 0, height = 0;
  presenter_.BackBufferSize(&width, &height);
  if (static_cast<uint32_t>(display_->Width()) == width && static_cast<uint32_t>(display_->Height()) == height)
    return true;
  if (!display_->ResizeBackBuffer(static_cast<int>(width), static_cast<int>(height))) {
    std::fprintf(stderr, "demoplayer: the display cannot show a %ux%u back buffer\n", width, height);
    return false;
  }
  return true;
}

void CPlayer::ToggleFit() {
  if (!presenter_.SetFit(!presenter_.Fitted())) return;
  if (!ApplyBackBufferSize()) presenter_.SetFit(!presenter_.Fitted());  // the old one is still there
}

void CPlayer::Dispatch(const PumpEvent& event) {
  // Whatever happened may show on the next frame.
  redraw_ = true;
  switch (event.kind) {
    case PumpEvent::kQuit:
    case PumpEvent::kRedraw:
      break;
    case PumpEvent::kActive:
      active_ = event.value;
      break;
    case PumpEvent::kMove:
      if (ready_ && display_) display_->Move(event.x, event.y);
      break;
    case PumpEvent::kPointer:
      if (viewer_) viewer_->HandlePointer(event.value, event.x, event.y);
      break;
    case PumpEvent::kWheel:
      if (viewer_) viewer_->HandleWheel(event.value);
      break;
    case PumpEvent::kKey:
      // The demo on the loading screen is not complete: playback keys,
      // a reload or a change of mode would act on a half-made demo.
      if (loading_ && event.key != AppKey::kEscape) break;
      if (viewer_ && viewer_->HandleKey(event.key)) break;
      switch (event.key) {
        case AppKey::kEscape:
          pump_->PostQuit();
          break;
        case AppKey::kF2:
          presenter_.ToggleFps();
          break;
        case AppKey::kF3:
          presenter_.ToggleFilter();
          display_->SetNearest(!presenter_.Bilinear());
          break;
        case AppKey::kF4:
          ToggleFit();
          break;
        case AppKey::kI:
          presenter_.ToggleInfo();
          break;
        case AppKey::kF11:
          if (display_) display_->ToggleFullScreen();
          break;
        case AppKey::kSpace:
        case AppKey::kLeft:
        case AppKey::kRight:
        case AppKey::kHome:
        case AppKey::kR:
        case AppKey::kPeriod:
        case AppKey::kComma:
        case AppKey::kPageUp:
        case AppKey::kPageDown:
        case AppKey::kA:
        case AppKey::kB:
          HandlePlaybackKey(event.key);
          break;
        case AppKey::kUp:
        case AppKey::kDown:
        case AppKey::kT:
        case AppKey::kW:
        case AppKey::kL:
        case AppKey::kS:
        case AppKey::kN:
          break;  // the scene viewer's
      }
      break;
  }
}

CPlayer::LoadResult CPlayer::LoadDemo(const char* path) {
  loading_ = true;
  const LoadResult result = LoadAndInit(path);
  loading_ = false;
  StartProfile();
  // Frames may leave parts of the back buffer alone (the stretch never
  // draws column 0): none of the loading screen's text stays there.
  if (result == kLoaded) display_->Clear(0);
  return result;
}

CPlayer::LoadResult CPlayer::OpenViewer() {
  viewer_.reset();
  viewer_ = CSceneViewer::Open(options_.scene, *device_, options_.turntableSeconds, options_.sceneCamera);
  if (!viewer_) {
    AddError(0, "Cannot load the Demo!");
    TKError::Instance()->ReportErrors();
    return kLoadFailed;
  }
  // What waited in the queue came while loading: only Escape counts.
  PumpEvent event;
  while (pump_->Poll(&event)) {
    if (event.kind == PumpEvent::kQuit) return kQuitWhileLoading;
    Dispatch(event);
  }
  return kLoaded;
}

CPlayer::LoadResult CPlayer::LoadAndInit(const char* path) {
  if (!options_.scene.empty()) return OpenViewer();
  engine_.reset();
  engine_ = std::make_unique<CEngine>();
  if (OpenScriptFile(path) != 0) {
    AddError(0, "Cannot load the Demo!");
    TKError::Instance()->ReportErrors();
    return kLoadFailed;
  }

  LoadProgress progress;
  for (;;) {
    PumpEvent event;
    if (pump_->Poll(&event)) {
      if (event.kind == PumpEvent::kQuit) return kQuitWhileLoading;
      Dispatch(event);
    } else if (active_ == 1 && ready_ == 1) {
      if (engine_->LoadStep(device_.get(), &progress) != 0) {
        if (ShowsProgress()) std::fputc('\n', stderr);
        AddError(0, "Cannot init the Demo!");
        TKError::Instance()->ReportErrors();
        return kLoadFailed;
      }
      display_->Clear(0);
      DrawProgress(progress);
      display_->Flip();
      if (ShowsProgress()) ShowHeadlessProgress(progress);
    }
    if (progress.done) {
      Demo()->Stop();
      Demo()->Start();
      return kLoaded;
    }
  }
}

int CPlayer::OpenScriptFile(const char* path) {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(path, &bytes)) return engine_->OpenFile(path);  // which says why it cannot
  if (LooksLikeScriptText(bytes)) return OpenScriptText(path, bytes);
  if (!bytes.empty()) {
    const std::string shape = ScriptShapeProblem(bytes);
    if (!shape.empty()) std::fprintf(stderr, "demoplayer: warning: %s: %s\n", path, shape.c_str());
  }
  return engine_->OpenBytes(std::move(bytes), path);
}

int CPlayer::OpenScriptText(const char* path, const std::vector<uint8_t>& text) {
  ScriptDiagnostics diagnostics;
  const int opened = engine_->OpenText(std::string(text.begin(), text.end()), path, &diagnostics);
  for (const std::string& warning : diagnostics.warnings)
    std::fprintf(stderr, "demoplayer: warning: %s\n", warning.c_str());
  for (const std::string& problem : diagnostics.problems) AddError(0, problem.c_str());
  return opened;
}

CDemoSoft* CPlayer::Demo() const { return engine_ ? &engine_->Demo() : nullptr; }

void CPlayer::SetUpErrorLog() {
  TKError* log = TKError::Instance();
  log->CaptureCurrentDirectory();
  log->SetWindow(display_->Window());
}

void CPlayer::DrawProgress(const LoadProgress& progress) {
  const auto lines = ProgressLines(progress, Demo()->Count(kListVisual1Parts), Demo()->Count(kListTransitions),
                                   Demo()->Count(kListVisual2Parts));
  for (const ProgressLine& line : lines) {
    display_->DrawText(line.text.c_str(), static_cast<float>(static_cast<int>(presenter_.Layout().frameX) + line.dx),
                       static_cast<float>(static_cast<int>(presenter_.Layout().frameY) + line.dy));
  }
}

void CPlayer::ShowHeadlessProgress(const LoadProgress& progress) {
  const float fraction = ProgressFraction(progress, Demo()->Count(kListVisual1Parts), Demo()->Count(kListTransitions),
                                          Demo()->Count(kListVisual2Parts));
  std::fprintf(stderr, "\r%s%s", ProgressBar(fraction, kProgressCells).c_str(), progress.done ? "\n" : "");
  std::fflush(stderr);
}

void CPlayer::PushScriptedKeys() {
  for (const ScriptedKey& key : keys_)
    if (key.frame == frame_) pump_->PushKey(key.key);
}

void CPlayer::RunFrames() {
  // With a frame count the run stops after it; without one a headless run
  // ends with the last part and a window runs until Escape.
  // A headless look at a scene shows it all: a turn of the turntable, or the animation once.
  if (viewer_ && options_.headless && !options_.framesGiven) {
    options_.frames = static_cast<uint64_t>(std::lround(viewer_->RunSeconds() * static_cast<float>(options_.fps)));
    options_.framesGiven = true;
  }
  const bool toTheEnd = options_.headless && !options_.framesGiven;
  const bool exitAtEnd = toTheEnd || options_.playback.atEnd == AtEnd::kExit;
  const auto started = std::chrono::steady_clock::now();
  bool pushed = false;  // the scripted keys of the current frame are queued
  while (!(options_.framesGiven && frame_ >= options_.frames) && !(options_.headless && Interrupted())) {
    if (!pushed) {
      PushScriptedKeys();
      pushed = true;
    }
    PumpEvent event;
    if (pump_->Poll(&event)) {
      if (event.kind == PumpEvent::kQuit) break;
      Dispatch(event);
      continue;
    }
    if (active_ != 1 || ready_ != 1) continue;
    if (exitAtEnd && engine_ && PlayedToTheEnd()) {
      if (ShowsProgress()) ShowPlayProgress(1.0f);
      break;
    }
    if (Idle()) {
      pump_->Wait(kIdleWaitMs);
      if (options_.playback.watch && WatchDue() && watch_.Changed() && !Reload()) {
        frameFailed_ = true;
        break;
      }
      continue;
    }
    if (!BeforeFrame()) {
      frameFailed_ = true;
      break;
    }
    if (!Frame()) {
      frameFailed_ = true;
      break;
    }
    AfterFrame();
    ++frame_;
    pushed = false;
    redraw_ = false;
    if (ShowsProgress()) ShowPlayProgress(PlayedFraction(toTheEnd));
  }
  if (options_.headless) {
    if (progressShown_) std::fputc('\n', stderr);
    if (Interrupted())
      std::fprintf(stderr, "demoplayer: interrupted after %llu frames\n", static_cast<unsigned long long>(frame_));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%llu frames in %.2f s (%.1f fps)\n", static_cast<unsigned long long>(frame_), seconds,
                seconds > 0.0 ? static_cast<double>(frame_) / seconds : 0.0);
    std::fflush(stdout);
  }
  ReportProfile();
}

bool CPlayer::Idle() const {
  // A headless run draws every frame it is asked for: its frames are its output.
  if (options_.headless || redraw_) return false;
  if (viewer_) return !viewer_->Moving();
  return !engine_ || controls_.Paused();
}

bool CPlayer::PlayedToTheEnd() {
  // The frame about to be drawn shows the clock at its own time.
  if (virtualClock_) virtualClock_->SetFrame(frame_);
  return controls_.Time() >= controls_.EndTime();
}

float CPlayer::PlayedFraction(bool toTheEnd) const {
  if (!toTheEnd) return static_cast<float>(frame_) / static_cast<float>(std::max<uint64_t>(options_.frames, 1));
  const float end = controls_.EndTime();
  return end > 0.0f ? controls_.Time() / end : 1.0f;
}

void CPlayer::ShowPlayProgress(float fraction) {
  // Redrawn only when the percentage moves: a long run writes about a hundred bars.
  const int percent = static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * 100.0f);
  if (progressShown_ && percent == shownPercent_) return;
  shownPercent_ = percent;
  progressShown_ = true;
  std::fprintf(stderr, "\r%s", ProgressBar(fraction, kProgressCells, "Playing").c_str());
  std::fflush(stderr);
}

bool CPlayer::Frame() {
  if (virtualClock_) virtualClock_->SetFrame(frame_);
  bool ok = true;
  uint32_t* locked = display_->Lock();
  if (locked) {
    const int pitchWords = display_->Pitch() / 4;
    presenter_.Target(*device_, locked, pitchWords);
    // Without a demo (a watched reload that failed) the last frame stays.
    if (viewer_) {
      viewer_->Draw(*device_, TickCount());
    } else if (engine_ && engine_->RenderNow() != kOk) {
      // Nothing of the frame is shown or captured; the run ends with the log,
      // on a line of its own after a headless progress bar.
      display_->Unlock();
      if (std::exchange(progressShown_, false)) std::fputc('\n', stderr);
      TKError::Instance()->ReportErrors();
      return false;
    }

    ok = captures_.AddFrame(frame_, device_->frame()) && ok;
    presenter_.Present(*device_, locked, pitchWords);
    presenter_.DrawOverlay(*display_, fpsCounter_->Frame(), OverlayTime(), OverlayInfo(), messageLine_.Text());
    ok = captures_.AddScreen(frame_, locked, display_->Width(), display_->Height(), pitchWords) && ok;
    display_->Unlock();
  }
  ok = captures_.AddSound(frame_, engine_ ? Demo()->SoundManager() : nullptr) && ok;
  ShowTitle();
  display_->Flip();
  return ok;
}

float CPlayer::OverlayTime() const {
  if (viewer_) return viewer_->AnimationSeconds();
  return engine_ ? Demo()->CurrentTime() : 0.0f;
}

std::string CPlayer::OverlayInfo() const {
  if (!presenter_.ShowsInfo()) return std::string();
  if (viewer_) return viewer_->InfoLine();
  return engine_ ? PlayInfoText(*Demo(), kInfoDecimals) : std::string();
}

void CPlayer::ShowTitle() {
  if (!engine_) return;
  // Set only when it changes: a window manager redraws the caption each time.
  const std::string title = PlayInfoTitle(*Demo());
  if (title != display_->Title()) display_->SetTitle(title);
}

void CPlayer::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  presenter_.Release();
  messageLine_.ReleaseBoxes();
  InstallSdlMessageBoxSink(nullptr);
  captures_.Release();  // an unfinished soundtrack is still closed with its sizes
  display_.reset();
  viewer_.reset();
  device_.reset();
  engine_.reset();
  fpsCounter_.reset();
  if (virtualClock_) {
    SetTickClock(previousClock_);
    virtualClock_.reset();
  }
  pump_.reset();
  ReleaseInterrupts();
  TKError::Destroy();
}
