#pragma once

// The kernel mode a test switches, put back when the test is done with it.

#include "core/kernel_mode.h"

namespace test_support {

class KernelModeGuard {
 public:
  // Keeps the mode in force; whatever the scope switches to is undone at its end.
  KernelModeGuard() : previous_(UsePlainKernels()) {}
  // Runs the scope with the plain kernels or the packed ones.
  explicit KernelModeGuard(bool plain) : KernelModeGuard() { SetPlainKernels(plain); }
  ~KernelModeGuard() { SetPlainKernels(previous_); }
  KernelModeGuard(const KernelModeGuard&) = delete;
  KernelModeGuard& operator=(const KernelModeGuard&) = delete;

  // Switches again inside the scope; the mode from before the guard still comes back.
  void Set(bool plain) const { SetPlainKernels(plain); }

 private:
  bool previous_;
};

}  // namespace test_support
