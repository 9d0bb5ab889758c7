#include "tools/tkf_text/tkf_text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "tools/tkf_text/chunk_layouts.h"
#include "tools/tkf_text/record_codec.h"

namespace tkf {

namespace {

// A four-byte id and a four-byte length; the length does not count these eight bytes.
constexpr size_t kChunkHeaderSize = 8;
// Later problems are dropped. Success depends on the list being empty, so the cap does not affect
// the result.
constexpr size_t kMostProblems = 50;
constexpr const char* kRawMember = "bytes";
constexpr const char* kUnknownPrefix = "chunk ";
// Chunks nested deeper than this (child nodes in child nodes ...) are kept as
// bytes: the walks recurse once per level, and the text form's reader takes
// only so deep a text.
constexpr int kDeepestLevel = 60;

// Points into the caller's buffer and owns nothing, so the buffer must outlive it.
struct RawChunk {
  int32_t id;
  const uint8_t* data;
  size_t size;
};

// The chunks that exactly fill these bytes, or nothing.
std::optional<std::vector<RawChunk>> SplitChunks(const uint8_t* data, size_t size) {
  // No bytes at all give an empty list, which is a valid result and differs from nothing.
  std::vector<RawChunk> chunks;
  size_t at = 0;
  while (at < size) {
    if (size - at < kChunkHeaderSize) return std::nullopt;
    int32_t id;
    uint32_t length;
    std::memcpy(&id, data + at, 4);
    std::memcpy(&length, data + at + 4, 4);
    at += kChunkHeaderSize;
    // Compared with the bytes left rather than by adding to `at`, so a huge length cannot
    // overflow. In 20 bytes, a first chunk of length 12 fits exactly and one of 13 is refused.
    if (length > size - at) return std::nullopt;
    chunks.push_back(RawChunk{id, data + at, length});
    at += length;
  }
  return chunks;
}

std::string Hex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

bool FromHex(const std::string& text, std::vector<uint8_t>* out) {
  if (text.size() % 2 != 0) return false;
  // Two digits make a byte: "1f" is 1 * 16 + 15 = 31. Bytes before a bad digit are already in
  // `out` when this returns false.
  for (size_t i = 0; i < text.size(); i += 2) {
    int value = 0;
    for (size_t k = i; k < i + 2; ++k) {
      const char c = text[k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    out->push_back(static_cast<uint8_t>(value));
  }
  return true;
}

Json RawValue(const uint8_t* data, size_t size) { return Json{{kRawMember, Hex(data, size)}}; }

bool IsRaw(const Json& value) {
  // The object must have "bytes" as its sole member; with another beside it, the value goes to the
  // chunk's normal layout instead.
  return value.is_object() && value.size() == 1 && value.begin().key() == kRawMember && value.begin()->is_string();
}

// ---- decoding --------------------------------------------------------------------

class Decoder {
 public:
  explicit Decoder(std::vector<std::string>* warnings) : warnings_(warnings) {}

  // Decodes one run of chunks, or returns nothing when the bytes do not split into chunks or the
  // level is too deep; Chunk then keeps them as bytes.
  std::optional<Json> Level(const ChunkLevel& level, const uint8_t* data, size_t size, const std::string& path,
                            int depth = 0) {
    if (depth > kDeepestLevel) return std::nullopt;
    const auto chunks = SplitChunks(data, size);
    if (!chunks) return std::nullopt;
    // The entries are collected in file order first, because whether they fit the object form is
    // known only after seeing them all. `repeats` runs parallel to `entries`.
    std::vector<std::pair<std::string, Json>> entries;
    std::vector<bool> repeats;
    for (const RawChunk& chunk : *chunks) {
      const ChunkKind* kind = level.byId(chunk.id);
      if (!kind) {
        entries.emplace_back(kUnknownPrefix + std::to_string(chunk.id), Hex(chunk.data, chunk.size));
        // Two unknown chunks with the same id therefore clash and force the list form.
        repeats.push_back(false);
        continue;
      }
      entries.emplace_back(kind->name, Chunk(*kind, chunk, path + "/" + PointerStep(kind->name), depth));
      repeats.push_back(kind->repeats);
    }
    // The object form must give back the file's order, so repeated chunks have to be adjacent and
    // others single. A, B, B becomes {"A": ..., "B": [..., ...]}; B, A, B would come back as B, B,
    // A and so becomes a list of one-member objects.
    Json object = Json::object();
    std::string previous;
    bool fits = true;
    for (size_t i = 0; i < entries.size() && fits; ++i) {
      auto& [key, value] = entries[i];
      if (repeats[i]) {
        if (!object.contains(key))
          object[key] = Json::array();
        else if (previous != key)
          fits = false;
        // Copied, not moved: if a later entry does not fit, the list below still needs all the
        // values.
        object[key].push_back(value);
      } else if (object.contains(key)) {
        fits = false;
      } else {
        object[key] = value;
      }
      previous = key;
    }
    if (fits) return object;
    Json list = Json::array();
    for (auto& [key, value] : entries) list.push_back(Json{{key, std::move(value)}});
    return list;
  }

 private:
  Json Chunk(const ChunkKind& kind, const RawChunk& chunk, const std::string& path, int depth) {
    if (kind.level) {
      // A failure deeper down has already been turned into bytes there, so nothing is returned
      // here just for this chunk's own split or depth.
      auto value = Level(kind.level(), chunk.data, chunk.size, path, depth + 1);
      if (value) return std::move(*value);
      Keep(path, depth + 1 > kDeepestLevel ? "nested deeper than " + std::to_string(kDeepestLevel) + " chunks"
                                           : "its content is not a sequence of chunks");
      return RawValue(chunk.data, chunk.size);
    }
    Json value;
    RecordCodec reader(chunk.data, chunk.size, &value);
    kind.layout(reader);
    // Bytes left over mean that the layout does not describe this chunk, even if each read
    // succeeded.
    if (reader.failed() || !reader.atEnd()) {
      Keep(path, reader.failed() ? reader.error() : "bytes follow the record");
      return RawValue(chunk.data, chunk.size);
    }
    // The decoded value is written again at once with the same layout, and the fields are used
    // only if the result equals the chunk in length and content. Anything the text form would lose
    // thus shows up here and costs the names of one chunk, not its data.
    std::vector<uint8_t> again;
    RecordCodec writer(value, path, &again);
    kind.layout(writer);
    writer.Finish();
    if (writer.failed() || !std::equal(again.begin(), again.end(), chunk.data, chunk.data + chunk.size)) {
      Keep(path, "its values do not write back to the same bytes");
      return RawValue(chunk.data, chunk.size);
    }
    return value;
  }

  void Keep(const std::string& path, const std::string& why) {
    // `warnings_` may be null, when the caller does not want the reasons.
    if (warnings_) warnings_->push_back(path + ": kept as bytes: " + why);
  }

  std::vector<std::string>* warnings_;
};

// ---- encoding --------------------------------------------------------------------

class Encoder {
 public:
  Encoder(std::vector<uint8_t>* out, std::vector<EncodeProblem>* problems) : out_(out), problems_(problems) {}

  // Takes both forms that Decoder::Level produces. In the object form a repeating chunk holds an
  // array of its occurrences; in the list form each entry is one occurrence, which `listed` =
  // false tells Named.
  void Level(const ChunkLevel& level, const Json& value, const std::string& path) {
    if (value.is_object()) {
      for (auto it = value.begin(); it != value.end(); ++it)
        Named(level, it.key(), it.value(), path + "/" + PointerStep(it.key()), true);
    } else if (value.is_array()) {
      for (size_t i = 0; i < value.size(); ++i) {
        const Json& entry = value[i];
        const std::string at = path + "/" + std::to_string(i);
        // Checked before begin() is used below, since an empty object has no first member.
        if (!entry.is_object() || entry.size() != 1) {
          Problem(at, std::string("expected an object of one chunk, one of ") + level.names());
          continue;
        }
        Named(level, entry.begin().key(), entry.begin().value(), at + "/" + PointerStep(entry.begin().key()), false);
      }
    } else {
      Problem(path, std::string("expected an object of the chunks of a ") + level.what + ": " + level.names());
    }
  }

 private:
  void Named(const ChunkLevel& level, const std::string& key, const Json& value, const std::string& path, bool listed) {
    const ChunkKind* kind = level.byName(key);
    if (!kind) {
      Unknown(level, key, value, path);
      return;
    }
    if (kind->repeats && listed) {
      if (!value.is_array()) {
        Problem(path, "expected an array");
        return;
      }
      // Each element becomes a chunk of its own with the same id.
      for (size_t i = 0; i < value.size(); ++i) Chunk(*kind, value[i], path + "/" + std::to_string(i));
      return;
    }
    Chunk(*kind, value, path);
  }

  // "chunk ID": "hex bytes", a chunk the reader skips.
  void Unknown(const ChunkLevel& level, const std::string& key, const Json& value, const std::string& path) {
    const std::string number =
        key.compare(0, std::strlen(kUnknownPrefix), kUnknownPrefix) == 0 ? key.substr(std::strlen(kUnknownPrefix)) : "";
    char* end = nullptr;
    const long id = number.empty() ? 0 : std::strtol(number.c_str(), &end, 10);
    // `number.empty()` comes first because `end` is still null when strtol was not called. "chunk
    // 1234" gives 1234; "chunk 12x" stops at the x and is refused.
    if (number.empty() || *end != '\0' || id < INT32_MIN || id > INT32_MAX) {
      Problem(path, "a " + std::string(level.what) + " has no chunk \"" + key + "\" (it has " + level.names() +
                        ", or \"chunk ID\" for bytes the reader skips)");
      return;
    }
    // Decoded before Begin, so a bad value leaves no header behind.
    std::vector<uint8_t> bytes;
    if (!value.is_string() || !FromHex(value.get<std::string>(), &bytes)) {
      Problem(path, "expected the chunk's bytes in hexadecimal");
      return;
    }
    Begin(static_cast<int32_t>(id));
    out_->insert(out_->end(), bytes.begin(), bytes.end());
    End();
  }

  void Chunk(const ChunkKind& kind, const Json& value, const std::string& path) {
    Begin(kind.id);
    // Tested before the kind, because the decoder may keep either sort of chunk as bytes.
    if (IsRaw(value)) {
      std::vector<uint8_t> bytes;
      if (!FromHex(value.begin()->get<std::string>(), &bytes))
        Problem(path + "/" + kRawMember, "expected hexadecimal bytes");
      out_->insert(out_->end(), bytes.begin(), bytes.end());
    } else if (kind.level) {
      Level(kind.level(), value, path);
    } else {
      // The record is appended straight to the shared output, behind the header that Begin has
      // just written.
      RecordCodec writer(value, path, out_);
      kind.layout(writer);
      writer.Finish();
      if (writer.failed()) Problem(writer.errorPath(), writer.error());
    }
    // Reached after a problem too, which keeps Begin and End paired and lets the walk go on to
    // report further problems in one run.
    End();
  }

  void Begin(int32_t id) {
    const uint32_t placeholder = 0;
    // An offset and not a pointer, since the vector may reallocate as it grows.
    starts_.push_back(out_->size());
    out_->insert(out_->end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
    out_->insert(out_->end(), reinterpret_cast<const uint8_t*>(&placeholder),
                 reinterpret_cast<const uint8_t*>(&placeholder) + 4);
  }

  // Writes the length over the zero that Begin left. A chunk begun at 0 with 12 bytes of content
  // ends at 20, and 20 - 0 - 8 = 12 goes to offset 4. Inner chunks end first, so an outer length
  // includes their headers.
  void End() {
    const size_t start = starts_.back();
    starts_.pop_back();
    const auto size = static_cast<uint32_t>(out_->size() - start - kChunkHeaderSize);
    std::memcpy(out_->data() + start + 4, &size, 4);
  }

  void Problem(const std::string& path, const std::string& message) {
    if (problems_->size() < kMostProblems) problems_->push_back(EncodeProblem{path, message});
  }

  std::vector<uint8_t>* out_;
  std::vector<EncodeProblem>* problems_;
  // The offsets of the chunks still open, the innermost last.
  std::vector<size_t> starts_;
};

// Expects a tree from Decoder, whose list entries have exactly one member each; begin() relies on
// that.
bool HasKnownChunk(const Json& tree) {
  if (tree.is_object()) {
    for (auto it = tree.begin(); it != tree.end(); ++it)
      if (FileLevel().byName(it.key())) return true;
  } else {
    for (const Json& entry : tree)
      if (FileLevel().byName(entry.begin().key())) return true;
  }
  return false;
}

// "[json.exception.parse_error.101] parse error at line 3, column 5: ..." as "3: column 5: ...".
std::string ParseErrorText(const std::string& what) {
  const size_t at = what.find("at line ");
  if (at == std::string::npos) return "1: " + what;
  const size_t comma = what.find(',', at);
  const size_t colon = what.find(": ", at);
  const std::string line = what.substr(at + 8, comma - (at + 8));
  const std::string column = what.substr(comma + 2, colon - (comma + 2));
  return line + ": " + column + ": " + (colon == std::string::npos ? what : what.substr(colon + 2));
}

}  // namespace

bool DecodeScene(const std::vector<uint8_t>& file, Json* tree, std::string* error, std::vector<std::string>* warnings) {
  Decoder decoder(warnings);
  auto decoded = decoder.Level(FileLevel(), file.data(), file.size(), "");
  if (!decoded) {
    *error = "not a TKF file: its bytes are not a sequence of chunks";
    return false;
  }
  // An empty file splits into zero chunks and decodes to an empty object, so this is the test that
  // refuses it.
  if (!HasKnownChunk(*decoded)) {
    *error = "not a TKF file: it holds no chunk of a scene";
    return false;
  }
  *tree = std::move(*decoded);
  return true;
}

// `problems` must be empty on entry, because success is judged by its being empty at the end. On
// failure the partly written bytes are cleared.
bool EncodeScene(const Json& tree, std::vector<uint8_t>* file, std::vector<EncodeProblem>* problems) {
  file->clear();
  Encoder encoder(file, problems);
  encoder.Level(FileLevel(), tree, "");
  if (!problems->empty()) file->clear();
  return problems->empty();
}

bool Decompile(const std::vector<uint8_t>& file, std::string* text, std::string* error,
               std::vector<std::string>* warnings) {
  Json tree;
  if (!DecodeScene(file, &tree, error, warnings)) return false;
  std::vector<uint8_t> again;
  std::vector<EncodeProblem> problems;
  // A last check over the whole file, on top of the one per record: it also covers the order of
  // the chunks and their headers. `text` is set only once this has passed.
  if (!EncodeScene(tree, &again, &problems) || again != file) {
    *error = "the text form does not compile back to the same bytes";
    return false;
  }
  *text = "// A TKF scene as text: edit it, then \"tkftool compile FILE.json -o FILE.tkf\".\n" + PrettyText(tree);
  return true;
}

bool Compile(const std::string& text, const std::string& sourceName, std::vector<uint8_t>* file,
             std::vector<std::string>* problems) {
  file->clear();
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    // The line is one more than the number of newlines before the NUL.
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
    problems->push_back(sourceName + ":" + std::to_string(line) + ": a NUL byte is not allowed in the text");
    return false;
  }
  const LineMap lines(text);
  // The depth is checked before parsing because Encoder later recurses over the parsed tree.
  if (!lines.Fault().empty()) {
    problems->push_back(sourceName + ":" + lines.Fault());
    return false;
  }
  Json tree;
  try {
    tree = Json::parse(text, nullptr, true, true);
  } catch (const Json::exception& e) {
    problems->push_back(sourceName + ":" + ParseErrorText(e.what()));
    return false;
  }
  std::vector<EncodeProblem> found;
  if (EncodeScene(tree, file, &found)) return true;
  // Encoding works on the tree, which has no line numbers, so each problem's path is looked up in
  // the map. For a missing member this gives the line of the nearest enclosing value.
  for (const EncodeProblem& p : found)
    problems->push_back(sourceName + ":" + std::to_string(lines.Line(p.path)) + ": " + (p.path.empty() ? "/" : p.path) +
                        ": " + p.message);
  return false;
}

}  // namespace tkf
