#pragma once

// What every chunk of a TKF file is called in the text form and how its
// content reads: either chunks of another level or one record (a layout).

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tkf_text/record_codec.h"

namespace tkf {

struct ChunkLevel;
using Layout = void (*)(RecordCodec&);
using LevelRef = const ChunkLevel& (*)();

struct ChunkKind {
  int32_t id;
  const char* name;
  bool repeats;    // the text holds an array of these chunks under one name
  LevelRef level;  // content made of chunks of this level ...
  Layout layout;   // ... or one record of this layout
};

struct ChunkLevel {
  const char* what;  // the level's name in messages
  std::vector<ChunkKind> kinds;

  const ChunkKind* byId(int32_t id) const;
  const ChunkKind* byName(const std::string& name) const;
  // "\"a\", \"b\", ..." for messages.
  std::string names() const;
};

// The file's own level: its top-level chunks.
const ChunkLevel& FileLevel();

}  // namespace tkf
