#pragma once

#include <cstdint>
#include <string>

struct aiScene;

// Node hierarchies deeper than this are refused: no model nests so deep,
// and assimp's readers walk nodes recursively.
inline constexpr int kMaxModelNodeDepth = 1000;

// For a glTF file (text or binary), before assimp reads it: the depth of its
// node graph, counted without recursion; empty when the file is no glTF, has
// no readable node list, or nests within the limit. Otherwise the message.
std::string GltfNestingProblem(const std::string& path);

// What the scene asks the conversion to write: faces and vertices of every
// mesh once per node that places it, and the deepest node.
struct SceneSize {
  uint64_t faces = 0;
  uint64_t vertices = 0;
  int depth = 0;
};
SceneSize MeasureScene(const aiScene& scene);
