#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "maths/vector3.h"

// Lookups that replace the mesh's pairwise searches with hashing while
// giving the same answers.

// A candidate vertex as the weld compares it.
struct WeldVertex {
  float position[3] = {0.0f, 0.0f, 0.0f};
  float normal[3] = {0.0f, 0.0f, 0.0f};
  float u = 0.0f;
  float v = 0.0f;
  uint32_t colour = 0;
};

// Finds, among the vertices added so far, the highest index of one equal to
// a candidate: the six position and normal components within 0.00001 of each
// other, the texture coordinates and colour exactly equal when compared.
// Vertices live in cells much wider than the tolerance; a candidate looks in
// the cells its tolerance box touches.
class CWeldGrid {
 public:
  CWeldGrid(bool compareUV, bool compareColour) : compareUV_(compareUV), compareColour_(compareColour) {}

  // -1 when no vertex is equal.
  int32_t findLast(const WeldVertex& candidate) const;
  // Adds the vertex with the next index.
  void add(const WeldVertex& vertex);
  const std::vector<WeldVertex>& vertices() const { return vertices_; }

 private:
  struct Cell {
    int64_t x, y, z;
    bool operator==(const Cell&) const = default;
  };
  struct CellHash {
    size_t operator()(const Cell& c) const;
  };

  bool equal(const WeldVertex& a, const WeldVertex& b) const;

  bool compareUV_;
  bool compareColour_;
  std::vector<WeldVertex> vertices_;
  std::vector<int32_t> previousInCell_;  // the next lower index in the same cell, or -1
  std::unordered_map<Cell, int32_t, CellHash> newestInCell_;
};

// A position for exact comparison: its three components' bits, with -0
// read as 0 so that the key is equal exactly when the floats are.
struct PositionKey {
  uint32_t bits[3];
  bool operator==(const PositionKey&) const = default;
  bool operator<(const PositionKey& b) const { return std::memcmp(bits, b.bits, sizeof(bits)) < 0; }
};

// False for a position with a NaN component, which equals nothing.
bool MakePositionKey(const CVector3& p, PositionKey& key);

struct PositionKeyHash {
  size_t operator()(const PositionKey& k) const;
};

struct PositionPairHash {
  size_t operator()(const std::pair<PositionKey, PositionKey>& k) const;
};
