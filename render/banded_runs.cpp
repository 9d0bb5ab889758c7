// The runs of a frame drawn on several threads: the bands' storage, made
// once for the device's height and the thread count, and their drawing.

#include <algorithm>

#include "core/worker_pool.h"
#include "render/raster.h"
#include "render/raster_setup.h"

namespace {

// Runs one thread's set holds before it is drawn.
constexpr int kRunsPerSet = 1024;

// Bands and set-up stretches per thread: more parts than threads, so a
// thread that starts late or is held up leaves its share to the others.
constexpr int kBandsPerThread = 2;
constexpr int kSetsPerThread = 2;

// A set is full once a face brings it to kRunsPerSet, so it has room for the
// most runs one face can add besides: a clipped face fans into at most ten
// triangles (twelve corners), each of at most one run per row.
constexpr int kTrianglesPerFace = 10;

void Resize(raster::BandSet& set, int bands, int height) {
  set.limit = kRunsPerSet;
  const size_t room = static_cast<size_t>(kRunsPerSet) + static_cast<size_t>(kTrianglesPerFace) * height;
  set.made.resize(room);
  set.bandOf.resize(room);
  set.sorted.resize(room);
  set.start.assign(static_cast<size_t>(bands) + 1, 0);
  set.held = 0;
  set.full = false;
}

}  // namespace

raster::BandedRuns* CRenderDevice::bandedRuns() {
  const int threads = workers::ThreadCount();
  if (threads <= 1 || height <= 1) return nullptr;
  raster::BandedRuns& runs = rasterScratch().banded;
  const int bands = std::min(threads * kBandsPerThread, height);
  const int sets = threads * kSetsPerThread;
  if (runs.bands != bands || runs.sets.size() != static_cast<size_t>(sets) ||
      runs.bandOfRow.size() != static_cast<size_t>(height)) {
    runs.bands = bands;
    runs.sets.resize(static_cast<size_t>(sets));
    for (raster::BandSet& set : runs.sets) Resize(set, bands, height);
    runs.setEnds.assign(static_cast<size_t>(sets), 0);
    runs.setReady = std::vector<raster::SetReady>(static_cast<size_t>(sets));
    runs.bandOfRow.resize(static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
      runs.bandOfRow[static_cast<size_t>(row)] = static_cast<uint16_t>(static_cast<int64_t>(row) * bands / height);
  }
  return &runs;
}

namespace raster {

void GrowBandSet(BandSet& set) {
  const size_t size = std::max<size_t>(set.made.size() * 2, 16);
  set.made.resize(size);
  set.bandOf.resize(size);
  set.sorted.resize(size);
}

void DropBandSet(BandSet& set) {
  set.held = 0;
  set.full = false;
}

void SortBandSet(BandSet& set, int bands, SetReady& ready) {
  std::fill(set.start.begin(), set.start.end(), 0);
  for (int i = 0; i < set.held; ++i) ++set.start[set.bandOf[static_cast<size_t>(i)] + 1u];
  for (int b = 0; b < bands; ++b) set.start[static_cast<size_t>(b) + 1] += set.start[static_cast<size_t>(b)];
  // start[b] walks through band b's slots, ending where band b + 1 begins.
  for (int i = 0; i < set.held; ++i)
    set.sorted[static_cast<size_t>(set.start[set.bandOf[static_cast<size_t>(i)]]++)] = set.made[static_cast<size_t>(i)];
  for (int b = bands; b > 0; --b) set.start[static_cast<size_t>(b)] = set.start[static_cast<size_t>(b) - 1];
  set.start[0] = 0;
  // The bands with runs lie in [first, end): band b has runs when start[b + 1] > start[b].
  int first = 0, end = bands;
  while (first < bands && set.start[static_cast<size_t>(first) + 1] == 0) ++first;
  while (end > first && set.start[static_cast<size_t>(end) - 1] == set.held) --end;
  ready.firstBand = static_cast<uint16_t>(first);
  ready.endBand = static_cast<uint16_t>(end);
}

void DrawBand(const CRenderDevice& device, SpanFn span, const BandSet& set, int band) {
  const int first = set.start[static_cast<size_t>(band)], end = set.start[static_cast<size_t>(band) + 1];
  if (end > first) span(device, set.sorted.data() + first, end - first);
}

}  // namespace raster
