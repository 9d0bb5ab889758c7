// Random triangles of every raster family drawn by the renderer and by the
// plain reference rasterizer must give the same frame and depth words.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/render/reference_raster.h"
#include "tests/render/render_test_util.h"

namespace {

using reference::Family;
using rendertest::kOpaque, rendertest::kAdd, rendertest::kSub, rendertest::kHalf, rendertest::kMix,
    rendertest::kAddScaled, rendertest::kAlphaMix;

// Not a fill code: the family's list is called directly.
constexpr int kDirectList = 0;

// Compares the renderer with the reference over 97 fixed combinations of family, blend, depth use,
// filter and culling. AllCases builds the list and the single test walks it, with a fresh device
// for each case but one random generator shared by the whole run. The random frame and depth are
// copied to the reference's target before anything is drawn; then both sides draw the same
// vertices and faces. In a case, mode decides how the device draws and family what the reference
// does, so the two must be chosen as a pair.
struct Case {
  Family family;
  int mode;  // renderMode for selected families, kDirectList for the lists called directly
  int blend;
  bool depth;
  int filter;
  bool cull;
};

std::string Name(const Case& c) {
  return "family " + std::to_string(c.family) + " mode " + std::to_string(c.mode) + " blend " +
         std::to_string(c.blend) + (c.depth ? " depth" : " no depth") + " filter " + std::to_string(c.filter) +
         (c.cull ? " cull" : " no cull");
}

// Culling alternates with blend and filter instead of doubling the list: for one blend, flat and
// Gouraud get opposite settings, and so do the two affine filters.
std::vector<Case> AllCases() {
  std::vector<Case> cases;
  const int blends[] = {kOpaque, kAdd, kSub, kHalf, kMix, kAddScaled, kAlphaMix};
  for (int b : blends) {
    for (bool depth : {true, false}) {
      cases.push_back({reference::kFlat, kRenderFlat, b, depth, 0, b % 2 == 0});
      cases.push_back({reference::kGouraud, kRenderGouraud, b, depth, 0, b % 2 == 1});
      for (int f : {0, 1}) cases.push_back({reference::kAffine, kRenderAffine, b, depth, f, (b + f) % 2 == 0});
    }
    for (int f : {0, 1}) {
      cases.push_back({reference::kPerspFloat, kRenderPerspectiveFloat, b, true, f, f == 0});
      cases.push_back({reference::kBump, kRenderBump, b, true, f, f == 1});
    }
  }
  for (int f : {0, 1}) {
    cases.push_back({reference::kPerspInt, kRenderPerspectiveInt, kAdd, true, f, f == 0});
    cases.push_back({reference::kTexGouraud, kRenderTextureGouraud, kSub, true, f, f == 1});
    cases.push_back({reference::kVertexColoured, kDirectList, kOpaque, true, f, f == 0});
  }
  // A second mode checked against the same reference family: kRenderGouraudAlike must give what
  // the reference gives for kGouraud.
  cases.push_back({reference::kGouraud, kRenderGouraudAlike, kAddScaled, true, 0, false});
  cases.push_back({reference::kTexFace, kRenderTextureFace, kSub, true, 0, false});
  cases.push_back({reference::kEnvironment, kRenderEnvironment, kAdd, true, 0, false});
  cases.push_back({reference::kPerspGouraud, kDirectList, kOpaque, true, 0, false});
  cases.push_back({reference::kDecal, kDirectList, kOpaque, true, 0, false});
  cases.push_back({reference::kDecal, kDirectList, kSub, true, 1, true});
  cases.push_back({reference::kSilhouette, kDirectList, kOpaque, false, 0, false});
  return cases;
}

TEST(ReferenceRaster, EveryFamilyMatchesPixelForPixel) {
  // The fixed seed repeats the scenes on each run with the same standard library. As all cases
  // draw from one generator, a case added in the middle changes the scenes of those after it.
  std::mt19937 rng(20240611);
  // Two texture sets: small and narrow, and wider than 256 (more than 8
  // column bits).
  rendertest::RandomTextures small(64, 32, rng), wide(512, 16, rng);
  int caseIndex = 0;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (const Case& c : AllCases()) {
    SCOPED_TRACE(Name(c));
    CRenderDevice d(512, 256);
    d.init();
    d.setFieldOfView(50.0f + 30.0f * unit(rng));
    CMatrix4 view;
    LookAt(view, CVector3(3.0f * unit(rng), 2.0f, -30.0f), CVector3(0.0f, 0.0f, 0.0f), CVector3(0.2f, 1.0f, 0.0f));
    d.viewMatrix = view;
    d.normalMatrix = view;
    // Clearing the translation row leaves the view's rotation alone, so normals turn with the
    // camera but do not shift.
    d.normalMatrix.m[3][0] = d.normalMatrix.m[3][1] = d.normalMatrix.m[3][2] = 0.0f;
    ShadeMaterial m;
    for (uint32_t& e : m.shadeTable) e = static_cast<uint32_t>(rng()) & 0x00FFFFFFu;
    d.setMaterial(m);
    // Far from half of 255, so a blend that swapped the source and destination weights would show.
    int32_t opacity = 77;
    d.setOpacity(&opacity);
    // The texture set follows from the place in the list, even places small and odd ones wide, so
    // inserting one case swaps the set of every later one.
    rendertest::RandomTextures& tex = (caseIndex++ % 2 == 0) ? small : wide;
    d.setTexture(&tex.texture);
    d.setEnvironmentTexture(&tex.environment);
    d.setBumpTexture(&tex.bump);
    d.setCullBackFaces(c.cull ? 1 : 0);

    // Starting frame and depth: random colours, depth empty or random.
    for (int i = 0; i < d.pixelCount; ++i) {
      d.frame().pixels[i] = static_cast<uint32_t>(rng());
      d.depth()[i] = (rng() % 3 == 0) ? 0u : static_cast<uint32_t>(rng()) % 0x0C000000u;
    }
    // Kept apart because both the device's frame and the target are drawn over; the count of
    // changed pixels needs the starting colours.
    const std::vector<uint32_t> initial(d.frame().pixels, d.frame().pixels + d.pixelCount);
    reference::Target target;
    target.frame.assign(d.frame().pixels, d.frame().pixels + d.pixelCount);
    // Takes width + 1 words beyond the last pixel, 131072 + 513 here, so the device's depth buffer
    // must extend that far. Only the first pixelCount words are compared below.
    target.depth.assign(d.depth(), d.depth() + d.pixelCount + d.width + 1);

    std::vector<RenderVertex> vs;
    std::vector<RenderFace> faces;
    const bool decal = c.family == reference::kDecal;
    for (int t = 0; t < 60; ++t) {
      // Mostly in view, some crossing the near plane and the sides.
      const float spread = t % 5 == 0 ? 60.0f : 20.0f;
      const float cx = (unit(rng) - 0.5f) * spread, cy = (unit(rng) - 0.5f) * spread * 0.5f;
      // The camera stands at z = -30, so every seventh triangle is centred about two units ahead
      // of it; with a size of up to 10, a vertex can lie at z = -33, behind the camera.
      const float cz = (t % 7 == 0) ? -28.0f : (unit(rng) - 0.5f) * 20.0f;
      const float size = 2.0f + 8.0f * unit(rng);
      for (int k = 0; k < 3; ++k) vs.push_back(rendertest::RandomVertexNear(rng, cx, cy, cz, size, decal));
      RenderFace f{};
      // Triangles share no vertices: the last one, t = 59, uses 177, 178 and 179.
      f.a = static_cast<uint16_t>(3 * t);
      f.b = static_cast<uint16_t>(3 * t + 1);
      f.c = static_cast<uint16_t>(3 * t + 2);
      // Random rather than computed from the vertices; both sides receive the same face, so they
      // must still agree.
      f.nx = unit(rng) - 0.5f;
      f.ny = unit(rng) - 0.5f;
      f.nz = unit(rng) - 0.5f;
      if (decal && t % 11 == 0) f.nx = 666.0f;
      faces.push_back(f);
    }

    reference::Config config;
    config.family = c.family;
    config.blend = c.blend;
    config.depth = c.depth;
    config.filter = c.filter;
    config.silhouetteColour = 0x00123456u;
    if (c.mode != kDirectList) {
      rendertest::Select(d, c.mode, c.blend, c.filter, c.depth ? kDepthModeTested : rendertest::kDepthModeUntested);
      d.drawTriangles(vs.data(), static_cast<int>(vs.size()), faces.data(), static_cast<int>(faces.size()));
    } else if (c.family == reference::kVertexColoured) {
      rendertest::Select(d, kRenderTextureGouraud, kOpaque, c.filter);
      d.drawVertexColoured(vs.data(), static_cast<int>(vs.size()), faces.data(), static_cast<int>(faces.size()));
    } else if (c.family == reference::kPerspGouraud) {
      d.drawPerspectiveVertexColoured(vs.data(), static_cast<int>(vs.size()), faces.data(),
                                      static_cast<int>(faces.size()));
    } else if (decal) {
      // The inside triangles use the affine span in force.
      rendertest::Select(d, kRenderAffine, c.blend, c.filter);
      // The reference is told the same blend and filter as the affine span just selected, or the
      // inside triangles would differ.
      config.decalInsideBlend = c.blend;
      config.decalInsideFilter = c.filter != 0;
      d.drawProjectedDecal(vs.data(), static_cast<int>(vs.size()), faces.data(), static_cast<int>(faces.size()));
    } else {
      d.drawSilhouette(vs.data(), static_cast<int>(vs.size()), faces.data(), static_cast<int>(faces.size()),
                       config.silhouetteColour);
    }
    // Built after the device's settings are final, since it is handed the device as well as the
    // target.
    reference::Rasterizer ref(d, config, target);
    ref.Draw(vs, faces);

    int frameDiff = 0, depthDiff = 0, changed = 0, firstDiff = -1;
    for (int i = 0; i < d.pixelCount; ++i) {
      if (d.frame().pixels[i] != target.frame[i]) {
        ++frameDiff;
        if (firstDiff < 0) firstDiff = i;
      }
      if (d.depth()[i] != target.depth[i]) ++depthDiff;
    }
    // The comparison must not be vacuous: the drawing changed many pixels.
    for (int i = 0; i < d.pixelCount; ++i) changed += target.frame[i] != initial[i];
    EXPECT_GT(changed, 2000);
    // 512 is the device width given above and must change with it: index 1000 reads as column 488,
    // row 1. firstDiff stays -1 when the frames agree, hence the guards on the lookups.
    EXPECT_EQ(frameDiff, 0) << "first at " << (firstDiff % 512) << "," << (firstDiff / 512) << " got " << std::hex
                            << (firstDiff >= 0 ? d.frame().pixels[firstDiff] : 0) << " want "
                            << (firstDiff >= 0 ? target.frame[firstDiff] : 0);
    EXPECT_EQ(depthDiff, 0);
  }
}

}  // namespace
