// TKF scene files: read, link and initialise as the player does, then pose
// and deform a few frames in the data-only scene, and draw the same frames
// through the software scene renderer into a 512 x 256 device.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fuzz/fuzz_input.h"
#include "render/render_device.h"
#include "render_scene/soft_scene.h"
#include "scene/null_scene.h"

namespace {

constexpr float kPosedFrames[] = {0.0f, 1.5f, 40.0f};
constexpr int kFrameWidth = 512;
constexpr int kFrameHeight = 256;
constexpr uint32_t kBackground = 0xFF202830u;
constexpr float kInversePi = 0.31831014f;
constexpr float kHalfTurnDegrees = 180.0f;

void SetStream(CStream& stream, const uint8_t* data, size_t size) {
  stream.SetData(std::vector<uint8_t>(data, data + size));
}

void PoseAndDeform(const uint8_t* data, size_t size) {
  CStream stream;
  SetStream(stream, data, size);
  CNullScene scene;
  if (scene.load(stream, "fuzz.tkf") == 0 && scene.init(nullptr) == 0) {
    for (float t : kPosedFrames) {
      scene.update(t);
      for (const auto& mesh : scene.meshes()) mesh->deform();
    }
  }
  stream.Close();
}

// As the scene player draws: a scene whose init fails still plays; the
// first camera's field of view goes to the device before every frame.
void Render(const uint8_t* data, size_t size) {
  CStream stream;
  SetStream(stream, data, size);
  CSoftScene scene;
  if (scene.load(stream, "fuzz.tkf") == 0) {
    CRenderDevice device(kFrameWidth, kFrameHeight);
    device.init();
    scene.init(&device);
    for (float t : kPosedFrames) {
      device.clear(kBackground);
      device.clearDepth();
      if (!scene.cameras().empty()) {
        const float radians = scene.cameras().front()->fieldOfView();
        device.setFieldOfView(radians * kInversePi * kHalfTurnDegrees);
      }
      scene.update(t);
      scene.render(&device);
    }
  }
  stream.Close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetMessageBoxSink(fuzz::SwallowBox);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size)) return 0;
  PoseAndDeform(data, size);
  Render(data, size);
  fuzz::ForgetLog();
  return 0;
}
