/*
 * Measures a model before costly work is done on it. GltfNestingProblem reads a glTF file's JSON
 * by itself, turns the node list into child indices and has GraphDepth find the longest chain.
 * MeasureScene totals what the nodes of a loaded scene place. Both walks keep their own stack, so
 * a deep hierarchy cannot exhaust the call stack here.
 */
#include "tools/tkf_import/model_limits.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace {

// A binary glTF: a 12-byte header, then the JSON chunk's length and type.
constexpr uint32_t kGlbMagic = 0x46546C67;      // "glTF"
constexpr uint32_t kGlbJsonChunk = 0x4E4F534A;  // "JSON"
// The 12-byte header plus four bytes each for the first chunk's length and type; the JSON text
// starts here.
constexpr size_t kGlbHeaderSize = 20;

// Builds the number byte by byte, so the result does not depend on the machine's byte order: 67 6C
// 54 46 reads as 0x46546C67.
uint32_t Little32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The JSON text of a glTF file: the whole file, or a binary file's first chunk.
std::string GltfJson(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() >= kGlbHeaderSize && Little32(p) == kGlbMagic) {
    const uint32_t length = Little32(p + 12);
    // The size was checked to be at least 20, so the subtraction cannot wrap. The empty text
    // returned fails to parse, and the caller then reports no problem.
    if (Little32(p + 16) != kGlbJsonChunk || length > bytes.size() - kGlbHeaderSize) return std::string();
    return bytes.substr(kGlbHeaderSize, length);
  }
  return bytes;
}

// The deepest chain of the node graph from any node, each node's children
// walked with an explicit stack; a node met again on its own chain (a cycle)
// counts as deeper than any limit.
int GraphDepth(const std::vector<std::vector<size_t>>& children) {
  const size_t count = children.size();
  std::vector<int> depth(count, 0);  // 0: not walked yet
  std::vector<char> onChain(count, 0);
  int deepest = 0;
  for (size_t start = 0; start < count; ++start) {
    // Nodes reached from an earlier start are done, so each node is walked once however many
    // parents name it.
    if (depth[start] != 0) continue;
    // Post-order: a node's depth is one more than its deepest child's.
    std::vector<std::pair<size_t, size_t>> stack{{start, 0}};
    onChain[start] = 1;
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      if (next < children[node].size()) {
        // The position is advanced before the push below, which may move the stack's storage and
        // leave these references dangling.
        const size_t child = children[node][next++];
        if (child >= count) continue;
        if (onChain[child]) return kMaxModelNodeDepth + 1;
        if (depth[child] == 0) {
          onChain[child] = 1;
          stack.emplace_back(child, 0);
        }
        continue;
      }
      int below = 0;
      for (size_t child : children[node]) {
        if (child < count) below = std::max(below, depth[child]);
      }
      // All valid children are finished by now. In the chain 0, 1, 2 the last node gets depth 1,
      // then 2 and 3 follow on the way back up.
      depth[node] = below + 1;
      deepest = std::max(deepest, depth[node]);
      onChain[node] = 0;
      stack.pop_back();
    }
  }
  return deepest;
}

}  // namespace

std::string GltfNestingProblem(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (extension != ".gltf" && extension != ".glb") return std::string();
  // With exceptions turned off, bad JSON yields a discarded value, which is not an object and so
  // ends the check on the next line.
  const nlohmann::json document = nlohmann::json::parse(GltfJson(path), nullptr, false);
  if (!document.is_object() || !document.contains("nodes") || !document["nodes"].is_array()) return std::string();
  const nlohmann::json& nodes = document["nodes"];
  std::vector<std::vector<size_t>> children(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].is_object() || !nodes[i].contains("children") || !nodes[i]["children"].is_array()) continue;
    for (const nlohmann::json& child : nodes[i]["children"]) {
      // Negative or fractional entries are no indices and are passed over; indices past the list
      // are dropped in GraphDepth.
      if (child.is_number_unsigned()) children[i].push_back(child.get<size_t>());
    }
  }
  const int depth = GraphDepth(children);
  if (depth <= kMaxModelNodeDepth) return std::string();
  return "nodes nested deeper than " + std::to_string(kMaxModelNodeDepth) + " (or in a cycle) in " + path;
}

SceneSize MeasureScene(const aiScene& scene) {
  SceneSize size;
  if (!scene.mRootNode) return size;
  std::vector<std::pair<const aiNode*, int>> stack{{scene.mRootNode, 1}};
  while (!stack.empty()) {
    // Copied out, not referenced, because the entry is popped at once.
    const auto [node, depth] = stack.back();
    stack.pop_back();
    size.depth = std::max(size.depth, depth);
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      if (node->mMeshes[i] >= scene.mNumMeshes) continue;
      const aiMesh& mesh = *scene.mMeshes[node->mMeshes[i]];
      // Added per placement: a mesh of 100 faces used by three nodes counts 300.
      size.faces += mesh.mNumFaces;
      size.vertices += mesh.mNumVertices;
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) {
      if (node->mChildren[c]) stack.emplace_back(node->mChildren[c], depth + 1);
    }
  }
  return size;
}
