#include "core/cpu_features.h"

bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  // __builtin_cpu_init first: a table may ask from a static initialiser, before
  // the runtime has filled in the processor model.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;  // WebAssembly: its 128-bit SIMD runs the SSE2 kernels
#endif
}
