// A wall of transparent faces: n faces over the same three corners, each
// covering the whole 512 x 256 view, in one mixing material. Every frame
// sorts them and blends each over the frame. The file is built in memory.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/render_device.h"
#include "render_scene/soft_scene.h"
#include "scene/mesh.h"
#include "scene/tkf_format.h"

namespace {

// One transparent material (0.5, mixing) and one mesh of `count` faces over
// the same three corners: a triangle far wider than the default camera's
// view at the origin.
std::vector<uint8_t> TransparentWall(int count) {
  return SaveToBytes([&](FileSaver& s) {
           s.FSBeginChunk(kTKFMaterialChunk);
           s.FSBeginChunk(kMaterialHeaderChunk);
           s.WriteValue(int32_t{0});
           s.WriteString("glass");
           for (int colour = 0; colour < 3; ++colour)
             for (float channel : {0.2f, 0.6f, 0.9f, 0.0f}) s.WriteValue(channel);
           for (float value : {0.0f, 0.5f, 0.5f, 0.0f, 0.0f}) s.WriteValue(value);  // shininess, transparency
           s.WriteValue(uint8_t{1});                                                // two-sided
           s.WriteValue(uint8_t{0});
           s.WriteValue(int32_t{0});  // mixing
           s.FSEndChunk();
           s.FSEndChunk();
           s.FSBeginChunk(kTKFMeshChunk);
           s.FSBeginChunk(kMeshPositionsChunk);
           s.WriteValue(int32_t{3});
           for (float c : {-150.0f, -150.0f, 0.0f, -150.0f, 450.0f, 0.0f, 450.0f, -150.0f, 0.0f}) s.WriteValue(c);
           s.FSEndChunk();
           s.FSBeginChunk(kMeshFaceBlockChunk);
           s.WriteValue(count);
           MeshFace face;
           face.index[1] = 1;
           face.index[2] = 2;
           face.material = 0;
           for (int f = 0; f < count; ++f) s.Write(&face, sizeof face, 1);
           s.FSEndChunk();
           s.FSBeginChunk(kMeshNormalsChunk);
           for (int corner = 0; corner < 3 * count; ++corner)
             for (float n : {0.0f, 0.0f, -1.0f}) s.WriteValue(n);
           s.FSEndChunk();
           s.FSEndChunk();
         })
      .value_or(std::vector<uint8_t>());
}

void BM_FullScreenTransparentFaces(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CRenderDevice device(512, 256);
  device.init();
  device.setFieldOfView(kDefaultCameraFieldOfView * 0.31831014f * 180.0f);
  CSoftScene scene;
  CStream stream;
  stream.SetData(TransparentWall(count));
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
