#pragma once

// How far the values of the standard set-up's runs can reach: bounds worked
// out from the set-up's own arithmetic, so a caller may know before the
// set-up that no run of a triangle can sample outside some range.

#include <cstdint>

#include "render/raster.h"

namespace raster {

// Whole values as they would be without 32-bit wrapping; the values a run
// holds are these modulo 2^32.
struct ValueRange {
  int64_t low = 0;
  int64_t high = 0;
};

// For the set-up of SetupStandard<2> (z, then two values): the ranges of
// values 1 and 2 over every pixel of every run it can make, or false when
// an edge's slope would not keep its value in 32 bits (the runs may then
// hold anything).
bool StandardRunReach(const FixedVertex* t, ValueRange (&reach)[2]);

}  // namespace raster
