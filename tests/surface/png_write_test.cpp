/*
 * Checks WritePngRgb from both sides: a picture of random words must survive a round trip through
 * ImageMagick's decoder, and calls with one bad argument each must return false.
 */
#include "surface/png_write.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/image_files.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::DecodeWithImageMagick;
using test_support::ScratchDir;

// ImageMagick reads back every pixel of the rows, alpha dropped (opaque), and
// none of the words between a row's end and the next row.
TEST(PngWrite, ImageMagickReadsBackTheRowsWithoutAlpha) {
  const ScratchDir dir(true);
  // The pitch exceeds the width by three words, so a writer that stepped by width would go wrong
  // from row 1 on.
  constexpr int kWidth = 37, kHeight = 11, kPitch = 40;
  std::vector<uint32_t> words(static_cast<size_t>(kPitch) * kHeight);
  std::mt19937 random(5);
  for (uint32_t& w : words) w = static_cast<uint32_t>(random());
  ASSERT_TRUE(WritePngRgb("frame.png", words.data(), kWidth, kHeight, kPitch));

  int w = 0, h = 0;
  const std::vector<uint32_t> decoded = DecodeWithImageMagick("frame.png", "frame", &w, &h);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  ASSERT_EQ(decoded.size(), static_cast<size_t>(kWidth) * kHeight);
  // The decoded picture is packed while the source keeps its pitch: pixel 2,1 compares decoded[39]
  // with words[42]. The size checks above keep these indexes in range.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(decoded[static_cast<size_t>(y) * kWidth + x], 0xFF000000u | (words[y * kPitch + x] & 0xFFFFFFu))
          << x << "," << y;
}

TEST(PngWrite, RefusesWhatItCannotWrite) {
  const ScratchDir dir(true);
  const std::vector<uint32_t> words(8 * 4, 0x00123456u);
  // Each case spoils a single argument of an otherwise consistent 8 x 4 call, so a failure points
  // at that argument.
  const struct {
    const char* what;
    const char* path;
    const uint32_t* pixels;
    int width, height, pitch;
  } cases[] = {
      {"no path", nullptr, words.data(), 8, 4, 8},
      {"no pixels", "a.png", nullptr, 8, 4, 8},
      {"no width", "a.png", words.data(), 0, 4, 8},
      {"no height", "a.png", words.data(), 8, 0, 8},
      {"rows closer than their width", "a.png", words.data(), 8, 4, 7},
      {"a folder that is not there", "missing/a.png", words.data(), 8, 4, 8},
  };
  for (const auto& c : cases) EXPECT_FALSE(WritePngRgb(c.path, c.pixels, c.width, c.height, c.pitch)) << c.what;
}

}  // namespace
