/*
 * Builds one scene in memory, with its material, mesh, camera, light, shape, helper, warp object
 * and node tree filled in by code. Each object is set up through its own pointer and then moved
 * into its owner, so that pointer is empty afterwards and further settings must come before the
 * move. Some parts are tied by equal names: the mesh binding and the warp object, and the nodes
 * and the camera, its target and the helper.
 */
#pragma once

// A scene holding every kind of object and every optional item.

#include "maths/float_controller.h"
#include "tests/scene/scene_fixture.h"

namespace scene_test {

inline std::unique_ptr<CTCBFloatController> FloatTrack(float a, float b) {
  auto track = std::make_unique<CTCBFloatController>();
  track->AddKey(0.0f, a);
  track->AddKey(10.0f, b);
  return track;
}

inline std::unique_ptr<CNullScene> FullScene() {
  auto scene = std::make_unique<CNullScene>();
  scene->setHeaderValue(7);
  scene->setSceneValues(3, 100, 25);

  auto material = std::make_unique<CMaterial>();
  MaterialHeader header;
  header.identifier = 11;
  header.name = "steel";
  header.diffuse = CColour4{0.5f, 0.25f, 0.125f, 1.0f};
  header.shininess = 0.75f;
  header.transparency = 0.5f;
  header.twoSided = 1;
  header.transparencyKind = 2;
  material->setHeader(header);
  auto map = std::make_unique<CMaterialMap>();
  map->setFileName("steel.tga");
  map->setSecondFileName("steel_alpha.tga");
  map->setOffsets(0.25f, 0.5f);
  // The two tracks run over different values, 0 to 1 and 2 to 4, so exchanged offset controllers
  // can be told apart.
  map->setOffsetController(0, FloatTrack(0.0f, 1.0f));
  map->setOffsetController(1, FloatTrack(2.0f, 4.0f));
  auto sub = std::make_unique<CMaterialMap>();
  sub->setFileName("bump.jpg");
  sub->setKind(kMapBump);
  map->addSubMap(std::move(sub));
  material->addMap(std::move(map));
  material->setShading(ShadingBlock{1, 1, 2});
  scene->addMaterial(std::move(material));

  auto mesh = std::make_unique<CNullMesh>();
  MakeCube(*mesh, false);
  mesh->setVertexFormat(kFormatNormalColourUV);
  mesh->setShadowBytes(1, 0);
  std::vector<float> uv = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f};
  // There is one index per face corner, so the cube has to be in the mesh before this line. Its 12
  // faces give 36 entries that repeat 0, 1, 2.
  std::vector<uint16_t> uvIndex(static_cast<size_t>(mesh->fileFaceCount()) * 3);
  for (size_t i = 0; i < uvIndex.size(); ++i) uvIndex[i] = static_cast<uint16_t>(i % 3);
  mesh->setTexCoords(uv, uvIndex);
  // Every corner points to colour 1; colour 0 is stored but no corner uses it.
  mesh->setColours({0xFF112233u, 0xFF445566u}, std::vector<uint16_t>(uvIndex.size(), 1));
  mesh->addWSMBinding("bomb");
  scene->addMesh(std::move(mesh));

  auto camera = std::make_unique<CCamera>();
  camera->setName("camera");
  camera->setFieldOfView(0.9f);
  auto target = std::make_unique<CSceneObject>();
  target->setName("camera target");
  camera->setTarget(std::move(target));
  scene->addCamera(std::move(camera));

  auto light = std::make_unique<CLight>();
  light->setName("spot");
  light->setLightType(kLightShadowSpot);
  light->setColour(CColour4{1.0f, 0.5f, 0.25f, 1.0f});
  light->setIntensity(0.8f);
  light->setCone(0.3f, 0.6f);
  light->setRange(1, 10.0f, 200.0f);
  light->setAttenuation(1.0f, 2.0f, 3.0f);
  auto lightTarget = std::make_unique<CSceneObject>();
  lightTarget->setName("spot target");
  light->setTarget(std::move(lightTarget));
  scene->addLight(std::move(light));

  auto shape = std::make_unique<CShape>();
  shape->setName("path");
  scene->addShape(std::move(shape));

  auto helper = std::make_unique<CHelper>();
  helper->setName("dummy");
  helper->setKeptValue(5);
  scene->addHelper(std::move(helper));

  // This object has the name the mesh is bound to, but no modifier is set on it. A mesh init that
  // finds such an object returns 1.
  auto wsm = std::make_unique<CWSMObject>();
  wsm->setName("bomb");
  scene->addWSMObject(std::move(wsm));

  auto root = PosedNode("flat cube", kNodeMesh, CVector3(1, 2, 3));
  root->addChild(PosedNode("camera", kNodeCamera, CVector3(0, 0, -50)));
  root->addChild(PosedNode("camera target", kNodeCameraTarget, CVector3(0, 0, 0)));
  auto floatNode = std::make_unique<CNode>();
  // The flags choose the controllers, so this call comes before rotationController(). The cast
  // below is unchecked and holds only while the rotation flag asks for a float rotation.
  floatNode->createControllers(kNodeSampledPosition | kNodeTCBFloatRotation | kNodeSampledScale);
  floatNode->setObjectName("dummy");
  floatNode->setObjectType(kNodeHelper);
  static_cast<CFloatRotationController*>(floatNode->rotationController())->SetInner(FloatTrack(0.5f, 1.5f));
  root->addChild(std::move(floatNode));
  scene->addNode(std::move(root));
  return scene;
}

}  // namespace scene_test
