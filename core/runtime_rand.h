#pragma once

#include <cstdint>

// The C runtime's rand of the platform the demos were made on, reproduced so
// that seeded effects draw the same numbers everywhere:
// state = state * 214013 + 2531011 (mod 2^32), result = (state >> 16) & 0x7FFF.
constexpr int kRuntimeRandMax = 0x7FFF;

int RuntimeRand();
// The state becomes the seed; the initial state is 1.
void RuntimeSrand(uint32_t seed);
