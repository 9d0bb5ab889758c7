// Blends and blits of a 512 x 256 frame, each next to the nearest pixman
// operation on the same pictures and to a plain copy of the frame. Every case
// runs five times by default, the cases interleaved in random order, and
// after the usual table the run prints every ratio (ours / peer) of medians. The stretches have
// their own benchmark (scale_bench.cpp), whose pixman set-up reads the same
// source pixels as ours.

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
#include "surface/surface.h"

namespace {

constexpr int kW = 512, kH = 256;
constexpr uint32_t kFactor = 150;

struct Frames {
  TKSurface dest{kW, kH};
  TKSurface source{kW, kH};
  pixman_image_t* pDest;
  pixman_image_t* pSource;  // with alpha
  pixman_image_t* pOpaque;  // same pixels, alpha ignored
  pixman_image_t* pMask;    // solid factor

  Frames() {
    std::mt19937 random(1);
    for (int i = 0; i < kW * kH; ++i) {
      dest.pixels[i] = random();
      source.pixels[i] = random();
    }
    pDest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dest.pixels, kW * 4);
    pSource = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, source.pixels, kW * 4);
    pOpaque = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, source.pixels, kW * 4);
    const pixman_color_t factor = {0, 0, 0, static_cast<uint16_t>(kFactor * 257)};
    pMask = pixman_image_create_solid_fill(&factor);
  }
};

Frames& Shared() {
  static Frames frames;
  return frames;
}

template <typename Body>
void RunFrames(benchmark::State& state, Body body) {
  Frames& f = Shared();
  for (auto _ : state) {
    body(f);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH * 4);
}

void Composite(Frames& f, pixman_op_t op, pixman_image_t* src, pixman_image_t* mask, pixman_image_t* dst, int w,
               int h) {
  pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
  (void)f;
}

// --- the frame copy ---------------------------------------------------------------
void FrameMemcpy(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { std::memcpy(f.dest.pixels, f.source.pixels, kW * kH * 4); });
}

// --- ours --------------------------------------------------------------------------
void Add(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { f.dest.Add(f.source); });
}
void Sub(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { f.dest.Sub(f.source); });
}
void Mix(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { f.dest.Mix(f.source, kFactor); });
}
void AddScaled(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { f.dest.AddScaled(f.source, kFactor); });
}
void AlphaBlend(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { f.dest.AlphaBlend(f.source); });
}
void Blit(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { f.dest.Blit(f.source.pixels, kW, kH, 0, 0); });
}
void BlitMix(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { f.dest.BlitMix(f.source.pixels, kW, kH, 0, 0, kFactor); });
}

// --- pixman peers -------------------------------------------------------------------
void PixmanAdd(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { Composite(f, PIXMAN_OP_ADD, f.pSource, nullptr, f.pDest, kW, kH); });
}
void PixmanAddMasked(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { Composite(f, PIXMAN_OP_ADD, f.pSource, f.pMask, f.pDest, kW, kH); });
}
void PixmanOver(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { Composite(f, PIXMAN_OP_OVER, f.pSource, nullptr, f.pDest, kW, kH); });
}
// An opaque source over the destination through a constant mask is the mix.
void PixmanOverMasked(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { Composite(f, PIXMAN_OP_OVER, f.pOpaque, f.pMask, f.pDest, kW, kH); });
}
void PixmanSrc(benchmark::State& s) {
  RunFrames(s, [](Frames& f) { Composite(f, PIXMAN_OP_SRC, f.pSource, nullptr, f.pDest, kW, kH); });
}

struct Case {
  const char* name;
  void (*fn)(benchmark::State&);
};

const Case kPeers[] = {
    {"memcpy frame", FrameMemcpy},
    {"pixman ADD", PixmanAdd},
    {"pixman ADD + solid mask", PixmanAddMasked},
    {"pixman OVER", PixmanOver},
    {"pixman OVER x888 + solid mask", PixmanOverMasked},
    {"pixman SRC", PixmanSrc},
};

// Each of ours with its peer and the ratio (ours / peer) it should not exceed.
struct Pairing {
  const char* ours;
  void (*oursFn)(benchmark::State&);
  const char* peer;
  double target;
};

const Pairing kPairs[] = {
    {"Add", Add, "pixman ADD", 1.0},
    {"Sub", Sub, "pixman ADD", 1.0},
    {"Mix", Mix, "pixman OVER x888 + solid mask", 0.5},
    {"AddScaled", AddScaled, "pixman ADD + solid mask", 0.5},
    {"AlphaBlend", AlphaBlend, "pixman OVER", 0.5},
    {"Blit", Blit, "pixman SRC", 1.0},
    {"BlitMix", BlitMix, "pixman OVER x888 + solid mask", 0.5},
};

// The straight combines should cost little more than copying the frame.
const char* const kNearCopy[] = {"Add", "Sub", "Blit"};
constexpr double kNearCopyTarget = 2.0;

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = UsePlainKernels() ? " [plain]" : "";
  for (const Case& c : kPeers) benchmark::RegisterBenchmark(c.name, c.fn);
  for (const Pairing& p : kPairs) {
    benchmark::RegisterBenchmark((p.ours + mode).c_str(), p.oursFn);
    DeclareRatio(p.ours + mode, p.peer, p.target);
  }
  for (const char* ours : kNearCopy) DeclareRatio(ours + mode, "memcpy frame", kNearCopyTarget);
  std::vector<char*> args = WithRepeatedDefaults(argc, argv);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Verdicts on the medians of the interleaved repetitions.
  std::printf("\n%-18s %12s %12s %8s %8s\n", "operation", "ours", "peer", "ratio", "target");
  auto line = [&reporter, &mode](const std::string& ours, const std::string& peer, double target) {
    const double a = reporter.times[ours + mode];
    const double b = reporter.times[peer];
    if (a <= 0 || b <= 0) return;
    std::printf("%-18s %12.0f %12.0f %8.2f %8.2f  %s (%s)\n", ours.c_str(), a, b, a / b, target,
                a / b <= target ? "ok" : "SLOWER", peer.c_str());
  };
  for (const Pairing& p : kPairs) line(p.ours, p.peer, p.target);
  for (const char* ours : kNearCopy) line(ours, "memcpy frame", kNearCopyTarget);
  benchmark::Shutdown();
  return 0;
}
