// TKF scene files: read, link and initialise as the player does, then pose
// and deform a few frames.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fuzz/fuzz_input.h"
#include "scene/scene_data.h"

namespace {

constexpr float kPosedFrames[] = {0.0f, 1.5f, 40.0f};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size)) return 0;
  CStream stream;
  stream.SetData(std::vector<uint8_t>(data, data + size));
  CSceneData scene;
  if (scene.load(stream, "fuzz.tkf") == 0 && scene.init(nullptr) == 0) {
    for (float t : kPosedFrames) {
      scene.update(t);
      for (const auto& mesh : scene.meshes()) mesh->deform();
    }
  }
  stream.Close();
  fuzz::ForgetLog();
  return 0;
}
