// JPEG pictures through the surface loader.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "surface/surface.h"

// Writes each input to a file and loads it by path into a small surface; the load's result is
// ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size)) return 0;
  const std::string path = fuzz::WriteInput("picture.jpg", data, size);
  TKSurface surface(2, 2);
  surface.Load(path.c_str());
  fuzz::ForgetLog();
  return 0;
}
