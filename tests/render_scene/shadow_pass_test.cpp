// The shadow pass against the plain way of drawing it: every receiver's
// faces through the decal list, with no tiles and no receiver passed over.
// Receivers wholly beside the light's image, partly in it, under the
// caster's shadow and beside it must give the same bytes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render_scene/soft_light.h"
#include "render_scene/soft_mesh.h"
#include "tests/render_scene/render_scene_fixture.h"

namespace rs_test {
namespace {

// Receivers of 8 x 6 cells over a wide wall, some beside the spot's image on
// every side, and a casting grid in front of the middle one that receives
// its own shadow too.
std::unique_ptr<CSoftScene> WallOfReceivers() {
  CNullScene data;
  data.addMaterial(Material(Colour(0.9f, 0.9f, 0.9f)));
  for (int gy = 0; gy < 4; ++gy)
    for (int gx = 0; gx < 5; ++gx) {
      const float x0 = -100.0f + 40.0f * static_cast<float>(gx), y0 = -60.0f + 30.0f * static_cast<float>(gy);
      auto grid = Grid("receiver", x0, y0, x0 + 40.0f, y0 + 30.0f, 25.0f, 8, 6, 0);
      grid->setShadowBytes(0, 1);
      data.addMesh(std::move(grid));
    }
  auto caster = Grid("caster", -15.0f, -10.0f, 15.0f, 12.0f, 0.0f, 6, 5, 0);
  caster->setShadowBytes(1, 1);
  data.addMesh(std::move(caster));
  AddShadowLight(data, CVector3(30, 20, -40), CVector3(0, 0, 25), 0.8f);
  return Reload(data);
}

// What the pass did before it knew where the shadow image is zero.
void PlainShadowPass(CSoftScene& scene, CRenderDevice& device) {
  auto& light = static_cast<CSoftLight&>(*scene.lights().front());
  CRenderDevice& projector = *light.projector();
  const uint32_t g = light.shadowGrey();
  CMatrix4 view;
  LookAt(view, light.position(), light.target()->position(), CVector3(0.0f, 1.0f, 0.0f));
  projector.viewMatrix = view;
  projector.clear(0);
  ShadeMaterial grey = projector.material;
  grey.diffuse[0] = grey.diffuse[1] = grey.diffuse[2] = static_cast<float>(g);
  grey.diffuse[3] = 0.0f;
  projector.setMaterial(grey);
  std::vector<CSoftMesh*> meshes;
  for (const auto& mesh : scene.meshes()) meshes.push_back(static_cast<CSoftMesh*>(mesh.get()));
  for (CSoftMesh* mesh : meshes) {
    const ViewMatrixGuard guard(projector);
    mesh->placeOnDevice(&projector, guard.saved());
    std::vector<RenderVertex>& vertices = mesh->renderVertices();
    if (mesh->castsShadow()) {
      for (const FaceGroup& group : mesh->faceGroups())
        projector.drawSilhouette(vertices.data(), mesh->renderVertexCount(),
                                 mesh->renderFaces().data() + group.firstIndex / 3, group.faceCount, g * 0x00010101u);
      mesh->drawEdges(&projector);
    }
    if (mesh->receivesShadow()) {
      std::vector<RenderVertex>& shadow = mesh->shadowVertices();
      for (size_t i = 0; i < shadow.size(); ++i) {
        shadow[i].x = vertices[i].x;
        shadow[i].y = vertices[i].y;
        shadow[i].z = vertices[i].z;
      }
      projector.projectToTexCoords(shadow.data(), static_cast<int>(shadow.size()), mesh->renderFaces().data(),
                                   static_cast<int>(mesh->renderFaces().size()));
    }
  }
  const CTexture& mask = *light.projectorTexture();
  projector.frame().BlitSub(mask.pixels, mask.width, mask.height, 0, 0);
  RasterState decal;
  decal.renderMode = kRenderAffine;
  decal.texture = &projector.frame();
  decal.blendMode = raster::kSub;
  decal.depthMode = kDepthModeTested;
  decal.bilinear = 1;
  for (CSoftMesh* mesh : meshes) {
    if (!mesh->receivesShadow()) continue;
    const ViewMatrixGuard guard(device);
    mesh->placeOnDevice(&device, guard.saved());
    device.bind(decal);
    for (const FaceGroup& group : mesh->faceGroups())
      device.drawProjectedDecal(mesh->shadowVertices().data(), mesh->renderVertexCount(),
                                mesh->renderFaces().data() + group.firstIndex / 3, group.faceCount);
  }
}

// Receivers whose every vertex lies past one side of the light's image.
int ReceiversBesideTheImage(CSoftScene& scene) {
  int beside = 0;
  for (const auto& entry : scene.meshes()) {
    auto& mesh = static_cast<CSoftMesh&>(*entry);
    bool left = true, right = true, above = true, below = true;
    for (const RenderVertex& v : mesh.shadowVertices()) {
      left &= v.u < 0.0f;
      right &= v.u > 1.0f;
      above &= v.v < 0.0f;
      below &= v.v > 1.0f;
    }
    beside += mesh.receivesShadow() && (left || right || above || below);
  }
  return beside;
}

TEST(ShadowPass, GivesTheBytesOfThePlainPass) {
  Device drawn(512, 256), plain(512, 256), unshadowed(512, 256);
  auto scene = WallOfReceivers();
  ASSERT_EQ(scene->init(&drawn.device), 0);
  scene->update(0.0f);
  drawn.Frame(*scene);
  EXPECT_GT(ReceiversBesideTheImage(*scene), 2);

  for (Device* d : {&plain, &unshadowed}) {
    d->device.clear(0);
    d->device.clearDepth();
    scene->drawObjects(&d->device);
  }
  PlainShadowPass(*scene, plain.device);
  const std::vector<uint32_t> frame = drawn.Pixels(), expected = plain.Pixels(), lit = unshadowed.Pixels();
  int shadowed = 0;
  for (size_t i = 0; i < lit.size(); ++i) shadowed += expected[i] != lit[i];
  EXPECT_GT(shadowed, 1000);
  EXPECT_EQ(frame, expected);
}

}  // namespace
}  // namespace rs_test
