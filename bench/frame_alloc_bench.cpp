// Heap allocations of the frame loop: the showcase is played headless through
// the player twice, for one frame and for many, with every operator new of
// the program counted, after a first play that fills the one-time caches.
// Loading is the same in both plays, so the difference is what the frames
// after the first allocate; it should be 0, on one thread and on every
// processor (argument 0).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "app/player.h"
#include "core/worker_pool.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

void* Allocate(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

constexpr int kFrames = 300;

// Allocations of a headless play of frames frames of the showcase.
uint64_t AllocationsOfPlay(int frames, int threads) {
  AppOptions options;
  options.threads = threads;
  options.script = "vo.pld";
  options.headless = true;
  options.frames = frames;
  const uint64_t before = g_allocations.load();
  {
    CPlayer player(options);
    if (player.Run() != 0) return 0;
  }
  return g_allocations.load() - before;
}

void ShowcaseAllocationsAfterFirstFrame(benchmark::State& state) {
  if (chdir(TK_SHOWCASE_DIR) != 0) {
    state.SkipWithError("no showcase directory");
    return;
  }
  const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : workers::ProcessorsAvailable();
  uint64_t one = 0, many = 0;
  // A first play fills the program's one-time caches (first-use statics).
  AllocationsOfPlay(1, threads);
  for (auto _ : state) {
    one = AllocationsOfPlay(1, threads);
    many = AllocationsOfPlay(kFrames, threads);
  }
  state.counters["allocations after frame 1"] = static_cast<double>(many) - static_cast<double>(one);
  state.counters["allocations of one frame"] = static_cast<double>(one);
  state.counters["frames"] = kFrames;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK(ShowcaseAllocationsAfterFirstFrame)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
