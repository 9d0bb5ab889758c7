/*
 * Checks the order in which a built mesh holds its faces after grouping by material, against a
 * slow model of the swap rule. Both sides turn a list of materials into the file indices of the
 * faces in drawing order: one builds a CNullMesh and reads the indices back from vertex positions,
 * the other carries them along as tags. Random lists of up to 400 faces and three patterns of 6000
 * are compared this way.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/scene/scene_fixture.h"

using namespace scene_test;

namespace {

struct Tagged {
  int32_t material;
  int origin;
};

// The swap rule as it reads, one rescan per position: the order the mesh
// must give.
std::vector<Tagged> PlainSwapRule(std::vector<Tagged> faces) {
  const size_t count = faces.size();
  // Position o pulls a face of its own material into o + 1. The bound adds 3 instead of
  // subtracting it because count is unsigned and may be below 3.
  for (size_t o = 0; o + 3 <= count; ++o) {
    if (faces[o + 1].material == faces[o].material) continue;
    // The scan goes on after a swap, so the last match ends at o + 1 and earlier ones move back.
    // Materials 1, 2, 1, 1 give faces 0, 3, 1, 2 after position 0 and 0, 3, 2, 1 after position 1.
    for (size_t j = o + 2; j < count; ++j) {
      if (faces[j].material == faces[o].material) std::swap(faces[j], faces[o + 1]);
    }
  }
  return faces;
}

// The origin of every face of the built mesh, in drawing order: each face
// has corners of its own at x = its index in the file.
std::vector<int> BuiltOrigins(const std::vector<int32_t>& materials) {
  CNullMesh mesh;
  std::vector<CVector3> positions;
  std::vector<MeshFace> faces;
  for (size_t f = 0; f < materials.size(); ++f) {
    for (int k = 0; k < 3; ++k) positions.emplace_back(static_cast<float>(f), static_cast<float>(k), 0.0f);
    faces.push_back(Face(static_cast<uint16_t>(3 * f), static_cast<uint16_t>(3 * f + 1),
                         static_cast<uint16_t>(3 * f + 2), materials[f]));
  }
  mesh.setFilePositions(positions);
  mesh.setFileFaces(faces);
  mesh.buildVertexBuffer();
  std::vector<int> origins;
  for (const MeshFace& face : mesh.faces()) origins.push_back(static_cast<int>(mesh.vertexPosition(face.index[0]).x));
  return origins;
}

std::vector<int> ReferenceOrigins(const std::vector<int32_t>& materials) {
  std::vector<Tagged> faces;
  for (size_t f = 0; f < materials.size(); ++f) faces.push_back({materials[f], static_cast<int>(f)});
  std::vector<int> origins;
  for (const Tagged& face : PlainSwapRule(std::move(faces))) origins.push_back(face.origin);
  return origins;
}

// Materials drawn from `palette`, each kept for a run of 1 .. maxRun faces.
std::vector<int32_t> RandomMaterials(std::mt19937& random, size_t count, const std::vector<int32_t>& palette,
                                     int maxRun) {
  // The palette must not be empty, or size() - 1 wraps. A value listed twice is drawn twice as
  // often, and neighbouring runs may pick the same material.
  std::uniform_int_distribution<size_t> pick(0, palette.size() - 1);
  std::uniform_int_distribution<int> runLength(1, maxRun);
  std::vector<int32_t> materials;
  while (materials.size() < count) {
    const int32_t material = palette[pick(random)];
    for (int k = runLength(random); k > 0 && materials.size() < count; --k) materials.push_back(material);
  }
  return materials;
}

}  // namespace

TEST(FaceGrouping, GivesTheOrderOfThePlainSwapRule) {
  const std::vector<std::vector<int32_t>> palettes = {
      {0}, {0, 1}, {1, 2, 3}, {-1, 0, 5}, {7, -3, 2, 2, 9, 100000, -1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
  std::mt19937 random(20240611u);
  std::uniform_int_distribution<size_t> size(0, 400);
  for (int round = 0; round < 300; ++round) {
    const std::vector<int32_t>& palette = palettes[static_cast<size_t>(round) % palettes.size()];
    const int maxRun = round % 4 == 0 ? 1 : 1 + round % 9;
    const std::vector<int32_t> materials = RandomMaterials(random, size(random), palette, maxRun);
    ASSERT_EQ(BuiltOrigins(materials), ReferenceOrigins(materials))
        << "round " << round << ", " << materials.size() << " faces";
  }
}

TEST(FaceGrouping, LargeInterleavedAndDistinctMaterials) {
  std::vector<int32_t> interleaved, distinct, halves;
  // 7919 and 6000 share no factor, so the products modulo 6000 reach each material once. The 18000
  // corners still fit 16-bit indices.
  for (int f = 0; f < 6000; ++f) {
    interleaved.push_back(f % 2);
    distinct.push_back((f * 7919) % 6000);  // every face its own material, scattered
    halves.push_back(f < 3000 ? f % 3 : 2 - f % 3);
  }
  for (const auto& [name, materials] :
       {std::pair{"interleaved", interleaved}, std::pair{"distinct", distinct}, std::pair{"mirrored halves", halves}}) {
    EXPECT_EQ(BuiltOrigins(materials), ReferenceOrigins(materials)) << name;
  }
}
