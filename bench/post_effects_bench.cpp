// The post-processing operations and the deformation grid on a 512 x 256
// frame, each with the packed (argument 0) and the plain (argument 1) kernels
// in the same run, next to a plain copy of the frame as the floor. Every
// timed pass starts by restoring the frame, which BM_Copy measures alone.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "core/kernel_mode.h"
#include "effects/grid_soft.h"
#include "render/texture.h"
#include "surface/surface.h"

namespace {

// Times in-place picture operations through one harness, Run, which picks the kernel set from the
// case's argument, restores the shared frame and applies one operation per iteration. The grid
// drawing cases go the same way with a textured, already deformed grid; BM_GridDeformNoise has its
// own loop, without the frame or the kernel switch. main pairs the cases by name into ratios
// before the benchmarks start.
constexpr int kW = 512, kH = 256;

struct Frame {
  TKSurface surface{kW, kH};
  std::vector<uint32_t> original;
  Frame() {
    std::mt19937 random(3);
    original.resize(static_cast<size_t>(kW) * kH);
    for (uint32_t& p : original) p = random();
    surface.BuildRadialTable();
    Restore();
  }
  void Restore() { std::memcpy(surface.pixels, original.data(), original.size() * sizeof(uint32_t)); }
};

// Built on first use and shared by the cases that go through Run, so an operation's changes stay
// in the frame until the next Restore.
Frame& SharedFrame() {
  static Frame frame;
  return frame;
}

template <class Op>
void Run(benchmark::State& state, Op op) {
  SetPlainKernels(state.range(0) != 0);
  Frame& frame = SharedFrame();
  for (auto _ : state) {
    frame.Restore();
    op(frame.surface);
    benchmark::DoNotOptimize(frame.surface.pixels[kW * kH / 2]);
  }
  // The mode outlives the case, so it goes back to packed for whatever runs next.
  SetPlainKernels(false);
  state.SetLabel(state.range(0) ? "plain" : "packed");
}

void BM_Copy(benchmark::State& state) {
  Run(state, [](TKSurface&) {});
}
void BM_BlurH(benchmark::State& state) {
  Run(state, [](TKSurface& s) { s.BlurH(4); });
}
void BM_BlurV(benchmark::State& state) {
  Run(state, [](TKSurface& s) { s.BlurV(4); });
}
void BM_BoxBlur(benchmark::State& state) {
  Run(state, [](TKSurface& s) { s.BoxBlur(4); });
}
void BM_RadialBlur(benchmark::State& state) {
  Run(state, [](TKSurface& s) { s.RadialBlur(200, 60, 256, 128); });
}
void BM_Intensify(benchmark::State& state) {
  Run(state, [](TKSurface& s) { s.Intensify(100); });
}
void BM_FadeTo(benchmark::State& state) {
  Run(state, [](TKSurface& s) { s.FadeTo(100, 0xFF204060u); });
}

struct Grid {
  CTexture texture{kW, kH};
  CGridSoft grid;
  Grid() {
    std::mt19937 random(5);
    for (int i = 0; i < kW * kH; ++i) texture.pixels[i] = random();
    texture.BuildGuardRow();
    grid.Setup(8, kW, kH, kW, kH);
    grid.SetTexture(&texture);
    // Deformed once here, outside the timed loops, so the drawing cases measure a distorted
    // mapping without paying for the deformation.
    grid.DeformNoise(1.0f, 3, 1.5f, 0.1f);
  }
};

void BM_GridDeformNoise(benchmark::State& state) {
  // A static grid of its own, so the changing deformation never reaches the grids the drawing
  // cases use.
  static Grid g;
  float t = 0.0f;
  for (auto _ : state) {
    g.grid.DeformNoise(t, 3, 1.5f, 0.1f);
    t += 0.02f;
    benchmark::DoNotOptimize(g.grid.vertexU[100]);
  }
}
void BM_GridDrawBilinear(benchmark::State& state) {
  static Grid g;
  Run(state, [](TKSurface& s) { g.grid.DrawBilinear(s); });
}
void BM_GridDrawAddTiled(benchmark::State& state) {
  static Grid g;
  Run(state, [](TKSurface& s) { g.grid.DrawAddTiled(s, 200); });
}

}  // namespace

// The copy calls no switchable operation, so one argument is enough; it yields the name BM_Copy/0
// that main uses as the peer.
BENCHMARK(BM_Copy)->Arg(0);
BENCHMARK(BM_BlurH)->Arg(0)->Arg(1);
BENCHMARK(BM_BlurV)->Arg(0)->Arg(1);
BENCHMARK(BM_BoxBlur)->Arg(0)->Arg(1);
BENCHMARK(BM_RadialBlur)->Arg(0)->Arg(1);
BENCHMARK(BM_Intensify)->Arg(0)->Arg(1);
BENCHMARK(BM_FadeTo)->Arg(0)->Arg(1);
BENCHMARK(BM_GridDeformNoise);
BENCHMARK(BM_GridDrawBilinear)->Arg(0)->Arg(1);
BENCHMARK(BM_GridDrawAddTiled)->Arg(0)->Arg(1);

// The packed kernels against their plain twins and against the frame copy.
const char* const kKernelCases[] = {"BM_BlurH",     "BM_BlurV",  "BM_BoxBlur",          "BM_RadialBlur",
                                    "BM_Intensify", "BM_FadeTo", "BM_GridDrawBilinear", "BM_GridDrawAddTiled"};

int main(int argc, char** argv) {
  for (const char* name : kKernelCases) {
    // The argument becomes part of the case's name: BM_BlurH/0 is packed, BM_BlurH/1 plain.
    const std::string packed = std::string(name) + "/0";
    DeclareRatio(packed, std::string(name) + "/1", 0.0);
    DeclareRatio(packed, "BM_Copy/0", 0.0);
  }
  std::vector<char*> args = WithRepeatedDefaults(argc, argv);
  // The list ends in a null pointer that is not an argument: without flags it holds 5 entries and
  // count is 4.
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
