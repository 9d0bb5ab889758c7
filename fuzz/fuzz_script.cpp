// A whole demo script as the player loads it, headless: the plug-in step,
// the script, every initialisation step, then a few frames (the start of
// every part, at most kMaxFrames). Files the script names are found in the
// showcase folder the build makes, so that scripts can reach real pictures
// and music.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/error_log.h"
#include "demo/demo.h"
#include "demo/load_progress.h"
#include "demo/part.h"
#include "engine/engine.h"
#include "fuzz/fuzz_input.h"
#include "platform/audio_output.h"
#include "render/render_device.h"

namespace {

constexpr int kFrameWidth = 512;
constexpr int kFrameHeight = 256;
constexpr int kMaxInitSteps = 100000;
constexpr size_t kMaxFrames = 6;
constexpr size_t kMaxScriptSize = 64 * 1024;

void RenderSomeFrames(CEngine& engine) {
  const CDemo& demo = engine.Demo();
  std::vector<float> times = {0.0f};
  for (const auto* list : {&demo.Visual1Parts(), &demo.Visual2Parts()})
    for (const auto& part : *list) {
      times.push_back(part->time.start);
      times.push_back(part->time.end);
    }
  if (times.size() > kMaxFrames) times.resize(kMaxFrames);
  // As the player, which stops at the first frame it cannot draw.
  for (float t : times)
    if (engine.RenderAt(t) != kOk) return;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetDefaultAudioOutputKind(AudioOutputKind::Null);
  SetMessageBoxSink(fuzz::SwallowBox);
  const char* assets = std::getenv("TK_FUZZ_ASSETS");
  if (chdir(assets ? assets : TK_FUZZ_ASSETS) != 0) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size, kMaxScriptSize)) return 0;
  const std::string path = fuzz::WriteInput("vo.pld", data, size);
  {
    CEngine engine;
    CRenderDevice device(kFrameWidth, kFrameHeight);
    device.init();
    if (engine.OpenFile(path.c_str()) == 0) {
      LoadProgress progress;
      if (engine.Load(&device, &progress, kMaxInitSteps) == 0 && progress.done) RenderSomeFrames(engine);
    }
  }
  fuzz::ForgetLog();
  return 0;
}
