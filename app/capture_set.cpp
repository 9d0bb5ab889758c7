#include "app/capture_set.h"

#include <cstdio>

#include "surface/surface.h"

namespace {

constexpr int kFrameWidth = 512;
constexpr int kFrameHeight = 256;

}  // namespace

CCaptureSet::CCaptureSet(const AppOptions& options)
    : headless_(options.headless),
      fps_(options.fps),
      playback_(options.playback),
      audioOut_(options.audioOut),
      frameDump_(options.dumpDirectory, CFrameDumper::Format::kPng),
      rawDump_(options.rawDirectory, CFrameDumper::Format::kRaw),
      screenDump_(options.screenDirectory, CFrameDumper::Format::kPng) {}

CCaptureSet::~CCaptureSet() { Release(); }

bool CCaptureSet::Open() {
  for (CFrameDumper* dump : {&frameDump_, &rawDump_, &screenDump_}) {
    if (dump->Enabled() && !dump->Prepare()) return false;
  }
  if (!OpenVideo()) return false;
  // The soundtrack is captured only on the virtual clock, where nothing
  // but the capture pulls the music forward.
  if (headless_ && !audioOut_.empty()) {
    audioSink_ = std::make_unique<CWavFileSink>();
    if (!audioSink_->Open(audioOut_)) return false;
    audioCapture_ = std::make_unique<CAudioCapture>(fps_, audioSink_.get());
  }
  return true;
}

bool CCaptureSet::OpenVideo() {
  if (playback_.video.empty()) return true;
  if (!headless_) {
    std::fprintf(stderr, "demoplayer: --video records a --headless run\n");
    return false;
  }
  // The soundtrack comes from the player's own capture, in step with the
  // frames; without --audio-out it goes to a temporary beside the video.
  if (audioOut_.empty()) {
    audioOut_ = playback_.video + ".audio.wav";
    audioTemp_.Set(audioOut_);
  }
  return video_.Open(playback_.video, playback_.videoWidth, playback_.videoHeight, fps_, playback_.videoFit);
}

bool CCaptureSet::AddFrame(uint64_t frame, const TKSurface& pixels) {
  bool ok = true;
  if (frameDump_.Enabled()) ok = frameDump_.Write(frame, pixels.Pixels(), kFrameWidth, kFrameHeight, kFrameWidth) && ok;
  if (rawDump_.Enabled()) ok = rawDump_.Write(frame, pixels.Pixels(), kFrameWidth, kFrameHeight, kFrameWidth) && ok;
  return ok;
}

bool CCaptureSet::AddScreen(uint64_t frame, const uint32_t* locked, int width, int height, int pitchWords) {
  return !screenDump_.Enabled() || screenDump_.Write(frame, locked, width, height, pitchWords);
}

bool CCaptureSet::AddSound(uint64_t frame, CSoundManager* sound) {
  // Every frame owns its stretch of sound, so the file keeps pace with the frames.
  return !audioCapture_ || audioCapture_->CaptureFrame(frame, sound);
}

bool CCaptureSet::AddVideoFrame(const TKSurface& pixels) {
  return !video_.IsOpen() || video_.AddFrame(pixels.Pixels(), pixels.Width(), pixels.Height());
}

bool CCaptureSet::Finish() {
  bool ok = !audioSink_ || audioSink_->Finish();
  if (video_.IsOpen() && !video_.Close(audioOut_)) ok = false;
  return ok;
}

void CCaptureSet::Release() {
  audioCapture_.reset();
  audioSink_.reset();
}
