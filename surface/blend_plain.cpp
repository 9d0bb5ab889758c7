// The plain per-channel blend rows: the reference of the packed ones.

#include <cstdint>

#include "surface/blend_kernels.h"
#include "surface/pixel.h"

namespace tk_blend {

namespace {

// Factors keep their low 16 bits, as a packed lane does.
uint32_t Lane16(uint32_t factor) { return factor & pixel::kLane16Mask; }

}  // namespace

void AddRowPlain(uint32_t* d, const uint32_t* s, int n) {
  for (int i = 0; i < n; ++i) d[i] = pixel::SatAdd(d[i], s[i]);
}

void SubRowPlain(uint32_t* d, const uint32_t* s, int n) {
  for (int i = 0; i < n; ++i) d[i] = pixel::SatSub(d[i], s[i]);
}

void MixRowPlain(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const uint32_t f = Lane16(factor);
  const uint32_t g = Lane16(pixel::kChannelMax - f);
  for (int i = 0; i < n; ++i) d[i] = pixel::MixOnce(s[i], d[i], f, g);
}

void AddScaledRowPlain(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const uint32_t f = Lane16(factor);
  for (int i = 0; i < n; ++i) d[i] = pixel::SatAddScaled(d[i], s[i], f);
}

void SubScaledRowPlain(uint32_t* d, const uint32_t* s, int n, uint32_t factor) {
  const uint32_t f = Lane16(factor);
  for (int i = 0; i < n; ++i) d[i] = pixel::SatSubScaled(d[i], s[i], f);
}

void AlphaRowPlain(uint32_t* d, const uint32_t* s, int n) {
  for (int i = 0; i < n; ++i) d[i] = pixel::AlphaMixOnce(s[i], d[i]);
}

void CopyRowPlain(uint32_t* d, const uint32_t* s, int n) {
  // Overlapping rows copy as memmove does, like the packed twin.
  if (d > s && d < s + n) {
    for (int i = n - 1; i >= 0; --i) d[i] = s[i];
    return;
  }
  for (int i = 0; i < n; ++i) d[i] = s[i];
}

void FillRowPlain(uint32_t* d, int n, uint32_t value) {
  for (int i = 0; i < n; ++i) d[i] = value;
}

RowKernels PlainKernels() {
  return {AddRowPlain,       SubRowPlain,   MixRowPlain,  AddScaledRowPlain,
          SubScaledRowPlain, AlphaRowPlain, CopyRowPlain, FillRowPlain};
}

}  // namespace tk_blend
