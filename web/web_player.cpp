/*
 * Runs one demo for the page: Open sets up display, clock, device and engine and reads the script,
 * LoadStep is then called until it stops returning kLoading, and after that Frame or RenderFrame
 * draws one picture per call. Frame serves the visible player with keys, overlay and title;
 * RenderFrame serves the headless one, where the frame number sets the clock and the sound is
 * gathered in memory. A failed open or load drops the engine, and the other methods take a null
 * engine as "nothing to play". The path observer and the tick clock are installed globally, so the
 * destructor has to undo both.
 */
#include "web/web_player.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/demo_files.h"
#include "app/play_info.h"
#include "app/progress_screen.h"
#include "app/script_file.h"
#include "core/error_log.h"
#include "core/path_resolve.h"
#include "demo/demo.h"
#include "demo/script_shape.h"
#include "engine/engine.h"
#include "platform/audio_output.h"
#include "platform/headless_display.h"
#include "platform/tick_clock.h"
#include "platform/web/web_display.h"
#include "platform/web/web_event_pump.h"
#include "platform/web/web_tick_clock.h"
#include "render/render_device.h"
#include "surface/surface.h"

namespace {

constexpr int kInfoDecimals = 2;

void AppendJsonString(const char* text, std::string* out) {
  out->push_back('"');
  for (const char* c = text; *c; ++c) {
    const unsigned char ch = static_cast<unsigned char>(*c);
    if (ch == '"' || ch == '\\') {
      out->push_back('\\');
      out->push_back(*c);
    } else if (ch < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
      out->append(escaped);
    } else {
      out->push_back(*c);
    }
  }
  out->push_back('"');
}

}  // namespace

bool CMemoryAudioSink::Append(const int16_t* frames, int count) {
  // count is in frames, samples_ in single values: with two channels, 735 frames add 1470 samples.
  samples_.insert(samples_.end(), frames, frames + static_cast<size_t>(count) * kAudioChannels);
  return true;
}

CWebPlayer::CWebPlayer(const WebPlayerSettings& settings) : settings_(settings), presenter_(false, true) {}

// The observer goes first because it holds this. The engine is dropped before the device it was
// loaded with, and the former clock is put back while clock_ and virtualClock_ still exist, since
// members are destroyed only after this body.
CWebPlayer::~CWebPlayer() {
  SetPathRequestObserver(nullptr);
  presenter_.Release();
  capture_.reset();
  display_.reset();
  engine_.reset();
  device_.reset();
  SetTickClock(previousClock_);
  TKError::Destroy();
}

bool CWebPlayer::Open(const char* path) {
  // Files are fetched before the demo loads; what it then misses the page fetches for another try.
  SetPathRequestObserver([this](const std::string& name) {
    // Each name is kept once, in the order of its first request.
    if (std::find(requested_.begin(), requested_.end(), name) == requested_.end()) requested_.push_back(name);
  });
  DisplayMode mode;
  mode.width = settings_.screenWidth;
  mode.height = settings_.screenHeight;
  if (settings_.headless) {
    // As the native headless run: no sound device, frames on exact times.
    display_ = std::make_unique<CHeadlessDisplay>();
    SetDefaultAudioOutputKind(AudioOutputKind::Null);
    virtualClock_ = std::make_unique<CVirtualTickClock>(settings_.fps);
    previousClock_ = SetTickClock(virtualClock_.get());
    capture_ = std::make_unique<CAudioCapture>(settings_.fps, &sound_);
  } else {
    display_ = std::make_unique<CWebDisplay>();
    clock_ = std::make_unique<CWebTickClock>();
    previousClock_ = SetTickClock(clock_.get());
  }
  pump_ = std::make_unique<CWebEventPump>();
  if (display_->Create(mode, false, true) != 0) return false;
  TKError::Instance()->CaptureCurrentDirectory();
  fpsCounter_.Start();

  device_ = presenter_.SetUp(settings_.screenWidth, settings_.screenHeight, true);
  if (!device_) {
    ShowError("A %ux%u screen is not supported", settings_.screenWidth, settings_.screenHeight);
    return false;
  }

  engine_ = std::make_unique<CEngine>();
  int result;
  std::vector<uint8_t> bytes;
  if (!ReadBytes(path, &bytes)) {
    result = engine_->OpenFile(path);  // which says why it cannot
  } else if (LooksLikeScriptText(bytes)) {
    result = OpenScriptText(path, bytes);
  } else {
    // A problem with the shape is only a warning, and the bytes are opened all the same. The check
    // must come before the move below, which gives the bytes away.
    const std::string shape = bytes.empty() ? std::string() : ScriptShapeProblem(bytes);
    if (!shape.empty()) ShowWarning("%s: %s", path, shape.c_str());
    result = engine_->OpenBytes(std::move(bytes), path);
  }
  if (result != 0) {
    AddError(0, "Cannot load the Demo!");
    // Also shows the problems OpenScriptText has queued.
    TKError::Instance()->ReportErrors();
    engine_.reset();
    return false;
  }
  return true;
}

// Warnings are shown even when the script opens; problems are queued for Open to report if the
// result is not 0.
int CWebPlayer::OpenScriptText(const char* path, const std::vector<uint8_t>& text) {
  ScriptDiagnostics diagnostics;
  const int opened = engine_->OpenText(std::string(text.begin(), text.end()), path, &diagnostics);
  for (const std::string& warning : diagnostics.warnings) ShowWarning("%s", warning.c_str());
  for (const std::string& problem : diagnostics.problems) AddError(0, problem.c_str());
  return opened;
}

// Needs a live engine: callers test engine_ first.
CDemoSoft& CWebPlayer::Demo() const { return engine_->Demo(); }

std::vector<std::string> CWebPlayer::MissingFiles() const {
  // Resolving asks the observer again: it is off meanwhile.
  PathRequestObserver observer = SetPathRequestObserver(nullptr);
  std::vector<std::string> missing;
  // With an error code exists does not throw; a path that cannot be examined counts as missing.
  std::error_code error;
  for (const std::string& name : requested_)
    if (!std::filesystem::exists(ResolvePath(name.c_str()), error)) missing.push_back(name);
  SetPathRequestObserver(std::move(observer));
  return missing;
}

std::vector<std::string> CWebPlayer::Files() const { return engine_ ? DemoFiles(Demo()) : std::vector<std::string>(); }

// Does one step per call and shows the progress, so the page gets control back between steps. Once
// loaded, further calls return at once; after a failure the engine is gone and each later call
// fails too.
CWebPlayer::LoadState CWebPlayer::LoadStep() {
  if (loaded_) return kLoaded;
  if (!engine_) return kLoadFailed;
  if (engine_->LoadStep(device_.get(), &progress_) != 0) {
    AddError(0, "Cannot init the Demo!");
    TKError::Instance()->ReportErrors();
    engine_.reset();
    return kLoadFailed;
  }
  display_->Clear(0);
  DrawProgress();
  display_->Flip();
  if (!progress_.done) return kLoading;
  Demo().Stop();
  Demo().Start();
  // Frames may leave parts of the back buffer alone: no loading text stays there.
  display_->Clear(0);
  controls_.Attach(&Demo());
  // Set last: Frame and RenderFrame refuse to run before it, and they need the controls attached.
  loaded_ = true;
  return kLoaded;
}

float CWebPlayer::LoadFraction() const {
  if (!engine_) return 0.0f;
  if (loaded_) return 1.0f;
  return ProgressFraction(progress_, Demo().Count(kListVisual1Parts), Demo().Count(kListTransitions),
                          Demo().Count(kListVisual2Parts));
}

void CWebPlayer::DrawProgress() {
  const auto lines = ProgressLines(progress_, Demo().Count(kListVisual1Parts), Demo().Count(kListTransitions),
                                   Demo().Count(kListVisual2Parts));
  for (const ProgressLine& line : lines) {
    // The sum is made in int, so a negative offset works: 64 and -4 give 60, where unsigned
    // arithmetic would wrap.
    display_->DrawText(line.text.c_str(), static_cast<float>(static_cast<int>(presenter_.Layout().frameX) + line.dx),
                       static_cast<float>(static_cast<int>(presenter_.Layout().frameY) + line.dy));
  }
}

CWebPlayer::FrameResult CWebPlayer::Frame() {
  if (!loaded_ || !engine_) return kFrameFailed;
  PumpEvent event;
  while (pump_->Poll(&event))
    if (event.kind == PumpEvent::kKey && !Key(event.key)) return kStopped;
  controls_.WrapLoop();
  uint32_t* locked = display_->Lock();
  if (!locked) return kFrameFailed;
  // Pitch is in bytes and a pixel is a 32-bit word: 2560 bytes are 640 words.
  const int pitchWords = display_->Pitch() / 4;
  presenter_.Target(*device_, locked, pitchWords);
  if (engine_->RenderNow() != kOk) {
    // Once Lock has succeeded, every way out must unlock.
    display_->Unlock();
    TKError::Instance()->ReportErrors();
    return kFrameFailed;
  }
  presenter_.Present(*device_, locked, pitchWords);
  // Drawn after Present and before Unlock, so the text lies on top of the finished picture. The
  // info text is built only while it is shown.
  presenter_.DrawOverlay(*display_, fpsCounter_.Frame(), Demo().CurrentTime(),
                         presenter_.ShowsInfo() ? PlayInfoText(Demo(), kInfoDecimals) : std::string(), std::string());
  display_->Unlock();
  ShowTitle();
  display_->Flip();
  controls_.AfterFrame();
  return kFrameDrawn;
}

// Headless only, as virtualClock_ and capture_ exist just there. Keys are not polled and no
// overlay is drawn. The pixels returned belong to the device, so the caller must not free them or
// use them once the player is closed.
const uint32_t* CWebPlayer::RenderFrame(uint64_t frame) {
  if (!loaded_ || !engine_ || !virtualClock_) return nullptr;
  virtualClock_->SetFrame(frame);
  controls_.WrapLoop();
  uint32_t* locked = display_->Lock();
  if (!locked) return nullptr;
  const int pitchWords = display_->Pitch() / 4;
  presenter_.Target(*device_, locked, pitchWords);
  if (engine_->RenderNow() != kOk) {
    display_->Unlock();
    TKError::Instance()->ReportErrors();
    return nullptr;
  }
  presenter_.Present(*device_, locked, pitchWords);
  display_->Unlock();
  capture_->CaptureFrame(frame, Demo().SoundManager());
  display_->Flip();
  controls_.AfterFrame();
  return device_->frame().Pixels();
}

int CWebPlayer::FrameWidth() const { return device_ ? device_->frame().Width() : 0; }

int CWebPlayer::FrameHeight() const { return device_ ? device_->frame().Height() : 0; }

// False only for Escape, which makes Frame return kStopped. The playback controls see a key first,
// and a key nobody knows is ignored.
bool CWebPlayer::Key(AppKey key) {
  if (controls_.HandleKey(key, settings_.fps)) return true;
  switch (key) {
    case AppKey::kEscape:
      Demo().Stop();
      return false;
    case AppKey::kF2:
      presenter_.ToggleFps();
      break;
    case AppKey::kF3:
      presenter_.ToggleFilter();
      break;
    case AppKey::kI:
      presenter_.ToggleInfo();
      break;
    case AppKey::kF11:
      display_->ToggleFullScreen();
      break;
    case AppKey::kR:   // the page's files do not change under it: nothing to reload
    case AppKey::kF4:  // the page's style sheet fits the picture already
    case AppKey::kUp:  // the scene viewer's keys: no viewer in the page
    case AppKey::kDown:
    case AppKey::kT:
    case AppKey::kW:
    case AppKey::kL:
    case AppKey::kS:
    case AppKey::kN:
    default:  // the playback keys, handled above
      break;
  }
  return true;
}

// Without an engine the entries array is empty, but the text is still a complete JSON object.
std::string CWebPlayer::TimelineJson() const {
  std::string out = "{\"entries\":[";
  if (engine_) {
    bool first = true;
    for (const TimelineEntry& entry : engine_->Timeline()) {
      // exchange returns the old value, so only the first entry goes without a comma.
      if (!std::exchange(first, false)) out.push_back(',');
      out.append("{\"lane\":");
      AppendJsonString(entry.lane.c_str(), &out);
      out.append(",\"label\":");
      AppendJsonString(entry.label.c_str(), &out);
      char times[64];
      // Nine significant digits bring a float back exactly: 0.1f is written as 0.100000001. A
      // float takes at most 15 characters this way, so the line needs 47 plus the terminator.
      std::snprintf(times, sizeof times, ",\"start\":%.9g,\"end\":%.9g}", static_cast<double>(entry.start),
                    static_cast<double>(entry.end));
      out.append(times);
    }
  }
  char end[48];
  std::snprintf(end, sizeof end, "],\"end\":%.9g}", static_cast<double>(controls_.EndTime()));
  out.append(end);
  return out;
}

void CWebPlayer::ShowTitle() {
  const std::string title = PlayInfoTitle(Demo());
  // Frame calls this for each picture; the title is set only when it has changed.
  if (title != display_->Title()) display_->SetTitle(title);
}
