#pragma once

// One chunk's content as named fields, in both directions: decoding reads the
// bytes and builds the JSON value; encoding reads the JSON value and writes
// the bytes. A layout is written once against this class and serves both, so
// the two directions cannot drift apart.
//
// Field names: a name sets or reads that member of the current object;
// kSelf is the current value itself; kNext is the next element of the current
// array. Every read returns the value, so a layout can branch on a flag or a
// count the way the file does.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/tkf_text/text_json.h"

namespace tkf {

inline constexpr const char* kSelf = "";
inline constexpr const char* kNext = nullptr;

// A named value of an int32 field: written as the name, read as the name or a number.
struct EnumName {
  int32_t value;
  const char* name;
};

class RecordCodec {
 public:
  enum class Shape { Object, Array, Plain };

  // Decodes `size` bytes at `data` into *value.
  RecordCodec(const uint8_t* data, size_t size, Json* value);
  // Encodes `value` (found at JSON pointer `path`) into *out.
  RecordCodec(const Json& value, const std::string& path, std::vector<uint8_t>* out);

  bool decoding() const { return decoding_; }
  bool failed() const { return failed_; }
  // Encoding: "PATH: what is wrong" for the first problem. Decoding: why the
  // bytes do not fit the layout.
  const std::string& error() const { return error_; }
  const std::string& errorPath() const { return errorPath_; }
  // Decoding: every byte was used.
  bool atEnd() const { return at_ == size_; }
  size_t remaining() const { return size_ - at_; }
  // Encoding: the current object has this member. Decoding: false.
  bool has(const char* name) const;

  int32_t Int32(const char* name);
  uint16_t Uint16(const char* name);
  uint8_t Byte(const char* name);
  float Float(const char* name);
  std::string String(const char* name);
  uint32_t Colour32(const char* name);  // "#AARRGGBB"
  int32_t Enum(const char* name, const std::vector<EnumName>& names);
  // Kept in the file but usually zero: left out of the text when zero.
  uint8_t HiddenByte(const char* name);
  int32_t HiddenInt32(const char* name);
  uint16_t HiddenUint16(const char* name);
  float HiddenFloat(const char* name);

  // Bytes that must be there and are not in the text (a file's magic letters).
  void Literal(const char* bytes, size_t size);
  void Floats(const char* name, int count);
  void Matrix(const char* name);

  // A count written before its array: decoding reads it (at most what the
  // remaining bytes can hold, at `minRecordSize` each); encoding writes the
  // length of the array `arrayName`.
  int32_t Count32(const char* arrayName, size_t minRecordSize);
  uint8_t Count8(const char* arrayName);
  // `count` elements of `shape`, each filled by `element`.
  void Repeat(const char* name, int32_t count, Shape shape, const std::function<void()>& element);
  // Elements up to the end of the content (decoding) or of the array (encoding).
  void RepeatToEnd(const char* name, Shape shape, const std::function<void()>& element);
  // A nested object or array of fixed content.
  void Nest(const char* name, Shape shape, const std::function<void()>& content);

  // Stops with a message at the current value.
  void Fail(const std::string& message);
  // Encoding: the checks of a finished object for the record itself; call
  // after the layout.
  void Finish();

 private:
  struct Frame {
    Frame(Json* n, const Json* v, std::string p) : node(n), value(v), path(std::move(p)) {}
    Json* node;         // decoding
    const Json* value;  // encoding
    std::string path;
    size_t next = 0;
    std::vector<std::string> used;  // encoding: the members read so far
  };
  template <typename T>
  bool ReadBytes(T* value);
  template <typename T>
  void WriteBytes(const T& value);
  // Decoding: where a new value goes. Encoding: the value to read (null after a failure).
  Json* Slot(const char* name);
  const Json* Find(const char* name, std::string* path);
  template <typename T>
  T Integer(const char* name, bool hidden);
  void Enter(const char* name, Shape shape);
  void Leave();
  void CheckMembers(const Frame& frame);

  bool decoding_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t at_ = 0;
  std::vector<uint8_t>* out_ = nullptr;
  std::vector<Frame> stack_;
  bool failed_ = false;
  std::string error_, errorPath_;
  // A missing member, reported once its object is done unless a misspelt
  // member explains it.
  std::string missing_, missingPath_;
};

}  // namespace tkf
