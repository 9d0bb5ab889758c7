// The render device's state, lighting, projection set-up and buffers.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/render/render_test_util.h"

namespace {

using rendertest::MakeDevice;

TEST(RenderDevice, NewDeviceAfterInit) {
  CRenderDevice d(512, 256);
  d.init();
  EXPECT_EQ(d.pixelCount, 512 * 256);
  EXPECT_EQ(d.centreX, 256);
  EXPECT_EQ(d.centreY, 128);
  EXPECT_EQ(d.frame().width, 512);
  EXPECT_EQ(d.frame().height, 256);
  EXPECT_EQ(d.renderMode, kRenderFlat);
  EXPECT_EQ(d.blendMode, raster::kOpaque);
  EXPECT_EQ(d.cullBackFaces, 1);
  EXPECT_EQ(d.bilinear, 0);
  EXPECT_EQ(d.depthMode, kDepthModeTested);
  EXPECT_EQ(d.ambientLevel, 20);
  EXPECT_EQ(d.diffuseLevel, 190);
  EXPECT_FLOAT_EQ(d.diffuseExtra, 20.8f);
  for (int i = 0; i < d.pixelCount; ++i) ASSERT_EQ(d.depth()[i], 0u) << i;
  // Light direction: (-30, -100, -100) normalised.
  const float len = sqrtf(30.0f * 30.0f + 100.0f * 100.0f + 100.0f * 100.0f);
  EXPECT_FLOAT_EQ(d.lightDirection.x, -30.0f / len);
  EXPECT_FLOAT_EQ(d.lightDirection.z, -100.0f / len);
  // The constructor's material defaults.
  EXPECT_EQ(d.material.diffuse[0], 120.0f);
  EXPECT_EQ(d.material.specular[2], 255.0f);
  EXPECT_EQ(d.material.power, 15.0f);
  EXPECT_TRUE(d.lights().empty());
}

TEST(RenderDevice, OpacityIsClamped) {
  CRenderDevice d(16, 16);
  const struct { int32_t in, stored; } cases[] = {{300, 255}, {-5, 0}, {255, 255}, {0, 0}, {128, 128}};
  for (const auto& c : cases) {
    d.setOpacity(&c.in);
    EXPECT_EQ(d.opacity, c.stored) << c.in;
  }
}

TEST(RenderDevice, LightListRules) {
  CRenderDevice d(16, 16);
  DeviceLight a, b, c;
  a.range = 1.0f;
  b.range = 2.0f;
  c.range = 3.0f;
  d.setLight(3, &a);  // past the end: appended as element 0
  ASSERT_EQ(d.lights().size(), 1u);
  EXPECT_EQ(d.lights()[0].range, 1.0f);
  d.setLight(8, &b);  // outside 0..7
  d.setLight(-1, &b);
  EXPECT_EQ(d.lights().size(), 1u);
  d.setLight(5, &b);  // appended as element 1
  ASSERT_EQ(d.lights().size(), 2u);
  d.setLight(1, &c);  // replaces element 1
  EXPECT_EQ(d.lights()[1].range, 3.0f);
  d.setLight(4, nullptr);  // not in the list: nothing
  EXPECT_EQ(d.lights().size(), 2u);
  d.setLight(0, nullptr);  // removed; the former element 1 moves down
  ASSERT_EQ(d.lights().size(), 1u);
  EXPECT_EQ(d.lights()[0].range, 3.0f);
}

TEST(RenderDevice, LightSpotValues) {
  CRenderDevice d(16, 16);
  d.init();
  auto at = [&](int i, int j) { return d.lightSpot[static_cast<size_t>((j + 128) * 256 + (i + 128))]; };
  EXPECT_EQ(at(0, 0), 255);
  EXPECT_EQ(at(100, 0), 42);  // trunc((cos(2.3271058) + 1) * 135)
  EXPECT_EQ(at(0, -100), 42);
  EXPECT_EQ(at(127, 70), 0);  // distance above 135
  EXPECT_EQ(at(-128, -128), 0);
  // (120, 64) lies at distance 136 exactly; (90, 90) at 127 is still lit.
  EXPECT_EQ(at(120, 64), 0);
  EXPECT_GT(at(90, 90), 0);
}

TEST(RenderDevice, FieldOfViewNinety) {
  CRenderDevice d(512, 256);
  d.init();
  d.setFieldOfView(90.0f);
  EXPECT_NEAR(d.focalX, 256.0f, 0.001f);
  EXPECT_NEAR(d.focalY, 256.0f, 0.001f);
  const float ax = atanf(256.0f / d.focalX) - 0.001f;
  const float ay = atanf(128.0f / d.focalY) - 0.001f;
  const float want[5][4] = {{0, 0, 1, -2},
                            {-cosf(ax), 0, sinf(ax), 0},
                            {0, cosf(ay), sinf(ay), 0},
                            {0, -cosf(ay), sinf(ay), 0},
                            {cosf(ax), 0, sinf(ax), 0}};
  for (int p = 0; p < 5; ++p)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(d.clipPlanes[p][k], want[p][k]) << p << "," << k;
  // A square device: the vertical focal length is twice the horizontal one.
  CRenderDevice s(256, 256);
  s.init();
  s.setFieldOfView(90.0f);
  EXPECT_NEAR(s.focalY, 2.0f * s.focalX, 0.001f);
}

TEST(RenderDevice, FaceAndVertexLevels) {
  CRenderDevice d(16, 16);
  d.init();
  const CVector3 L = d.lightDirection;
  EXPECT_EQ(d.faceLevel(CVector3(-L.x, -L.y, -L.z)), 20);
  EXPECT_EQ(d.faceLevel(L), 230);

  RenderVertex v[2]{};
  v[0].rx = L.x;
  v[0].ry = L.y;
  v[0].rz = L.z;
  v[1].rx = -L.x;
  v[1].ry = -L.y;
  v[1].rz = -L.z;
  d.vertexLevels(v, 2);
  EXPECT_NEAR(v[0].level, 230.8f, 0.001f);  // not truncated
  EXPECT_EQ(v[1].level, 20.0f);

  // With a point light registered the levels are left alone.
  DeviceLight light;
  d.setLight(0, &light);
  v[0].level = 7.0f;
  d.vertexLevels(v, 2);
  EXPECT_EQ(v[0].level, 7.0f);
}

TEST(RenderDevice, PointLightLevels) {
  CRenderDevice d(16, 16);
  d.init();
  RenderVertex v[3]{};
  for (RenderVertex& r : v) {
    r.nz = 1.0f;
    r.level = -1.0f;
  }
  v[1].nz = -1.0f;  // faces away from the light
  v[2].x = 100.0f;  // out of range
  d.pointLightLevels(v, 3);
  EXPECT_EQ(v[0].level, -1.0f);  // no lights: nothing written

  DeviceLight light;
  light.type = 1;
  light.position = CVector3(0.0f, 0.0f, 5.0f);
  light.range = 10.0f;
  light.attenuation0 = 2.0f;  // fall-off exponent
  DeviceLight spot = light;
  spot.type = 2;  // contributes nothing
  d.setLight(0, &light);
  d.setLight(1, &spot);
  // The mesh is moved by +1 on z: the light sits 4 units above vertex 0.
  d.lightMatrix.m[3][2] = 1.0f;
  d.pointLightLevels(v, 3);
  const float expected = (1.0f - powf(4.0f / 10.0f, 2.0f)) * 1.0f * 255.0f + 2.0f;
  EXPECT_FLOAT_EQ(v[0].level, expected);
  EXPECT_FLOAT_EQ(v[1].level, 2.0f);
  EXPECT_FLOAT_EQ(v[2].level, 2.0f);
  EXPECT_FLOAT_EQ(d.lightPositions[0].z, 4.0f);
}

TEST(RenderDevice, ShadeTableRamp) {
  ShadeMaterial m;  // diffuse 120, ambient 0, specular 255, power 15
  m.buildShadeTable();
  EXPECT_EQ(m.shadeTable[0], 0u);             // light at a right angle
  EXPECT_EQ(m.shadeTable[255], 0x00FFFFFFu);  // specular saturates
  for (int i = 1; i < 256; ++i) EXPECT_GE(m.shadeTable[i] & 0xFF, m.shadeTable[i - 1] & 0xFF) << i;
  ShadeMaterial red;
  red.diffuse[0] = 200.0f;
  red.diffuse[1] = red.diffuse[2] = 0.0f;
  red.specular[0] = red.specular[1] = red.specular[2] = 0.0f;
  red.ambient[2] = 10.0f;
  red.buildShadeTable();
  EXPECT_EQ(red.shadeTable[0], 10u);           // ambient blue alone
  EXPECT_EQ(red.shadeTable[255] >> 16, 200u);  // the angle has reached 0 in float
  EXPECT_EQ(red.shadeTable[255] & 0xFF00FF00u, 0u);
}

TEST(RenderDevice, TextureDerivedValues) {
  CRenderDevice d(16, 16);
  CTexture t(256, 128);
  d.setTexture(&t);
  EXPECT_EQ(d.maskU, 255);
  EXPECT_EQ(d.maskV, 127 << 8);
  EXPECT_EQ(d.shiftU, 16);
  EXPECT_EQ(d.shiftV, 56 - 7 - 8);
}

// bind gives the same device as the setters one by one and a selection;
// what the state leaves empty stays as the device had it.
TEST(RenderDevice, BindRunsTheSettersAndTheSelection) {
  CTexture texture(64, 32), environment(16, 16);
  CBumpTexture bump;
  ShadeMaterial material;
  material.diffuse[0] = 7.0f;
  RasterState state;
  state.material = &material;
  state.texture = &texture;
  state.environmentTexture = &environment;
  state.bumpTexture = &bump;
  state.cullBackFaces = 0;
  state.renderMode = kRenderTextureFace;
  state.blendMode = raster::kMix;
  state.opacity = 300;
  state.bilinear = 1;
  state.depthMode = 0;

  CRenderDevice bound(16, 16), set(16, 16);
  bound.init();
  set.init();
  bound.bind(state);
  set.setMaterial(material);
  set.setTexture(&texture);
  set.setEnvironmentTexture(&environment);
  set.setBumpTexture(&bump);
  set.setCullBackFaces(0);
  set.setRenderMode(&*state.renderMode);
  set.setBlendMode(&*state.blendMode);
  set.setOpacity(&*state.opacity);
  set.setBilinear(&*state.bilinear);
  set.setDepthMode(0);
  set.selectRasterFunctions();
  EXPECT_EQ(bound.material.diffuse[0], 7.0f);
  EXPECT_EQ(bound.texture1, &texture);
  EXPECT_EQ(bound.maskV, set.maskV);
  EXPECT_EQ(bound.texture2, &environment);
  EXPECT_EQ(bound.bumpTexture, &bump);
  EXPECT_EQ(bound.cullBackFaces, 0);
  EXPECT_EQ(bound.renderMode, kRenderTextureFace);
  EXPECT_EQ(bound.blendMode, raster::kMix);
  EXPECT_EQ(bound.opacity, 255);
  EXPECT_EQ(bound.bilinear, 1);
  EXPECT_EQ(bound.depthMode, 0);
  EXPECT_EQ(bound.triangleList(), set.triangleList());
  for (int slot = 0; slot < kSlotCount; ++slot)
    EXPECT_EQ(bound.span(RasterSlot(slot)), set.span(RasterSlot(slot))) << slot;

  // An empty state keeps every value and selects for them.
  CRenderDevice kept(16, 16);
  kept.init();
  kept.renderMode = kRenderAffine;
  kept.opacity = 77;
  const TriangleListFn before = kept.triangleList();
  kept.bind(RasterState{});
  EXPECT_EQ(kept.renderMode, kRenderAffine);
  EXPECT_EQ(kept.opacity, 77);
  EXPECT_EQ(kept.cullBackFaces, 1);
  EXPECT_NE(kept.triangleList(), before);
}

TEST(RenderDevice, ViewMatrixGuardRestoresTheViewOnLeaving) {
  CRenderDevice d(16, 16);
  d.viewMatrix.m[3][2] = 5.0f;
  {
    const ViewMatrixGuard guard(d);
    d.viewMatrix.m[3][2] = -1.0f;
    d.viewMatrix.m[0][1] = 2.0f;
    EXPECT_EQ(guard.saved().m[3][2], 5.0f);
  }
  EXPECT_EQ(d.viewMatrix.m[3][2], 5.0f);
  EXPECT_EQ(d.viewMatrix.m[0][1], 0.0f);
}

TEST(RenderDevice, ClearBorder) {
  CRenderDevice d(512, 256);
  d.init();
  d.clear(0xFFFFFFFFu);
  EXPECT_EQ(d.clearBorder(), 0);
  for (int x = 0; x < 512; ++x) {
    EXPECT_EQ(rendertest::Pixel(d, x, 0), 0u);
    EXPECT_EQ(rendertest::Pixel(d, x, 255), 0u);
  }
  for (int y = 0; y < 256; ++y) EXPECT_EQ(rendertest::Pixel(d, 0, y), 0u);
  EXPECT_EQ(rendertest::Pixel(d, 511, 100), 0xFFFFFFFFu);
  EXPECT_EQ(rendertest::Pixel(d, 1, 1), 0xFFFFFFFFu);
}

TEST(RenderDevice, ExternalPixelsAreDrawnIntoAndNotFreed) {
  std::vector<uint32_t> memory(64 * 32 + 64, 0x12345678u);
  {
    CRenderDevice d(64, 32);
    d.init();
    d.useExternalPixels();
    d.setPixels(memory.data());
    d.clear(0xAABBCCDDu);
    EXPECT_EQ(d.frame().pixels, memory.data());
    ShadeMaterial m = rendertest::GreyRamp();
    d.setMaterial(m);
    d.setFieldOfView(90.0f);
    RenderVertex v[3] = {rendertest::At(d, 4, 4, 4), rendertest::At(d, 30, 4, 4), rendertest::At(d, 4, 30, 4)};
    RenderFace f[1] = {rendertest::Face(0, 1, 2)};
    d.drawTriangles(v, 3, f, 1);
    EXPECT_NE(memory[10 * 64 + 10], 0xAABBCCDDu);
  }
  // The device is gone; the memory is intact and still ours (a sanitizer
  // build would report a free of it).
  EXPECT_EQ(memory[0], 0xAABBCCDDu);
  EXPECT_EQ(memory[64 * 32], 0x12345678u);
}

TEST(RenderDevice, ProjectToTexCoords) {
  CRenderDevice d(512, 256);
  d.init();
  d.setFieldOfView(90.0f);
  RenderVertex v[2]{};
  v[0].x = 2.0f;
  v[0].y = 1.0f;
  v[0].z = 4.0f;
  v[1].z = -1.0f;
  v[1].u = v[1].v = v[1].level = 9.0f;
  d.projectToTexCoords(v, 2, nullptr, 0);
  const float w = 0.25f;
  EXPECT_FLOAT_EQ(v[0].u, (d.focalX * 2.0f * w + 256.0f) / 512.0f);
  EXPECT_FLOAT_EQ(v[0].v, (128.0f - d.focalY * 1.0f * w) / 256.0f);
  EXPECT_FLOAT_EQ(v[0].level, w);
  EXPECT_FLOAT_EQ(v[1].cz, 0.0001f);
  EXPECT_EQ(v[1].u, 0.0f);
  EXPECT_EQ(v[1].v, 0.0f);
  EXPECT_EQ(v[1].level, 0.0f);
}

}  // namespace

namespace {

// A size that is not a power of two leaves the frame texture at 256 x 256,
// unlike the depth buffer: the device then draws nothing rather than write
// past either buffer.
TEST(RenderDevice, SizeThatIsNotAPowerOfTwoDrawsNothing) {
  CRenderDevice d(600, 300);
  d.init();
  EXPECT_FALSE(d.drawable());
  d.clear(0x01020304u);
  EXPECT_EQ(d.clearBorder(), 0);
  d.setMaterial(rendertest::GreyRamp());
  RenderVertex v[3] = {rendertest::At(d, 10, 10, 4), rendertest::At(d, 590, 10, 4), rendertest::At(d, 10, 290, 4)};
  RenderFace f[1] = {rendertest::Face(0, 1, 2)};
  d.drawTriangles(v, 3, f, 1);
  d.drawLine(5, 5, 580, 290, 0x10000000u, 0x10000000u, 0xFFFFFFFFu);
  for (int i = 0; i < d.frame().PixelCount(); ++i) ASSERT_EQ(d.frame().pixels[i], 0x01020304u) << i;
  EXPECT_TRUE(rendertest::MakeDevice(512, 256)->drawable());
}

}  // namespace
