#pragma once

#include <cstdint>

// Three-dimensional lattice gradient noise (lattice period 512) and its
// fractal sum (fBm). The tables are built once at program start from a
// fixed seed, so every run deforms identically.

// Builds the permutation and gradient tables from seed 548485 with the
// runtime's rand, then reseeds rand with 1. Runs once at start-up; calling
// it again rebuilds the same tables.
void InitNoise();

// Gradient noise, 0 at every lattice point, roughly within -1..1.
float Noise3(float x, float y, float z);

// The lattice cell of one coordinate and the offsets inside it, as Noise3
// works them out: a coordinate many calls share is worked out once.
struct NoiseLattice {
  int b0, b1;
  float r0, r1;
};
NoiseLattice NoiseLatticeOf(float c);
// Noise3 of the three coordinates whose lattices are given.
float Noise3(const NoiseLattice& x, const NoiseLattice& y, const NoiseLattice& z);

// fBm sum of Noise3 with spectral exponent H; octaves may be fractional.
// The weights lacunarity^(-i*H) are cached and refilled only when H changes.
// Not reentrant.
float FractalNoise(float x, float y, float z, float H, float lacunarity, float octaves);

// The lattices of a coordinate's octaves as FractalNoise steps it (c, then
// c * lacunarity, ...): FractalOctaves(octaves) of them, at most
// kFractalWeightCount + 1, written to lattices.
int FractalOctaves(float octaves);
void FractalLattices(float c, float lacunarity, int count, NoiseLattice* lattices);
// The terms of FractalNoise for H, lacunarity and octaves, filling the
// weight cache as FractalNoise does (not reentrant). The sum over lattices
// then only reads them: it may run on many threads at once.
struct FractalTerms {
  bool any;         // false: the sum is 0
  int whole;        // whole octaves summed
  float remainder;  // the share of the next one
};
FractalTerms FractalTermsFor(float H, float lacunarity, float octaves);
// FractalNoise over such lattices, one array per coordinate.
float FractalNoise(const FractalTerms& terms, const NoiseLattice* x, const NoiseLattice* y, const NoiseLattice* z);

// Entry n & 511 of the permutation table (turns a seed into a noise offset).
int PermutationValue(int n);

// Number of entries of the fBm weight table.
constexpr int kFractalWeightCount = 52;
