#pragma once

// Packed/SIMD pixel kernels each have a plain per-channel twin. The plain
// ones run when the environment variable TK_PLAIN_KERNELS is set to anything
// but "" or "0"; tests may also switch at run time to compare both.
bool UsePlainKernels();
void SetPlainKernels(bool plain);

// Kernel tables are chosen once, at start-up; a table registers how to
// choose itself again and is rebuilt after every SetPlainKernels.
using KernelModeListener = void (*)();
void AddKernelModeListener(KernelModeListener listener);
