// The plain and SSE2 rows of bilinear samples and the choice of the table.

#include "surface/bilinear_rows.h"

#include "core/cpu_features.h"
#include "core/kernel_mode.h"
#include "surface/bilinear.h"

namespace bilinear {

namespace {

// Positions advance as unsigned so that overflow wraps, where signed overflow would be undefined;
// 0xFFFFFFFF is then read as -1.
inline int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

template <Outside kOutside>
void LinePlain(const TexelMap& map, uint32_t* out, int n, uint32_t u, uint32_t v, uint32_t su, uint32_t sv) {
  for (int i = 0; i < n; ++i, u += su, v += sv) {
    // kOutside is a template argument, so the tiled version carries no inside test. A black pixel
    // is settled before any address is formed.
    if (kOutside == Outside::kBlack && !Inside(Wrap(u), Wrap(v))) {
      out[i] = 0u;
      continue;
    }
    const uint32_t* upper = map.At(Wrap(u), Wrap(v));
    // The sample also reads the right neighbours and the row one pitch below, so the map must hold
    // those texels.
    out[i] = SamplePlain(upper, upper + map.pitch, map.FractionU(Wrap(u)), map.FractionV(Wrap(v)));
  }
}

inline uint32_t OnePacked(const TexelMap& map, uint32_t u, uint32_t v) {
  const uint32_t* upper = map.At(Wrap(u), Wrap(v));
  return SamplePacked(upper, upper + map.pitch, map.FractionU(Wrap(u)), map.FractionV(Wrap(v)));
}

// Pairs that both fall inside share one two-pixel filter.
template <Outside kOutside>
void LineSse2(const TexelMap& map, uint32_t* out, int n, uint32_t u, uint32_t v, uint32_t su, uint32_t sv) {
  // Always true for tiled maps, which therefore take the pair path throughout.
  auto inside = [](uint32_t a, uint32_t b) { return kOutside == Outside::kTiled || Inside(Wrap(a), Wrap(b)); };
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const uint32_t u1 = u + su, v1 = v + sv;
    const bool first = inside(u, v), second = inside(u1, v1);
    if (first && second) {
      const uint32_t* upper0 = map.At(Wrap(u), Wrap(v));
      const uint32_t* upper1 = map.At(Wrap(u1), Wrap(v1));
      SamplePairPacked(upper0, upper0 + map.pitch, map.FractionU(Wrap(u)), map.FractionV(Wrap(v)), upper1,
                       upper1 + map.pitch, map.FractionU(Wrap(u1)), map.FractionV(Wrap(v1)), out + i);
    } else {
      // A pair across the edge is split: the inside pixel is sampled alone and the other is black.
      out[i] = first ? OnePacked(map, u, v) : 0u;
      out[i + 1] = second ? OnePacked(map, u1, v1) : 0u;
    }
    // u1 and v1 are already one step on, so one more step reaches the next pair.
    u = u1 + su;
    v = v1 + sv;
  }
  // The last pixel of an odd count: n = 5 gives two pairs and this one.
  if (i < n) out[i] = inside(u, v) ? OnePacked(map, u, v) : 0u;
}

// Makes a block filler out of a line function fixed at compile time. pitch counts pixels, not
// bytes, and each row has its own start and step.
template <auto kLine>
void Rows(const TexelMap& map, uint32_t* out, ptrdiff_t pitch, int n, const Line* lines, int count) {
  for (int r = 0; r < count; ++r, out += pitch) kLine(map, out, n, lines[r].u, lines[r].v, lines[r].su, lines[r].sv);
}

RowKernels Choose() {
  // The plain switch comes before the processor test, so it holds on AVX2 machines too.
  if (UsePlainKernels()) return PlainRows();
  return HasAvx2() ? Avx2Rows() : Sse2Rows();
}

RowKernels& Table() {
  // Built on first use, so a call during another file's static initialisation still finds a chosen
  // table.
  static RowKernels table = Choose();
  return table;
}

// Chooses again whenever the kernel switch moves.
const bool kFollowsKernelMode = (AddKernelModeListener(SelectRows), true);

}  // namespace

const RowKernels& Rows() { return Table(); }
// Overwrites the table in place, so a reference obtained from Rows() shows the new choice.
void SelectRows() { Table() = Choose(); }

// Black comes first and tiled second, in the same order as in Sse2Rows.
RowKernels PlainRows() { return {Rows<LinePlain<Outside::kBlack>>, Rows<LinePlain<Outside::kTiled>>}; }
RowKernels Sse2Rows() { return {Rows<LineSse2<Outside::kBlack>>, Rows<LineSse2<Outside::kTiled>>}; }

}  // namespace bilinear
