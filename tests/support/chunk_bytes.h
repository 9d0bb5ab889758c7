#pragma once

// Chunk files built byte by byte in memory, for inputs no writer of the
// project would make.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/node.h"
#include "scene/tkf_format.h"

namespace test_support {

class ChunkBytes {
 public:
  void begin(int32_t id) {
    open_.push_back(bytes_.size());
    put(static_cast<uint32_t>(id));
    put(0);
  }
  // The size counts everything written since begin.
  void end() {
    const size_t header = open_.back();
    open_.pop_back();
    const auto size = static_cast<uint32_t>(bytes_.size() - header - kHeaderBytes);
    for (int i = 0; i < 4; ++i) bytes_[header + 4 + i] = static_cast<uint8_t>(size >> (8 * i));
  }
  void put(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void putFloat(float value) {
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    __builtin_memcpy(&bits, &value, sizeof bits);
    put(bits);
  }
  void putByte(uint8_t value) { bytes_.push_back(value); }
  void putString(const std::string& text) { bytes_.insert(bytes_.end(), text.c_str(), text.c_str() + text.size() + 1); }
  // A chunk holding one 32-bit value.
  void chunk(int32_t id, uint32_t value) {
    begin(id);
    put(value);
    end();
  }
  void stringChunk(int32_t id, const std::string& text) {
    begin(id);
    putString(text);
    end();
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  static constexpr size_t kHeaderBytes = 8;
  std::vector<uint8_t> bytes_;
  std::vector<size_t> open_;
};

// n helpers named "object 0" .. "object n-1", then n nodes that pose them in
// the reverse order, so that a search of the list walks most of it.
inline std::vector<uint8_t> HelpersPosedByName(int count) {
  ChunkBytes file;
  auto name = [](int i) { return "object " + std::to_string(i); };
  for (int i = 0; i < count; ++i) {
    file.begin(kTKFHelperChunk);
    file.begin(kHelperObjectChunk);
    file.stringChunk(kObjectNameChunk, name(i));
    file.end();
    file.end();
  }
  for (int i = count - 1; i >= 0; --i) {
    file.begin(kTKFNodeChunk);
    file.chunk(kNodeObjectTypeChunk, kNodeHelper);
    file.stringChunk(kNodeObjectNameChunk, name(i));
    file.end();
  }
  return file.bytes();
}

// `count` light chunks without content: lights of type 0, each with a
// shadow projector.
inline std::vector<uint8_t> EmptyLights(int count) {
  ChunkBytes file;
  for (int i = 0; i < count; ++i) {
    file.begin(kTKFLightChunk);
    file.end();
  }
  return file.bytes();
}

// `count` materials, each with one map of `kind` naming `picture`.
inline std::vector<uint8_t> MaterialsNaming(const std::string& picture, int count, int32_t kind = 2) {
  ChunkBytes file;
  for (int i = 0; i < count; ++i) {
    file.begin(kTKFMaterialChunk);
    file.begin(kMaterialMapChunk);
    file.begin(kMapHeaderChunk);
    file.put(0);
    file.putString(picture);
    file.put(static_cast<uint32_t>(kind));
    file.putByte(0);
    file.end();
    file.end();
    file.end();
  }
  return file.bytes();
}

// A Targa header alone, claiming a 32-bit picture of width x height.
inline std::vector<uint8_t> TargaHeader(uint16_t width, uint16_t height) {
  std::vector<uint8_t> header(18, 0);
  header[2] = 2;
  header[12] = static_cast<uint8_t>(width);
  header[13] = static_cast<uint8_t>(width >> 8);
  header[14] = static_cast<uint8_t>(height);
  header[15] = static_cast<uint8_t>(height >> 8);
  header[16] = 32;
  return header;
}

// One transparent material (0.5, mixing) and one mesh of `count` faces over
// the same three corners (-150, -150), (-150, reach), (reach, -150) at z 0:
// with the default reach a triangle far wider than the default camera's
// view at the origin, so that every face covers the whole frame.
inline std::vector<uint8_t> TransparentWall(int count, float reach = 450.0f) {
  ChunkBytes file;
  file.begin(kTKFMaterialChunk);
  file.begin(kMaterialHeaderChunk);
  file.put(0);
  file.putString("glass");
  for (int colour = 0; colour < 3; ++colour)
    for (float channel : {0.2f, 0.6f, 0.9f, 0.0f}) file.putFloat(channel);
  for (float value : {0.0f, 0.5f, 0.5f, 0.0f, 0.0f}) file.putFloat(value);  // shininess, transparency
  file.putByte(1);                                                          // two-sided
  file.putByte(0);
  file.put(0);  // mixing
  file.end();
  file.end();
  file.begin(kTKFMeshChunk);
  file.begin(kMeshPositionsChunk);
  file.put(3);
  for (float c : {-150.0f, -150.0f, 0.0f, -150.0f, reach, 0.0f, reach, -150.0f, 0.0f}) file.putFloat(c);
  file.end();
  file.begin(kMeshFaceBlockChunk);
  file.put(static_cast<uint32_t>(count));
  for (int f = 0; f < count; ++f) {
    file.put(0x00010000u);  // corners 0 and 1
    file.put(0x00000002u);  // corner 2
    for (int word = 0; word < 5; ++word) file.put(0);
    file.put(0);  // material 0
  }
  file.end();
  file.begin(kMeshNormalsChunk);
  for (int f = 0; f < count; ++f)
    for (int corner = 0; corner < 3; ++corner)
      for (float n : {0.0f, 0.0f, -1.0f}) file.putFloat(n);
  file.end();
  file.end();
  return file.bytes();
}

}  // namespace test_support
