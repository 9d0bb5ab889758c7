/*
 * Mixes a source's float frames into interleaved 16-bit samples, in one routine shared by device
 * outputs and the output without a device. Render takes the mutex and calls RenderLocked, which a
 * caller already holding it uses directly. The null output changes its source under the same
 * mutex, so a source is never swapped in the middle of a Render.
 */
#include "platform/audio_output.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<AudioOutputKind> g_defaultKind{AudioOutputKind::Device};

// Plays nothing by itself: frames advance only through Render.
class CNullAudioOutput : public CAudioOutput {
 public:
  ~CNullAudioOutput() override { Close(); }
  int Open(CAudioSource* source) override {
    std::lock_guard<std::mutex> lock(Mutex());
    source_ = source;
    return 0;
  }
  void Close() override {
    std::lock_guard<std::mutex> lock(Mutex());
    source_ = nullptr;
  }
  AudioOutputKind Kind() const override { return AudioOutputKind::Null; }
};

}  // namespace

CAudioSource::~CAudioSource() = default;

// The scratch buffer is made here, never on the device's thread.
CAudioOutput::CAudioOutput() : scratch_(static_cast<size_t>(kMixChunk) * kAudioChannels) {}

CAudioOutput::~CAudioOutput() = default;

int16_t FloatToS16(float sample) {
  const float scaled = sample * 32768.0f;
  // The negated comparison is also true for NaN, which would otherwise reach the integer
  // conversion.
  if (!(scaled > -32768.0f)) return scaled != scaled ? 0 : -32768;  // NaN plays as silence
  // A sample of 1.0 scales to 32768, one more than 16 bits hold, so it clips to 32767.
  if (scaled >= 32767.0f) return 32767;
  return static_cast<int16_t>(lrintf(scaled));
}

void CAudioOutput::Render(int16_t* out, int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  RenderLocked(out, frames);
}

void CAudioOutput::RenderLocked(int16_t* out, int frames) {
  while (frames > 0) {
    // The scratch buffer holds kMixChunk frames, so longer requests are split: 2500 frames run as
    // 1024, 1024 and 452.
    const int n = frames < kMixChunk ? frames : kMixChunk;
    const int samples = n * kAudioChannels;
    if (source_) {
      source_->RenderAudio(scratch_.data(), n);
      for (int i = 0; i < samples; ++i) out[i] = FloatToS16(scratch_[static_cast<size_t>(i)]);
    } else {
      for (int i = 0; i < samples; ++i) out[i] = 0;
    }
    out += samples;
    frames -= n;
  }
}

std::unique_ptr<CAudioOutput> CreateAudioOutput(AudioOutputKind kind) {
  if (kind == AudioOutputKind::Device) return CreateDeviceAudioOutput();
  return std::make_unique<CNullAudioOutput>();
}

void SetDefaultAudioOutputKind(AudioOutputKind kind) { g_defaultKind = kind; }

AudioOutputKind DefaultAudioOutputKind() { return g_defaultKind; }
