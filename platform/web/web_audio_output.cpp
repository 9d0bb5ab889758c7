// The audio device in the browser: a Web Audio node of the page pulls the
// frames on the page's own thread, 16-bit as the native device gets them.

#include <emscripten.h>

#include <vector>

#include "platform/audio_output.h"

namespace {

class CWebAudioOutput;
CWebAudioOutput* g_output = nullptr;

class CWebAudioOutput : public CAudioOutput {
 public:
  ~CWebAudioOutput() override { Close(); }

  int Open(CAudioSource* source) override {
    if (open_) return 0;
    if (!EM_ASM_INT({ return Module.tkPlatform.openAudio($0, $1) ? 1 : 0; }, kAudioSampleRate, kAudioChannels)) {
      error_ = "Web Audio is not available in this browser";
      return 1;
    }
    open_ = true;
    source_ = source;
    g_output = this;
    return 0;
  }

  void Close() override {
    if (!open_) return;
    EM_ASM({ Module.tkPlatform.closeAudio(); });
    open_ = false;
    source_ = nullptr;
    if (g_output == this) g_output = nullptr;
  }

  AudioOutputKind Kind() const override { return AudioOutputKind::Device; }

  // The next `frames` frames, interleaved, in a buffer that stays valid until the next call.
  const int16_t* Pull(int frames) {
    buffer_.resize(static_cast<size_t>(frames) * kAudioChannels);
    Render(buffer_.data(), frames);
    return buffer_.data();
  }

 private:
  bool open_ = false;
  std::vector<int16_t> buffer_;
};

}  // namespace

std::unique_ptr<CAudioOutput> CreateDeviceAudioOutput() { return std::make_unique<CWebAudioOutput>(); }

// Called by the page's audio node for each buffer it plays; null when no output is open.
extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* tk_web_pull_audio(int frames) {
  if (!g_output || frames <= 0) return nullptr;
  return g_output->Pull(frames);
}
