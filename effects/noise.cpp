/*
 * Builds a shuffled permutation and random unit gradients during static initialization, then
 * evaluates 3D gradient noise and weighted sums of its octaves from them. A coordinate first
 * becomes a lattice cell and a fraction; the permutation turns the cell's eight corners into
 * gradients, whose dot products are blended by the fractions. Fractal sums take their weights from
 * one shared table that SumTerms fills, so it runs before any summing. Callers evaluating many
 * points can prepare lattices and terms once and reuse them.
 */
#include "effects/noise.h"

#include <cmath>
#include <cstdint>

#include "core/float_convert.h"
#include "platform/runtime_rand.h"

namespace {

constexpr int kB = 512;
constexpr int kMask = 511;
// A permutation value plus a masked index is at most 511 + 511 = 1022, so the doubled tables take
// such sums without another mask.
constexpr int kTableSize = kB + kB + 2;
constexpr float kOffset = 10000.0f;

int g_p[kTableSize];
float g_g1[kTableSize];
float g_g2[kTableSize][2];
float g_g3[kTableSize][3];
float g_g4[kTableSize][4];

// fBm weights w[i] = lacunarity^(-i*H), filled on demand.
float g_weights[kFractalWeightCount];
bool g_firstFractal = true;
float g_lastH = 0.0f;

// ((rand() mod 1024) - 512) / 512
float RandomUnit() { return static_cast<float>((RuntimeRand() % 1024) - 512) / 512.0f; }

// Draws n values until the sum of their squares is at most 1, then stores
// them divided by the square root of that sum.
template <int n>
void RandomGradient(float (&g)[n]) {
  float sum;
  // Rejecting points outside the unit ball keeps the directions from crowding toward the corners
  // of the cube.
  do {
    sum = 0.0f;
    for (int k = 0; k < n; ++k) {
      g[k] = RandomUnit();
      sum = sum + g[k] * g[k];
    }
  } while (sum > 1.0f);
  const float length = sqrtf(sum);
  for (int k = 0; k < n; ++k) g[k] = g[k] / length;
}

// Its slope is zero at t = 0 and t = 1, so neighbouring cells join without a crease.
inline float SCurve(float t) { return t * t * (3.0f - 2.0f * t); }
inline float Lerp(float s, float a, float b) { return a + s * (b - a); }
inline float At(const float* g, float a, float b, float c) { return a * g[0] + b * g[1] + c * g[2]; }

struct NoiseTablesAtStartup {
  NoiseTablesAtStartup() { InitNoise(); }
} g_noiseTablesAtStartup;

}  // namespace

void InitNoise() {
  // All tables draw from this one seeded sequence; adding, removing or reordering a draw changes
  // every later gradient and the shuffle.
  RuntimeSrand(548485);
  for (int i = 0; i < kB; ++i) {
    g_p[i] = i;
    g_g1[i] = RandomUnit();
    RandomGradient(g_g2[i]);
    RandomGradient(g_g3[i]);
    RandomGradient(g_g4[i]);
  }
  // Only swaps entries, so g_p stays a permutation of 0..511.
  for (int i = kB - 1; i > 0; --i) {
    const int j = RuntimeRand() % kB;
    const int k = g_p[i];
    g_p[i] = g_p[j];
    g_p[j] = k;
  }
  // Must ascend: the last two steps read entries 512 and 513, which the first two steps wrote.
  for (int i = 0; i < kB + 2; ++i) {
    g_p[kB + i] = g_p[i];
    g_g1[kB + i] = g_g1[i];
    for (int k = 0; k < 2; ++k) g_g2[kB + i][k] = g_g2[i][k];
    for (int k = 0; k < 3; ++k) g_g3[kB + i][k] = g_g3[i][k];
    for (int k = 0; k < 4; ++k) g_g4[kB + i][k] = g_g4[i][k];
  }
  RuntimeSrand(1);
}

// Floats of 2^24 and above are whole numbers; values beyond any lattice
// index use cell 0.
NoiseLattice NoiseLatticeOf(float c) {
  // The offset makes truncation act as floor for c above -10000: c = -0.25 gives t = 9999.75,
  // index 9999, b0 = 271 and r0 = 0.75.
  const float t = c + kOffset;
  const float whole = truncf(t);
  const int64_t index = float_convert::TruncInt64OrZero(whole);
  NoiseLattice l;
  l.b0 = static_cast<int>(index & kMask);
  l.b1 = (l.b0 + 1) & kMask;
  l.r0 = t - whole;
  l.r1 = l.r0 - 1.0f;
  return l;
}

float Noise3(float x, float y, float z) { return Noise3(NoiseLatticeOf(x), NoiseLatticeOf(y), NoiseLatticeOf(z)); }

float Noise3(const NoiseLattice& lx, const NoiseLattice& ly, const NoiseLattice& lz) {
  // Hashing x, then y, then adding z selects one gradient per corner; the pattern repeats every
  // 512 cells on each axis.
  const int i = g_p[lx.b0];
  const int j = g_p[lx.b1];
  const int b00 = g_p[i + ly.b0];
  const int b10 = g_p[j + ly.b0];
  const int b01 = g_p[i + ly.b1];
  const int b11 = g_p[j + ly.b1];

  const float sx = SCurve(lx.r0);
  const float sy = SCurve(ly.r0);
  const float sz = SCurve(lz.r0);

  float u = At(g_g3[b00 + lz.b0], lx.r0, ly.r0, lz.r0);
  float v = At(g_g3[b10 + lz.b0], lx.r1, ly.r0, lz.r0);
  float a = Lerp(sx, u, v);
  u = At(g_g3[b01 + lz.b0], lx.r0, ly.r1, lz.r0);
  v = At(g_g3[b11 + lz.b0], lx.r1, ly.r1, lz.r0);
  float b = Lerp(sx, u, v);
  const float c = Lerp(sy, a, b);

  u = At(g_g3[b00 + lz.b1], lx.r0, ly.r0, lz.r1);
  v = At(g_g3[b10 + lz.b1], lx.r1, ly.r0, lz.r1);
  a = Lerp(sx, u, v);
  u = At(g_g3[b01 + lz.b1], lx.r0, ly.r1, lz.r1);
  v = At(g_g3[b11 + lz.b1], lx.r1, ly.r1, lz.r1);
  b = Lerp(sx, u, v);
  const float d = Lerp(sy, a, b);

  return Lerp(sz, c, d);
}

namespace {

// The weights FractalNoise sums with, refilled when H changes, and how
// many whole octaves it sums and the share of the next one; false: it sums
// nothing.
bool SumTerms(float H, float lacunarity, float octaves, int* n, float* remainder) {
  if (g_firstFractal || H != g_lastH) {
    g_lastH = H;
    if (octaves >= 0.0f) {
      float frequency = 1.0f;
      // The table holds 52 weights; larger octave counts fill all of them.
      for (int i = 0; i < kFractalWeightCount && static_cast<float>(i) <= octaves; ++i) {
        // The loop's bound includes the partial octave: 2.5 octaves fill weights 0, 1 and 2.
        g_weights[i] = powf(frequency, -H);
        frequency = frequency * lacunarity;
      }
    }
    g_firstFractal = false;
  }
  // An integer part below 0 (or NaN) sums nothing; octaves beyond the table
  // sum the 52 weighted octaves it has.
  if (!(octaves > -1.0f)) return false;
  if (octaves >= static_cast<float>(kFractalWeightCount)) {
    *n = kFractalWeightCount;
    *remainder = 0.0f;
  } else {
    *n = static_cast<int>(octaves);
    *remainder = octaves - static_cast<float>(*n);
  }
  return true;
}

}  // namespace

float FractalNoise(float x, float y, float z, float H, float lacunarity, float octaves) {
  int n;
  float remainder;
  if (!SumTerms(H, lacunarity, octaves, &n, &remainder)) return 0.0f;
  float value = 0.0f;
  for (int i = 0; i < n; ++i) {
    value = value + Noise3(x, y, z) * g_weights[i];
    x = x * lacunarity;
    y = y * lacunarity;
    z = z * lacunarity;
  }
  // A nonzero remainder implies n is below the table size, so g_weights[n] exists. With 2.5
  // octaves, half of the third is added.
  if (remainder != 0.0f) value = value + Noise3(x, y, z) * g_weights[n] * remainder;
  return value;
}

// Number of lattices per axis the prepared sum reads: 2 gives 2, 2.5 gives 3, 60 gives 52. Keep
// its limits in step with SumTerms.
int FractalOctaves(float octaves) {
  if (!(octaves > -1.0f)) return 0;
  if (octaves >= static_cast<float>(kFractalWeightCount)) return kFractalWeightCount;
  const int n = static_cast<int>(octaves);
  return octaves - static_cast<float>(n) != 0.0f ? n + 1 : n;
}

void FractalLattices(float c, float lacunarity, int count, NoiseLattice* lattices) {
  for (int i = 0; i < count; ++i) {
    lattices[i] = NoiseLatticeOf(c);
    c = c * lacunarity;
  }
}

// The weights stay in the shared table, so use the terms before a call with another H refills it.
FractalTerms FractalTermsFor(float H, float lacunarity, float octaves) {
  FractalTerms terms{false, 0, 0.0f};
  terms.any = SumTerms(H, lacunarity, octaves, &terms.whole, &terms.remainder);
  return terms;
}

// Each array needs n + 1 entries when there is a remainder, otherwise n.
float FractalNoise(const FractalTerms& terms, const NoiseLattice* x, const NoiseLattice* y, const NoiseLattice* z) {
  if (!terms.any) return 0.0f;
  const int n = terms.whole;
  float value = 0.0f;
  for (int i = 0; i < n; ++i) value = value + Noise3(x[i], y[i], z[i]) * g_weights[i];
  if (terms.remainder != 0.0f) value = value + Noise3(x[n], y[n], z[n]) * g_weights[n] * terms.remainder;
  return value;
}

// The mask wraps any n, negative ones included: -1 reads entry 511.
int PermutationValue(int n) { return g_p[n & kMask]; }
