// The audio device through SDL: its callback thread pulls the frames.

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/audio_output.h"

namespace {

// ALSA writes every failed probe of its configuration to standard error, ten
// lines on a machine without a sound card; the first one is kept to say why
// sound is off, in one line.
char g_alsaFirstError[256];

void KeepFirstAlsaError(const char*, int, const char*, int, const char* format, ...) {
  if (g_alsaFirstError[0] != 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_alsaFirstError, sizeof g_alsaFirstError, format, args);
  va_end(args);
}

// SDL's own reason, and ALSA's first complaint when it had one.
std::string DeviceError() {
  std::string error = SDL_GetError();
  if (g_alsaFirstError[0] != 0) error += std::string(error.empty() ? "" : "; ") + "alsa-lib: " + g_alsaFirstError;
  return error;
}

class CSdlAudioOutput : public CAudioOutput {
 public:
  ~CSdlAudioOutput() override { Close(); }

  int Open(CAudioSource* source) override {
    if (device_) return 0;
    // SDL loads the same ALSA library, which then reports here.
    g_alsaFirstError[0] = 0;
    snd_lib_error_set_handler(&KeepFirstAlsaError);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error_ = DeviceError();
      return 1;
    }
    SDL_AudioSpec want{};
    want.freq = kAudioSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = kAudioChannels;
    want.samples = kMixChunk;
    want.callback = &CSdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      error_ = DeviceError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return 1;
    }
    {
      std::lock_guard<std::mutex> lock(Mutex());
      source_ = source;
    }
    SDL_PauseAudioDevice(device_, 0);
    return 0;
  }

  void Close() override {
    if (device_ == 0) return;
    // Waits for a running callback; none starts afterwards.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard<std::mutex> lock(Mutex());
    source_ = nullptr;
  }

  AudioOutputKind Kind() const override { return AudioOutputKind::Device; }

 private:
  static void Callback(void* user, Uint8* stream, int length) {
    auto* self = static_cast<CSdlAudioOutput*>(user);
    const int frames = length / static_cast<int>(sizeof(int16_t) * kAudioChannels);
    std::lock_guard<std::mutex> lock(self->Mutex());
    self->RenderLocked(reinterpret_cast<int16_t*>(stream), frames);
  }

  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<CAudioOutput> CreateDeviceAudioOutput() { return std::make_unique<CSdlAudioOutput>(); }
