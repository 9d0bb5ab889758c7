#pragma once

// The wide kernel of the bilinear scaled blits: eight destination pixels per
// step with AVX2, chosen at run time so the rest of the build stays SSE2. It
// gives exactly the pixels of the per-channel loop in scale.cpp.

#include <cstdint>

// How the filtered sample b meets the destination d (per channel).
enum class BilinearCombine {
  kCopy,        // d = b
  kAdd,         // d = sat(d + b)
  kReverseSub,  // d = sat(b - d)
  kMixOnce,     // d = (b * (255 - f) + d * f) >> 8
  kAddScaled,   // d = sat(d + ((b * (255 - f)) >> 8))
};

// One block as the set-up of the scaled blits placed it.
struct BilinearBlock {
  const uint32_t* source;  // 0xAARRGGBB, pitch srcW; one row and one pixel past srcH rows are read
  int srcW, srcH;
  uint32_t* dest;  // the block's first destination pixel
  int destPitch;   // in pixels
  int32_t columns, rows;
  uint32_t uStart, vStart, du, dv;  // 16.16 source columns / rows
  uint32_t factor;                  // destination weight of the factor combines, 0..255
};

// Draws the block and returns true; returns false, drawing nothing, when the
// wide kernel cannot run on this processor or has been switched off.
bool StretchBilinearWide(BilinearCombine combine, const BilinearBlock& block);

// Whether this processor runs the wide kernel, and a switch that lets tests
// and benchmarks fall back to the four-pixel SSE2 loop.
bool WideBilinearAvailable();
void SetWideBilinearEnabled(bool enabled);
