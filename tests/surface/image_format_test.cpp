/*
 * Checks that ReadImageSize reports the size TKSurface::Load gives a picture, and that it returns
 * false, without a log entry, for files the loader refuses. Pictures are made with ImageMagick and
 * zip inside a scratch directory that is also the current directory, because the archive data.pac
 * is looked up there.
 */
#include "surface/image_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_log.h"
#include "surface/surface.h"
#include "tests/support/image_files.h"
#include "tests/support/logged.h"

namespace {

using test_support::EncodeTga;
using test_support::EntryCount;
using test_support::kImageMagick;
using test_support::ReadBytes;
using test_support::RunCommand;
using test_support::ScratchDir;
using test_support::WriteBytes;

// The result goes to a shell, so the arguments must bring their own quotes around names and
// comments.
std::string ImageMagick(const std::string& arguments) { return std::string(kImageMagick) + " " + arguments; }

// The size must not exceed the length of bytes, or the range would run past the end of the vector.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t size) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// The header alone gives the size the loader gives the picture, from the
// disk or from the archive; what the loader refuses has no size.
TEST(ImageFormat, SizeComesFromTheHeaderOfTheFileTheLoaderReads) {
  // The commands and relative paths below depend on this directory, so it must be made first and
  // outlive them.
  ScratchDir dir(true);
  // A comment longer than the JPEG library's first read stands before the
  // frame header.
  const std::string comment(60000, 'c');
  struct Picture {
    const char* name;
    std::string options;
    const char* coder;  // ImageMagick's output prefix
    uint32_t width, height;
  } pictures[] = {
      {"wide.tga", "-size 300x7 plasma:fractal -type TrueColor", "", 300, 7},
      {"tall.TGA", "-size 5x260 gradient:red-blue -type TrueColorAlpha -compress RLE", "", 5, 260},
      {"photo.jpg", "-size 123x45 plasma:fractal -set comment '" + comment + "'", "", 123, 45},
      {"grey.Jpeg", "-size 64x9 gradient:white-black -colorspace Gray -type Grayscale", "", 64, 9},
      {"palette.png", "-size 77x33 gradient:yellow-navy", "PNG8:", 77, 33},
      {"deep.png", "-size 31x70 gradient:white-black -depth 16", "PNG48:", 31, 70},
  };
  ASSERT_EQ(RunCommand("mkdir -p disk"), 0);
  for (const Picture& p : pictures)
    ASSERT_EQ(RunCommand(ImageMagick("-seed 4 " + p.options + " " + p.coder + "'disk/" + p.name + "'")), 0) << p.name;
  // The same files, only in the archive.
  ASSERT_EQ(RunCommand("cp -r disk packed && zip -q -9 -r data.pac packed && rm -r packed"), 0);

  // The count must not move during the size queries, not even for packed/ names, which are absent
  // from the disk.
  const size_t logged = EntryCount();
  for (const char* folder : {"disk/", "packed/"}) {
    for (const Picture& p : pictures) {
      const std::string path = folder + std::string(p.name);
      SCOPED_TRACE(path);
      ImageSize size;
      ASSERT_TRUE(ReadImageSize(path.c_str(), &size));
      EXPECT_EQ(size.width, p.width);
      EXPECT_EQ(size.height, p.height);
      EXPECT_EQ(EntryCount(), logged);
    }
  }
  // The loader is the second witness: it must give the same sizes for the archived copies. Its log
  // entries are not counted here.
  for (const Picture& p : pictures) {
    TKSurface surface;
    ASSERT_EQ(surface.Load((std::string("packed/") + p.name).c_str()), 0) << p.name;
    EXPECT_EQ(static_cast<uint32_t>(surface.width), p.width) << p.name;
    EXPECT_EQ(static_cast<uint32_t>(surface.height), p.height) << p.name;
  }
}

TEST(ImageFormat, NoSizeForWhatTheLoaderRefuses) {
  ScratchDir dir(true);
  const auto tga = EncodeTga(8, 4, std::vector<uint32_t>(32, 0xFF102030u), 24, true, false);
  // The bytes come in by value, so the good picture stays intact and calls can be nested to change
  // two bytes.
  auto withByte = [](std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  ASSERT_EQ(RunCommand(ImageMagick("-size 40x20 plasma:fractal good.jpg")), 0);
  ASSERT_EQ(RunCommand(ImageMagick("-size 40x20 plasma:fractal good.png")), 0);
  const auto jpeg = ReadBytes("good.jpg");
  const auto png = ReadBytes("good.png");
  // The name's ending chooses the reader, so valid Targa bytes are refused as .jpg, .gif or .tkf.
  // The cut at 20 leaves two bytes after the 18-byte header where five are announced, and the two
  // 0xFF bytes claim 65288 x 65284 pixels.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"header cut.tga", Cut(tga, 17)},
      {"identification cut.tga", withByte(Cut(tga, 20), 0, 5)},
      {"colour map.tga", withByte(tga, 1, 1)},
      {"grey type.tga", withByte(tga, 2, 3)},
      {"no width.tga", withByte(tga, 12, 0)},
      {"too many pixels.tga", withByte(withByte(tga, 13, 0xFF), 15, 0xFF)},
      {"cut before its frame.jpg", Cut(jpeg, 20)},
      {"not a jpeg.jpg", tga},
      {"cut in its header.png", Cut(png, 20)},
      {"not a png.png", jpeg},
      {"picture.gif", tga},
      {"scene.tkf", tga},
  };
  const size_t logged = EntryCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(c.name, c.bytes);
    ImageSize size;
    EXPECT_FALSE(ReadImageSize(c.name, &size));
  }
  ImageSize size;
  // A missing file and a null path must also return false and, by the count below, log nothing.
  EXPECT_FALSE(ReadImageSize("absent.tga", &size));
  EXPECT_FALSE(ReadImageSize(nullptr, &size));
  EXPECT_EQ(EntryCount(), logged);
  // The control: the untouched files have sizes.
  EXPECT_TRUE(ReadImageSize("good.jpg", &size));
  EXPECT_TRUE(ReadImageSize("good.png", &size));
  WriteBytes("good.tga", tga);
  EXPECT_TRUE(ReadImageSize("good.tga", &size));
}

}  // namespace
