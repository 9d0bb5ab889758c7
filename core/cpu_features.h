#pragma once

// What the processor offers beyond the x86-64 baseline (SSE2), asked once.
// Kernel tables use it to choose their widest twins.
bool HasAvx2();
