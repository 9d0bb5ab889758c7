#include "core/cpu_features.h"

bool HasAvx2() {
  // __builtin_cpu_init first: a table may ask from a static initialiser, before
  // the runtime has filled in the processor model.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
