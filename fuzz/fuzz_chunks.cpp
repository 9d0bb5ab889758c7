// The chunk stream every script and scene reader walks: chunks opened,
// read in part (strings, values, nested chunks) and closed, at any depth.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stream.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr int kMaxDepth = 16;
constexpr size_t kSmallBuffer = 8;  // a reader's fixed buffer, shorter than most strings

// What a reader does with a chunk depends on its id; here the id picks it.
void Walk(CStream& stream, int depth) {
  while (stream.OpenChunk() == 0) {
    const uint32_t id = static_cast<uint32_t>(stream.ChunkId());
    switch (id % 4) {
      case 0:
        stream.ReadString();
        break;
      case 1: {
        char small[kSmallBuffer];
        stream.ReadString(small, sizeof small);
        break;
      }
      case 2: {
        uint32_t value = 0;
        stream.Read(&value, sizeof value, 1);
        break;
      }
      default:
        if (depth < kMaxDepth) Walk(stream, depth + 1);
        break;
    }
    stream.CloseChunk();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size)) return 0;
  CStream stream;
  stream.SetData(std::vector<uint8_t>(data, data + size));
  Walk(stream, 0);
  // The FILE view the image readers use, over what is left.
  if (FILE* file = stream.GetFile()) {
    char tail[64];
    while (std::fread(tail, 1, sizeof tail, file) == sizeof tail) {
    }
  }
  stream.CloseChunk();
  stream.Close();
  fuzz::ForgetLog();
  return 0;
}
