#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What an audio output plays: interleaved stereo float frames at
// kAudioSampleRate, written over `out` (not added).
class CAudioSource {
 public:
  virtual ~CAudioSource();
  virtual void RenderAudio(float* out, int frames) = 0;
};

constexpr int kAudioSampleRate = 44100;
constexpr int kAudioChannels = 2;
// Frames mixed per pass; the float scratch buffer never grows beyond it.
constexpr int kMixChunk = 1024;

enum class AudioOutputKind {
  Device,  // the platform's audio device (SDL or Web Audio), 44,100 Hz stereo 16-bit
  Null,    // no device: plays only when asked to render
};

// The audio output seam. The device pulls frames from its source on its own
// thread while holding Mutex(); whoever changes what the source plays takes
// the same mutex, which the device holds for one buffer's mixing at most.
class CAudioOutput {
 public:
  CAudioOutput();
  CAudioOutput(const CAudioOutput&) = delete;
  CAudioOutput& operator=(const CAudioOutput&) = delete;
  virtual ~CAudioOutput();

  // Starts pulling from source. 0, or 1 with ErrorText() telling why.
  virtual int Open(CAudioSource* source) = 0;
  // Stops pulling; no call into the source runs once this returns.
  virtual void Close() = 0;
  virtual AudioOutputKind Kind() const = 0;
  const std::string& ErrorText() const { return error_; }

  std::mutex& Mutex() { return mutex_; }

  // Mixes `frames` frames of the source into out (interleaved 16-bit
  // stereo), exactly as the device would receive them. Takes the mutex.
  void Render(int16_t* out, int frames);

 protected:
  // Render without taking the mutex (the device callback holds it already).
  void RenderLocked(int16_t* out, int frames);

  CAudioSource* source_ = nullptr;
  std::string error_;

 private:
  std::mutex mutex_;
  std::vector<float> scratch_;
};

// Float sample in [-1, 1] to 16 bits: scaled by 32768, rounded, clipped.
int16_t FloatToS16(float sample);

std::unique_ptr<CAudioOutput> CreateAudioOutput(AudioOutputKind kind);
// The platform's device: SDL natively, Web Audio in the browser build.
std::unique_ptr<CAudioOutput> CreateDeviceAudioOutput();

// The kind a sound manager created without an explicit output uses
// (initially Device). Headless and offline runs choose Null.
void SetDefaultAudioOutputKind(AudioOutputKind kind);
AudioOutputKind DefaultAudioOutputKind();
