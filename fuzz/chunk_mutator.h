#pragma once

// A mutator that keeps a chunk file well formed: it finds the chunk tree in
// the input (a body is a list of chunks when it splits into them exactly),
// then inserts chunks with ids from a table, wraps a chunk in many levels of
// nesting, repeats a chunk many times, writes extreme counts at the head of
// a body, deletes a chunk or lets libFuzzer change one leaf's bytes, and
// fixes the size of every chunk around the change. Byte-level mutation alone
// rarely keeps the sizes right, so it seldom gets past the first levels.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzz {

class ChunkMutator {
 public:
  ChunkMutator(const int32_t* ids, size_t idCount) : ids_(ids), idCount_(idCount) {}

  size_t Mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    random_.seed(seed);
    // Now and then libFuzzer's own mutations of the whole input (dictionary
    // words included), which also repair inputs that do not split into chunks.
    if (Pick(4) == 0) return LLVMFuzzerMutate(data, size, maxSize);
    bytes_.assign(data, data + size);
    Parse();
    bool changed = false;
    for (int attempt = 0; attempt < 4 && !changed; ++attempt) changed = MutateOnce(maxSize);
    if (!changed || bytes_.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, bytes_.data(), bytes_.size());
    return bytes_.size();
  }

 private:
  static constexpr size_t kHeader = 8;
  static constexpr size_t kNone = SIZE_MAX;

  struct Chunk {
    size_t header;  // offset of the id
    size_t end;     // offset after the body
    size_t parent;  // index of the enclosing chunk, kNone at the top
    bool container;
  };

  uint32_t Read32(size_t at) const {
    uint32_t v = 0;
    std::memcpy(&v, bytes_.data() + at, 4);
    return v;
  }
  void Write32(size_t at, uint32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }

  // True when [begin, end) is a sequence of chunks whose sizes fit exactly.
  bool SplitsIntoChunks(size_t begin, size_t end) const {
    if (end - begin < kHeader) return false;
    size_t at = begin;
    while (at + kHeader <= end) {
      const uint64_t next = uint64_t{at} + kHeader + Read32(at + 4);
      if (next > end) return false;
      at = static_cast<size_t>(next);
    }
    return at == end;
  }

  // Without recursion: a file may nest as deep as its size allows.
  void Parse() {
    chunks_.clear();
    struct Level {
      size_t at, end, parent;
    };
    std::vector<Level> levels;
    if (SplitsIntoChunks(0, bytes_.size())) levels.push_back({0, bytes_.size(), kNone});
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.at >= level.end) {
        levels.pop_back();
        continue;
      }
      const size_t header = level.at;
      const size_t end = header + kHeader + Read32(header + 4);
      level.at = end;
      const size_t parent = level.parent;
      const bool container = SplitsIntoChunks(header + kHeader, end);
      chunks_.push_back({header, end, parent, container});
      if (container) levels.push_back({header + kHeader, end, chunks_.size() - 1});
    }
  }

  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  int32_t RandomId() { return ids_[Pick(idCount_)]; }
  uint32_t InterestingCount() {
    static const uint32_t kCounts[] = {0,     1,     2,          3,           255,         256,
                                       65535, 65536, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 1000000};
    return kCounts[Pick(sizeof(kCounts) / sizeof(kCounts[0]))];
  }

  // Adds `grown` to the size of chunk `index` and of every chunk around it.
  void Grow(size_t index, int64_t grown) {
    for (size_t i = index; i != kNone; i = chunks_[i].parent)
      Write32(chunks_[i].header + 4, static_cast<uint32_t>(Read32(chunks_[i].header + 4) + grown));
  }

  void InsertAt(size_t at, const std::vector<uint8_t>& piece, size_t around) {
    bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
    if (around != kNone) Grow(around, static_cast<int64_t>(piece.size()));
  }

  std::vector<uint8_t> Header(int32_t id, size_t bodySize) const {
    std::vector<uint8_t> h(kHeader);
    std::memcpy(h.data(), &id, 4);
    const auto size = static_cast<uint32_t>(bodySize);
    std::memcpy(h.data() + 4, &size, 4);
    return h;
  }

  bool MutateOnce(size_t maxSize) {
    const size_t room = maxSize > bytes_.size() ? maxSize - bytes_.size() : 0;
    switch (Pick(6)) {
      case 0:
        return InsertChunk(room);
      case 1:
        return Nest(room);
      case 2:
        return Repeat(room);
      case 3:
        return SetCount();
      case 4:
        return Delete();
      default:
        return MutateLeaf(maxSize);
    }
  }

  // A new chunk, empty or holding a count, as the first child of a container
  // (or at the top level).
  bool InsertChunk(size_t room) {
    const bool withCount = Pick(2) == 0;
    const size_t body = withCount ? 4 : 0;
    if (room < kHeader + body) return false;
    std::vector<uint8_t> piece = Header(RandomId(), body);
    if (withCount) {
      const uint32_t count = InterestingCount();
      const auto* c = reinterpret_cast<const uint8_t*>(&count);
      piece.insert(piece.end(), c, c + 4);
    }
    std::vector<size_t> containers;
    for (size_t i = 0; i < chunks_.size(); ++i)
      if (chunks_[i].container) containers.push_back(i);
    if (containers.empty() || Pick(4) == 0) {
      InsertAt(0, piece, kNone);
      return true;
    }
    const size_t parent = containers[Pick(containers.size())];
    InsertAt(chunks_[parent].header + kHeader, piece, parent);
    return true;
  }

  // Wraps a chunk in up to thousands of chunks of its own id (a node in
  // nodes, a map in maps) or of one from the table.
  bool Nest(size_t room) {
    if (chunks_.empty()) return false;
    const size_t target = Pick(chunks_.size());
    const size_t levels = std::min<size_t>(room / kHeader, size_t{1} << Pick(13));
    if (levels == 0) return false;
    const int32_t id = Pick(2) == 0 ? static_cast<int32_t>(Read32(chunks_[target].header)) : RandomId();
    const size_t inner = chunks_[target].end - chunks_[target].header;
    std::vector<uint8_t> headers;
    headers.reserve(levels * kHeader);
    for (size_t level = 0; level < levels; ++level) {
      const std::vector<uint8_t> h = Header(id, inner + (levels - 1 - level) * kHeader);
      headers.insert(headers.end(), h.begin(), h.end());
    }
    InsertAt(chunks_[target].header, headers, chunks_[target].parent);
    return true;
  }

  // Copies of a chunk after it: many lights, materials, faces or keys.
  bool Repeat(size_t room) {
    if (chunks_.empty()) return false;
    const Chunk c = chunks_[Pick(chunks_.size())];
    const size_t length = c.end - c.header;
    const size_t copies = std::min<size_t>(room / length, size_t{1} << Pick(11));
    if (copies == 0) return false;
    std::vector<uint8_t> piece;
    piece.reserve(copies * length);
    for (size_t i = 0; i < copies; ++i)
      piece.insert(piece.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(c.header),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(c.end));
    InsertAt(c.end, piece, c.parent);
    return true;
  }

  // Most counted records start with their int32 count.
  bool SetCount() {
    std::vector<size_t> leaves;
    for (size_t i = 0; i < chunks_.size(); ++i)
      if (!chunks_[i].container && chunks_[i].end - chunks_[i].header >= kHeader + 4) leaves.push_back(i);
    if (leaves.empty()) return false;
    Write32(chunks_[leaves[Pick(leaves.size())]].header + kHeader, InterestingCount());
    return true;
  }

  bool Delete() {
    if (chunks_.empty()) return false;
    const Chunk c = chunks_[Pick(chunks_.size())];
    bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(c.header),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(c.end));
    if (c.parent != kNone) Grow(c.parent, -static_cast<int64_t>(c.end - c.header));
    return true;
  }

  // libFuzzer's own byte mutations inside one leaf body, sizes kept right.
  bool MutateLeaf(size_t maxSize) {
    std::vector<size_t> leaves;
    for (size_t i = 0; i < chunks_.size(); ++i)
      if (!chunks_[i].container) leaves.push_back(i);
    if (leaves.empty() || bytes_.size() >= maxSize) return false;
    const size_t index = leaves[Pick(leaves.size())];
    const Chunk c = chunks_[index];
    const size_t body = c.end - c.header - kHeader;
    const size_t roomForBody = body + (maxSize - bytes_.size());
    std::vector<uint8_t> leaf(bytes_.begin() + static_cast<std::ptrdiff_t>(c.header + kHeader),
                              bytes_.begin() + static_cast<std::ptrdiff_t>(c.end));
    leaf.resize(std::max<size_t>(roomForBody, 1));
    const size_t made = LLVMFuzzerMutate(leaf.data(), body, std::min(roomForBody, body + 64));
    leaf.resize(made);
    bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(c.header + kHeader),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(c.end));
    bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(c.header + kHeader), leaf.begin(), leaf.end());
    Grow(index, static_cast<int64_t>(made) - static_cast<int64_t>(body));
    return true;
  }

  const int32_t* ids_;
  size_t idCount_;
  std::vector<uint8_t> bytes_;
  std::vector<Chunk> chunks_;
  std::minstd_rand random_;
};

}  // namespace fuzz
