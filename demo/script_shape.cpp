/*
 * Checks a script's outline by hopping from one top-level chunk header to the next, without
 * looking into the chunk bodies.
 */
#include "demo/script_shape.h"

#include "demo/script_records.h"

namespace {

constexpr size_t kChunkHeader = 8;

// The top byte is widened first, because shifting a byte of 0x80 or more by 24 as an int would
// reach the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

}  // namespace

std::string ScriptShapeProblem(const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  bool known = false;
  while (at < bytes.size()) {
    if (bytes.size() - at < kChunkHeader)
      return "it ends inside a chunk header at byte " + std::to_string(at) + ": the file is cut short";
    const int32_t id = static_cast<int32_t>(Le32(bytes.data() + at));
    const uint32_t size = Le32(bytes.data() + at + 4);
    // Compared with the bytes remaining, so that no sum can wrap. In a 20-byte file the first
    // chunk may claim at most 12.
    if (size > bytes.size() - at - kChunkHeader)
      return "the chunk at byte " + std::to_string(at) + " claims " + std::to_string(size) + " bytes, " +
             std::to_string(bytes.size() - at - kChunkHeader) + " remain: the file is cut short or is no script";
    known = known || (id >= kRecordVisual1Part && id <= kRecordSynchro);
    at += kChunkHeader + size;
  }
  // An empty file also ends here, with known still false.
  return known ? "" : "it holds no part, transition, music part or synchro record: it is no demo script";
}
