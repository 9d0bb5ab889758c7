// The music loaders through the sound manager on the null output: load,
// play, seek and mix. The first byte picks the file's extension (the
// manager chooses its decoder by it); the rest is the file.

#include <cstddef>
#include <climits>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/audio_output.h"
#include "sound/sound_manager.h"

namespace {

constexpr const char* kExtensions[] = {".ogg", ".mp3", ".mod", ".xm", ".s3m", ".it"};
constexpr int kMixFrames = 2048;
constexpr int kPastTheEndMs = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size) || size < 1) return 0;
  const char* extension = kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
  const std::string path = fuzz::WriteInput(std::string("music") + extension, data + 1, size - 1);
  {
    CSoundManager manager(CreateAudioOutput(AudioOutputKind::Null));
    if (manager.Init() == 0) {
      const int item = manager.Load(path.c_str());
      if (item >= 0) {
        std::vector<int16_t> mix(static_cast<size_t>(kMixFrames) * 2);
        manager.Select(item);
        manager.Play();
        manager.RenderFrames(mix.data(), kMixFrames);
        const int length = manager.GetLength();
        // The seeks a player makes: the middle, past the end, back to the start.
        const int pastTheEnd = length > INT_MAX - kPastTheEndMs ? INT_MAX : length + kPastTheEndMs;
        for (int ms : {length / 2, pastTheEnd, 0}) {
          manager.SetTime(ms);
          manager.RenderFrames(mix.data(), kMixFrames);
        }
        manager.Pause();
        manager.Stop();
      }
    }
  }
  fuzz::ForgetLog();
  return 0;
}
