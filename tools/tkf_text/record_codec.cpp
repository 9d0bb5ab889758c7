/*
 * Walks one record in either direction with the same calls: decoding takes bytes and builds JSON,
 * encoding takes JSON and appends bytes. A stack of frames tracks the current JSON value; Nest
 * enters a member or array entry, runs the content and leaves it, and the value methods work on
 * the top frame through Slot or Find. The first failure is kept with its path, and later reads and
 * nests then do nothing, so a layout can run on without checking. When encoding, Leave and Finish
 * also compare what was read with what the text holds.
 */
#include "tools/tkf_text/record_codec.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tkf {

namespace {

// The scene reader takes at most this many characters of a string.
constexpr size_t kLongestString = 255;

// dump() throws on bytes that are not valid UTF-8, which makes the JSON library the judge. Testing
// here turns a later exception, when the text is written out, into an ordinary failure.
bool IsUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

const char* ShapeName(RecordCodec::Shape shape) {
  switch (shape) {
    case RecordCodec::Shape::Object:
      return "an object";
    case RecordCodec::Shape::Array:
      return "an array";
    case RecordCodec::Shape::Plain:
      break;
  }
  return "a value";
}

}  // namespace

RecordCodec::RecordCodec(const uint8_t* data, size_t size, Json* value) : decoding_(true), data_(data), size_(size) {
  stack_.push_back(Frame(value, nullptr, ""));
}

RecordCodec::RecordCodec(const Json& value, const std::string& path, std::vector<uint8_t>* out)
    : decoding_(false), out_(out) {
  stack_.push_back(Frame(nullptr, &value, path));
}

bool RecordCodec::has(const char* name) const {
  return !decoding_ && !failed_ && stack_.back().value->is_object() && stack_.back().value->contains(name);
}

void RecordCodec::Fail(const std::string& message) {
  if (failed_) return;
  failed_ = true;
  error_ = message;
  errorPath_ = stack_.empty() ? "" : stack_.back().path;
}

template <typename T>
bool RecordCodec::ReadBytes(T* value) {
  if (failed_) return false;
  // at_ never passes size_, so the subtraction cannot wrap. The value is copied with memcpy
  // because it may follow a string or single bytes and so start at an odd offset.
  if (size_ - at_ < sizeof(T)) {
    Fail("the content ends inside a value");
    return false;
  }
  std::memcpy(value, data_ + at_, sizeof(T));
  at_ += sizeof(T);
  return true;
}

template <typename T>
void RecordCodec::WriteBytes(const T& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out_->insert(out_->end(), bytes, bytes + sizeof(T));
}

// The pointer may go stale when the same array grows, so a child's frame has to be left before its
// parent gets another entry; Nest sees to that.
Json* RecordCodec::Slot(const char* name) {
  Json* node = stack_.back().node;
  // kNext is recognised by its address, so this test comes before the one for an empty name.
  if (name == kNext) {
    node->push_back(nullptr);
    return &node->back();
  }
  if (*name == '\0') return node;
  return &(*node)[name];
}

const Json* RecordCodec::Find(const char* name, std::string* path) {
  if (failed_) return nullptr;
  Frame& frame = stack_.back();
  *path = frame.path;
  if (name != kNext && *name == '\0') return frame.value;
  if (name == kNext) {
    if (!frame.value->is_array() || frame.next >= frame.value->size()) {
      Fail("expected " + std::to_string(frame.next + 1) + " or more values");
      return nullptr;
    }
    *path += "/" + std::to_string(frame.next);
    return &(*frame.value)[frame.next++];
  }
  if (!frame.value->is_object()) {
    Fail("expected an object");
    return nullptr;
  }
  *path += "/" + PointerStep(name);
  const auto it = frame.value->find(name);
  // A missing member is only noted here, not failed at once. CheckMembers can then name a
  // misspelling and the gap together: with "shinines" in the text, it reports that member as
  // unknown and says the record lacks "shininess".
  if (it == frame.value->end()) {
    if (missing_.empty()) {
      missing_ = name;
      missingPath_ = frame.path;
    }
    return nullptr;
  }
  ++frame.next;
  frame.used.emplace_back(name);
  return &*it;
}

template <typename T>
T RecordCodec::Integer(const char* name, bool hidden) {
  T value{};
  if (decoding_) {
    if (ReadBytes(&value) && !(hidden && value == 0)) *Slot(name) = static_cast<int64_t>(value);
    return value;
  }
  if (failed_) return value;
  if (hidden && stack_.back().value->is_object() && !stack_.back().value->contains(name)) {
    WriteBytes(value);
    return value;
  }
  std::string path;
  const Json* json = Find(name, &path);
  if (!json) return value;
  const auto low = static_cast<int64_t>(std::numeric_limits<T>::min());
  const auto high = static_cast<int64_t>(std::numeric_limits<T>::max());
  // The last test is for unsigned numbers past the signed range: 18446744073709551615 would come
  // out of get<int64_t>() as -1 and pass the limits of an Int32.
  if (!json->is_number_integer() || json->get<int64_t>() < low || json->get<int64_t>() > high ||
      (json->is_number_unsigned() && json->get<uint64_t>() > static_cast<uint64_t>(high))) {
    // Fail takes its path from the top frame, so the bad value gets a frame of its own for a
    // moment. The other value methods do the same.
    stack_.push_back(Frame(nullptr, json, path));
    Fail("expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    stack_.pop_back();
    return value;
  }
  value = static_cast<T>(json->get<int64_t>());
  WriteBytes(value);
  return value;
}

int32_t RecordCodec::Int32(const char* name) { return Integer<int32_t>(name, false); }
uint16_t RecordCodec::Uint16(const char* name) { return Integer<uint16_t>(name, false); }
uint8_t RecordCodec::Byte(const char* name) { return Integer<uint8_t>(name, false); }
uint8_t RecordCodec::HiddenByte(const char* name) { return Integer<uint8_t>(name, true); }
int32_t RecordCodec::HiddenInt32(const char* name) { return Integer<int32_t>(name, true); }
uint16_t RecordCodec::HiddenUint16(const char* name) { return Integer<uint16_t>(name, true); }

float RecordCodec::Float(const char* name) {
  float value = 0.0f;
  if (decoding_) {
    if (ReadBytes(&value)) *Slot(name) = FloatToJson(value);
    return value;
  }
  std::string path;
  const Json* json = Find(name, &path);
  if (!json) return value;
  if (!JsonToFloat(*json, &value)) {
    stack_.push_back(Frame(nullptr, json, path));
    Fail("expected a number a float holds, or its bits as \"0xHHHHHHHH\"");
    stack_.pop_back();
    return value;
  }
  WriteBytes(value);
  return value;
}

float RecordCodec::HiddenFloat(const char* name) {
  if (decoding_) {
    float value = 0.0f;
    uint32_t bits = 0;
    if (!ReadBytes(&value)) return value;
    // Compares the bits, not the value: -0.0 equals 0.0 but has the bits 0x80000000, and dropping
    // it would change the file on the way back.
    std::memcpy(&bits, &value, 4);
    if (bits != 0) *Slot(name) = FloatToJson(value);
    return value;
  }
  if (failed_) return 0.0f;
  if (stack_.back().value->is_object() && !stack_.back().value->contains(name)) {
    WriteBytes(0.0f);
    return 0.0f;
  }
  return Float(name);
}

std::string RecordCodec::String(const char* name) {
  if (decoding_) {
    if (failed_) return "";
    // The search stays inside the record, so a string without an end fails instead of running on.
    // An empty string is one zero byte and moves at_ by 1.
    const auto* zero = at_ < size_ ? static_cast<const uint8_t*>(std::memchr(data_ + at_, 0, size_ - at_)) : nullptr;
    if (!zero) {
      Fail("a string without its closing zero");
      return "";
    }
    std::string text(reinterpret_cast<const char*>(data_ + at_), static_cast<size_t>(zero - (data_ + at_)));
    at_ += text.size() + 1;
    if (!IsUtf8(text)) {
      Fail("a string that is not UTF-8");
      return "";
    }
    *Slot(name) = text;
    return text;
  }
  std::string path;
  const Json* json = Find(name, &path);
  if (!json) return "";
  stack_.push_back(Frame(nullptr, json, path));
  if (!json->is_string()) {
    Fail("expected a string");
  } else if (json->get_ref<const std::string&>().find('\0') != std::string::npos) {
    Fail("a string cannot hold a zero character");
  } else if (json->get_ref<const std::string&>().size() > kLongestString) {
    Fail("longer than the " + std::to_string(kLongestString) + " bytes the scene reader takes");
  }
  stack_.pop_back();
  if (failed_) return "";
  const std::string& text = json->get_ref<const std::string&>();
  out_->insert(out_->end(), text.begin(), text.end());
  out_->push_back(0);
  return text;
}

uint32_t RecordCodec::Colour32(const char* name) {
  uint32_t value = 0;
  if (decoding_) {
    if (!ReadBytes(&value)) return value;
    char text[16];
    std::snprintf(text, sizeof text, "#%08" PRIX32, value);
    *Slot(name) = text;
    return value;
  }
  std::string path;
  const Json* json = Find(name, &path);
  if (!json) return value;
  char* end = nullptr;
  const std::string text = json->is_string() ? json->get<std::string>() : "";
  // end stays null unless the text has nine characters and starts with '#', so the one test below
  // catches a wrong length as well as a character strtoul stops at.
  if (text.size() == 9 && text[0] == '#') value = static_cast<uint32_t>(std::strtoul(text.c_str() + 1, &end, 16));
  if (!end || *end != '\0') {
    stack_.push_back(Frame(nullptr, json, path));
    Fail("expected a colour \"#AARRGGBB\"");
    stack_.pop_back();
    return 0;
  }
  WriteBytes(value);
  return value;
}

int32_t RecordCodec::Enum(const char* name, const std::vector<EnumName>& names) {
  if (decoding_) {
    int32_t value = 0;
    if (!ReadBytes(&value)) return value;
    // The number goes in first and a known name replaces it. A value missing from the list thus
    // stays a number and survives the way back through Int32.
    Json* slot = Slot(name);
    *slot = value;
    for (const EnumName& n : names)
      if (n.value == value) *slot = n.name;
    return value;
  }
  if (failed_) return 0;
  const Json* json = stack_.back().value;
  if (name != kNext && *name != '\0') {
    const auto it = json->is_object() ? json->find(name) : json->end();
    json = it == json->end() ? nullptr : &*it;
  }
  if (name == kNext || !json || !json->is_string()) return Int32(name);
  std::string path;
  Find(name, &path);
  std::string known;
  for (const EnumName& n : names) {
    if (json->get_ref<const std::string&>() == n.name) {
      WriteBytes(n.value);
      return n.value;
    }
    known += std::string(known.empty() ? "" : ", ") + "\"" + n.name + "\"";
  }
  stack_.push_back(Frame(nullptr, json, path));
  Fail("expected a number or one of " + known);
  stack_.pop_back();
  return 0;
}

void RecordCodec::Literal(const char* bytes, size_t size) {
  if (!decoding_) {
    out_->insert(out_->end(), bytes, bytes + size);
    return;
  }
  if (failed_) return;
  if (size_ - at_ < size || std::memcmp(data_ + at_, bytes, size) != 0) {
    Fail("the bytes \"" + std::string(bytes, size) + "\" are missing");
    return;
  }
  at_ += size;
}

void RecordCodec::Floats(const char* name, int count) {
  Nest(name, Shape::Array, [&] {
    for (int i = 0; i < count; ++i) Float(kNext);
  });
}

void RecordCodec::Matrix(const char* name) {
  Nest(name, Shape::Array, [&] {
    for (int row = 0; row < 4; ++row) Floats(kNext, 4);
  });
}

int32_t RecordCodec::Count32(const char* arrayName, size_t minRecordSize) {
  if (decoding_) {
    int32_t count = 0;
    if (!ReadBytes(&count)) return 0;
    // Rejects a wrong count before any element is read: 1000 positions of 12 bytes need 12000
    // bytes to be left. The product is taken in 64 bits, so a large count cannot wrap to a small
    // one.
    if (count < 0 || static_cast<uint64_t>(count) * minRecordSize > size_ - at_) {
      Fail("the count " + std::to_string(count) + " does not fit the content");
      return 0;
    }
    return count;
  }
  if (failed_) return 0;
  const Json* json = stack_.back().value;
  if (*arrayName != '\0') {
    const auto it = json->is_object() ? json->find(arrayName) : json->end();
    json = it == json->end() ? nullptr : &*it;
  }
  // A missing array, or a value that is not one, counts as zero here. The Repeat that must follow
  // brings the mistake to light, since this method does not mark the array as read.
  const int32_t count = json && json->is_array() ? static_cast<int32_t>(json->size()) : 0;
  WriteBytes(count);
  return count;
}

uint8_t RecordCodec::Count8(const char* arrayName) {
  if (decoding_) {
    uint8_t count = 0;
    ReadBytes(&count);
    return count;
  }
  const int32_t size = [&] {
    const Json* json = stack_.back().value;
    const auto it = json->is_object() ? json->find(arrayName) : json->end();
    return it != json->end() && it->is_array() ? static_cast<int32_t>(it->size()) : 0;
  }();
  if (size > 255) {
    Fail(std::string("\"") + arrayName + "\" holds more than 255 entries, the most its count byte says");
    return 0;
  }
  const auto count = static_cast<uint8_t>(size);
  if (!failed_) WriteBytes(count);
  return count;
}

void RecordCodec::Enter(const char* name, Shape shape) {
  // After a failure nothing is read or written: the frames stay as they were.
  if (failed_) return;
  if (decoding_) {
    Json* slot = Slot(name);
    // Starting fresh gives an empty list its [] in the text. With kSelf it replaces the current
    // value, so such a nest has to come before anything else is written to it.
    if (shape == Shape::Object) *slot = Json::object();
    if (shape == Shape::Array) *slot = Json::array();
    stack_.push_back(Frame(slot, nullptr, ""));
    return;
  }
  std::string path;
  const Json* json = Find(name, &path);
  // A missing member still gets a frame, holding null, so that the matching Leave pops that one
  // and not its parent.
  static const Json kNothing;
  stack_.push_back(Frame(nullptr, json ? json : &kNothing, path));
  if (json && ((shape == Shape::Object && !json->is_object()) || (shape == Shape::Array && !json->is_array())))
    Fail(std::string("expected ") + ShapeName(shape));
}

void RecordCodec::CheckMembers(const Frame& frame) {
  // Floats with a count of 3 on a list of 4 leaves next at 3 and fails with "expected 3 values,
  // not 4". A list that is too short fails earlier, in Find.
  if (frame.value->is_array() && frame.next < frame.value->size()) {
    Fail("expected " + std::to_string(frame.next) + " values, not " + std::to_string(frame.value->size()));
    return;
  }
  if (frame.value->is_object() && frame.next < frame.value->size()) {
    // A member was not read: name the first one the layout does not know.
    for (auto it = frame.value->begin(); it != frame.value->end(); ++it) {
      if (std::find(frame.used.begin(), frame.used.end(), it.key()) != frame.used.end()) continue;
      Fail("unknown member \"" + it.key() + "\"" +
           (missing_.empty() ? "" : " (the record lacks \"" + missing_ + "\")"));
      errorPath_ = frame.path + "/" + PointerStep(it.key());
      return;
    }
  }
  // Only a frame at the path that lacks the member reports it; a gap noted elsewhere waits for its
  // own frame or for Finish.
  if (!missing_.empty() && missingPath_ == frame.path) {
    Fail("the member \"" + missing_ + "\" is missing");
    errorPath_ = frame.path;
  }
}

void RecordCodec::Leave() {
  if (!decoding_ && !failed_) CheckMembers(stack_.back());
  if (failed_) return;
  // A nest at the value itself reads on for its parent.
  Frame done = std::move(stack_.back());
  stack_.pop_back();
  if (!decoding_ && stack_.back().value == done.value) {
    // Two frames over one value share its reading position: without this the parent would take the
    // entries as unread and its own check would fail.
    stack_.back().next = done.next;
    stack_.back().used = std::move(done.used);
  }
}

// Needed once after the layout has run: the root frame has no Leave of its own, so its unread or
// missing members come to light only here.
void RecordCodec::Finish() {
  if (!decoding_ && !failed_) CheckMembers(stack_.back());
  if (!failed_ && !missing_.empty()) Fail("the member \"" + missing_ + "\" is missing");
}

void RecordCodec::Repeat(const char* name, int32_t count, Shape shape, const std::function<void()>& element) {
  Enter(name, Shape::Array);
  for (int32_t i = 0; i < count && !failed_; ++i) Nest(kNext, shape, element);
  Leave();
}

void RecordCodec::RepeatToEnd(const char* name, Shape shape, const std::function<void()>& element) {
  Enter(name, Shape::Array);
  // Decoding stops at the last byte, so element must consume at least one byte or the loop would
  // not end. Encoding takes the length from the list itself.
  if (decoding_) {
    while (at_ < size_ && !failed_) Nest(kNext, shape, element);
  } else {
    const size_t count = stack_.back().value->is_array() ? stack_.back().value->size() : 0;
    for (size_t i = 0; i < count && !failed_; ++i) Nest(kNext, shape, element);
  }
  Leave();
}

void RecordCodec::Nest(const char* name, Shape shape, const std::function<void()>& content) {
  Enter(name, shape);
  if (!failed_) content();
  Leave();
}

}  // namespace tkf
