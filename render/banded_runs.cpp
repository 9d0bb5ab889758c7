// The runs of a frame drawn on several threads: the bands' storage, made
// once for the device's height and the thread count, and their drawing.

#include <algorithm>

#include "core/worker_pool.h"
#include "render/raster.h"
#include "render/raster_setup.h"

raster::BandedRuns* CRenderDevice::bandedRuns() {
  const int threads = workers::ThreadCount();
  if (threads <= 1 || height <= 1) return nullptr;
  raster::BandedRuns& runs = rasterScratch().banded;
  const int bands = std::min(threads, height);
  if (runs.bands != bands || runs.bandOfRow.size() != static_cast<size_t>(height)) {
    runs.bands = bands;
    runs.blocks.assign(static_cast<size_t>(bands) * raster::BandedRuns::kCapacity, SpanBlock{});
    runs.counts.assign(static_cast<size_t>(bands), 0);
    runs.bandOfRow.resize(static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
      runs.bandOfRow[static_cast<size_t>(row)] = static_cast<uint16_t>(row % bands);
  }
  return &runs;
}

namespace raster {

void SpanBatch::FlushBands() {
  BandedRuns& runs = *banded_;
  auto drawBand = [&](int band) {
    const int count = runs.counts[static_cast<size_t>(band)];
    if (count > 0) span_(device_, runs.blocks.data() + static_cast<size_t>(band) * BandedRuns::kCapacity, count);
    runs.counts[static_cast<size_t>(band)] = 0;
  };
  if (held_ < kThreadedRuns) {
    for (int band = 0; band < runs.bands; ++band) drawBand(band);
  } else {
    workers::RunParts(runs.bands, drawBand);
  }
  held_ = 0;
}

}  // namespace raster
