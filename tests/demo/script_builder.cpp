/*
 * Builds demo scripts as bytes from nested callbacks: a helper opens a chunk, hands the saver to
 * the body and closes the chunk, so the nesting of the lambdas becomes the nesting of the records.
 * Chunk pairs the begin and end calls; the record helpers only pick ids and field order. The
 * outermost body goes through Saved, and its bytes then reach the disk with WriteFile or a stream
 * with Load.
 */
#include "script_builder.h"

#include "core/stream.h"
#include "demo/param_value.h"
#include "maths/controller_record.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace script {

Bytes Saved(const Body& write) { return SaveToBytes(write).value(); }

void Load(CStream& stream, const Bytes& bytes) { stream.SetData(bytes); }

std::string TempPath(const std::string& name) { return test_support::ProcessScratchDir() / name; }

std::string WriteFile(const Bytes& bytes, const char* name) {
  const std::string path = TempPath(name);
  test_support::WriteBytes(path, bytes);
  return path;
}

void Chunk(FileSaver& s, int32_t id, const Body& body) {
  s.FSBeginChunk(id);
  // Calling an empty std::function throws, so a missing body gives a chunk without contents.
  if (body) body(s);
  s.FSEndChunk();
}

void Span(FileSaver& s, const char* name, float start, float end) {
  Chunk(s, 0, [&](FileSaver& c) { c.WriteString(name); });
  Chunk(s, 1, [&](FileSaver& c) {
    c.WriteValue(start);
    c.WriteValue(end);
  });
}

void Part(FileSaver& s, int32_t id, const char* name, float start, float end, const Body& layers) {
  Chunk(s, id, [&](FileSaver& p) {
    // The span sits one level down, in chunk 0 of the part, because Span itself writes ids 0 and
    // 1, and id 1 at this level belongs to the layers.
    Chunk(p, 0, [&](FileSaver& t) { Span(t, name, start, end); });
    if (layers) layers(p);
  });
}

void Layer(FileSaver& s, int32_t blendKind, uint8_t amount, const Body& effects) {
  Chunk(s, 1, [&](FileSaver& l) {
    Chunk(l, 0, [](FileSaver& n) { n.WriteString("layer"); });
    if (effects) effects(l);
    Chunk(l, 2, [&](FileSaver& b) {
      b.WriteValue(blendKind);
      b.WriteValue(amount);
    });
  });
}

void Effect(FileSaver& s, const char* className, const Body& params) {
  Chunk(s, 1, [&](FileSaver& e) {
    e.WriteString(className);
    if (params) params(e);
  });
}

void ColourParam(FileSaver& s, uint32_t colour) {
  Chunk(s, 1, [&](FileSaver& p) {
    // Kind 4 matches what TestFillEffect::ParamKind gives for its colour; the braces pass it as a
    // uint8_t, where a plain 4 would be an int.
    p.WriteValue(uint8_t{4});
    p.WriteValue(colour);
  });
}

void BoolParam(FileSaver& s, uint8_t value) {
  Chunk(s, 1, [&](FileSaver& p) {
    p.WriteValue(uint8_t{2});
    p.WriteValue(value);
  });
}

void FileParam(FileSaver& s, const char* file) {
  Chunk(s, 1, [&](FileSaver& p) {
    p.WriteValue(uint8_t{kParamFile});
    p.WriteString(file);
  });
}

void LinkChunk(FileSaver& s, const char* name) {
  Chunk(s, 2, [&](FileSaver& p) { p.WriteString(name); });
}

void Transition(FileSaver& s, const char* className, float start, float end, bool withSpan) {
  Chunk(s, 2, [&](FileSaver& t) {
    t.WriteString(className);
    if (withSpan) {
      Chunk(t, 1, [&](FileSaver& c) {
        c.WriteValue(start);
        c.WriteValue(end);
      });
    }
  });
}

void Music(FileSaver& s, const char* file, float start, float end) {
  Chunk(s, 3, [&](FileSaver& m) { Span(m, file, start, end); });
}

void Synchro(FileSaver& s, const char* name, float period, const std::vector<std::pair<float, float>>& curve,
             const std::vector<float>& positions) {
  Chunk(s, 4, [&](FileSaver& y) {
    Chunk(y, 0, [&](FileSaver& c) { c.WriteString(name); });
    Chunk(y, 1, [&](FileSaver& c) { c.WriteValue(period); });
    // No keys means no chunk 2 at all, not a controller record with zero keys.
    if (!curve.empty()) {
      Chunk(y, 2, [&](FileSaver& c) {
        CTCBFloatController track;
        for (const auto& [time, value] : curve) track.AddKey(time, value);
        WriteController(c, &track);
      });
    }
    Chunk(y, 3, [&](FileSaver& c) {
      // The count goes first, as an int32_t instead of a size_t: {0.5f, 1.5f} is stored as 2, 0.5,
      // 1.5.
      c.WriteValue(static_cast<int32_t>(positions.size()));
      for (float p : positions) c.WriteValue(p);
    });
  });
}

}  // namespace script
