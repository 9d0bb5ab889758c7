// The showcase's generated media, read back by reference tools: ImageMagick
// for the pictures, ffprobe for the Ogg stream, openmpt123 for the module.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "surface/surface.h"
#include "tests/tools/tools_test_util.h"

namespace {

using tools_test::ReadFile;
using tools_test::ReadText;
using tools_test::Scratch;
using tools_test::Shell;
using tools_test::ShowcaseDir;

// Runs a command through the shell and returns what it printed. The exit status is dropped and
// stderr discarded, so a tool that is missing or fails shows up only as empty or partial text,
// which the caller's comparison then rejects. Each call overwrites the same out.txt in the scratch
// folder.
std::string Output(const std::string& command, const Scratch& dir) {
  Shell(command + " > '" + (dir / "out.txt") + "' 2>/dev/null");
  return ReadText(dir / "out.txt");
}

TEST(ShowcaseAssets, PicturesAreWhatTheyClaim) {
  Scratch dir;
  struct Case {
    const char* file;
    const char* identify;  // format, size, channels
    int targaType;         // 0 for JPEG
  };
  const Case cases[] = {
      {"backdrop.jpg", "JPEG 512x256 srgb", 0}, {"rings.jpg", "JPEG 256x256 srgb", 0},
      {"stripes.tga", "TGA 512x256 srgb", 10},  {"logo.tga", "TGA 256x128 srgba", 10},
      {"plasma.tga", "TGA 512x256 srgba", 2},   {"checker.tga", "TGA 256x256 srgb", 2},
  };
  for (const Case& c : cases) {
    const std::string path = ShowcaseDir() + "/" + c.file;
    // The comparison is exact, so format, size and channel list must all agree; "srgba" against
    // "srgb" tells whether the picture carries alpha.
    EXPECT_EQ(Output("/usr/bin/identify-im6.q16 -format '%m %wx%h %[channels]' '" + path + "'", dir), c.identify)
        << c.file;
    if (c.targaType) {
      const tools_test::Bytes bytes = ReadFile(path);
      // A Targa header takes 18 bytes; this must hold before byte 2, the image type, is read. Type
      // 2 is uncompressed true colour, type 10 the run-length form.
      ASSERT_GT(bytes.size(), 18u);
      EXPECT_EQ(bytes[2], c.targaType) << c.file;
    }
  }
}

// The run-length Targa writer against ImageMagick and the engine's reader:
// the same pixels, alpha included.
TEST(ShowcaseAssets, RunLengthTargasDecodeAlike) {
  Scratch dir;
  for (const char* file : {"stripes.tga", "logo.tga"}) {
    const std::string path = ShowcaseDir() + "/" + file;
    // The rgba output is headerless, four bytes per pixel in the order R, G, B, A.
    ASSERT_EQ(Shell("/usr/bin/convert-im6.q16 '" + path + "' -depth 8 'rgba:" + (dir / "im.rgba") + "'"), 0);
    const tools_test::Bytes im = ReadFile(dir / "im.rgba");
    TKSurface surface;
    ASSERT_EQ(surface.Load(path.c_str()), 0) << file;
    const size_t n = static_cast<size_t>(surface.Width()) * surface.Height();
    // Guards the indexing below: a 256x128 picture has 32768 pixels and needs 131072 bytes.
    ASSERT_EQ(im.size(), n * 4) << file;
    size_t differing = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t p = surface.Pixels()[i];
      // Packs the bytes as the surface holds a pixel, alpha on top: 10 20 30 FF in hex becomes
      // 0xFF102030. For a picture without alpha the reference gives FF, so the surface has to be
      // opaque too.
      const uint32_t q = (uint32_t(im[i * 4 + 3]) << 24) | (uint32_t(im[i * 4]) << 16) |
                         (uint32_t(im[i * 4 + 1]) << 8) | im[i * 4 + 2];
      if (p != q) ++differing;
    }
    EXPECT_EQ(differing, 0u) << file;
  }
}

TEST(ShowcaseAssets, MusicPlaysInReferenceTools) {
  Scratch dir;
  const std::string ogg = ShowcaseDir() + "/music.ogg";
  const std::string duration = Output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + ogg + "'", dir);
  // An empty answer counts as 0, so a missing ffprobe fails the comparison instead of making
  // std::stod throw.
  EXPECT_NEAR(std::stod(duration.empty() ? "0" : duration), 50.0, 0.01);
  const std::string info = Output("openmpt123 --info '" + ShowcaseDir() + "/tune.mod'", dir);
  EXPECT_NE(info.find("ProTracker MOD (M.K.)"), std::string::npos) << info;
  EXPECT_NE(info.find("Channels...: 4"), std::string::npos);
  EXPECT_NE(info.find("Duration...: 00:30.720"), std::string::npos);
}

}  // namespace
