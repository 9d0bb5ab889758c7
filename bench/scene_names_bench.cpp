// Loading and initialising a scene of n helpers and n nodes that pose them
// by name, the nodes in the reverse order of the helpers: every lookup of a
// linear search would walk most of the list. The file is built in memory.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/render_device.h"
#include "render_scene/soft_scene.h"
#include "tests/support/hostile_scenes.h"

namespace {

void BM_LoadAndLinkNamedObjects(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<uint8_t> bytes = test_support::HelpersPosedByName(count);
  CRenderDevice device(512, 256);
  device.init();
  for (auto _ : state) {
    CSoftScene scene;
    CStream stream;
    stream.SetData(bytes);
    if (scene.load(stream, "named.tkf") != 0 || scene.init(&device) != 0) state.SkipWithError("the scene fails");
    if (scene.nodes().back()->object() == nullptr) state.SkipWithError("a node is not linked");
    benchmark::DoNotOptimize(scene.nodes().data());
  }
  state.counters["objects"] = count;
}
BENCHMARK(BM_LoadAndLinkNamedObjects)->Arg(25000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
