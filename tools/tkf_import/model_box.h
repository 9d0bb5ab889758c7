/*
 * Gathers points into a box and gives its centre, its corners and the radius of the sphere around
 * it.
 */
#pragma once

#include <assimp/types.h>

#include <algorithm>

// An axis-aligned box that grows to hold the points given to it.
struct ModelBox {
  // Starts inside out, so the first point sets both ends.
  aiVector3D min{1e30f, 1e30f, 1e30f};
  aiVector3D max{-1e30f, -1e30f, -1e30f};
  bool empty() const { return min.x > max.x; }
  void add(const aiVector3D& p) {
    min = aiVector3D(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = aiVector3D(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
  }
  aiVector3D centre() const { return (min + max) * 0.5f; }
  float radius() const { return empty() ? 0.0f : (max - min).Length() * 0.5f; }
  // Bits 0 to 2 pick the maximum of x, y and z: corner 5 is max x, min y, max z.
  aiVector3D corner(int i) const {
    return aiVector3D((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
  }
};
