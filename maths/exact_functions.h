#pragma once

// Single-precision sine, cosine, tangent, arc tangent, arc sine and arc cosine,
// computed in double precision from the float argument and rounded once, so
// that every float in gives the float nearest the true value (but for the
// rare argument whose result lies within a double's rounding of halfway
// between two floats). The C libraries disagree in the last bit on many
// arguments (glibc's and musl's, say); these give the same floats wherever
// the program runs, from plain IEEE arithmetic alone.
namespace exact {

float sinf(float x);
float cosf(float x);
float tanf(float x);
float atanf(float x);
float atan2f(float y, float x);
// NaN outside [-1, 1].
float asinf(float x);
float acosf(float x);

}  // namespace exact
