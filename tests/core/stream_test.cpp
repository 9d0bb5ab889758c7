/*
 * Tests the chunk format from both sides, with FileSaver writing it and CStream reading it from
 * memory or a plain file. A chunk is a 4-byte id and a 4-byte body size, both little-endian, then
 * a body that can mix data with child chunks. Readers loop on OpenChunk, which returns 0 when it
 * enters a chunk and 1 when the current level has no more, and they pair each success with
 * CloseChunk. The later tests feed short headers and false sizes to that same loop.
 */
#include "core/stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/error_log.h"
#include "core/message_box.h"
#include "tests/support/box_capture.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
std::vector<uint8_t> Saved(void (*write)(FileSaver&)) { return SaveToBytes(write).value(); }

}  // namespace

TEST(FileSaver, NestedChunksCountChildHeaders) {
  auto bytes = Saved([](FileSaver& s) {
    s.FSBeginChunk(1);
    s.Write("abcd", 1, 4);
    s.FSBeginChunk(2);
    s.Write("xyz", 1, 3);
    s.FSEndChunk();
    s.FSEndChunk();
  });
  // The outer size is 15: 4 bytes of data, 8 for the child's header and 3 for its body. With the
  // outer header that makes 23 bytes.
  const uint8_t expected[23] = {1, 0, 0, 0, 15, 0, 0, 0, 'a', 'b', 'c', 'd', 2, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z'};
  ASSERT_EQ(bytes.size(), 23u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected, 23));
}

TEST(CStream, EmptyDataHasNoChunk) {
  CStream stream;
  stream.SetData({});
  EXPECT_EQ(stream.OpenChunk(), 1);
  // 0 is also a valid id, so only the result of OpenChunk tells whether a chunk is open.
  EXPECT_EQ(stream.ChunkId(), 0);
  EXPECT_EQ(stream.CloseChunk(), 1);
}

TEST(CStream, ChildEndingAtParentEndExhaustsParent) {
  CStream stream;
  // The parent's 9 bytes are exactly the child's 8-byte header and its one byte, so both end at
  // offset 17.
  stream.SetData({7, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 42});
  ASSERT_EQ(stream.OpenChunk(), 0);
  EXPECT_EQ(stream.ChunkId(), 7);
  ASSERT_EQ(stream.OpenChunk(), 0);
  EXPECT_EQ(stream.ChunkId(), 3);
  uint8_t value = 0;
  EXPECT_EQ(stream.Read(&value, 1, 1), 1u);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(stream.CloseChunk(), 0);
  EXPECT_EQ(stream.OpenChunk(), 1);
  // A failed OpenChunk leaves the parent as the current chunk, which still needs its own
  // CloseChunk.
  EXPECT_EQ(stream.ChunkId(), 7);
  EXPECT_EQ(stream.CloseChunk(), 0);
  EXPECT_EQ(stream.OpenChunk(), 1);
}

TEST(CStream, SizePastTheDataReadsToTheEnd) {
  CStream stream;
  // The size claims 4,294,967,295 bytes while two follow the header. Read gives those two, and
  // closing stops at the end of the data.
  stream.SetData({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 6});
  ASSERT_EQ(stream.OpenChunk(), 0);
  uint8_t bytes[4] = {};
  EXPECT_EQ(stream.Read(bytes, 1, 4), 2u);
  EXPECT_EQ(stream.CloseChunk(), 0);
  EXPECT_EQ(stream.Read(bytes, 1, 4), 0u);
  EXPECT_EQ(stream.OpenChunk(), 1);
}

TEST(CStream, StringsReadWhole) {
  // Covers an empty string and lengths on both sides of 256. Reading the 'z' next shows that the
  // terminator was consumed and nothing after it.
  for (size_t length : {0u, 255u, 300u}) {
    std::vector<uint8_t> data(length, 'q');
    data.push_back(0);
    data.push_back('z');
    CStream stream;
    stream.SetData(data);
    EXPECT_EQ(stream.ReadString(), std::string(length, 'q'));
    char next = 0;
    EXPECT_EQ(stream.Read(&next, 1, 1), 1u);
    EXPECT_EQ(next, 'z');
  }
}

namespace {

class StreamBoxes : public ::testing::Test {
 protected:
  const std::vector<std::string>& warnings() const { return boxes_.texts(); }
  test_support::BoxCapture boxes_;
};

}  // namespace

TEST_F(StreamBoxes, ClosingWithAnOpenChunkWarnsAndStillFrees) {
  CStream stream;
  stream.SetData({1, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(stream.OpenChunk(), 0);
  // The open chunk causes a warning, not a failure: Close still returns 0 and drops the data.
  EXPECT_EQ(stream.Close(), 0);
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0], "LibUtils : .A chunk seems to be open whereas the file is closing");
  EXPECT_EQ(stream.Length(), 0u);

  CStream balanced;
  balanced.SetData({1, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(balanced.OpenChunk(), 0);
  ASSERT_EQ(balanced.CloseChunk(), 0);
  balanced.Close();
  // The count stays at the one box from the first stream, so a balanced close adds none.
  EXPECT_EQ(warnings().size(), 1u);
}

TEST_F(StreamBoxes, WritingOutsideAChunkShowsAnErrorAndWritesNothing) {
  auto bytes = Saved([](FileSaver& s) {
    s.Write("abcd", 1, 4);
    s.FSBeginChunk(9);
    s.WriteString("hi");
    int32_t value = -2;
    s.WriteValue(value);
    s.FSEndChunk();
  });
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0], "FileSaver : Trying to write out of a \"FSBeginChunk-FSEndChunk\" block");
  // The early "abcd" is missing. The body is 7 bytes: "hi" with its terminator, then -2 as four
  // little-endian bytes.
  const uint8_t expected[] = {9, 0, 0, 0, 7, 0, 0, 0, 'h', 'i', 0, 0xFE, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(bytes.size(), sizeof expected);
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof expected));
}

TEST(FileSaver, NothingReachesTheFileBeforeTheOutermostChunkEnds) {
  char* buffer = nullptr;
  size_t size = 0;
  // A memory stream brings size up to date only on a flush or close, hence the fflush before each
  // check.
  FILE* file = open_memstream(&buffer, &size);
  FileSaver saver(file);
  saver.FSBeginChunk(1);
  saver.FSBeginChunk(2);
  saver.Write("x", 1, 1);
  saver.FSEndChunk();
  std::fflush(file);
  EXPECT_EQ(size, 0u);
  saver.FSEndChunk();
  std::fflush(file);
  // Two 8-byte headers and one byte of data. The outer header comes first but holds a size that is
  // known only once its chunk ends.
  EXPECT_EQ(size, 17u);
  std::fclose(file);
  // The buffer belongs to the caller and may be freed only after fclose.
  free(buffer);
}

TEST(CStream, WrittenTreeReadsBackWithTheReadingPattern) {
  auto bytes = Saved([](FileSaver& s) {
    s.FSBeginChunk(0);
    s.WriteString("name");
    for (int32_t id : {5, 1, 2}) {
      s.FSBeginChunk(id);
      s.WriteValue(id * 10);
      s.FSEndChunk();
    }
    s.FSEndChunk();
    s.FSBeginChunk(3);
    s.FSEndChunk();
  });
  CStream stream;
  stream.SetData(bytes);
  std::vector<int32_t> seen;
  while (stream.OpenChunk() == 0) {
    seen.push_back(stream.ChunkId());
    if (stream.ChunkId() == 0) {
      EXPECT_EQ(stream.ReadString(), "name");
      // Ends when chunk 0's body is used up, so chunk 3 is left for the outer loop and not taken
      // for a child.
      while (stream.OpenChunk() == 0) {
        int32_t value = 0;
        if (stream.ChunkId() != 5) {  // an unknown child is skipped by closing it
          // Read returns a count of bytes, not of items as fread does: one item of 4 bytes gives
          // 4.
          EXPECT_EQ(stream.Read(&value, 4, 1), 4u);
          seen.push_back(value);
        }
        stream.CloseChunk();
      }
    }
    stream.CloseChunk();
  }
  // Child 5 was closed unread, so its value 50 is absent and the children after it still read
  // correctly.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 10, 20, 3}));
  EXPECT_EQ(stream.OpenChunkCount(), 0);
}

TEST(CStream, HeaderCutShortIsNoChunk) {
  // The cuts fall inside the id, right after it, and inside the size; a header needs all 8 bytes.
  for (size_t length : {1u, 4u, 5u, 7u}) {
    CStream stream;
    stream.SetData(std::vector<uint8_t>(length, 1));
    EXPECT_EQ(stream.OpenChunk(), 1) << length;
    EXPECT_EQ(stream.OpenChunkCount(), 0);
  }
}

TEST(CStream, BufferFormOfReadString) {
  std::vector<uint8_t> data(300, 'a');
  data.push_back(0);
  data.push_back('b');
  data.push_back(0);
  CStream stream;
  stream.SetData(data);
  char small[16];
  // The result counts the bytes consumed, 300 and the terminator, not those stored. A result above
  // the buffer's size means the text was cut.
  EXPECT_EQ(stream.ReadString(small, sizeof small), 301u);
  EXPECT_EQ(std::string(small), std::string(15, 'a'));  // cut to the buffer, never past it
  char rest[16];
  EXPECT_EQ(stream.ReadString(rest, sizeof rest), 2u);  // the whole long string was consumed
  EXPECT_STREQ(rest, "b");
  // The result is 1 even with no data left, so it cannot be used to detect the end.
  EXPECT_EQ(stream.ReadString(rest, sizeof rest), 1u);  // at the end: an empty string
  EXPECT_STREQ(rest, "");
}

TEST(CStream, GetFileGivesTheDataFromTheStartEveryTime) {
  CStream empty;
  empty.SetData({});
  EXPECT_EQ(empty.GetFile(), nullptr);

  CStream stream;
  stream.SetData({'a', 'b', 'c'});
  FILE* file = stream.GetFile();
  ASSERT_NE(file, nullptr);
  char text[4] = {};
  EXPECT_EQ(std::fread(text, 1, 3, file), 3u);
  EXPECT_STREQ(text, "abc");
  // The same handle comes back rewound, so a second call loses the position of whoever was reading
  // through it.
  EXPECT_EQ(stream.GetFile(), file);
  EXPECT_EQ(std::fgetc(file), 'a');
  // New contents get a new file over them.
  stream.SetData({'z'});
  FILE* again = stream.GetFile();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::fgetc(again), 'z');
  EXPECT_EQ(std::fgetc(again), EOF);
}

TEST(CStream, PlainFileOpen) {
  const test_support::ScratchDir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const std::string directory = scratch.path().string();
  const std::string path = scratch / "file.bin";
  ASSERT_TRUE(test_support::WriteBytes(path, {0x02, 0, 0, 0, 0x01, 0, 0, 0, 'Q'}));

  TKError::Instance()->ReportText();
  CStream stream;
  // The second argument makes no difference to a plain stream.
  ASSERT_EQ(stream.Open(path.c_str(), "ignored"), 0);
  EXPECT_EQ(stream.Length(), 9u);
  ASSERT_EQ(stream.OpenChunk(), 0);
  EXPECT_EQ(stream.ChunkId(), 2);
  char q = 0;
  EXPECT_EQ(stream.Read(&q, 1, 1), 1u);
  EXPECT_EQ(q, 'Q');

  // Missing files and directories fail with the same logged message.
  for (const std::string& bad : {directory + "/missing.bin", directory}) {
    const size_t before = TKError::Instance()->Entries().size();
    CStream failing;
    // On Linux fopen alone accepts a directory for reading, so the directory case needs a check
    // beyond it.
    EXPECT_EQ(failing.Open(bad.c_str(), nullptr), 1) << bad;
    ASSERT_EQ(TKError::Instance()->Entries().size(), before + 1);
    EXPECT_EQ(TKError::Instance()->Entries().back().Message(), "LibUtils : Cannot open file " + bad + "\n");
    EXPECT_EQ(TKError::Instance()->Entries().back().Code(), 0);
  }
}

namespace {

// Walks every chunk with the engine's reading pattern, reading a little of
// each body.
void Walk(CStream& stream, int depth) {
  while (stream.OpenChunk() == 0) {
    uint8_t scratch[8];
    // The mask gives 0 to 7 even for a negative id, so the read always fits the 8-byte buffer.
    stream.Read(scratch, 1, stream.ChunkId() & 7);
    if (stream.ChunkId() & 8) stream.ReadString();
    // Caps the recursion at seven levels, depth 0 to 6, whatever the data claims.
    if (depth < 6) Walk(stream, depth + 1);
    EXPECT_LE(stream.Tell(), stream.Length());
    stream.CloseChunk();
  }
}

}  // namespace

// Random and damaged chunk files: walking them always ends, never reads
// outside the data and leaves no chunk open.
TEST(CStream, DamagedTreesAreWalkedSafely) {
  std::vector<std::vector<uint8_t>> inputs;
  // The fixed seed gives the same 300 inputs on every run, so a failure can be repeated.
  uint32_t state = 99;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> bytes(next() % 80);
    // Takes the top byte, because the low bits of such a generator repeat after a short period.
    for (auto& b : bytes) b = static_cast<uint8_t>(next() >> 24);
    // Small sizes so that chunks nest, sometimes past their parent's end.
    for (size_t at = 4; at + 4 <= bytes.size(); at += 8 + (next() % 6)) {
      bytes[at] = static_cast<uint8_t>(next() % 40);
      // About one size in 17 gets 0xFF in its upper three bytes and runs far past the data; the
      // others stay below 40.
      bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = (next() % 17 == 0) ? 0xFF : 0;
    }
    inputs.push_back(bytes);
  }
  for (const auto& bytes : inputs) {
    CStream stream;
    stream.SetData(bytes);
    Walk(stream, 0);
    EXPECT_EQ(stream.OpenChunkCount(), 0);
    // Closing the last chunk leaves the position inside the data.
    EXPECT_LE(stream.Tell(), stream.Length());
  }
}
