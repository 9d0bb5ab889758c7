#include "core/kernel_mode.h"

#include <cstdlib>
#include <cstring>

namespace {

bool FromEnvironment() {
  const char* value = std::getenv("TK_PLAIN_KERNELS");
  return value && *value && std::strcmp(value, "0") != 0;
}

bool g_plain = FromEnvironment();

}  // namespace

bool UsePlainKernels() { return g_plain; }
void SetPlainKernels(bool plain) { g_plain = plain; }
