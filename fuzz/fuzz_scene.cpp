// TKF scene files: read, link and initialise as the player does, then pose
// and deform a few frames in the data-only scene, and draw the same frames
// through the software scene renderer into a 512 x 256 device. The mutator
// keeps the chunk tree well formed, so deep hierarchies, long lists and
// extreme counts are reached.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "render_scene/scene_memory.h"
#include "fuzz/chunk_mutator.h"
#include "fuzz/fuzz_input.h"
#include "render/render_device.h"
#include "render_scene/soft_scene.h"
#include "scene/null_scene.h"

namespace {

// Every chunk id the scene reader knows (the dictionary's tkf_ words): ids
// are scoped by their parent, so any may turn up at any level.
constexpr int32_t kSceneChunkIds[] = {
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  18,  21,  34,  35,   36,   50,   51,   65,  66,
    67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  82,  83,  84,   85,   97,   98,   99,  100,
    102, 104, 106, 107, 113, 114, 129, 130, 131, 132, 133, 134, 135, 136, 137, 145,  146,  161,  162,  163, 177,
    178, 179, 180, 181, 182, 183, 184, 186, 187, 193, 194, 195, 196, 197, 198, 209,  210,  211,  212,  213, 214,
    215, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 275, 276, 305, 306, 1026, 1027, 1028, 1121,
};

constexpr float kPosedFrames[] = {0.0f, 1.5f, 40.0f};
constexpr int kFrameWidth = 512;
constexpr int kFrameHeight = 256;
constexpr uint32_t kBackground = 0xFF202830u;
constexpr float kInversePi = 0.31831014f;
constexpr float kHalfTurnDegrees = 180.0f;
// The player's load budget is 3 GB; the harness runs under a 2 GB limit.
constexpr uint64_t kSceneBudget = uint64_t{512} << 20;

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

// As the scene player draws: a scene that the player's limits refuse, or
// that asks for more memory than the harness gives, is not initialised; a
// scene whose init fails still plays; the first camera's field of view goes
// to the device before every frame.
void Render(const uint8_t* data, size_t size) {
  CStream stream;
  SetStream(stream, data, size);
  CSoftScene scene;
  SceneMemory memory;
  if (scene.load(stream, "fuzz.tkf") == 0 && MeasureScene(scene, "fuzz.tkf", &memory) == 0 &&
      memory.Total() <= kSceneBudget) {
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

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  static fuzz::ChunkMutator mutator(kSceneChunkIds, sizeof kSceneChunkIds / sizeof kSceneChunkIds[0]);
  return mutator.Mutate(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size)) return 0;
  PoseAndDeform(data, size);
  Render(data, size);
  fuzz::ForgetLog();
  return 0;
}
