#pragma once

// Effects that stand for buffers that do not fit in memory: one fails at
// Init, the other each time it draws.

#include <new>

#include "demo/effect.h"

namespace test_support {

class OutOfMemoryAtInitEffect : public CEffect {
 public:
  int Init() override { throw std::bad_alloc(); }
  int Render(const CPartTime&) override { return 0; }
  int ParamCount() override { return 0; }
  int ParamKind(int) override { return -1; }
  const char* ParamName(int) override { return nullptr; }
};

class OutOfMemoryDrawingEffect : public OutOfMemoryAtInitEffect {
 public:
  int Init() override { return 0; }
  int Render(const CPartTime&) override { throw std::bad_alloc(); }
};

}  // namespace test_support
