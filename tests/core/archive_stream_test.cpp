#include "core/archive_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/error_log.h"
#include "tests/support/image_files.h"
#include "tests/support/logged.h"

namespace {

using test_support::ReadBytes;
using test_support::RunCommand;
using test_support::ScratchDir;
using test_support::WriteBytes;

using test_support::EntryCount;
using test_support::LastMessage;

// Compressible bytes, more than one 65,535-byte read step.
std::vector<uint8_t> Payload(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7) % 61);
  return bytes;
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets of the single member's local header and central directory entry.
void FindHeaders(const std::vector<uint8_t>& zip, size_t* local, size_t* central) {
  *local = *central = 0;
  for (size_t i = 0; i + 4 <= zip.size(); ++i) {
    const uint32_t signature = Get32(zip, i);
    if (signature == 0x04034b50 && !*local) *local = i + 1;
    if (signature == 0x02014b50 && !*central) *central = i + 1;
  }
  ASSERT_TRUE(*local && *central);
  --*local;
  --*central;
}

class ArchiveTest : public ::testing::Test {
 protected:
  ArchiveTest() : dir_(true) {}
  // Writes `name` with `bytes` and adds it to data.pac (stored or deflated).
  void AddMember(const std::string& name, const std::vector<uint8_t>& bytes, bool stored) {
    WriteBytes(name, bytes);
    ASSERT_EQ(RunCommand(std::string("zip -q ") + (stored ? "-0 " : "-9 ") + "data.pac '" + name + "'"), 0);
  }
  ScratchDir dir_;
};

}  // namespace

TEST_F(ArchiveTest, ReadsStoredAndDeflatedMembersWhole) {
  const auto payload = Payload(200000);
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored" : "deflated");
    std::remove("data.pac");
    AddMember("member.bin", payload, stored);
    std::remove("member.bin");
    CArchiveStream stream;
    const size_t before = EntryCount();
    ASSERT_EQ(stream.Open("member.bin", "data.pac"), 0);
    EXPECT_EQ(EntryCount(), before);
    ASSERT_EQ(stream.Length(), payload.size());
    std::vector<uint8_t> read(payload.size());
    EXPECT_EQ(stream.Read(read.data(), 1, static_cast<uint32_t>(read.size())), payload.size());
    EXPECT_EQ(read, payload);
  }
}

TEST_F(ArchiveTest, ResourceLookupPrefersTheDiskThenFallsBackToTheArchive) {
  ASSERT_EQ(RunCommand("mkdir -p maps"), 0);
  AddMember("maps/Wall.bin", {'z', 'i', 'p'}, true);
  // On disk the same name holds other bytes: the disk wins.
  WriteBytes("maps/Wall.bin", {'d', 'i', 's', 'k'});
  size_t before = EntryCount();
  auto fromDisk = OpenResourceStream("maps/Wall.bin");
  ASSERT_NE(fromDisk, nullptr);
  EXPECT_EQ(fromDisk->Length(), 4u);
  EXPECT_EQ(EntryCount(), before);

  // Only in the archive, and asked for in other letter case.
  std::remove("maps/Wall.bin");
  before = EntryCount();
  auto fromArchive = OpenResourceStream("MAPS/wall.BIN");
  ASSERT_NE(fromArchive, nullptr);
  EXPECT_NE(dynamic_cast<CArchiveStream*>(fromArchive.get()), nullptr);
  ASSERT_EQ(fromArchive->Length(), 3u);
  char text[4] = {};
  fromArchive->Read(text, 1, 3);
  EXPECT_STREQ(text, "zip");
  // The failed plain attempt stays in the log.
  ASSERT_EQ(EntryCount(), before + 1);
  EXPECT_EQ(LastMessage(), "LibUtils : Cannot open file MAPS/wall.BIN\n");
  EXPECT_EQ(TKError::Instance()->Entries().back().Code(), 0);
}

// The FILE form reads the same bytes the stream holds, from the disk first,
// then inflated from the archive as it is read, and logs nothing.
TEST_F(ArchiveTest, ResourceFileReadsFromTheStartWithoutLogging) {
  ASSERT_EQ(RunCommand("mkdir -p maps"), 0);
  const auto payload = Payload(200000);
  AddMember("maps/Deep.bin", payload, false);
  std::remove("maps/Deep.bin");
  WriteBytes("maps/disk.bin", {'d', 'i', 's', 'k'});
  auto readAll = [](FILE* file) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[1000];  // several reads per inflate step
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
  };
  const size_t before = EntryCount();
  ResourceFile disk = OpenResourceFile("maps/disk.bin");
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(readAll(disk.get()), (std::vector<uint8_t>{'d', 'i', 's', 'k'}));
  // Only in the archive, and named with other letter case and `\`.
  ResourceFile member = OpenResourceFile("MAPS\\deep.BIN");
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(readAll(member.get()), payload);
  // A member read only in part closes as well.
  ResourceFile head = OpenResourceFile("maps/Deep.bin");
  ASSERT_NE(head, nullptr);
  uint8_t first[4];
  ASSERT_EQ(std::fread(first, 1, sizeof first, head.get()), sizeof first);
  EXPECT_EQ(0, std::memcmp(first, payload.data(), sizeof first));
  head.reset();
  EXPECT_EQ(OpenResourceFile("maps/absent.bin"), nullptr);
  EXPECT_EQ(OpenResourceFile("maps/Deep.bin", "absent.pac"), nullptr);
  EXPECT_EQ(EntryCount(), before);
}

TEST_F(ArchiveTest, ZeroByteMemberIsAnEmptyStream) {
  AddMember("empty.bin", {}, true);
  CArchiveStream stream;
  const size_t before = EntryCount();
  ASSERT_EQ(stream.Open("empty.bin", "data.pac"), 0);
  EXPECT_EQ(EntryCount(), before);
  EXPECT_EQ(stream.Length(), 0u);
  EXPECT_EQ(stream.OpenChunk(), 1);
}

TEST_F(ArchiveTest, MissingMemberOrArchiveIsLoggedAndLeavesTheStreamEmpty) {
  AddMember("here.bin", {1, 2, 3}, true);
  struct Case {
    const char* member;
    const char* archive;
  } cases[] = {{"absent.bin", "data.pac"}, {"here.bin", "nowhere.pac"}, {"here.bin", "here.bin"}};
  for (const Case& c : cases) {
    CArchiveStream stream;
    const size_t before = EntryCount();
    EXPECT_EQ(stream.Open(c.member, c.archive), 0) << c.member << " " << c.archive;
    EXPECT_EQ(stream.Length(), 0u);
    ASSERT_EQ(EntryCount(), before + 1);
    EXPECT_EQ(LastMessage(),
              std::string("LibUtils : file ") + c.member + " not found in the " + c.archive + " zipfile\n");
  }
  CArchiveStream unnamed;
  EXPECT_EQ(unnamed.Open("here.bin", nullptr), 1);
  EXPECT_EQ(LastMessage(), "LibUtils : Specify a name for the archive to open");
  // Both lookups failing in the resource pattern gives no stream at all.
  EXPECT_EQ(OpenResourceStream("here-not.bin", nullptr), nullptr);
}

// Peak resident size of this process so far, in bytes.
uint64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// The recorded size decides nothing until it is checked: a member above the
// limit (a lying header or an honest zip bomb) is refused before any byte of
// it is read or any room is made for it.
TEST_F(ArchiveTest, MembersAboveTheSizeLimitAreRefused) {
  constexpr uint64_t kMiB = 1 << 20;
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    bool stored;
    uint32_t claimedSize;  // patched into both headers; 0 keeps zip's
    uint64_t limit;
    int result;
    const char* message;  // null: no new log entry
  } cases[] = {
      {"a few bytes claiming 4 GiB", Payload(60), true, 0xFFFFFFFFu, kMaxArchiveMemberSize, 1,
       "LibUtils : The Archive seems to be corrupted : member.bin claims 4294967295 bytes, more than 268435456"},
      {"zip bomb above the limit", std::vector<uint8_t>(2 * kMiB), false, 0, kMiB, 1,
       "LibUtils : The Archive seems to be corrupted : member.bin claims 2097152 bytes, more than 1048576"},
      {"member exactly at the limit", std::vector<uint8_t>(kMiB, 7), false, 0, kMiB, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("data.pac");
    AddMember("member.bin", c.payload, c.stored);
    std::remove("member.bin");
    if (c.claimedSize) {
      auto zip = ReadBytes("data.pac");
      EXPECT_LT(zip.size(), 256u);
      size_t local = 0, central = 0;
      FindHeaders(zip, &local, &central);
      Put32(zip, local + 22, c.claimedSize);
      Put32(zip, central + 24, c.claimedSize);
      WriteBytes("data.pac", zip);
    }
    CArchiveStream stream(c.limit);
    const size_t before = EntryCount();
    const uint64_t peakBefore = PeakResidentBytes();
    EXPECT_EQ(stream.Open("member.bin", "data.pac"), c.result);
    EXPECT_LT(PeakResidentBytes() - peakBefore, 64 * kMiB);
    if (c.message) {
      ASSERT_EQ(EntryCount(), before + 1);
      EXPECT_EQ(LastMessage(), c.message);
      EXPECT_EQ(stream.Length(), 0u);
    } else {
      EXPECT_EQ(EntryCount(), before);
      EXPECT_EQ(stream.Length(), c.payload.size());
    }
  }
}

// Archives patched after zip wrote them; each must fail with its message.
TEST_F(ArchiveTest, DamagedMembers) {
  const auto payload = Payload(100000);
  struct Case {
    const char* name;
    bool stored;
    void (*patch)(std::vector<uint8_t>& zip, size_t local, size_t central);
    const char* message;
  } cases[] = {
      {"recorded size larger, stored", true,
       [](std::vector<uint8_t>& z, size_t l, size_t c) {
         Put32(z, l + 22, Get32(z, l + 22) + 10);
         Put32(z, c + 24, Get32(z, c + 24) + 10);
       },
       "LibUtils : The Archive seems to be corrupted"},
      {"recorded size larger, deflated", false,
       [](std::vector<uint8_t>& z, size_t l, size_t c) {
         Put32(z, l + 22, Get32(z, l + 22) + 10);
         Put32(z, c + 24, Get32(z, c + 24) + 10);
       },
       "LibUtils : The Archive seems to be corrupted"},
      // Reads stop at the recorded size; the checksum then tells.
      {"recorded size smaller, deflated", false,
       [](std::vector<uint8_t>& z, size_t l, size_t c) {
         Put32(z, l + 22, Get32(z, l + 22) - 10);
         Put32(z, c + 24, Get32(z, c + 24) - 10);
       },
       "LibUtils : Cannot close the file member.bin properly - -105"},
      {"stored byte changed", true,
       [](std::vector<uint8_t>& z, size_t l, size_t) {
         const size_t data = l + 30 + (z[l + 26] | (z[l + 27] << 8)) + (z[l + 28] | (z[l + 29] << 8));
         z[data + 500] ^= 0x55;
       },
       "LibUtils : Cannot close the file member.bin properly - -105"},
      {"deflated stream broken", false,
       [](std::vector<uint8_t>& z, size_t l, size_t) {
         const size_t data = l + 30 + (z[l + 26] | (z[l + 27] << 8)) + (z[l + 28] | (z[l + 29] << 8));
         for (size_t i = 0; i < 40; ++i) z[data + i] = 0xFF;
       },
       "LibUtils : Cannot read file content : member.bin - -3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("data.pac");
    AddMember("member.bin", payload, c.stored);
    std::remove("member.bin");
    auto zip = ReadBytes("data.pac");
    size_t local = 0, central = 0;
    FindHeaders(zip, &local, &central);
    c.patch(zip, local, central);
    WriteBytes("data.pac", zip);
    CArchiveStream stream;
    const size_t before = EntryCount();
    EXPECT_EQ(stream.Open("member.bin", "data.pac"), 1);
    ASSERT_EQ(EntryCount(), before + 1);
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_EQ(TKError::Instance()->Entries().back().Code(), 0);
  }
}

// Truncated and scrambled archives: every one fails or opens cleanly, and
// whatever opens holds no more than the member's bytes.
TEST_F(ArchiveTest, BadArchivesNeverCrash) {
  const auto payload = Payload(70000);
  for (bool stored : {true, false}) {
    std::remove("data.pac");
    AddMember("member.bin", payload, stored);
    const auto zip = ReadBytes("data.pac");
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t cut : {size_t{0}, size_t{10}, size_t{29}, size_t{31}, zip.size() / 2, zip.size() - 30, zip.size() - 1})
      damaged.emplace_back(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(cut));
    for (size_t at = 0; at < zip.size(); at += zip.size() / 23 + 1) {
      auto copy = zip;
      for (size_t i = at; i < std::min(zip.size(), at + 8); ++i) copy[i] ^= 0xA5;
      damaged.push_back(copy);
    }
    for (size_t i = 0; i < damaged.size(); ++i) {
      WriteBytes("broken.pac", damaged[i]);
      CArchiveStream stream;
      const int result = stream.Open("member.bin", "broken.pac");
      EXPECT_TRUE(result == 0 || result == 1) << i;
      EXPECT_LE(stream.Length(), payload.size()) << i;
    }
  }
}
