#pragma once

// The text form of a TKF scene: JSON with comments, readable and editable,
// that compiles back to the very bytes it was decompiled from.
//
// Each chunk level is an object whose members are its chunks in file order,
// named for what they hold; a chunk that may repeat (materials, maps,
// modifiers, child nodes, ...) is one member holding an array. A level whose
// chunks cannot be told that way (a chunk repeated apart from its kind) is an
// array of one-member objects instead, one per chunk, in file order.
//
//   {
//     "header": {"version": 100, "value": 0},
//     "scene": {"kept": 0, "frames": 100, "frame rate": 25},
//     "materials": [ {"header": {...}, "maps": [ {"file": {...}} ], "shading": {...}} ],
//     "meshes": [ {"object": {"name": "box", "transform": {"matrix": [[...]], "offset": [0, 0, 0]}},
//                  "shadows": {"casts": 1, "receives": 1}, "format": "normal",
//                  "positions": [[x, y, z], ...], "faces": [{"vertices": [0, 1, 2], "edges": [1, 1, 1], "material": 0},
//                  ...], "normals": [[9 numbers a face], ...], "modifiers": [ {"bend": {...}} ] } ],
//     "cameras": [...], "lights": [...], "shapes": [...], "helpers": [...], "space warps": [...],
//     "nodes": [ {"controller flags": 138, "type": "mesh", "object": "box",
//                 "position": {"points": [{"time": 0, ..., "value": [0, 0, 0]}]}, "children": [...]} ]
//   }
//
// Big arrays hold one record a line. Floats are written as the shortest
// decimal that reads back exactly; floats that are not finite as their bits
// ("0x7fc00000"). A chunk the reader does not know is kept as "chunk ID":
// "hex bytes"; a known chunk whose content does not fit its layout is kept
// as {"bytes": "hex bytes"}, with a warning.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tkf_text/text_json.h"

namespace tkf {

// The chunk tree of a file. false with *error when the bytes are not a chunk
// file. `warnings` names the chunks kept as bytes.
bool DecodeScene(const std::vector<uint8_t>& file, Json* tree, std::string* error, std::vector<std::string>* warnings);

// A problem found while encoding: the JSON pointer of the value and what is wrong.
struct EncodeProblem {
  std::string path;
  std::string message;
};

// The bytes of a chunk tree. false (and *file empty) on any problem.
bool EncodeScene(const Json& tree, std::vector<uint8_t>* file, std::vector<EncodeProblem>* problems);

// A whole file as text; checks that the text compiles back to the same bytes.
bool Decompile(const std::vector<uint8_t>& file, std::string* text, std::string* error,
               std::vector<std::string>* warnings);

// Text to file bytes. Each problem reads "SOURCE:LINE: PATH: what is wrong".
bool Compile(const std::string& text, const std::string& sourceName, std::vector<uint8_t>* file,
             std::vector<std::string>* problems);

}  // namespace tkf
