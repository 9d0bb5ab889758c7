/*
 * Compares PNG loading through TKSurface::Load with ImageMagick's own decoding of the same file,
 * pixel by pixel. ImageMagick writes the inputs from one source picture in many PNG kinds, and the
 * tests then load them from disk, from an archive, or after damaging their bytes. Failures are
 * judged by the last logged message and, for damaged files, by the surface keeping its earlier
 * contents. The error log is reset around each test so that messages do not carry over.
 */
#include "surface/png_load.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/error_log.h"
#include "surface/surface.h"
#include "tests/support/image_files.h"
#include "tests/support/logged.h"

namespace {

using test_support::DecodeWithImageMagick;
using test_support::kImageMagick;
using test_support::LastMessage;
using test_support::ReadBytes;
using test_support::RunCommand;
using test_support::ScratchDir;
using test_support::WriteBytes;

std::string ImageMagick(const std::string& arguments) { return std::string(kImageMagick) + " " + arguments; }

// A picture with colour, a gradient and an alpha ramp.
const char* kSource =
    "-size 45x29 plasma:fractal -seed 7 \\( -size 45x29 gradient:white-'#202020' \\) -alpha off -compose CopyOpacity "
    "-composite";

// ImageMagick's decoding at 16 bits a channel, each channel rounded to the
// nearest 8-bit value, as 0xAARRGGBB words.
std::vector<uint32_t> DecodeRoundedFrom16Bits(const std::string& image, const std::string& scratch) {
  // A failed command gives an empty result, which the size check in ExpectSameAsImageMagick then
  // reports.
  const std::string raw = scratch + ".rgba16";
  if (RunCommand(ImageMagick("'" + image + "' -depth 16 -endian MSB rgba:'" + raw + "'")) != 0) return {};
  const std::vector<uint8_t> bytes = ReadBytes(raw);
  constexpr uint32_t kFull = 65535;
  auto channel = [&](size_t at) {
    const uint32_t v = (uint32_t{bytes[at]} << 8) | bytes[at + 1];
    // Adding half the divisor rounds to nearest instead of cutting off the low byte: 0x00FF gives
    // (255 * 255 + 32767) / 65535 = 1, where the high byte alone would give 0. The largest
    // product, 65535 * 255, still fits in 32 bits.
    return (v * 255 + kFull / 2) / kFull;
  };
  std::vector<uint32_t> words(bytes.size() / 8);
  // Each pixel is eight bytes in the order R, G, B, A, so alpha at offset 6 moves to the top byte
  // of the word.
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = (channel(8 * i + 6) << 24) | (channel(8 * i) << 16) | (channel(8 * i + 2) << 8) | channel(8 * i + 4);
  return words;
}

// A failed ASSERT here returns from this helper only; the calling test carries on with its next
// statement.
void ExpectSameAsImageMagick(const TKSurface& surface, const std::string& file, const std::string& scratch,
                             bool sixteenBits = false) {
  int w = 0, h = 0;
  auto reference = DecodeWithImageMagick(file, scratch, &w, &h);
  // The first decode is still needed in this case, since it supplies the width and height.
  if (sixteenBits) reference = DecodeRoundedFrom16Bits(file, scratch);
  ASSERT_EQ(surface.width, w);
  ASSERT_EQ(surface.height, h);
  ASSERT_EQ(reference.size(), static_cast<size_t>(w) * h);
  for (size_t i = 0; i < reference.size(); ++i)
    ASSERT_EQ(surface.pixels[i], reference[i]) << "pixel " << i % w << "," << i / w << " of " << file;
}

class PngLoad : public ::testing::Test {
 protected:
  void SetUp() override { TKError::Destroy(); }
  void TearDown() override { TKError::Destroy(); }
  ScratchDir dir_{true};
};

TEST_F(PngLoad, EveryKindImageMagickWrites) {
  // Each options string ends in a format prefix such as PNG24:, and the file name is appended
  // straight after it to form the output argument.
  const struct {
    const char* name;
    const char* options;
    bool opaque;
    bool sixteenBits;
  } cases[] = {
      {"rgb.png", "-alpha off -depth 8 PNG24:", true, false},
      {"rgba.png", "-depth 8 PNG32:", false, false},
      {"palette.png", "-alpha off -colors 12 PNG8:", true, false},
      {"palette_transparent.png", "-channel A -threshold 50% +channel -colors 12 PNG8:", false, false},
      {"grey.png", "-alpha off -colorspace Gray -type Grayscale -depth 8 PNG:", true, false},
      {"grey_alpha.png", "-colorspace Gray -type GrayscaleAlpha -depth 8 PNG:", false, false},
      {"grey_2bit.png", "-alpha off -colorspace Gray -type Grayscale -depth 2 PNG:", true, false},
      {"grey16.png", "-alpha off -colorspace Gray -type Grayscale -depth 16 PNG:", true, true},
      {"rgb16.png", "-alpha off -depth 16 PNG48:", true, true},
      {"rgba16.png", "-depth 16 PNG64:", false, true},
      {"interlaced.png", "-interlace PNG -depth 8 PNG32:", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = c.name;
    ASSERT_EQ(RunCommand(ImageMagick(std::string(kSource) + " " + c.options + file)), 0);
    TKSurface surface;
    ASSERT_EQ(surface.Load(file.c_str()), 0) << LastMessage();
    ExpectSameAsImageMagick(surface, file, "reference", c.sixteenBits);
    // Checks alpha apart from the reference: an opaque kind must have 0xFF in every pixel, and the
    // others need at least one pixel below that.
    bool translucent = false;
    for (int i = 0; i < surface.width * surface.height; ++i)
      translucent = translucent || surface.pixels[i] >> 24 != 0xFF;
    EXPECT_EQ(translucent, !c.opaque);
  }
}

TEST_F(PngLoad, FoundByWindowsNamesAndInTheArchive) {
  std::filesystem::create_directories("Pics");
  ASSERT_EQ(RunCommand(ImageMagick(std::string(kSource) + " PNG32:Pics/Logo.png")), 0);
  TKSurface surface;
  // Both the separator and the letter case differ from the name on disk, Pics/Logo.png.
  ASSERT_EQ(surface.Load("PICS\\logo.PNG"), 0) << LastMessage();
  ExpectSameAsImageMagick(surface, "Pics/Logo.png", "reference");

  ASSERT_EQ(RunCommand("zip -q data.pac Pics/Logo.png"), 0);
  // Moving the loose file away leaves the archive as the only place with that name, and keeps a
  // copy for ImageMagick to decode.
  ASSERT_EQ(RunCommand("mv Pics/Logo.png reference.png"), 0);
  TKSurface packed;
  ASSERT_EQ(packed.Load("pics/logo.png"), 0) << LastMessage();
  ExpectSameAsImageMagick(packed, "reference.png", "reference");
}

TEST_F(PngLoad, BadFilesFailWithAMessageAndKeepThePicture) {
  ASSERT_EQ(RunCommand(ImageMagick(std::string(kSource) + " PNG32:good.png")), 0);
  const auto bytes = ReadBytes("good.png");
  // The cases below cut off 100 bytes and index up to offset 29, so the file must be comfortably
  // longer than that.
  ASSERT_GT(bytes.size(), 200u);
  auto badCrc = bytes;
  // Offset 29 is 8 signature bytes, 4 of length, 4 of type and 13 of data, which makes it the
  // first byte of the stored checksum; the header fields themselves stay unchanged.
  badCrc[29] ^= 0x55;  // inside the header chunk: its checksum no longer matches
  const struct {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"empty", {}, "TKSurface : Cannot read the file bad.png"},
      {"not a PNG", std::vector<uint8_t>(300, 0x42), "TKSurface : Cannot decode bad.png - "},
      {"cut in the header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20),
       "TKSurface : Cannot decode bad.png - "},
      {"cut in the picture", std::vector<uint8_t>(bytes.begin(), bytes.end() - 100),
       "TKSurface : Cannot decode bad.png - "},
      {"damaged header", badCrc, "TKSurface : Cannot decode bad.png - "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteBytes("bad.png", c.bytes);
    // The surface starts with a picture of its own and a marked last pixel, so a failed load that
    // replaced or cleared it would be noticed.
    TKSurface surface(2, 2);
    surface.pixels[3] = 0x12345678u;
    EXPECT_EQ(surface.Load("bad.png"), 1);
    EXPECT_EQ(LastMessage().rfind(c.message, 0), 0u) << LastMessage();
    EXPECT_EQ(surface.width, 2);
    EXPECT_EQ(surface.pixels[3], 0x12345678u);
  }
}

TEST_F(PngLoad, HugeDimensionsAreRefused) {
  // Valid headers claiming more pixels than the loaders take, and no data.
  ASSERT_EQ(RunCommand(ImageMagick("-size 1x1 xc:red PNG32:small.png")), 0);
  const auto small = ReadBytes("small.png");
  struct Claim {
    uint32_t width, height;
  };
  // 65536 x 65536 is 2^32, which wraps to 0 in 32-bit arithmetic, so a pixel count kept in 32 bits
  // would look small. 8193 x 8192 is 67117056, just 8192 more than 8192 x 8192.
  for (const Claim& claim : {Claim{65536, 65536}, Claim{8193, 8192}}) {
    auto bytes = small;
    for (int i = 0; i < 4; ++i) {  // width and height, big-endian
      // Width sits at offset 16 and height at 20. For 8193, or 0x2001, the four bytes written are
      // 00 00 20 01.
      bytes[16 + i] = static_cast<uint8_t>(claim.width >> (24 - 8 * i));
      bytes[20 + i] = static_cast<uint8_t>(claim.height >> (24 - 8 * i));
    }
    // The header chunk's checksum over its type and data.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data() + 12, 17));
    // The 17 bytes summed are the type and 13 data bytes, so the checksum belongs at 12 + 17 = 29.
    // Without it the file would be refused for a bad checksum before its size mattered.
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    WriteBytes("huge.png", bytes);
    TKSurface surface;
    EXPECT_EQ(surface.Load("huge.png"), 1);
    const std::string expected = "TKSurface : Cannot decode huge.png - " + std::to_string(claim.width) + "x" +
                                 std::to_string(claim.height) + " pixels are too many";
    // The whole message is compared, not just its start, so the refusal must come from the size
    // and quote both claimed dimensions.
    EXPECT_EQ(LastMessage(), expected);
  }
}

}  // namespace
