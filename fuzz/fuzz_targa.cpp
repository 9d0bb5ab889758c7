// Targa pictures through the surface loader.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "surface/image_format.h"
#include "surface/surface.h"

namespace {

// Pixels past the end of the data load as 0, so a short input may claim up
// to the loader's limit of pixels: past this many, each run only spends its
// time clearing memory, and decodes what a smaller claim decodes. Claims
// past the loader's limit are still tried: they are refused at once.
constexpr uint64_t kMaxClaimedPixels = uint64_t{1} << 18;

bool ClaimsManyPixels(const uint8_t* data, size_t size) {
  if (size < static_cast<size_t>(kTgaHeaderSize)) return false;
  const uint64_t width = data[12] | (data[13] << 8);
  const uint64_t height = data[14] | (data[15] << 8);
  return width * height > kMaxClaimedPixels && width * height <= kMaxPicturePixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size) || ClaimsManyPixels(data, size)) return 0;
  const std::string path = fuzz::WriteInput("picture.tga", data, size);
  TKSurface surface(2, 2);
  surface.Load(path.c_str());
  fuzz::ForgetLog();
  return 0;
}
