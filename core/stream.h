#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A whole file (or archive member) held in memory, walked as a tree of
// chunks: int32 id, uint32 body size, body. Integers are little-endian.
class CStream {
 public:
  CStream() = default;
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;
  virtual ~CStream();

  // Reads the whole plain file; archiveName is ignored. 0 / 1.
  virtual int Open(const char* path, const char* archiveName);
  // Warns when chunks are still open; frees the data. Always 0.
  virtual int Close();
  // Copies up to size * count bytes; returns the number copied (0 at the end).
  virtual uint32_t Read(void* destination, uint32_t size, uint32_t count);
  virtual uint32_t Tell() const { return position_; }

  // 0 when a chunk header was read and the chunk is now innermost; 1 at the end of this level.
  int OpenChunk();
  // Id of the innermost open chunk, 0 when none is open.
  int32_t ChunkId() const;
  // Leaves the innermost chunk (skipping what was not read); 1 when none is open.
  int CloseChunk();
  // Bytes from the read position to the end of the innermost open chunk, or
  // of the data when that comes first or no chunk is open. Readers cut the
  // counts they read to it: a count then claims the bytes of its own chunk
  // at most, never those of every chunk after it (a file of many small
  // chunks would otherwise have each read the rest of the file).
  // `outer` counts chunks out from the innermost: 1 is the chunk holding it,
  // for counts whose records follow as chunks of their own.
  uint32_t BytesLeftInChunk(int outer = 0) const;
  // Reads a zero-terminated string of any length (the zero is consumed).
  std::string ReadString();
  // The same into a caller's buffer of `size` bytes: the whole string is
  // consumed, what fits is stored zero-terminated; returns its length + 1.
  uint32_t ReadString(char* buffer, uint32_t size);

  // A FILE over a copy of the data, created on first call; null without data.
  FILE* GetFile();

  // Replaces the contents (used by Open and by the archive reader).
  void SetData(std::vector<uint8_t> data);
  uint32_t Length() const { return static_cast<uint32_t>(data_.size()); }
  int OpenChunkCount() const { return static_cast<int>(chunks_.size()); }

 private:
  struct ChunkRecord {
    int32_t id;
    uint32_t size;
    uint32_t headerPosition;
    uint64_t endPosition;  // may lie beyond the data when a size is corrupt
  };

  FILE* file_ = nullptr;
  uint32_t position_ = 0;
  std::vector<uint8_t> data_;
  std::vector<ChunkRecord> chunks_;
};

// Writes chunk trees in the CStream layout. Nothing reaches the file until
// the outermost chunk ends; then the whole buffer is written at once.
class FileSaver {
 public:
  explicit FileSaver(FILE* file) : file_(file) {}

  void FSBeginChunk(int32_t id);
  int Write(const void* source, uint32_t size, uint32_t count);
  int FSEndChunk();
  void WriteString(const char* text);

  template <typename T>
  int WriteValue(const T& value) {
    return Write(&value, sizeof(T), 1);
  }

  int Depth() const { return static_cast<int>(openHeaders_.size()); }

 private:
  std::vector<uint32_t> openHeaders_;
  std::vector<uint8_t> buffer_;
  FILE* file_;
};

// Runs `write` on a saver over a memory stream and returns what reached it
// once the saver is gone (every chunk closed); nothing when no memory stream
// can be opened, and then `write` is not run.
std::optional<std::vector<uint8_t>> SaveToBytes(const std::function<void(FileSaver&)>& write);
