// Whole-surface operations on several threads must give the bytes of one
// thread: every blend, blit, stretch, colour operation and blur (the radial
// one at centres of every kind included) on random pictures, large enough
// to be cut into ranges, in both kernel modes.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/kernel_mode.h"
#include "core/worker_pool.h"
#include "surface/surface.h"

namespace {

// A target of many ranges' worth of pixels.
constexpr int kWidth = 1280, kHeight = 720;

// One named surface call to be repeated at several thread counts. The name does more than label
// failures: Apply compares it with a fixed list to choose which picture the call gets, so a
// renamed entry must be renamed there too.
struct Operation {
  std::string name;
  // Changes the frame in place, and the frame is the result that gets compared. The picture is
  // input only, and calls that work on the frame alone ignore it.
  std::function<void(TKSurface& frame, const TKSurface& picture)> run;
};

// The table is built on the same surface right before the blur, because Apply makes a new frame
// for each run and nothing carries over from an earlier one.
void Radial(TKSurface& f, uint32_t blur, uint32_t self, uint32_t x, uint32_t y) {
  f.BuildRadialTable();
  f.RadialBlur(blur, self, x, y);
}

// The order matters within a run: an entry's index sets its random seed and pairs its
// single-threaded frame with the threaded ones.
std::vector<Operation> Operations() {
  // A picture of odd size, at odd places and scales.
  return {
      {"Fill", [](TKSurface& f, const TKSurface&) { f.Fill(0x12345678u); }},
      {"Add", [](TKSurface& f, const TKSurface& p) { f.Add(p); }},
      {"Sub", [](TKSurface& f, const TKSurface& p) { f.Sub(p); }},
      {"Mix", [](TKSurface& f, const TKSurface& p) { f.Mix(p, 91); }},
      {"AddScaled", [](TKSurface& f, const TKSurface& p) { f.AddScaled(p, 200); }},
      {"SubScaled", [](TKSurface& f, const TKSurface& p) { f.SubScaled(p, 33); }},
      {"AlphaBlend", [](TKSurface& f, const TKSurface& p) { f.AlphaBlend(p); }},
      {"Mix itself", [](TKSurface& f, const TKSurface&) { f.Mix(f, 100); }},
      {"Blit", [](TKSurface& f, const TKSurface& p) { f.Blit(p.pixels, p.width, p.height, -7, 13); }},
      {"Blit whole rows", [](TKSurface& f, const TKSurface& p) { f.Blit(p.pixels, p.width, p.height, 0, 0); }},
      {"BlitAdd", [](TKSurface& f, const TKSurface& p) { f.BlitAdd(p.pixels, p.width, p.height, 5, -3); }},
      {"BlitSub", [](TKSurface& f, const TKSurface& p) { f.BlitSub(p.pixels, p.width, p.height, 100, 9); }},
      {"BlitMix", [](TKSurface& f, const TKSurface& p) { f.BlitMix(p.pixels, p.width, p.height, 1, 1, 77); }},
      {"BlitAddScaled",
       [](TKSurface& f, const TKSurface& p) { f.BlitAddScaled(p.pixels, p.width, p.height, 3, 2, 150); }},
      {"BlitSubScaled",
       [](TKSurface& f, const TKSurface& p) { f.BlitSubScaled(p.pixels, p.width, p.height, 3, 2, 150); }},
      {"BlitAlpha", [](TKSurface& f, const TKSurface& p) { f.BlitAlpha(p.pixels, p.width, p.height, 40, 40); }},
      {"Blit inside itself",
       [](TKSurface& f, const TKSurface&) { f.Blit(f.pixels + f.width + 1, f.width, f.height - 2, 0, 0); }},
      {"Stretch",
       [](TKSurface& f, const TKSurface& p) { f.Stretch(p.pixels, p.width, p.height, 640, 360, 7.3f, 5.1f); }},
      {"StretchAdd",
       [](TKSurface& f, const TKSurface& p) { f.StretchAdd(p.pixels, p.width, p.height, 100, 50, 3.1f, 9.7f); }},
      {"StretchSub",
       [](TKSurface& f, const TKSurface& p) { f.StretchSub(p.pixels, p.width, p.height, 600, 200, 4.0f, 4.0f); }},
      {"StretchMix",
       [](TKSurface& f, const TKSurface& p) { f.StretchMix(p.pixels, p.width, p.height, 500, 400, 6.6f, 6.1f, 70); }},
      {"StretchAddScaled",
       [](TKSurface& f, const TKSurface& p) { f.StretchAddScaled(p.pixels, p.width, p.height, 9, 9, 11.0f, 3.0f, 9); }},
      {"StretchSubScaled",
       [](TKSurface& f, const TKSurface& p) {
         f.StretchSubScaled(p.pixels, p.width, p.height, 700, 500, 8.0f, 8.0f, 200);
       }},
      {"StretchAlpha",
       [](TKSurface& f, const TKSurface& p) { f.StretchAlpha(p.pixels, p.width, p.height, 900, 300, 5.5f, 2.5f); }},
      {"StretchBilinear",
       [](TKSurface& f, const TKSurface& p) { f.StretchBilinear(p.pixels, p.width, p.height, 1279, 719, 7.5f, 8.4f); }},
      {"StretchBilinearAdd",
       [](TKSurface& f, const TKSurface& p) {
         f.StretchBilinearAdd(p.pixels, p.width, p.height, 300, 200, 2.2f, 13.0f);
       }},
      {"StretchBilinearSub",
       [](TKSurface& f, const TKSurface& p) {
         f.StretchBilinearSub(p.pixels, p.width, p.height, 1100, 500, 9.0f, 9.0f);
       }},
      {"StretchBilinearMix",
       [](TKSurface& f, const TKSurface& p) {
         f.StretchBilinearMix(p.pixels, p.width, p.height, 700, 500, 7.9f, 7.7f, 130);
       }},
      {"StretchBilinearAddScaled",
       [](TKSurface& f, const TKSurface& p) {
         f.StretchBilinearAddScaled(p.pixels, p.width, p.height, 800, 600, 6.0f, 7.0f, 60);
       }},
      {"Intensify", [](TKSurface& f, const TKSurface&) { f.Intensify(77); }},
      {"Darken", [](TKSurface& f, const TKSurface&) { f.Darken(140); }},
      {"Invert", [](TKSurface& f, const TKSurface&) { f.Invert(); }},
      {"FadeTo", [](TKSurface& f, const TKSurface&) { f.FadeTo(99, 0x00406080u); }},
      {"BlurH", [](TKSurface& f, const TKSurface&) { f.BlurH(5); }},
      {"BlurH wide", [](TKSurface& f, const TKSurface&) { f.BlurH(60); }},
      {"BoxBlur", [](TKSurface& f, const TKSurface&) { f.BoxBlur(3); }},
      {"BlurV", [](TKSurface& f, const TKSurface&) { f.BlurV(9); }},
      {"BlurV wide", [](TKSurface& f, const TKSurface&) { f.BlurV(100); }},
      // Centres inside, off to one side, on the edges and in the corners.
      {"RadialBlur", [](TKSurface& f, const TKSurface&) { Radial(f, 200, 90, 640, 360); }},
      {"RadialBlur off centre", [](TKSurface& f, const TKSurface&) { Radial(f, 255, 255, 1000, 97); }},
      {"RadialBlur left edge", [](TKSurface& f, const TKSurface&) { Radial(f, 140, 180, 0, 500); }},
      {"RadialBlur right edge", [](TKSurface& f, const TKSurface&) { Radial(f, 180, 100, 1279, 300); }},
      {"RadialBlur top edge", [](TKSurface& f, const TKSurface&) { Radial(f, 90, 200, 333, 0); }},
      {"RadialBlur lower corner", [](TKSurface& f, const TKSurface&) { Radial(f, 250, 30, 1, 719); }},
  };
}

// Fills a surface by a 64-bit xorshift, drawing from rng just once for the starting state. Setting
// the lowest bit keeps that state from being zero, from which xorshift would yield zeros for ever.
void Randomise(TKSurface& s, std::mt19937& rng) {
  uint64_t x = rng() | 1u;
  for (int i = 0; i < s.width * s.height; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Keeps bits 16 to 47 of the state, so all four bytes of a pixel vary, the top one included.
    s.pixels[i] = static_cast<uint32_t>(x >> 16);
  }
}

// Runs one operation on fresh surfaces and returns the resulting pixels. The same seed gives the
// same inputs whatever the thread count, so results can be compared across counts. The thread
// count stays set afterwards; the fixture's TearDown puts it back.
std::vector<uint32_t> Apply(const Operation& op, int threads, uint32_t seed) {
  if (workers::ThreadCount() != threads) workers::SetThreadCount(threads);
  std::mt19937 rng(seed);
  TKSurface frame(kWidth, kHeight), picture(517, 263);
  Randomise(frame, rng);
  Randomise(picture, rng);
  // A same-sized picture for the whole-surface blends.
  TKSurface full(kWidth, kHeight);
  // Filled even when the operation won't use it. The order of the three fills fixes what each
  // surface holds for a given seed.
  Randomise(full, rng);
  const bool whole = op.name == "Add" || op.name == "Sub" || op.name == "Mix" || op.name == "AddScaled" ||
                     op.name == "SubScaled" || op.name == "AlphaBlend" || op.name == "Blit whole rows";
  // Copied before the run, since the operation overwrites the frame.
  const std::vector<uint32_t> before(frame.pixels, frame.pixels + frame.width * frame.height);
  op.run(frame, whole ? full : picture);
  std::vector<uint32_t> after(frame.pixels, frame.pixels + frame.width * frame.height);
  // Not vacuous: the operation covers many ranges' worth of pixels.
  size_t changed = 0;
  for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
  // The frame has 921,600 pixels and the smaller picture 517 * 263 = 135,971, so even an unscaled
  // blit of it can pass the limit. A failure here is reported, but the frame is still returned for
  // comparison.
  EXPECT_GT(changed, 100000u) << op.name;
  return after;
}

// The parameter is true for the plain kernels and false for the packed ones.
class SurfaceThreads : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SetPlainKernels(GetParam()); }
  void TearDown() override {
    SetPlainKernels(plain_);
    workers::SetThreadCount(threads_);
  }
  // Both settings are read while the fixture is constructed, before SetUp changes the kernel mode,
  // so TearDown restores what was there before the test.
  const bool plain_ = UsePlainKernels();
  const int threads_ = workers::ThreadCount();
};

// The reference is made in the same kernel mode as the frames held against it; the two modes are
// not compared with each other.
TEST_P(SurfaceThreads, EveryOperationGivesTheBytesOfOneThread) {
  const std::vector<Operation> operations = Operations();
  auto all = [&](int threads) {
    std::vector<std::vector<uint32_t>> frames;
    // Finishes every operation at one thread count before the next count, so the count is changed
    // at most once per pass.
    for (size_t i = 0; i < operations.size(); ++i)
      frames.push_back(Apply(operations[i], threads, 77 + static_cast<uint32_t>(i)));
    return frames;
  };
  const std::vector<std::vector<uint32_t>> one = all(1);
  // The fixed counts are tried even on a machine with fewer processors. The last may repeat one of
  // them, or be 1, which only repeats work.
  for (int threads : {2, 3, 8, workers::ProcessorsAvailable()}) {
    const std::vector<std::vector<uint32_t>> many = all(threads);
    for (size_t i = 0; i < operations.size(); ++i) {
      // Ends as the index of the first differing pixel, or as the frame's size when there is none.
      // Index 2565, for example, is reported as 5,2: column 2565 % 1280, row 2565 / 1280.
      size_t at = 0;
      while (at < one[i].size() && one[i][at] == many[i][at]) ++at;
      EXPECT_EQ(at, one[i].size()) << operations[i].name << " on " << threads << " threads differs first at "
                                   << at % kWidth << "," << at / kWidth;
    }
  }
}

// Runs the test once per mode, with a readable suffix in place of a bare index.
INSTANTIATE_TEST_SUITE_P(KernelModes, SurfaceThreads, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "plain" : "packed"; });

}  // namespace
