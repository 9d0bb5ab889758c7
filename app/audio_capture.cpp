/*
 * Cuts the soundtrack into one stretch per video frame and hands each stretch to a sink, here one
 * that writes a WAV file. The constructor sizes a single buffer for the longest stretch;
 * CaptureFrame fills the front of it with music or silence and passes that on. The sink is only
 * pointed to, so it must outlive the capture.
 */
#include "app/audio_capture.h"

#include <algorithm>
#include <cstdio>

#include "platform/audio_output.h"
#include "sound/sound_manager.h"

CAudioSink::~CAudioSink() = default;

bool CWavFileSink::Open(const std::string& path) {
  path_ = path;
  reported_ = false;
  if (wav_.Open(path.c_str()) != 0) {
    std::fprintf(stderr, "demoplayer: cannot write the sound to %s\n", path.c_str());
    return false;
  }
  return true;
}

bool CWavFileSink::Append(const int16_t* frames, int count) {
  if (wav_.Write(frames, count) == 0) return true;
  if (!reported_) std::fprintf(stderr, "demoplayer: cannot write the sound to %s\n", path_.c_str());
  reported_ = true;
  return false;
}

bool CWavFileSink::Finish() {
  if (wav_.Close() == 0) return true;
  std::fprintf(stderr, "demoplayer: cannot complete %s\n", path_.c_str());
  return false;
}

// An fps of 0 becomes 1, because the rate divides below. At 1000 fps the rounded-up division gives
// (44100 + 999) / 1000 = 45 sound frames.
CAudioCapture::CAudioCapture(uint32_t fps, CAudioSink* sink) : fps_(fps ? fps : 1), sink_(sink) {
  // No video frame owns more than ceil(rate / fps) sound frames.
  const size_t most = (static_cast<size_t>(kAudioSampleRate) + fps_ - 1) / fps_;
  buffer_.assign(most * kAudioChannels, 0);
}

// The end of one video frame is computed exactly as the start of the next, so the stretches join
// without gap or overlap and rounding never adds up over a long run.
int CAudioCapture::FramesOfVideoFrame(uint64_t frame) const {
  const auto k = static_cast<int64_t>(frame);
  return static_cast<int>(AudioFrameAt(k + 1, fps_) - AudioFrameAt(k, fps_));
}

bool CAudioCapture::CaptureFrame(uint64_t frame, CSoundManager* sound) {
  // The bound holds for every frame; the clamp keeps a broken one inside the buffer.
  const int most = static_cast<int>(buffer_.size() / kAudioChannels);
  const int count = std::min(FramesOfVideoFrame(frame), most);
  if (sound)
    sound->RenderFrames(buffer_.data(), count);
  else
    std::fill(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count) * kAudioChannels, int16_t{0});
  return sink_ ? sink_->Append(buffer_.data(), count) : true;
}
