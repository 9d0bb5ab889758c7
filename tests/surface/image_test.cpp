#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/error_log.h"
#include "surface/surface.h"
#include "tests/support/image_files.h"
#include "tests/support/logged.h"

namespace {

using test_support::DecodeWithImageMagick;
using test_support::EncodeTga;
using test_support::kImageMagick;
using test_support::ReadBytes;
using test_support::RunCommand;
using test_support::ScratchDir;
using test_support::WriteBytes;

using test_support::EntryCount;
using test_support::LastMessage;

// Loads and, on failure, returns the message logged by the load.
int LoadLogged(TKSurface& surface, const std::string& path, std::string* message) {
  const size_t before = EntryCount();
  const int result = surface.Load(path.c_str());
  *message = EntryCount() > before ? LastMessage() : std::string();
  return result;
}

std::string ImageMagick(const std::string& arguments) { return std::string(kImageMagick) + " " + arguments; }

// The surface's picture equals ImageMagick's decoding of the file; JPEG
// pictures carry alpha 0 where ImageMagick reports opaque pixels.
void ExpectSameAsImageMagick(const TKSurface& surface, const std::string& file, const std::string& scratch, bool jpeg) {
  int w = 0, h = 0;
  const auto reference = DecodeWithImageMagick(file, scratch, &w, &h);
  ASSERT_EQ(surface.width, w);
  ASSERT_EQ(surface.height, h);
  ASSERT_EQ(reference.size(), static_cast<size_t>(w) * h);
  for (size_t i = 0; i < reference.size(); ++i) {
    const uint32_t expected = jpeg ? reference[i] & 0x00FFFFFFu : reference[i];
    ASSERT_EQ(surface.pixels[i], expected) << "pixel " << i % w << "," << i / w << " of " << file;
  }
}

// A picture with distinct rows, columns and alpha.
std::vector<uint32_t> Pattern(int w, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p[static_cast<size_t>(y) * w + x] = (static_cast<uint32_t>((x * 3 + y) & 0xFF) << 24) | ((x * 5) & 0xFF) << 16 |
                                          ((y * 9) & 0xFF) << 8 | ((x ^ y) & 0xFF);
  return p;
}

// A packet of a run-length Targa: where it starts in the file, the file
// pixel (in file order) it starts at, its kind and its pixel count.
struct TgaPacket {
  size_t offset;
  uint64_t firstPixel;
  bool run;
  int count;
};

std::vector<TgaPacket> TgaPackets(const std::vector<uint8_t>& file) {
  const size_t bytesPerPixel = file[16] == 32 ? 4 : 3;
  std::vector<TgaPacket> packets;
  uint64_t pixel = 0;
  for (size_t at = 18 + file[0]; at < file.size();) {
    const TgaPacket packet = {at, pixel, (file[at] & 0x80) != 0, (file[at] & 0x7F) + 1};
    packets.push_back(packet);
    at += 1 + (packet.run ? 1 : static_cast<size_t>(packet.count)) * bytesPerPixel;
    pixel += static_cast<uint64_t>(packet.count);
  }
  return packets;
}

// The first packet of the kind with at least `count` pixels that starts at
// file pixel `from` or later and stays inside its row.
TgaPacket FindPacket(const std::vector<uint8_t>& file, bool run, int count, uint64_t from) {
  const int width = file[12] | (file[13] << 8);
  for (const TgaPacket& p : TgaPackets(file))
    if (p.run == run && p.count >= count && p.firstPixel >= from &&
        p.firstPixel % width + p.count <= static_cast<uint64_t>(width))
      return p;
  ADD_FAILURE() << "no such packet";
  return {};
}

}  // namespace

TEST(ImageLoad, FormatIsChosenByTheTextAfterTheLastDot) {
  ScratchDir dir;
  const auto picture = Pattern(4, 3);
  WriteBytes(dir / "upper.TGA", EncodeTga(4, 3, picture, 32, true, false));
  ASSERT_EQ(RunCommand(ImageMagick("-size 8x8 xc:orange '" + (dir / "mixed.Jpeg") + "'")), 0);
  TKSurface surface;
  std::string message;
  EXPECT_EQ(LoadLogged(surface, dir / "upper.TGA", &message), 0) << message;
  EXPECT_EQ(LoadLogged(surface, dir / "mixed.Jpeg", &message), 0) << message;
  EXPECT_EQ(surface.width, 8);

  struct Case {
    std::string path, message;
  } cases[] = {
      {"picture.gif", "TKSurface : Format of : picture.gif is unsupported"},
      {"noextension", "TKSurface : Cannot determinate format of : noextension"},
      {"maps.old/pic", "TKSurface : Format of : maps.old/pic is unsupported"},
      // Neither on disk nor in the archive: the archive lookup leaves an
      // empty stream, which the readers cannot read.
      {dir / "absent.tga", "TKSurface : Cannot read " + (dir / "absent.tga")},
      {dir / "absent.jpg", "TKSurface : Cannot read the file " + (dir / "absent.jpg")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadLogged(surface, c.path, &message), 1) << c.path;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(TKError::Instance()->Entries().back().Code(), 0);
  }
}

TEST(ImageLoad, TargaWrittenByImageMagick) {
  ScratchDir dir;
  // A picture with a gradient, an alpha ramp and a flat area (long runs).
  const std::string source = dir / "source.png";
  ASSERT_EQ(RunCommand(ImageMagick("-size 61x37 gradient:'#ff2040'-'#10e0a0' \\( -size 61x37 gradient:white-'#303030' "
                                   "\\) -alpha off -compose CopyOpacity -composite -fill '#336699' -draw 'rectangle "
                                   "10,10 50,20' '" +
                                   source + "'")),
            0);
  struct Case {
    const char* name;
    const char* options;
    int type, depth;
    bool topDown;
  } cases[] = {
      {"t2_24_bottomup.tga", "-type TrueColor", 2, 24, false},
      {"t2_32_bottomup.tga", "-type TrueColorAlpha", 2, 32, false},
      {"t2_24_topdown.tga", "-type TrueColor -orient TopLeft", 2, 24, true},
      {"t10_24_bottomup.tga", "-type TrueColor -compress RLE", 10, 24, false},
      {"t10_32_bottomup.tga", "-type TrueColorAlpha -compress RLE", 10, 32, false},
      {"t10_32_topdown.tga", "-type TrueColorAlpha -compress RLE -orient TopLeft", 10, 32, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / c.name;
    ASSERT_EQ(RunCommand(ImageMagick("'" + source + "' " + c.options + " '" + file + "'")), 0);
    const auto bytes = ReadBytes(file);
    ASSERT_GE(bytes.size(), 18u);
    ASSERT_EQ(bytes[2], c.type);
    ASSERT_EQ(bytes[16], c.depth);
    ASSERT_EQ((bytes[17] & 0x20) != 0, c.topDown);
    TKSurface surface;
    std::string message;
    ASSERT_EQ(LoadLogged(surface, file, &message), 0) << message;
    ExpectSameAsImageMagick(surface, file, dir / "reference", false);
    if (c.depth == 24) {
      for (int i = 0; i < surface.width * surface.height; ++i) ASSERT_EQ(surface.pixels[i] >> 24, 255u);
    }
  }
}

TEST(ImageLoad, TargaLayouts) {
  ScratchDir dir;
  TKSurface surface;
  std::string message;
  // Bottom-up: the first stored row is the surface's last row.
  {
    std::vector<uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    const uint8_t rows[] = {0, 0, 255, 0, 0, 255, /* red */ 255, 0, 0, 255, 0, 0 /* blue */};
    file.insert(file.end(), rows, rows + sizeof rows);
    WriteBytes(dir / "bottomup.tga", file);
    ASSERT_EQ(LoadLogged(surface, dir / "bottomup.tga", &message), 0) << message;
    EXPECT_EQ(surface.pixels[2], 0xFFFF0000u);
    EXPECT_EQ(surface.pixels[3], 0xFFFF0000u);
    EXPECT_EQ(surface.pixels[0], 0xFF0000FFu);
  }
  // Run-length packets: 0x83 repeats one pixel four times, 0x03 reads four;
  // an identification field of 3 bytes is skipped.
  {
    std::vector<uint8_t> file = {3, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 1, 0, 32, 0x20, 'a', 'b', 'c'};
    const uint8_t packets[] = {0x83, 1, 2, 3, 4, 0x03, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33, 40, 41, 42, 43};
    file.insert(file.end(), packets, packets + sizeof packets);
    WriteBytes(dir / "packets.tga", file);
    ASSERT_EQ(LoadLogged(surface, dir / "packets.tga", &message), 0) << message;
    const uint32_t expected[8] = {0x04030201u, 0x04030201u, 0x04030201u, 0x04030201u,
                                  0x0D0C0B0Au, 0x17161514u, 0x21201F1Eu, 0x2B2A2928u};
    EXPECT_EQ(0, std::memcmp(surface.pixels, expected, sizeof expected));
  }
  // Packets running past the row's end are cut there: nothing lands outside
  // the picture, and the next row starts with the next packet.
  {
    std::vector<uint8_t> file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0};
    const uint8_t packets[] = {0x89, 9, 9, 9,  // run of 10 in a row of 3 (first stored row)
                               0x04, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};  // 5 literals
    file.insert(file.end(), packets, packets + sizeof packets);
    WriteBytes(dir / "overrun.tga", file);
    ASSERT_EQ(LoadLogged(surface, dir / "overrun.tga", &message), 0) << message;
    ASSERT_EQ(surface.width, 3);
    EXPECT_EQ(surface.pixels[0], 0xFF010101u);  // top row: second stored row
    EXPECT_EQ(surface.pixels[2], 0xFF030303u);
    EXPECT_EQ(surface.pixels[3], 0xFF090909u);  // bottom row: the run
    EXPECT_EQ(surface.pixels[5], 0xFF090909u);
  }
}

// A file cut short in its pixels loads (see ShortTargasLoadWhatIsThere); one
// cut in its header does not.
TEST(ImageLoad, BadTargasFailWithTheirMessages) {
  ScratchDir dir;
  const auto good = EncodeTga(16, 8, Pattern(16, 8), 32, false, false);
  const auto goodRle = EncodeTga(16, 8, Pattern(16, 8), 24, false, true);
  auto withByte = [](std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  auto cut = [](const std::vector<uint8_t>& bytes, size_t size) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;  // after "TKSurface : " and before the path
  } cases[] = {
      {"colour map", withByte(good, 1, 1), " %s is a non-32bits Targa"},
      {"type 1", withByte(good, 2, 1), " %s is a non-32bits Targa"},
      {"type 3", withByte(good, 2, 3), " %s is a non-32bits Targa"},
      {"empty", {}, "Cannot read %s"},
      {"header cut", cut(good, 17), "Cannot read %s"},
      {"width 0", withByte(withByte(good, 12, 0), 13, 0), "Cannot read %s"},
      {"height 0", withByte(withByte(good, 14, 0), 15, 0), "Cannot read %s"},
      {"huge size claimed", withByte(withByte(good, 13, 0xFF), 15, 0xFF), " Cannot allocate memory for %s"},
      {"identification past the end", withByte(cut(good, 40), 0, 200), "Cannot read %s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "bad.tga";
    WriteBytes(path, c.bytes);
    TKSurface surface(2, 2);
    surface.Fill(0x12345678u);
    std::string message;
    EXPECT_EQ(LoadLogged(surface, path, &message), 1);
    char expected[600];
    std::snprintf(expected, sizeof expected, (std::string("TKSurface : ") + c.message).c_str(), path.c_str());
    EXPECT_EQ(message, expected);
    // A failed load leaves the surface as it was.
    EXPECT_EQ(surface.width, 2);
    EXPECT_EQ(surface.pixels[3], 0x12345678u);
  }
}

// A Targa whose pixels end early loads what is there, the missing pixels 0,
// with one warning naming the file and the pixels missing; a header (with
// its identification field) cut short is still refused.
TEST(ImageLoad, ShortTargasLoadWhatIsThere) {
  ScratchDir dir;
  // A gradient along the rows with a flat band: ImageMagick's run-length
  // file holds runs and literal packets.
  const std::string source = dir / "source.png";
  ASSERT_EQ(RunCommand(ImageMagick("-size 10x24 gradient:'#ff2040'-'#10e0a0' -rotate 90 -fill '#336699' -draw "
                                   "'rectangle 4,3 19,6' '" +
                                   source + "'")),
            0);
  auto written = [&](const std::string& name, const std::string& options) {
    const std::string file = dir / name;
    EXPECT_EQ(RunCommand(ImageMagick("'" + source + "' " + options + " -orient TopLeft '" + file + "'")), 0);
    return ReadBytes(file);
  };
  const auto magick24 = written("m24.tga", "-type TrueColor");
  const auto magickRle32 = written("m32rle.tga", "-type TrueColorAlpha -compress RLE");
  ASSERT_GT(magick24.size(), 18u);
  ASSERT_GT(magickRle32.size(), 18u);
  ASSERT_EQ(magick24[16], 24);
  ASSERT_EQ(magickRle32[2], 10);
  ASSERT_EQ(magickRle32[16], 32);
  // Bottom-up files: the rows missing are the picture's top rows.
  const auto bottomUp32 = EncodeTga(16, 8, Pattern(16, 8), 32, false, false);
  const auto bottomUpRle24 = EncodeTga(16, 8, Pattern(16, 8), 24, false, true);
  // With a three-byte identification field after the header.
  auto identified32 = bottomUp32;
  identified32[0] = 3;
  identified32.insert(identified32.begin() + 18, {'i', 'd', '!'});

  const size_t start24 = 18 + magick24[0];
  constexpr int kWidth = 24;
  // Both after the first row; the raw packet after the run, so that the
  // pixels before each cut come from both kinds.
  const TgaPacket run = FindPacket(magickRle32, true, 2, kWidth);
  const TgaPacket raw = FindPacket(magickRle32, false, 3, run.firstPixel + 1);
  const TgaPacket lastRle24 = TgaPackets(bottomUpRle24).back();
  constexpr uint64_t kRefused = ~uint64_t{0};
  struct Case {
    const char* label;
    const std::vector<uint8_t>& full;
    size_t size;    // bytes kept
    uint64_t kept;  // whole pixels there, in file order; kRefused: the load fails
  } cases[] = {
      {"24 bits cut inside a pixel mid-row", magick24, start24 + (2 * kWidth + 5) * 3 + 2, 2 * kWidth + 5},
      {"24 bits cut at a pixel boundary", magick24, start24 + (3 * kWidth + 7) * 3, 3 * kWidth + 7},
      {"32 bits bottom-up cut inside its last pixel", bottomUp32, bottomUp32.size() - 1, 16 * 8 - 1},
      {"32 bits bottom-up cut at a pixel boundary mid-row", bottomUp32, 18 + (3 * 16 + 9) * 4, 3 * 16 + 9},
      {"run-length cut inside a run packet's pixel", magickRle32, run.offset + 1 + 2, run.firstPixel},
      {"run-length cut inside a raw packet", magickRle32, raw.offset + 1 + 2 * 4 + 3, raw.firstPixel + 2},
      {"run-length cut after a packet header", bottomUpRle24, 19, 0},
      {"run-length cut in its last pixel", bottomUpRle24, bottomUpRle24.size() - 2,
       lastRle24.run ? lastRle24.firstPixel : lastRle24.firstPixel + lastRle24.count - 1},
      {"header only", magick24, start24, 0},
      {"run-length header only", bottomUpRle24, 18, 0},
      {"header cut", magick24, 17, kRefused},
      {"header and identification field only", identified32, 18 + 3, 0},
      {"identification field cut", identified32, 18 + 2, kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_LE(c.size, c.full.size());
    const std::string fullPath = dir / "full.tga";
    WriteBytes(fullPath, c.full);
    TKSurface reference;
    ASSERT_EQ(reference.Load(fullPath.c_str()), 0);
    const std::string path = dir / "short.tga";
    WriteBytes(path, std::vector<uint8_t>(c.full.begin(), c.full.begin() + static_cast<std::ptrdiff_t>(c.size)));

    TKSurface surface;
    const size_t logged = test_support::EntryCount();
    testing::internal::CaptureStderr();
    const int result = surface.Load(path.c_str());
    const std::string warning = testing::internal::GetCapturedStderr();
    if (c.kept == kRefused) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(LastMessage(), "TKSurface : Cannot read " + path);
      EXPECT_EQ(warning, "");
      continue;
    }
    ASSERT_EQ(result, 0) << LastMessage();
    EXPECT_EQ(test_support::EntryCount(), logged);
    const uint64_t total = static_cast<uint64_t>(reference.width) * reference.height;
    EXPECT_EQ(warning, "TKSurface : " + path + " ends early: " + std::to_string(total - c.kept) + " of its " +
                           std::to_string(total) + " pixels are missing, left black\n");
    ASSERT_EQ(surface.width, reference.width);
    ASSERT_EQ(surface.height, reference.height);
    const bool topDown = (c.full[17] & 0x20) != 0;
    for (int y = 0; y < surface.height; ++y) {
      const int fileRow = topDown ? y : surface.height - 1 - y;
      for (int x = 0; x < surface.width; ++x) {
        const uint64_t filePixel = static_cast<uint64_t>(fileRow) * surface.width + x;
        const size_t i = static_cast<size_t>(y) * surface.width + x;
        ASSERT_EQ(surface.pixels[i], filePixel < c.kept ? reference.pixels[i] : 0u) << x << "," << y;
      }
    }
  }
}

TEST(ImageLoad, JpegWrittenByImageMagick) {
  ScratchDir dir;
  struct Case {
    const char* name;
    const char* options;
  } cases[] = {
      {"colour.jpg", "-size 75x41 plasma:fractal -quality 85"},
      {"subsampled.jpeg", "-size 64x32 gradient:yellow-navy -sampling-factor 2x2 -quality 70"},
      {"grey.jpg", "-size 33x17 gradient:white-black -colorspace Gray -type Grayscale"},
      {"progressive.jpg", "-size 40x24 plasma:fractal -interlace Plane"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / c.name;
    ASSERT_EQ(RunCommand(ImageMagick(std::string("-seed 5 ") + c.options + " '" + file + "'")), 0);
    TKSurface surface;
    std::string message;
    ASSERT_EQ(LoadLogged(surface, file, &message), 0) << message;
    ExpectSameAsImageMagick(surface, file, dir / "reference", true);
    for (int i = 0; i < surface.width * surface.height; ++i) ASSERT_EQ(surface.pixels[i] >> 24, 0u);
  }
}

TEST(ImageLoad, BadJpegsFailWithAMessage) {
  ScratchDir dir;
  const std::string good = dir / "good.jpg";
  ASSERT_EQ(RunCommand(ImageMagick("-size 96x64 plasma:fractal -seed 3 -quality 90 '" + good + "'")), 0);
  const auto bytes = ReadBytes(good);
  ASSERT_GT(bytes.size(), 600u);
  std::vector<std::vector<uint8_t>> bad;
  // Cut inside the header; cuts inside the picture decode on (see the damaged-JPEG tests).
  for (size_t size : {size_t{0}, size_t{2}, size_t{20}, size_t{200}})
    bad.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  bad.push_back(std::vector<uint8_t>(5000, 0xFF));
  auto noStart = bytes;
  noStart[1] = 0x00;  // no start-of-image marker
  bad.push_back(noStart);
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string path = dir / "bad.jpg";
    WriteBytes(path, bad[i]);
    TKSurface surface;
    std::string message;
    EXPECT_EQ(LoadLogged(surface, path, &message), 1);
    EXPECT_TRUE(message.rfind("TKSurface : ", 0) == 0) << message;
    EXPECT_EQ(surface.pixels, nullptr);
  }
}

// Damaged copies of good files: any result is allowed but a crash, a read
// or write outside a buffer (run under the sanitizer build), or a picture
// whose size does not match its pixels.
TEST(ImageLoad, DamagedImagesNeverCrash) {
  ScratchDir dir;
  const std::string jpeg = dir / "g.jpg";
  ASSERT_EQ(RunCommand(ImageMagick("-size 48x40 plasma:fractal -seed 9 '" + jpeg + "'")), 0);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> sources = {
      {"t.tga", EncodeTga(20, 12, Pattern(20, 12), 32, true, true)},
      {"u.tga", EncodeTga(20, 12, Pattern(20, 12), 24, false, false)},
      {"g.jpg", ReadBytes(jpeg)},
  };
  uint32_t state = 12345;
  for (const auto& [name, original] : sources) {
    for (int round = 0; round < 60; ++round) {
      auto bytes = original;
      state = state * 1103515245u + 12345u;
      const size_t at = (state >> 8) % bytes.size();
      if (round % 3 == 0) {
        bytes.resize(at);
      } else {
        for (size_t i = at; i < std::min(bytes.size(), at + 1 + round % 5); ++i)
          bytes[i] ^= static_cast<uint8_t>(state >> 3);
      }
      const std::string path = dir / name;
      WriteBytes(path, bytes);
      TKSurface surface;
      const int result = surface.Load(path.c_str());
      ASSERT_TRUE(result == 0 || result == 1);
      if (result == 0) {
        ASSERT_GT(surface.width, 0);
        ASSERT_GT(surface.height, 0);
        uint64_t sum = 0;  // touches every pixel
        for (int i = 0; i < surface.width * surface.height; ++i) sum += surface.pixels[i];
        (void)sum;
      }
    }
  }
}

TEST(ImageLoad, TargaInsideTheResourceArchive) {
  ScratchDir dir(true);
  ASSERT_EQ(RunCommand("mkdir -p pics"), 0);
  ASSERT_EQ(RunCommand(ImageMagick("-size 512x256 plasma:fractal -seed 11 \\( -size 512x256 gradient:white-black \\) "
                                   "-alpha off -compose CopyOpacity -composite -type TrueColorAlpha -compress RLE "
                                   "pics/frame.tga")),
            0);
  ASSERT_EQ(RunCommand("zip -q -9 data.pac pics/frame.tga"), 0);
  // The very bytes zip stored, moved away so that only the archive has them.
  ASSERT_EQ(RunCommand("mv pics/frame.tga reference.tga"), 0);

  TKSurface surface;
  std::string message;
  ASSERT_EQ(LoadLogged(surface, "pics/frame.tga", &message), 0) << message;
  // The plain attempt failed first and stays in the log.
  EXPECT_EQ(message, "LibUtils : Cannot open file pics/frame.tga\n");
  ExpectSameAsImageMagick(surface, "reference.tga", "reference", false);

  // A name the archive does not hold: the empty stream cannot be read.
  EXPECT_EQ(LoadLogged(surface, "pics/other.tga", &message), 1);
  EXPECT_EQ(message, "TKSurface : Cannot read pics/other.tga");
  EXPECT_EQ(LoadLogged(surface, "pics/other.jpg", &message), 1);
  EXPECT_EQ(message, "TKSurface : Cannot read the file pics/other.jpg");

  // A stored member whose bytes no longer match its checksum: the archive
  // read fails, and so does the load.
  const auto tga = EncodeTga(8, 8, Pattern(8, 8), 32, true, false);
  WriteBytes("pics/bad.tga", tga);
  ASSERT_EQ(RunCommand("zip -q -0 data.pac pics/bad.tga && rm pics/bad.tga"), 0);
  auto zip = ReadBytes("data.pac");
  auto at = std::search(zip.begin(), zip.end(), tga.begin(), tga.end());
  ASSERT_NE(at, zip.end());
  at[40] ^= 0x01;
  WriteBytes("data.pac", zip);
  EXPECT_EQ(LoadLogged(surface, "pics/bad.tga", &message), 1);
  EXPECT_EQ(message, "TKSurface : Cannot open pics/bad.tga");
  const auto& entries = TKError::Instance()->Entries();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[entries.size() - 2].Message(), "LibUtils : Cannot close the file pics/bad.tga properly - -105");
  // The picture loaded before is untouched.
  EXPECT_EQ(surface.width, 512);
}
