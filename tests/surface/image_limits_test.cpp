// Pictures that claim more pixels than any demo holds are refused before
// their pixels are allocated, whatever the file's size.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "surface/surface.h"
#include "tests/support/image_files.h"
#include "tests/support/logged.h"

namespace {

using test_support::ScratchDir;
using test_support::WriteBytes;

constexpr int kRunPixels = 128;  // one run packet

// A run-length Targa of one grey, as short as that many pixels can be.
std::vector<uint8_t> SmallestRleTarga(int width, int height) {
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 10;
  bytes[12] = width & 0xFF;
  bytes[13] = (width >> 8) & 0xFF;
  bytes[14] = height & 0xFF;
  bytes[15] = (height >> 8) & 0xFF;
  bytes[16] = 24;
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const uint64_t packets = (pixels + kRunPixels - 1) / kRunPixels;
  for (uint64_t i = 0; i < packets; ++i) bytes.insert(bytes.end(), {0xFF, 0x40, 0x40, 0x40});
  return bytes;
}

TEST(ImageLimits, TargaClaimingTooManyPixelsIsRefused) {
  struct Case {
    const char* name;
    int width, height;
    int result;
    const char* message;  // printf form over the path, "" for none
  } cases[] = {
      {"a demo picture", 512, 256, 0, ""},
      {"wider than the cap allows", 65535, 1100, 1, "TKSurface :  Cannot allocate memory for %s"},
      {"square past the cap", 8193, 8192, 1, "TKSurface :  Cannot allocate memory for %s"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "claim.tga";
    WriteBytes(path, SmallestRleTarga(c.width, c.height));
    TKSurface surface(2, 2);
    const size_t before = test_support::EntryCount();
    EXPECT_EQ(surface.Load(path.c_str()), c.result);
    if (c.result == 0) {
      EXPECT_EQ(surface.width, c.width);
      EXPECT_EQ(surface.height, c.height);
      continue;
    }
    ASSERT_GT(test_support::EntryCount(), before);
    char expected[600];
    std::snprintf(expected, sizeof expected, c.message, path.c_str());
    EXPECT_EQ(test_support::LastMessage(), expected);
    EXPECT_EQ(surface.width, 2);
  }
}

}  // namespace
