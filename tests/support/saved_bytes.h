#pragma once

// The bytes a FileSaver writes, caught in memory.

#include <stdio.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/stream.h"

namespace test_support {

// Runs `write` on a saver over a memory stream and returns what reached it
// once the saver is gone (every chunk closed).
template <typename Write>
std::vector<uint8_t> SavedBytes(Write&& write) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&buffer, &size);
  {
    FileSaver saver(file);
    write(saver);
  }
  std::fclose(file);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

}  // namespace test_support
