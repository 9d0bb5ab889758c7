// Triangle rasterizer throughput per raster family on the 512 x 256 frame
// with a 256 x 256 texture, in two scenes:
//   grid  - 64 x 32 cells of 8 x 8 pixels, two triangles each (4,096
//           triangles of 32 pixels tiling the frame once), depth-tested;
//   quads - four full-screen quads drawn back to front with the depth test.
// With OSMesa the same scenes are drawn by Mesa's llvmpipe on one thread in
// the same run, so the ratios can be read off one output.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "render/raster.h"
#include "render/render_device.h"

#ifdef TK_HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

namespace {

// Builds a scene in two forms, camera-space vertices with faces for CRenderDevice and projected
// screen vertices for OpenGL, so both renderers draw the same geometry. Register adds a soft case,
// and with OSMesa an llvmpipe case, for every family and scene before main starts. RunSoftware
// sets up a new device on each call, while RunMesa shares one context whose GL state carries over
// and so is set again each time. Both clear the depth inside the timed loop and report coverage
// and nominal rates.
constexpr int kWidth = 512;
constexpr int kHeight = 256;

struct Scene {
  std::vector<RenderVertex> vertices;
  std::vector<RenderFace> faces;
  // Screen-space copies for the GL side: x, y pixels, depth 0..1, u, v, level.
  struct Screen {
    float x, y, depth, u, v, level;
  };
  std::vector<Screen> screen;  // three per triangle, or one per vertex when indexed
  // True when screen runs parallel to vertices and the faces supply the indices; false when screen
  // lists the corners of each triangle in turn.
  bool indexed = false;
};

// A vertex that projects to (sx, sy) at camera depth z on a 90-degree view.
RenderVertex At(float sx, float sy, float z, float u, float v, float level) {
  RenderVertex r{};
  const float focal = kWidth / 2;
  // Undoes the projection x * focal / z + 256: with focal 256, sx = 512 at z = 4 gives x = 4,
  // which projects back to 512. y is turned round because screen rows count downwards.
  r.x = (sx - kWidth / 2) * z / focal;
  r.y = (kHeight / 2 - sy) * z / focal;
  r.z = z;
  r.nz = -1.0f;
  r.u = u;
  r.v = v;
  r.level = level;
  return r;
}

void AddQuad(Scene& s, float x0, float y0, float x1, float y1, float z, float u0, float v0, float u1, float v1) {
  // Taken before the four vertices are added, so the corner numbers in tri count from this quad's
  // first vertex.
  const uint16_t base = static_cast<uint16_t>(s.vertices.size());
  const float levels[4] = {40.0f, 200.0f, 120.0f, 250.0f};
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i) s.vertices.push_back(At(xs[i], ys[i], z, us[i], vs[i], levels[i]));
  // Clockwise on the screen: the front side.
  const uint16_t tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (const auto& t : tri) {
    RenderFace f{};
    f.a = static_cast<uint16_t>(base + t[0]);
    f.b = static_cast<uint16_t>(base + t[1]);
    f.c = static_cast<uint16_t>(base + t[2]);
    f.nz = -1.0f;
    s.faces.push_back(f);
    for (int k = 0; k < 3; ++k) {
      const int i = t[k];
      // Depth 1 - 1/z grows with distance: z = 4 gives 0.75, z = 16 gives 0.9375. z must be at
      // least 1 to stay within 0..1.
      s.screen.push_back({xs[i], ys[i], 1.0f - 1.0f / z, us[i], vs[i], levels[i] / 255.0f});
    }
  }
}

// A mesh grid: 65 x 33 shared vertices, two triangles per cell.
Scene GridScene() {
  Scene s;
  const float levels[4] = {40.0f, 200.0f, 120.0f, 250.0f};
  for (int y = 0; y <= 32; ++y)
    for (int x = 0; x <= 64; ++x) {
      const float sx = static_cast<float>(x * 8), sy = static_cast<float>(y * 8);
      // Levels change from vertex to vertex so that Gouraud shading has something to interpolate.
      // Dividing by 256 maps one texel to one pixel, so the texture repeats twice across the
      // frame.
      s.vertices.push_back(At(sx, sy, 4.0f, sx / 256.0f, sy / 256.0f, levels[(x + y) % 4]));
    }
  for (int cy = 0; cy < 32; ++cy)
    for (int cx = 0; cx < 64; ++cx) {
      // Rows hold 65 vertices, so +1 is the right neighbour, +65 the one below and +66 the
      // diagonal: cell (1, 1) has corners 66, 67, 132 and 131.
      const uint16_t i0 = static_cast<uint16_t>(cy * 65 + cx);
      const uint16_t corner[4] = {i0, static_cast<uint16_t>(i0 + 1), static_cast<uint16_t>(i0 + 66),
                                  static_cast<uint16_t>(i0 + 65)};
      const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};  // clockwise on the screen
      for (const auto& t : tri) {
        RenderFace f{};
        f.a = corner[t[0]];
        f.b = corner[t[1]];
        f.c = corner[t[2]];
        f.nz = -1.0f;
        s.faces.push_back(f);
      }
    }
  for (const RenderVertex& v : s.vertices) {
    const float sx = v.x * (kWidth / 2) / v.z + kWidth / 2, sy = kHeight / 2 - v.y * (kWidth / 2) / v.z;
    s.screen.push_back({sx, sy, 1.0f - 1.0f / v.z, v.u, v.v, v.level / 255.0f});
  }
  s.indexed = true;
  return s;
}

Scene QuadScene() {
  Scene s;
  const float depths[4] = {16.0f, 12.0f, 8.0f, 4.0f};  // back to front
  // Each quad lies nearer than the one before, so the depth test rejects none of them and each
  // pixel is written four times.
  for (float z : depths) AddQuad(s, 0.0f, 0.0f, kWidth, kHeight, z, 0.0f, 0.0f, 2.0f, 1.0f);
  return s;
}

struct Family {
  const char* name;
  int mode;
  int bilinear;
};
const Family kFamilies[] = {
    {"flat", kRenderFlat, 0},
    {"gouraud", kRenderGouraud, 0},
    {"affine_point", kRenderAffine, 0},
    {"affine_bilinear", kRenderAffine, 1},
    {"persp_int_point", kRenderPerspectiveInt, 0},
    {"persp_int_bilinear", kRenderPerspectiveInt, 1},
    {"persp_float_point", kRenderPerspectiveFloat, 0},
    {"persp_float_bilinear", kRenderPerspectiveFloat, 1},
};

CTexture& SharedTexture() {
  static CTexture texture(256, 256);
  static bool filled = false;
  if (!filled) {
    std::mt19937 rng(7);
    for (int i = 0; i < 256 * 256; ++i) texture.pixels[i] = static_cast<uint32_t>(rng());
    texture.BuildGuardRow();
    filled = true;
  }
  return texture;
}

// Share of the frame's pixels that were drawn (both sides must draw the scene).
double Coverage(const uint32_t* pixels) {
  int drawn = 0;
  // Relies on the frame having been cleared to 0; a drawn pixel whose value is 0 counts as not
  // drawn.
  for (int i = 0; i < kWidth * kHeight; ++i) drawn += pixels[i] != 0;
  return static_cast<double>(drawn) / (kWidth * kHeight);
}

void RunSoftware(benchmark::State& state, const Family& family, bool grid) {
  Scene scene = grid ? GridScene() : QuadScene();
  CRenderDevice device(kWidth, kHeight);
  device.init();
  device.setFieldOfView(90.0f);
  // Fixes both focal lengths at 256, the value At assumes, after the field of view has been set.
  device.focalX = device.focalY = kWidth / 2;
  ShadeMaterial material;
  material.buildShadeTable();
  device.setMaterial(material);
  device.setTexture(&SharedTexture());
  int32_t mode = family.mode, filter = family.bilinear, blend = raster::kOpaque;
  device.setRenderMode(&mode);
  device.setBilinear(&filter);
  device.setBlendMode(&blend);
  device.setCullBackFaces(1);
  device.selectRasterFunctions();
  // The colour is cleared once, since every pass draws the same picture; the depth has to be
  // cleared before each pass.
  device.clear(0);
  for (auto _ : state) {
    device.clearDepth();
    device.drawTriangles(scene.vertices.data(), static_cast<int>(scene.vertices.size()), scene.faces.data(),
                         static_cast<int>(scene.faces.size()));
    benchmark::DoNotOptimize(device.frame().pixels[1000]);
  }
  state.counters["coverage"] = Coverage(device.frame().pixels);
  const double triangles = static_cast<double>(scene.faces.size());
  // Nominal count from the scene's geometry: 131,072 pixels for the grid and four times that,
  // 524,288, for the quads.
  const double pixels = grid ? kWidth * kHeight : 4.0 * kWidth * kHeight;
  state.counters["triangles/s"] =
      benchmark::Counter(triangles * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

#ifdef TK_HAVE_OSMESA
// One llvmpipe context for the whole run, on one thread.
struct MesaContext {
  OSMesaContext context = nullptr;
  std::vector<uint32_t> buffer;
  GLuint texture = 0;
  MesaContext() {
    // Must be set before the context is created, because llvmpipe reads it then; 0 means no worker
    // threads, so drawing stays on the calling thread.
    setenv("LP_NUM_THREADS", "0", 1);
    context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
    // Mesa draws straight into this memory, so it is sized before OSMesaMakeCurrent and must not
    // be resized while the context is in use.
    buffer.assign(kWidth * kHeight, 0);
    if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
      context = nullptr;
      return;
    }
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, -1, 1);  // eye z = 1 - 2 depth gives window depth = depth
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, SharedTexture().pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  }
  ~MesaContext() {
    if (context) OSMesaDestroyContext(context);
  }
};

MesaContext& Mesa() {
  static MesaContext mesa;
  return mesa;
}

void RunMesa(benchmark::State& state, const Family& family, bool grid) {
  MesaContext& mesa = Mesa();
  if (!mesa.context) {
    state.SkipWithError("OSMesa context not available");
    return;
  }
  Scene scene = grid ? GridScene() : QuadScene();
  std::vector<float> xyz, uv, colour;
  for (const Scene::Screen& s : scene.screen) {
    // Depth 0.75 becomes eye z -0.5. w stays 1, so GL interpolates linearly on the screen, which
    // here equals the perspective-correct result because each triangle lies at a single camera
    // depth.
    xyz.insert(xyz.end(), {s.x, s.y, 1.0f - 2.0f * s.depth});
    uv.insert(uv.end(), {s.u, s.v});
    colour.insert(colour.end(), {s.level, s.level * 0.8f, s.level * 0.6f, 1.0f});
  }
  // Depends on the untextured modes having smaller values than kRenderAffine.
  const bool textured = family.mode >= kRenderAffine;
  glShadeModel(family.mode == kRenderFlat ? GL_FLAT : GL_SMOOTH);
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    const GLint f = family.bilinear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    // Texels replace the vertex colour, so the levels show only in the untextured cases.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, xyz.data());
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_FLOAT, 0, colour.data());
  if (textured) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  std::vector<GLushort> indices;
  for (const RenderFace& f : scene.faces) indices.insert(indices.end(), {f.a, f.b, f.c});
  const GLsizei count = static_cast<GLsizei>(scene.indexed ? indices.size() : scene.screen.size());
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  for (auto _ : state) {
    // Without this the second pass would fail GL_LESS against the depths left by the first, and
    // only rejected pixels would be timed.
    glClear(GL_DEPTH_BUFFER_BIT);
    if (scene.indexed)
      glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices.data());
    else
      glDrawArrays(GL_TRIANGLES, 0, count);
    // Waits for the drawing to complete, so its cost falls inside the iteration.
    glFinish();
  }
  state.counters["coverage"] = Coverage(mesa.buffer.data());
  const double triangles = static_cast<double>(scene.faces.size());
  const double pixels = grid ? kWidth * kHeight : 4.0 * kWidth * kHeight;
  state.counters["triangles/s"] =
      benchmark::Counter(triangles * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
#endif

int Register() {
  for (const Family& f : kFamilies) {
    for (bool grid : {true, false}) {
      const std::string scene = grid ? "grid" : "quads";
      // The callbacks run after Register has returned, so they hold copies of the family and the
      // scene choice.
      benchmark::RegisterBenchmark(("soft/" + scene + "/" + f.name).c_str(),
                                   [f, grid](benchmark::State& s) { RunSoftware(s, f, grid); });
#ifdef TK_HAVE_OSMESA
      benchmark::RegisterBenchmark(("llvmpipe/" + scene + "/" + f.name).c_str(),
                                   [f, grid](benchmark::State& s) { RunMesa(s, f, grid); });
#endif
    }
  }
  return 0;
}
// The initialiser is there for its side effect: it runs Register before main.
const int kRegistered = Register();

}  // namespace

BENCHMARK_MAIN();
