/*
 * Checks that file names written for a case-insensitive system with backslashes find their files
 * on a case-sensitive one. The fixture builds a small tree with deliberate case twins inside a
 * scratch directory, and all relative names in the tests start there. ResolvePath is tested alone
 * first, then through CStream and CArchiveStream, which must accept the same kind of names for
 * loose files, for the archive and for its members.
 */
#include "core/path_resolve.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/archive_stream.h"
#include "tests/support/image_files.h"

namespace {

using test_support::RunCommand;
using test_support::ScratchDir;
using test_support::WriteBytes;

// A tree as a demo made elsewhere brings it, entered as the current directory.
class PathResolveTest : public ::testing::Test {
 protected:
  PathResolveTest() : dir_(true) {
    // Directories come first because the files below are written into them. Kind holds a directory
    // NAME beside a file name, so a match by letters alone could pick the directory.
    for (const char* d : {"Data/Images", "Dup", "Kind/NAME", "data2"}) std::filesystem::create_directories(d);
    for (const char* f : {"Data/Images/Logo.JPG", "Dup/abc.txt", "Dup/Abc.txt", "Dup/ABC.txt", "Kind/name",
                          "back\\slash.txt", "data2/Exact.txt", "data2/exact.txt"})
      WriteBytes(f, {1, 2, 3});
  }
  // As a member it is built before the constructor body runs, so the relative names there already
  // land in the scratch directory.
  ScratchDir dir_;
};

struct ResolveCase {
  const char* label;
  const char* given;
  const char* expected;
};

TEST_F(PathResolveTest, ResolvesAsACaseInsensitiveSystemWithBackslashes) {
  // Byte order settles a tie: dup/aBC.TXT has no exact match, and ABC.txt sorts before Abc.txt and
  // abc.txt because capitals have lower codes than small letters.
  const ResolveCase cases[] = {
      {"exact name", "Data/Images/Logo.JPG", "Data/Images/Logo.JPG"},
      {"other letter case", "data/images/logo.jpg", "Data/Images/Logo.JPG"},
      {"backslash separators", "DATA\\IMAGES\\LOGO.JPG", "Data/Images/Logo.JPG"},
      {"mixed and doubled separators", "data\\\\images/logo.jpg", "Data/Images/Logo.JPG"},
      {"leading dot", ".\\data\\images\\logo.jpg", "./Data/Images/Logo.JPG"},
      {"dot-dot component", "data\\images\\..\\Images\\LOGO.jpg", "Data/Images/../Images/Logo.JPG"},
      {"exact component wins over case matches", "data2\\exact.txt", "data2/exact.txt"},
      {"exact whole name with a backslash", "back\\slash.txt", "back\\slash.txt"},
      {"tie goes to the byte-wise smallest", "dup/aBC.TXT", "Dup/ABC.txt"},
      {"exact file among case twins", "Dup/Abc.txt", "Dup/Abc.txt"},
      {"last component is a file, not a directory", "kind\\Name", "Kind/name"},
      {"missing file comes back unchanged", "data\\images\\none.jpg", "data\\images\\none.jpg"},
      {"missing directory comes back unchanged", "nowhere\\logo.jpg", "nowhere\\logo.jpg"},
      {"file used as a directory", "data\\images\\logo.jpg\\x", "data\\images\\logo.jpg\\x"},
      {"empty name", "", ""},
  };
  for (const ResolveCase& c : cases) EXPECT_EQ(ResolvePath(c.given), c.expected) << c.label;
}

TEST_F(PathResolveTest, AbsoluteNamesResolveFromTheRoot) {
  const std::string root = std::filesystem::current_path().string();
  // The root part is already exact; the components after it need their separators and letter case
  // mended.
  EXPECT_EQ(ResolvePath((root + "\\DATA\\images\\logo.jpg").c_str()), root + "/Data/Images/Logo.JPG");
  EXPECT_EQ(ResolvePath((root + "/Data/Images/Logo.JPG").c_str()), root + "/Data/Images/Logo.JPG");
  EXPECT_EQ(ResolvePath((root + "/none/x").c_str()), root + "/none/x");
}

TEST_F(PathResolveTest, PlainStreamsAndTheArchiveOpenWindowsNames) {
  CStream plain;
  ASSERT_EQ(plain.Open("DATA\\Images\\logo.jpg", "NOTHING"), 0);
  EXPECT_EQ(plain.Length(), 3u);

  // The archive file itself in another letter case; its member by a name in
  // another case too.
  WriteBytes("member.bin", {9, 8, 7, 6});
  ASSERT_EQ(RunCommand("zip -q Data.PAC member.bin"), 0);
  // With the loose file gone, the bytes can come from the archive alone.
  std::filesystem::remove("member.bin");
  CArchiveStream member;
  ASSERT_EQ(member.Open("MEMBER.BIN", kResourceArchive), 0);
  EXPECT_EQ(member.Length(), 4u);
}

TEST_F(PathResolveTest, ArchiveMembersByBackslashNames) {
  std::filesystem::create_directories("pack/Sub");
  WriteBytes("pack/Sub/Deep.bin", {5, 6});
  // Zipping from inside pack stores the member as Sub/Deep.bin, without a leading pack directory.
  ASSERT_EQ(RunCommand("cd pack && zip -q -r ../data.pac Sub"), 0);
  std::filesystem::remove_all("pack");
  CArchiveStream member;
  ASSERT_EQ(member.Open("SUB\\deep.BIN", kResourceArchive), 0);
  EXPECT_EQ(member.Length(), 2u);
  CArchiveStream missing;
  // A missing member still opens with 0; its zero length is what shows that nothing was found.
  ASSERT_EQ(missing.Open("Sub\\none.bin", kResourceArchive), 0);
  EXPECT_EQ(missing.Length(), 0u);
}

}  // namespace
