// A wall of transparent faces: n faces over the same three corners, each
// covering the whole 512 x 256 view, in one mixing material. Every frame
// sorts them and blends each over the frame. The file is built in memory.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/render_device.h"
#include "render_scene/soft_scene.h"
#include "scene/camera.h"
#include "tests/support/hostile_scenes.h"

namespace {

void BM_FullScreenTransparentFaces(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CRenderDevice device(512, 256);
  device.init();
  device.setFieldOfView(kDefaultCameraFieldOfView * 0.31831014f * 180.0f);
  CSoftScene scene;
  CStream stream;
  stream.SetData(test_support::TransparentWall(count));
  if (scene.load(stream, "wall.tkf") != 0 || scene.init(&device) != 0) state.SkipWithError("the scene fails");
  for (auto _ : state) {
    device.clear(0);
    device.clearDepth();
    scene.update(0.0f);
    scene.render(&device);
    benchmark::DoNotOptimize(device.frame().pixels);
  }
  state.counters["faces"] = count;
  int covered = 0;
  const TKSurface& frame = device.frame();
  for (int i = 0; i < frame.width * frame.height; ++i) covered += (frame.pixels[i] & 0xFFFFFF) != 0;
  state.counters["covered"] = covered;
}
BENCHMARK(BM_FullScreenTransparentFaces)->Arg(4096)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
