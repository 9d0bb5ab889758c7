/*
 * Loads a file into memory and walks it as nested chunks, and builds the same layout for output.
 * When reading, one position moves over the buffer while a stack records where each open chunk
 * ends; closing a chunk moves the position to that end, however much was read. When writing, a
 * header goes out with size zero and is patched when its chunk ends, and ending the outermost
 * chunk passes the buffer to the FILE, which the caller still owns.
 */
#include "core/stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/error_log.h"
#include "core/path_resolve.h"

// The buffer is destroyed after this body runs, so the FILE reading from it is closed in time.
CStream::~CStream() {
  if (file_) std::fclose(file_);
}

void CStream::SetData(std::vector<uint8_t> data) {
  // The temporary file reads the old buffer: it must not outlive it.
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  data_ = std::move(data);
  position_ = 0;
}

int CStream::Open(const char* path, const char*) {
  FILE* file = path ? std::fopen(ResolvePath(path).c_str(), "rb") : nullptr;
  // Only regular files: a directory opens too, but has no contents to read.
  struct stat info {};
  if (file && (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))) {
    std::fclose(file);
    file = nullptr;
  }
  if (!file) {
    AddError(0, FormatText("LibUtils : Cannot open file %s\n", path));
    return 1;
  }
  // An empty file still opens successfully and leaves no data.
  std::vector<uint8_t> data;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    if (size > 0) {
      data.resize(static_cast<size_t>(size));
      std::fseek(file, 0, SEEK_SET);
      // The second resize keeps just the bytes that were really read.
      data.resize(std::fread(data.data(), 1, data.size(), file));
    }
  }
  std::fclose(file);
  SetData(std::move(data));
  return 0;
}

int CStream::Close() {
  if (!chunks_.empty()) ShowWarning("LibUtils : .A chunk seems to be open whereas the file is closing");
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  data_.clear();
  data_.shrink_to_fit();
  position_ = 0;
  return 0;
}

uint32_t CStream::Read(void* destination, uint32_t size, uint32_t count) {
  // The product is taken in 64 bits, as 65536 * 65536 would wrap to 0 in 32. The limit is in
  // bytes, so the last element may be copied in part.
  uint64_t n = static_cast<uint64_t>(size) * count;
  uint64_t available = data_.size() - position_;
  if (n > available) n = available;
  if (n) std::memcpy(destination, data_.data() + position_, n);
  position_ += static_cast<uint32_t>(n);
  return static_cast<uint32_t>(n);
}

// With 100 bytes of data, position 20 and open chunks ending at 80 and, innermost, 50, `outer` 0
// gives 30 and 1 gives 60; 2 names no open chunk and gives 80.
uint32_t CStream::BytesLeftInChunk(int outer) const {
  uint64_t end = data_.size();
  const size_t open = chunks_.size();
  if (outer >= 0 && static_cast<size_t>(outer) < open && chunks_[open - 1 - outer].endPosition < end)
    end = chunks_[open - 1 - outer].endPosition;
  return end > position_ ? static_cast<uint32_t>(end - position_) : 0;
}

int CStream::OpenChunk() {
  if (!chunks_.empty() && position_ >= chunks_.back().endPosition) return 1;
  // A header cut short by the end of the data is no chunk.
  if (data_.size() - position_ < 8) return 1;
  ChunkRecord record{};
  record.headerPosition = position_;
  Read(&record.id, 4, 1);
  Read(&record.size, 4, 1);
  // Read has already passed the 8 header bytes: a header at 100 with size 20 ends at 128. The
  // 64-bit sum keeps a huge size from wrapping to a small end.
  record.endPosition = static_cast<uint64_t>(position_) + record.size;
  chunks_.push_back(record);
  return 0;
}

int32_t CStream::ChunkId() const { return chunks_.empty() ? 0 : chunks_.back().id; }

int CStream::CloseChunk() {
  if (chunks_.empty()) return 1;
  // A size that points past the data leaves the stream at its end.
  position_ = static_cast<uint32_t>(std::min<uint64_t>(chunks_.back().endPosition, data_.size()));
  chunks_.pop_back();
  return 0;
}

// Without a zero, the end of the data ends the string.
std::string CStream::ReadString() {
  std::string text;
  char c;
  while (Read(&c, 1, 1) == 1 && c != '\0') text.push_back(c);
  return text;
}

// "hello" into a 4-byte buffer stores "hel" and returns 6, so a result above `size` means the text
// was cut.
uint32_t CStream::ReadString(char* buffer, uint32_t size) {
  const std::string text = ReadString();
  if (buffer && size > 0) {
    const size_t kept = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = '\0';
  }
  return static_cast<uint32_t>(text.size() + 1);
}

// The FILE reads data_ in place and keeps its own position, apart from position_. It belongs to
// the stream: SetData and Close end it, so callers must not close it or keep it past them.
FILE* CStream::GetFile() {
  if (file_) {
    std::rewind(file_);
    return file_;
  }
  if (data_.empty()) return nullptr;
  file_ = fmemopen(data_.data(), data_.size(), "rb");
  return file_;
}

// Headers are remembered as offsets because a growing buffer may move, which would invalidate
// pointers.
void FileSaver::FSBeginChunk(int32_t id) {
  openHeaders_.push_back(static_cast<uint32_t>(buffer_.size()));
  const uint32_t size = 0;
  const auto* idBytes = reinterpret_cast<const uint8_t*>(&id);
  const auto* sizeBytes = reinterpret_cast<const uint8_t*>(&size);
  buffer_.insert(buffer_.end(), idBytes, idBytes + 4);
  buffer_.insert(buffer_.end(), sizeBytes, sizeBytes + 4);
}

int FileSaver::Write(const void* source, uint32_t size, uint32_t count) {
  if (openHeaders_.empty()) {
    ShowError("FileSaver : Trying to write out of a \"FSBeginChunk-FSEndChunk\" block");
    return 0;
  }
  const auto* bytes = static_cast<const uint8_t*>(source);
  buffer_.insert(buffer_.end(), bytes, bytes + static_cast<size_t>(size) * count);
  return 0;
}

int FileSaver::FSEndChunk() {
  if (openHeaders_.empty()) return 0;
  // The size counts every byte written since the header, child headers included.
  const uint32_t header = openHeaders_.back();
  // A chunk at 0 holding one child with a 4-byte body makes 20 bytes: the child at 8 gets size 4,
  // the outer chunk 12.
  const uint32_t size = static_cast<uint32_t>(buffer_.size() - header - 8);
  std::memcpy(buffer_.data() + header + 4, &size, 4);
  openHeaders_.pop_back();
  if (openHeaders_.empty()) {
    if (file_ && !buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    // Emptying the buffer makes the next outermost header start at offset 0 again.
    buffer_.clear();
  }
  return 0;
}

void FileSaver::WriteString(const char* text) {
  const size_t length = std::strlen(text);
  // The terminating zero is written too, since ReadString stops at it.
  Write(text, 1, static_cast<uint32_t>(length + 1));
}

namespace {

// An open_memstream buffer, closed and freed however the writing ends.
struct MemoryFile {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&buffer, &size);

  MemoryFile() = default;
  // The stream holds the addresses of `buffer` and `size`, so the object must stay where it was
  // built.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() {
    if (file) std::fclose(file);
    std::free(buffer);
  }
  // The bytes written so far; the stream is closed first so they are all there.
  std::vector<uint8_t> Close() {
    std::fclose(file);
    file = nullptr;
    return std::vector<uint8_t>(buffer, buffer + size);
  }
};

}  // namespace

// Chunks left open by `write` are missing from the result; if no outermost chunk was ended, the
// result is an empty vector, not nullopt.
std::optional<std::vector<uint8_t>> SaveToBytes(const std::function<void(FileSaver&)>& write) {
  MemoryFile memory;
  if (!memory.file) return std::nullopt;
  {
    FileSaver saver(memory.file);
    write(saver);
  }
  return memory.Close();
}
