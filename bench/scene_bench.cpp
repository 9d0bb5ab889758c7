// One frame of a TKF scene: 20 grids of 1,000 textured, Gouraud-lit
// triangles each (20,000 in all) on a 512 x 256 device, with a spot light
// whose projected shadow falls on every grid; and the same kind of scene of
// 50 grids of 20,000 triangles (1,000,000), without the shadow, for the
// threads. With OSMesa the same
// triangles (the frame's own camera-space vertices, light levels and
// texture coordinates) are drawn by Mesa's llvmpipe on one thread in the
// same run, and the ratio is printed at the end.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "render/render_device.h"
#include "render_scene/soft_mesh.h"
#include "render_scene/soft_scene.h"
#include "scene/null_scene.h"
#include "scene/scene_authoring.h"

#ifdef TK_HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 256;
// Grids across and down, and quads across and down each grid.
struct Layout {
  int gridsX, gridsY, columns, rows;
};
constexpr Layout kScene{5, 4, 25, 20};       // 20 x 1,000 triangles
constexpr Layout kMillion{10, 5, 100, 100};  // 50 x 20,000 triangles

// The texture is written on the first call only; the static keeps the path, so later calls touch
// no file. The path comes back even when the file can't be opened for writing.
std::string TexturePath() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "tk_scene_bench.tga").string();
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 2;
    tga[12] = 0;
    // Sizes are stored low byte first: 0 then 1 gives 0 + 1 * 256 = 256.
    tga[13] = 1;  // 256
    tga[14] = 0;
    tga[15] = 1;
    tga[16] = 24;
    tga[17] = 0x20;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        // Bit 4 of x and y makes squares of 16 pixels: (16, 0) gives 1 ^ 0, so 40, and (16, 16)
        // gives 1 ^ 1, so 200. The other two bytes ramp with x and y, so a misplaced texel shows.
        const bool on = ((x >> 4) ^ (y >> 4)) & 1;
        tga.insert(tga.end(), {static_cast<uint8_t>(on ? 40 : 200), static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
      }
    FILE* f = std::fopen(p.c_str(), "wb");
    if (f) {
      std::fwrite(tga.data(), 1, tga.size(), f);
      std::fclose(f);
    }
    return p;
  }();
  return path;
}

std::unique_ptr<CMesh> Grid(int gx, int gy, const Layout& layout) {
  const int columns = layout.columns, rows = layout.rows;
  // One grid near the middle casts: integer division picks (2, 1) of the 5 x 4 layout and (5, 1)
  // of the 10 x 5 one.
  const bool caster = gx == layout.gridsX / 2 && gy == layout.gridsY / 2 - 1;
  // The grids tile a 200 x 120 area centred on the origin; in the 5 x 4 layout each is 40 wide and
  // 30 high.
  const float width = 200.0f / static_cast<float>(layout.gridsX), height = 120.0f / static_cast<float>(layout.gridsY);
  CMeshBuilder b;
  const float x0 = -100.0f + width * static_cast<float>(gx), y0 = -60.0f + height * static_cast<float>(gy);
  std::vector<MeshCorner> points;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      const float x = x0 + width * static_cast<float>(c) / columns, y = y0 + height * static_cast<float>(r) / rows;
      // The wave stays within 3 units either way, so the caster (-3 to 3) lies between the light
      // at z -40 and the other grids (22 to 28) and never cuts through them.
      const float z = (caster ? 0.0f : 25.0f) + 3.0f * sinf(x * 0.2f) * cosf(y * 0.15f);
      MeshCorner corner;
      corner.point = b.point(CVector3(x, y, z));
      // A smooth normal per position: the same at every corner, so the grid welds.
      const float nx = 0.3f * sinf(x * 0.2f), ny = 0.3f * cosf(y * 0.15f);
      // The 1.0f under the root keeps the length at 1 or more, so the divisions below can't hit
      // zero.
      const float length = sqrtf(nx * nx + ny * ny + 1.0f);
      corner.normal = CVector3(nx / length, ny / length, -1.0f / length);
      corner.u = static_cast<float>(c) / columns;
      corner.v = static_cast<float>(r) / rows;
      points.push_back(corner);
    }
  const CVector3 facing(0, 0, -1);
  const uint8_t hidden[3] = {0, 0, 0};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // Points lie row by row, columns + 1 to a row. With 25 columns, r = 1 and c = 2 give p0 =
      // 28, p1 = 54, p2 = 55 and p3 = 29.
      const size_t p0 = static_cast<size_t>(r * (columns + 1) + c);
      const size_t p1 = p0 + columns + 1, p2 = p1 + 1, p3 = p0 + 1;
      // Both halves share the diagonal p0-p2 and run the same way round, so the quad faces one
      // side as a whole.
      b.triangle(points[p0], points[p1], points[p2], facing, 0, hidden);
      b.triangle(points[p0], points[p2], points[p3], facing, 0, hidden);
    }
  auto mesh = b.build("grid" + std::to_string(gy * layout.gridsX + gx), kFormatNormalUV);
  // Only the caster has the first byte set; the second is set on every grid.
  mesh->setShadowBytes(caster ? 1 : 0, 1);
  return mesh;
}

// The scene written with Save and read back, as a player reads a file.
std::unique_ptr<CSoftScene> BuildScene(const Layout& layout) {
  CNullScene data;
  auto material = std::make_unique<CMaterial>();
  MaterialHeader h;
  h.diffuse.r = h.diffuse.g = h.diffuse.b = 0.9f;
  h.ambient.r = h.ambient.g = h.ambient.b = 0.1f;
  h.specular.r = h.specular.g = h.specular.b = 0.3f;
  h.shininess = 0.6f;
  material->setHeader(h);
  auto map = material->createMap();
  map->setKind(kMapDiffuse);
  map->setFileName(TexturePath());
  material->addMap(std::move(map));
  material->setShading(ShadingBlock{0, 0, 2});  // texture x Gouraud, point sampled
  data.addMaterial(std::move(material));
  for (int gy = 0; gy < layout.gridsY; ++gy)
    for (int gx = 0; gx < layout.gridsX; ++gx) data.addMesh(Grid(gx, gy, layout));
  auto light = std::make_unique<CLight>();
  light->setName("spot");
  light->setLightType(kLightShadowSpot);
  light->setIntensity(0.8f);
  auto target = std::make_unique<CSceneObject>();
  target->setName("spot target");
  light->setTarget(std::move(target));
  data.addLight(std::move(light));
  // Nodes pose objects by name, so these two names must match those given to the light and its
  // target above.
  data.addNode(MakePosedNode("spot", kNodeLight, CVector3(30, 20, -40)));
  data.addNode(MakePosedNode("spot target", kNodeLightTarget, CVector3(0, 0, 25)));
  const std::vector<uint8_t> bytes = SaveToBytes([&data](FileSaver& saver) { data.Save(saver); }).value();
  auto scene = std::make_unique<CSoftScene>();
  CStream stream;
  stream.SetData(bytes);
  // A failed load gives null, which the benchmarks test before they draw a frame.
  if (scene->load(stream, "bench.tkf") != 0) return nullptr;
  return scene;
}

// The scene is initialised with the device's address, so the device is declared first and
// destroyed last.
struct Fixture {
  explicit Fixture(const Layout& layout = kScene) : device(kWidth, kHeight) {
    device.init();
    // Turns radians into degrees: 0.31831014 is about 1 / pi, so 1 radian becomes about 57.3.
    device.setFieldOfView(kDefaultCameraFieldOfView * 0.31831014f * 180.0f);
    scene = BuildScene(layout);
    if (scene) scene->init(&device);
  }
  // Needs a loaded scene. Colour and depth are cleared first, or the depths of the previous frame
  // would decide which pixels this one may draw.
  void Frame() {
    device.clear(0);
    device.clearDepth();
    scene->update(0.0f);
    scene->render(&device);
  }
  CRenderDevice device;
  std::unique_ptr<CSoftScene> scene;
};

// Built on first use and kept until exit, so repeated runs of a benchmark don't rebuild the scene.
// SoftFrame and MesaFrame share it, and whatever one changes must be put back.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

int TriangleCount(const CSoftScene& scene) {
  int n = 0;
  for (const auto& mesh : scene.meshes()) n += mesh->faceCount();
  return n;
}

// Kept apart from Shared, so the million triangles are built only when their benchmark runs.
Fixture& SharedMillion() {
  static Fixture fixture(kMillion);
  return fixture;
}

void SoftFrameOf(benchmark::State& state, Fixture& f, bool shadows) {
  if (!f.scene) {
    state.SkipWithError("scene did not load");
    return;
  }
  auto* light = f.scene->lights().front().get();
  // The light belongs to the shared fixture: its intensity is saved here and written back with the
  // shadow type after the loop, so the next benchmark starts from the same light.
  const float density = light->intensity();
  if (!shadows) light->setLightType(kLightTargeted);  // keeps its projector, casts nothing
  for (auto _ : state) {
    f.Frame();
    benchmark::DoNotOptimize(f.device.frame().pixels[1000]);
  }
  light->setLightType(kLightShadowSpot);
  light->setIntensity(density);
  state.counters["triangles"] = TriangleCount(*f.scene);
}

void SoftFrame(benchmark::State& state, bool shadows) { SoftFrameOf(state, Shared(), shadows); }
void SoftFrameMillion(benchmark::State& state) { SoftFrameOf(state, SharedMillion(), false); }

#ifdef TK_HAVE_OSMESA
void MesaFrame(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.scene) {
    state.SkipWithError("scene did not load");
    return;
  }
  f.Frame();  // leaves every vertex's camera position and light level in place
  // Must come before the context is created, because llvmpipe reads the variable when it starts
  // up; 0 makes it rasterise on the calling thread.
  setenv("LP_NUM_THREADS", "0", 1);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
  std::vector<uint32_t> buffer(kWidth * kHeight, 0);
  if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
    state.SkipWithError("OSMesa context not available");
    return;
  }
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Vertices arrive already projected to pixels, so one unit is one pixel; bottom and top are
  // swapped to make y grow downwards as on the device.
  glOrtho(0, kWidth, kHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  CTexture texture;
  texture.Load(TexturePath().c_str());
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture.width, texture.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, texture.pixels);
  // The default minifying filter needs mipmaps; with only level 0 loaded the texture would be
  // incomplete and not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glShadeModel(GL_SMOOTH);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  std::vector<float> xyz, uv, colour;
  std::vector<GLuint> indices;
  for (const auto& entry : f.scene->meshes()) {
    const auto& mesh = static_cast<const CSoftMesh&>(*entry);
    // Face indices count from 0 within each mesh, so they are shifted by the vertices already
    // gathered: 1,638 floats make a base of 546. It must be taken before this mesh's vertices are
    // added.
    const GLuint base = static_cast<GLuint>(xyz.size() / 3);
    for (const RenderVertex& v : mesh.renderVertices()) {
      // Projection by hand, for vertices in front of the camera. glOrtho negates z, so the window
      // depth comes out as 1 - w: cz = 2 gives 0.5 and cz = 4 gives 0.75, and GL_LESS keeps the
      // nearer one.
      const float w = 1.0f / v.cz;
      xyz.insert(xyz.end(), {f.device.focalX * v.cx * w + f.device.centreX,
                             f.device.centreY - f.device.focalY * v.cy * w, 1.0f - 2.0f * (1.0f - w)});
      uv.insert(uv.end(), {v.u, v.v});
      const float level = v.level / 255.0f;
      colour.insert(colour.end(), {level, level, level, 1.0f});
    }
    for (const RenderFace& face : mesh.renderFaces())
      indices.insert(indices.end(), {base + face.a, base + face.b, base + face.c});
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  // GL keeps the pointer and reads the array at draw time, so the vectors must not grow or go away
  // until the loop is done.
  glVertexPointer(3, GL_FLOAT, 0, xyz.data());
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_FLOAT, 0, colour.data());
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    // Waits for the drawing to end, so that its whole cost falls inside the timed iteration.
    glFinish();
  }
  state.counters["triangles"] = static_cast<double>(indices.size() / 3);
  glDeleteTextures(1, &name);
  OSMesaDestroyContext(context);
}
#endif

}  // namespace

// The function and capture names form "SoftFrame/with_shadows", the key main looks up; rename both
// together.
BENCHMARK_CAPTURE(SoftFrame, with_shadows, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SoftFrame, without_shadows, false)->Unit(benchmark::kMillisecond);
BENCHMARK(SoftFrameMillion)->Unit(benchmark::kMillisecond);
#ifdef TK_HAVE_OSMESA
BENCHMARK(MesaFrame)->Unit(benchmark::kMillisecond);
#endif

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  const auto mesa = t.find("MesaFrame");
  // Without a Mesa time, as when OSMesa is not built in or a filter leaves it out, no ratio is
  // printed.
  if (mesa != t.end())
    for (const char* name : {"SoftFrame/with_shadows", "SoftFrame/without_shadows"}) {
      const auto soft = t.find(name);
      // Above 1 the soft renderer is the slower: 12 against 4 prints 3.00.
      if (soft != t.end()) std::printf("%s / llvmpipe: %.2f\n", name, soft->second / mesa->second);
    }
  benchmark::Shutdown();
  return 0;
}
