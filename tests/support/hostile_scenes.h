#pragma once

// Scene files no modelling package would write, built in memory with the
// chunk writer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/stream.h"
#include "scene/node.h"
#include "scene/tkf_format.h"

namespace test_support {

inline std::vector<uint8_t> Saved(const std::function<void(FileSaver&)>& write) {
  return SaveToBytes(write).value_or(std::vector<uint8_t>());
}

inline void ValueChunk(FileSaver& s, int32_t id, int32_t value) {
  s.FSBeginChunk(id);
  s.WriteValue(value);
  s.FSEndChunk();
}

inline void StringChunk(FileSaver& s, int32_t id, const std::string& text) {
  s.FSBeginChunk(id);
  s.WriteString(text.c_str());
  s.FSEndChunk();
}

// n helpers named "object 0" .. "object n-1", then n nodes that pose them in
// the reverse order, so that a search of the list walks most of it.
inline std::vector<uint8_t> HelpersPosedByName(int count) {
  auto name = [](int i) { return "object " + std::to_string(i); };
  return Saved([&](FileSaver& s) {
    for (int i = 0; i < count; ++i) {
      s.FSBeginChunk(kTKFHelperChunk);
      s.FSBeginChunk(kHelperObjectChunk);
      StringChunk(s, kObjectNameChunk, name(i));
      s.FSEndChunk();
      s.FSEndChunk();
    }
    for (int i = count - 1; i >= 0; --i) {
      s.FSBeginChunk(kTKFNodeChunk);
      ValueChunk(s, kNodeObjectTypeChunk, kNodeHelper);
      StringChunk(s, kNodeObjectNameChunk, name(i));
      s.FSEndChunk();
    }
  });
}

// `count` light chunks without content: lights of type 0, each with a
// shadow projector.
inline std::vector<uint8_t> EmptyLights(int count) {
  return Saved([&](FileSaver& s) {
    for (int i = 0; i < count; ++i) {
      s.FSBeginChunk(kTKFLightChunk);
      s.FSEndChunk();
    }
  });
}

// `count` materials, each with one map of `kind` that loads `picture`.
inline std::vector<uint8_t> MaterialsNaming(const std::string& picture, int count, int32_t kind = 2) {
  return Saved([&](FileSaver& s) {
    for (int i = 0; i < count; ++i) {
      s.FSBeginChunk(kTKFMaterialChunk);
      s.FSBeginChunk(kMaterialMapChunk);
      s.FSBeginChunk(kMapHeaderChunk);
      s.WriteValue(int32_t{0});
      s.WriteString(picture.c_str());
      s.WriteValue(kind);
      s.WriteValue(uint8_t{1});  // the file flag: the map loads its picture
      s.WriteString("");         // no second file
      s.FSEndChunk();
      s.FSEndChunk();
      s.FSEndChunk();
    }
  });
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
  return Saved([&](FileSaver& s) {
    s.FSBeginChunk(kTKFMaterialChunk);
    s.FSBeginChunk(kMaterialHeaderChunk);
    s.WriteValue(int32_t{0});
    s.WriteString("glass");
    for (int colour = 0; colour < 3; ++colour)
      for (float channel : {0.2f, 0.6f, 0.9f, 0.0f}) s.WriteValue(channel);
    for (float value : {0.0f, 0.5f, 0.5f, 0.0f, 0.0f}) s.WriteValue(value);  // shininess, transparency
    s.WriteValue(uint8_t{1});                                                // two-sided
    s.WriteValue(uint8_t{0});
    s.WriteValue(int32_t{0});  // mixing
    s.FSEndChunk();
    s.FSEndChunk();
    s.FSBeginChunk(kTKFMeshChunk);
    s.FSBeginChunk(kMeshPositionsChunk);
    s.WriteValue(int32_t{3});
    for (float c : {-150.0f, -150.0f, 0.0f, -150.0f, reach, 0.0f, reach, -150.0f, 0.0f}) s.WriteValue(c);
    s.FSEndChunk();
    s.FSBeginChunk(kMeshFaceBlockChunk);
    s.WriteValue(count);
    for (int f = 0; f < count; ++f) {
      const uint16_t corners[4] = {0, 1, 2, 0};
      s.Write(corners, sizeof corners, 1);
      for (int word = 0; word < 5; ++word) s.WriteValue(int32_t{0});
      s.WriteValue(int32_t{0});  // material 0
    }
    s.FSEndChunk();
    s.FSBeginChunk(kMeshNormalsChunk);
    for (int f = 0; f < count; ++f)
      for (int corner = 0; corner < 3; ++corner)
        for (float n : {0.0f, 0.0f, -1.0f}) s.WriteValue(n);
    s.FSEndChunk();
    s.FSEndChunk();
  });
}

}  // namespace test_support
