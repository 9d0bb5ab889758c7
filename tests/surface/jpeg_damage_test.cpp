/*
 * Checks how TKSurface::Load copes with damaged JPEG files. The fixture makes a good picture with
 * ImageMagick, keeps its bytes and loads it as the reference; each test edits a copy of those
 * bytes, writes it to the scratch directory and loads it again. Expected pixels therefore come
 * from the same loader, not from a second decoder. Recoverable damage must show up as one line on
 * standard error, while a real failure must show up in the TKError log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_log.h"
#include "surface/surface.h"
#include "tests/support/image_files.h"

namespace {

using test_support::kImageMagick;
using test_support::ReadBytes;
using test_support::RunCommand;
using test_support::ScratchDir;
using test_support::WriteBytes;

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kQuantTable = 0xDB;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kEndOfImage = 0xD9;

// Offset of the first marker `code` (0xFF code) in the file.
size_t FindMarker(const std::vector<uint8_t>& bytes, uint8_t code) {
  // Writing the bound as i + 1 < size keeps an empty vector from wrapping size() - 1 around to a
  // huge value.
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == kMarker && bytes[i + 1] == code) return i;
  // The size stands for "not found", so callers must compare the result with it before using it as
  // an offset.
  return bytes.size();
}

// Takes the bytes by value, so the caller's vector stays as it was. Neither stray byte is 0xFF, so
// the insertion adds no marker of its own.
std::vector<uint8_t> InsertedBefore(std::vector<uint8_t> bytes, size_t at) {
  const uint8_t stray[2] = {0x12, 0x34};
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), stray, stray + 2);
  return bytes;
}

// How many lines of standard error the load wrote, and its result.
int LoadCountingWarnings(TKSurface& surface, const std::string& path, int* warningLines) {
  testing::internal::CaptureStderr();
  const int result = surface.Load(path.c_str());
  const std::string text = testing::internal::GetCapturedStderr();
  *warningLines = 0;
  for (char c : text) *warningLines += c == '\n';
  // Any warning has to name the file it is about.
  if (*warningLines > 0) {
    EXPECT_NE(text.find(path), std::string::npos) << text;
  }
  return result;
}

class JpegDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    TKError::Destroy();
    good_ = dir_ / "good.jpg";
    ASSERT_EQ(RunCommand(std::string(kImageMagick) + " -size 96x64 plasma:fractal -seed 3 -quality 90 '" + good_ + "'"),
              0);
    bytes_ = ReadBytes(good_);
    ASSERT_EQ(reference_.Load(good_.c_str()), 0);
    ASSERT_LT(FindMarker(bytes_, kStartOfScan), bytes_.size());
    // The first end-of-image marker must also be the last two bytes, because a case below removes
    // it by dropping exactly those two.
    ASSERT_EQ(FindMarker(bytes_, kEndOfImage), bytes_.size() - 2);
  }
  void TearDown() override { TKError::Destroy(); }

  ScratchDir dir_;
  std::string good_;
  std::vector<uint8_t> bytes_;
  TKSurface reference_;
};

// Harmless damage: the whole picture is there, as the good file gives it,
// and one warning says so.
TEST_F(JpegDamage, HarmlessDamageDecodesToTheSamePicture) {
  const size_t table = FindMarker(bytes_, kQuantTable);
  const size_t scan = FindMarker(bytes_, kStartOfScan);
  ASSERT_LT(table, scan);
  // In the case with two insertions the scan is handled first: the table lies before it, so
  // inserting there first would move the scan two bytes past its saved offset.
  const struct {
    const char* label;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"two stray bytes before a table", InsertedBefore(bytes_, table)},
      {"two stray bytes before the scan", InsertedBefore(bytes_, scan)},
      {"stray bytes before two markers", InsertedBefore(InsertedBefore(bytes_, scan), table)},
      {"no end-of-image marker", std::vector<uint8_t>(bytes_.begin(), bytes_.end() - 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir_ / "damaged.jpg";
    WriteBytes(path, c.bytes);
    TKSurface surface;
    int warnings = 0;
    ASSERT_EQ(LoadCountingWarnings(surface, path, &warnings), 0);
    EXPECT_EQ(warnings, 1);
    ASSERT_EQ(surface.width, reference_.width);
    ASSERT_EQ(surface.height, reference_.height);
    EXPECT_EQ(std::vector<uint32_t>(surface.pixels, surface.pixels + surface.width * surface.height),
              std::vector<uint32_t>(reference_.pixels, reference_.pixels + reference_.width * reference_.height));
    // A tolerated fault goes to standard error only and leaves no entry in the error log.
    EXPECT_TRUE(TKError::Instance()->Entries().empty());
  }
}

// Cut inside the picture: the library fills the rest and goes on; the top
// of the picture is intact.
TEST_F(JpegDamage, CutPictureKeepsItsTop) {
  const std::string path = dir_ / "cut.jpg";
  WriteBytes(path,
             std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(bytes_.size() * 3 / 4)));
  TKSurface surface;
  int warnings = 0;
  ASSERT_EQ(LoadCountingWarnings(surface, path, &warnings), 0);
  EXPECT_EQ(warnings, 1);
  ASSERT_EQ(surface.width, reference_.width);
  // Eight rows are the height of one JPEG block.
  constexpr int kTopRows = 8;
  for (int i = 0; i < surface.width * kTopRows; ++i) ASSERT_EQ(surface.pixels[i], reference_.pixels[i]) << i;
}

// Errors still fail, with the library's text once in the message.
TEST_F(JpegDamage, ErrorsStillFail) {
  const std::string path = dir_ / "broken.jpg";
  auto bytes = bytes_;
  // After the two marker bytes and the two length bytes, offset 4 holds the component count.
  bytes[FindMarker(bytes, kStartOfScan) + 4] = 9;  // a scan of nine components
  WriteBytes(path, bytes);
  TKSurface surface;
  int warnings = 0;
  EXPECT_EQ(LoadCountingWarnings(surface, path, &warnings), 1);
  ASSERT_EQ(TKError::Instance()->Entries().size(), 1u);
  const std::string message = TKError::Instance()->Entries().back().Message();
  EXPECT_EQ(message.rfind("TKSurface : Cannot decode " + path + " - ", 0), 0u) << message;
  EXPECT_EQ(surface.pixels, nullptr);
}

}  // namespace
