#include "core/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Saved(void (*write)(FileSaver&)) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&buffer, &size);
  {
    FileSaver saver(file);
    write(saver);
  }
  std::fclose(file);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  free(buffer);
  return bytes;
}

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
  const uint8_t expected[23] = {1, 0, 0, 0, 15, 0, 0, 0, 'a', 'b', 'c', 'd', 2, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z'};
  ASSERT_EQ(bytes.size(), 23u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected, 23));
}

TEST(CStream, EmptyDataHasNoChunk) {
  CStream stream;
  stream.SetData({});
  EXPECT_EQ(stream.OpenChunk(), 1);
  EXPECT_EQ(stream.ChunkId(), 0);
  EXPECT_EQ(stream.CloseChunk(), 1);
}

TEST(CStream, ChildEndingAtParentEndExhaustsParent) {
  CStream stream;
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
  EXPECT_EQ(stream.ChunkId(), 7);
  EXPECT_EQ(stream.CloseChunk(), 0);
  EXPECT_EQ(stream.OpenChunk(), 1);
}

TEST(CStream, SizePastTheDataReadsToTheEnd) {
  CStream stream;
  stream.SetData({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 6});
  ASSERT_EQ(stream.OpenChunk(), 0);
  uint8_t bytes[4] = {};
  EXPECT_EQ(stream.Read(bytes, 1, 4), 2u);
  EXPECT_EQ(stream.CloseChunk(), 0);
  EXPECT_EQ(stream.Read(bytes, 1, 4), 0u);
  EXPECT_EQ(stream.OpenChunk(), 1);
}

TEST(CStream, StringsReadWhole) {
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
