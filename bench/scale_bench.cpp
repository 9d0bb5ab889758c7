// The player's stretch of the 512 x 256 frame onto a 640 x 480 screen: a
// 640 x 320 block, zoom 640/513 by 320/257 around (320, 160). Ours, nearest
// and bilinear, packed and plain (bilinear also with the four-pixel SSE2 loop
// in place of the eight-pixel one), next to pixman scaling the same pictures
// and to a plain copy of the frame. After the usual table the run prints the
// ratios (ours / peer) with their targets. Times vary with the machine's
// load, so by default every case runs five times, the cases interleaved in
// random order, and the ratios compare medians; flags given on the command
// line override these defaults.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "core/kernel_mode.h"
#include "render/texture.h"
#include "surface/scale_kernels.h"
#include "surface/surface.h"

namespace {

constexpr int kW = 512, kH = 256;
constexpr int kOutW = 640, kOutH = 320;
constexpr float kZoomX = 640.0f / 513.0f;
constexpr float kZoomY = 320.0f / 257.0f;
constexpr float kCentreX = 320.0f, kCentreY = 160.0f;

struct Pictures {
  CTexture frame{kW, kH};  // keeps the guard row and column the bilinear stretch reads
  TKSurface copy{kW, kH};
  TKSurface out{kOutW, kOutH};
  pixman_image_t* pFrame;
  pixman_image_t* pOut;

  Pictures() {
    std::mt19937 random(7);
    for (int i = 0; i < kW * kH; ++i) frame.pixels[i] = random();
    frame.BuildGuardRow();
    pFrame = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, frame.pixels, kW * 4);
    pOut = pixman_image_create_bits(PIXMAN_a8r8g8b8, kOutW, kOutH, out.pixels, kOutW * 4);
  }
  ~Pictures() {
    pixman_image_unref(pFrame);
    pixman_image_unref(pOut);
  }
};

// Points pixman at the source positions ours reads. Ours takes output
// column x from source u = (x - left) / zoom, left = centre - 512 * zoom / 2
// (likewise rows); pixman transforms the pixel centre x + 0.5, takes the
// pixel holding that point when nearest, and blends from the point - 0.5
// when bilinear.
void SetTransform(pixman_image_t* image, pixman_filter_t filter) {
  const double left = kCentreX - kW * static_cast<double>(kZoomX) / 2;
  const double top = kCentreY - kH * static_cast<double>(kZoomY) / 2;
  const double shift = filter == PIXMAN_FILTER_BILINEAR ? 0.5 : 0.0;
  pixman_transform_t t;
  std::memset(&t, 0, sizeof t);
  t.matrix[0][0] = pixman_double_to_fixed(1.0 / kZoomX);
  t.matrix[0][2] = pixman_double_to_fixed(-(left + 0.5) / kZoomX + shift);
  t.matrix[1][1] = pixman_double_to_fixed(1.0 / kZoomY);
  t.matrix[1][2] = pixman_double_to_fixed(-(top + 0.5) / kZoomY + shift);
  t.matrix[2][2] = pixman_fixed_1;
  pixman_image_set_transform(image, &t);
  pixman_image_set_filter(image, filter, nullptr, 0);
}

Pictures& Shared() {
  static Pictures pictures;
  return pictures;
}

template <typename Body>
void Measure(benchmark::State& state, Body body) {
  Pictures& p = Shared();
  for (auto _ : state) {
    body(p);
    benchmark::ClobberMemory();
  }
  // Bytes of the output block written per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kOutW * kOutH * 4);
}

// Runs body with the plain or the packed kernels, restoring the mode after.
template <typename Body>
void RunInMode(benchmark::State& state, bool plain, Body body) {
  const bool previous = UsePlainKernels();
  SetPlainKernels(plain);
  Measure(state, body);
  SetPlainKernels(previous);
}

void FrameMemcpy(benchmark::State& s) {
  Measure(s, [](Pictures& p) { std::memcpy(p.copy.pixels, p.frame.pixels, kW * kH * 4); });
}

void Nearest(Pictures& p) { p.out.Stretch(p.frame.pixels, kW, kH, kCentreX, kCentreY, kZoomX, kZoomY); }
void Bilinear(Pictures& p) { p.out.StretchBilinear(p.frame.pixels, kW, kH, kCentreX, kCentreY, kZoomX, kZoomY); }

void Stretch(benchmark::State& s) { RunInMode(s, false, Nearest); }
void StretchPlain(benchmark::State& s) { RunInMode(s, true, Nearest); }
void StretchBilinear(benchmark::State& s) { RunInMode(s, false, Bilinear); }
void StretchBilinearPlain(benchmark::State& s) { RunInMode(s, true, Bilinear); }
void StretchBilinearSse2(benchmark::State& s) {
  tk_scale::SetWideBilinearEnabled(false);
  RunInMode(s, false, Bilinear);
  tk_scale::SetWideBilinearEnabled(true);
}

// The frame presented on a 3840 x 2160 screen: stretched bilinear to its
// width, centred.
void Presentation4K(benchmark::State& s) {
  static TKSurface screen(3840, 2160);
  const Pictures& p = Shared();
  const float zoom = 3840.0f / static_cast<float>(kW);
  for (auto _ : s) {
    screen.StretchBilinear(p.frame.pixels, kW, kH, 1920.0f, 1080.0f, zoom, zoom);
    benchmark::ClobberMemory();
  }
  s.counters["fps"] = benchmark::Counter(static_cast<double>(s.iterations()), benchmark::Counter::kIsRate);
}

void PixmanScale(benchmark::State& s, pixman_filter_t filter) {
  Pictures& p = Shared();
  SetTransform(p.pFrame, filter);
  Measure(s, [](Pictures& q) {
    pixman_image_composite32(PIXMAN_OP_SRC, q.pFrame, nullptr, q.pOut, 0, 0, 0, 0, 0, 0, kOutW, kOutH);
  });
}
void PixmanNearest(benchmark::State& s) { PixmanScale(s, PIXMAN_FILTER_NEAREST); }
void PixmanBilinear(benchmark::State& s) { PixmanScale(s, PIXMAN_FILTER_BILINEAR); }

struct Entry {
  const char* name;
  void (*fn)(benchmark::State&);
};

const Entry kEntries[] = {
    {"memcpy frame", FrameMemcpy},
    {"Stretch", Stretch},
    {"Stretch [plain]", StretchPlain},
    {"pixman nearest", PixmanNearest},
    {"StretchBilinear", StretchBilinear},
    {"StretchBilinear [plain]", StretchBilinearPlain},
    {"StretchBilinear [sse2]", StretchBilinearSse2},
    {"pixman bilinear", PixmanBilinear},
    {"presentation 3840x2160", Presentation4K},
};

struct Ratio {
  const char* ours;
  const char* peer;
  double target;  // ours / peer should not exceed it; 0 = shown only
};

const Ratio kRatios[] = {
    {"Stretch", "pixman nearest", 1.0},
    {"Stretch [plain]", "pixman nearest", 0.0},
    {"StretchBilinear", "pixman bilinear", 0.5},
    {"StretchBilinear [plain]", "pixman bilinear", 0.0},
    {"StretchBilinear [sse2]", "pixman bilinear", 0.0},
    {"Stretch", "memcpy frame", 0.0},
    {"StretchBilinear", "memcpy frame", 0.0},
    {"pixman nearest", "memcpy frame", 0.0},
    {"pixman bilinear", "memcpy frame", 0.0},
};

}  // namespace

int main(int argc, char** argv) {
  for (const Entry& e : kEntries) benchmark::RegisterBenchmark(e.name, e.fn);
  for (const Ratio& r : kRatios) DeclareRatio(r.ours, r.peer, r.target);
  std::vector<char*> args = WithRepeatedDefaults(argc, argv);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-24s %-16s %10s %10s %7s %7s\n", "ours", "peer", "ours", "peer", "ratio", "target");
  for (const Ratio& r : kRatios) {
    const double ours = reporter.times[r.ours];
    const double peer = reporter.times[r.peer];
    if (ours <= 0 || peer <= 0) continue;
    const double ratio = ours / peer;
    if (r.target > 0)
      std::printf("%-24s %-16s %10.0f %10.0f %7.2f %7.2f  %s\n", r.ours, r.peer, ours, peer, ratio, r.target,
                  ratio <= r.target ? "ok" : "SLOWER");
    else
      std::printf("%-24s %-16s %10.0f %10.0f %7.2f\n", r.ours, r.peer, ours, peer, ratio);
  }
  benchmark::Shutdown();
  return 0;
}
