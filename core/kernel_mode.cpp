#include "core/kernel_mode.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool FromEnvironment() {
  const char* value = std::getenv("TK_PLAIN_KERNELS");
  return value && *value && std::strcmp(value, "0") != 0;
}

// Read on first use: kernel tables choose themselves from their own static
// initialisers, possibly before this file's.
bool& Plain() {
  static bool plain = FromEnvironment();
  return plain;
}

// Built on first use, so tables registering from their own static
// initialisers find it whatever the order of initialisation.
std::vector<KernelModeListener>& Listeners() {
  static std::vector<KernelModeListener> listeners;
  return listeners;
}

}  // namespace

bool UsePlainKernels() { return Plain(); }

void SetPlainKernels(bool plain) {
  Plain() = plain;
  for (KernelModeListener listener : Listeners()) listener();
}

void AddKernelModeListener(KernelModeListener listener) { Listeners().push_back(listener); }
