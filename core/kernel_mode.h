#pragma once

// Packed/SIMD pixel kernels each have a plain per-channel twin. The plain
// ones run when the environment variable TK_PLAIN_KERNELS is set to anything
// but "" or "0"; tests may also switch at run time to compare both.
bool UsePlainKernels();
void SetPlainKernels(bool plain);
