// Loading and initialising a mesh of 100,000 faces: the weld, the face
// grouping, the modifier point map and the shared visible edges.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/message_box.h"
#include "scene/null_scene.h"

namespace {

// How the two materials of the grid are laid out over its faces.
enum class MaterialLayout {
  kBands,        // faces of a material together, as exporters write them
  kInterleaved,  // materials 0, 1, 0, 1, ... face after face
};

// A grid of 224 × 224 quads (100,352 faces) over a gentle wave, smooth
// normals, two materials, every edge flagged.
std::vector<uint8_t> GridSceneBytes(MaterialLayout layout) {
  constexpr int kQuads = 224;
  constexpr int kSide = kQuads + 1;
  CNullScene scene;
  scene.addMaterial(std::make_unique<CMaterial>());
  scene.addMaterial(std::make_unique<CMaterial>());
  auto mesh = std::make_unique<CNullMesh>();
  mesh->setName("grid");
  std::vector<CVector3> positions;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      positions.emplace_back(static_cast<float>(x), static_cast<float>(y), std::sin(0.1f * static_cast<float>(x + y)));
  std::vector<MeshFace> faces;
  std::vector<float> normals;
  auto corner = [&](int x, int y) {
    const CVector3& p = positions[static_cast<size_t>(y * kSide + x)];
    const float slope = 0.1f * std::cos(0.1f * static_cast<float>(x + y));
    const CVector3 n(-slope, -slope, 1.0f);
    normals.insert(normals.end(), {n.x, n.y, n.z});
    (void)p;
    return static_cast<uint16_t>(y * kSide + x);
  };
  for (int y = 0; y < kQuads; ++y) {
    for (int x = 0; x < kQuads; ++x) {
      for (int half = 0; half < 2; ++half) {
        const int32_t material = layout == MaterialLayout::kBands ? y / 112 : half;
        MeshFace face;
        face.index[0] = corner(x, y);
        face.index[1] = half == 0 ? corner(x + 1, y) : corner(x + 1, y + 1);
        face.index[2] = half == 0 ? corner(x + 1, y + 1) : corner(x, y + 1);
        face.edge[0] = face.edge[1] = face.edge[2] = 1;
        face.material = material;
        faces.push_back(face);
      }
    }
  }
  mesh->setFilePositions(positions);
  mesh->setFileFaces(faces);
  mesh->setCornerNormals(normals);
  scene.addMesh(std::move(mesh));

  return SaveToBytes([&scene](FileSaver& saver) { scene.Save(saver); }).value();
}

// Counts points through the modifier interface so that init prepares the
// point map.
class PassModifier : public CModifier {
 public:
  PassModifier() : CModifier(kModifierTwist) {}
};

void LoadAndInitGridMesh(benchmark::State& state, MaterialLayout layout) {
  const std::vector<uint8_t> bytes = GridSceneBytes(layout);
  SetMessageBoxSink([](const char*, const char*, MessageBoxIcon) {});
  int vertices = 0;
  for (auto _ : state) {
    CNullScene scene;
    CStream stream;
    stream.SetData(bytes);
    scene.load(stream, "grid.tkf");
    scene.meshes()[0]->addModifier(std::make_unique<PassModifier>());
    scene.init(nullptr);
    vertices = scene.meshes()[0]->vertexCount();
    benchmark::DoNotOptimize(scene.meshes()[0]->edges().data());
  }
  state.counters["faces"] = 100352;
  state.counters["vertices"] = vertices;
}
BENCHMARK_CAPTURE(LoadAndInitGridMesh, bands, MaterialLayout::kBands)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAndInitGridMesh, interleaved, MaterialLayout::kInterleaved)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
