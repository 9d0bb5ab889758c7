#pragma once

// Writes demo scripts and their records with FileSaver, for the tests.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/stream.h"

namespace script {

using Bytes = std::vector<uint8_t>;
using Body = std::function<void(FileSaver&)>;

// Everything `write` saves, as bytes (the outermost chunks are flushed).
Bytes Saved(const Body& write);
// A stream over the bytes, for the readers.
void Load(CStream& stream, const Bytes& bytes);
// A path in the test's temporary directory, unique to this process and
// removed when it ends.
std::string TempPath(const std::string& name);
// Writes the bytes to a fresh file in the test's temporary directory.
std::string WriteFile(const Bytes& bytes, const char* name = "script.pld");

void Chunk(FileSaver& s, int32_t id, const Body& body);
template <class T>
void Value(FileSaver& s, T v) {
  s.WriteValue(v);
}

// Time chunk children: id 0 name, id 1 start and end.
void Span(FileSaver& s, const char* name, float start, float end);
// A top-level part record (id 0 visual1, id 1 visual2) with its layers.
void Part(FileSaver& s, int32_t id, const char* name, float start, float end, const Body& layers = {});
// A layer chunk (id 1 inside a part) holding the effects and its blend kind.
void Layer(FileSaver& s, int32_t blendKind, uint8_t amount, const Body& effects = {});
// An effect chunk (id 1 inside a layer): class name, then its parameter chunks.
void Effect(FileSaver& s, const char* className, const Body& params = {});
// Parameter chunks.
void ColourParam(FileSaver& s, uint32_t colour);
void BoolParam(FileSaver& s, uint8_t value);
void FileParam(FileSaver& s, const char* file);
void LinkChunk(FileSaver& s, const char* name);
// A top-level transition record; withSpan = false leaves out the id-1 chunk.
void Transition(FileSaver& s, const char* className, float start, float end, bool withSpan = true);
// A top-level music part record: the file name and the span.
void Music(FileSaver& s, const char* file, float start, float end);
// A top-level synchro record with a TCB curve of (time, value) keys.
void Synchro(FileSaver& s, const char* name, float period, const std::vector<std::pair<float, float>>& curve,
             const std::vector<float>& positions);

}  // namespace script
