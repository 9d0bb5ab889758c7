#pragma once

// The full scene with a second cube carrying every modifier kind and a
// second space warp with an explosion: every chunk the scene's Save writes.

#include <memory>

#include "maths/point_controller.h"
#include "scene/modifier_bend.h"
#include "scene/modifier_explode.h"
#include "scene/modifier_skin.h"
#include "scene/modifier_stretch.h"
#include "scene/modifier_twist.h"
#include "scene/modifier_wave.h"
#include "tests/scene/full_scene.h"
#include "tests/scene/modifier_fixture.h"

namespace scene_test {

// A bend read from its chunk, for the frame tracks the file alone can give:
// axis 2, a centre track of 2 keys, the angle a constant.
inline std::unique_ptr<CModifier> BendWithCentreTrack() {
  using namespace modifier_test;
  CTCBPointController centre;
  centre.AddKey(0.0f, CVector3(1, 2, 3));
  centre.AddKey(5.0f, CVector3(-1, 0, 2));
  Bytes axis, angle;
  Put(axis, int32_t{2});
  Put(angle, 45.0f);
  const int32_t frameChunk = 209, centreChunk = 195, axisChunk = 210, angleChunk = 213;
  return LoadModifier(
      Chunk(kModifierBendChunk, Concat({Chunk(frameChunk, Chunk(centreChunk, ControllerRecord(&centre))),
                                        Chunk(axisChunk, axis), Chunk(angleChunk, angle)})));
}

// The full scene with a second cube carrying every modifier kind and a
// second space warp with an explosion.
inline std::unique_ptr<CNullScene> ModifiedScene() {
  auto scene = FullScene();
  auto mesh = std::make_unique<CNullMesh>();
  MakeCube(*mesh, true);
  mesh->addModifier(BendWithCentreTrack());

  auto stretch = std::make_unique<CModifierStretch>();
  stretch->setAxis(1);
  stretch->parameter(CModifierStretch::kStretch)->setConstant(0.5f);
  stretch->parameter(CModifierStretch::kAmplify)->controller = modifier_test::FloatRamp(0.0f, 2.0f);
  mesh->addModifier(std::move(stretch));

  auto twist = std::make_unique<CModifierTwist>();
  twist->setAxis(0);
  twist->parameter(CModifierTwist::kAngle)->setConstant(90.0f);
  twist->parameter(CModifierTwist::kBias)->controller = modifier_test::FloatTrack(3.0f);
  mesh->addModifier(std::move(twist));

  auto wave = std::make_unique<CModifierWave>(kModifierWave);
  wave->parameter(CModifierWave::kWavelength)->setConstant(4.0f);
  mesh->addModifier(std::move(wave));
  auto ripple = std::make_unique<CModifierWave>(kModifierRipple);
  ripple->parameter(CModifierWave::kDecay)->setConstant(0.25f);
  mesh->addModifier(std::move(ripple));

  auto skin = std::make_unique<CModifierSkin>();
  skin->addBone("hip", CMatrix4());
  skin->addBone("knee", CMatrix4());
  skin->addVertex({{1.0f, 0}});
  skin->addVertex({});
  skin->addVertex({{0.4f, 0}, {0.6f, 1}});
  skin->addVertex({{0.5f, 1}, {0.5f, 7}});
  mesh->addModifier(std::move(skin));
  scene->addMesh(std::move(mesh));

  auto explode = std::make_unique<CModifierExplode>();
  explode->setSeed(-77);
  explode->setFalloffEnabled(1);
  explode->parameter(CModifierExplode::kStrength)->setConstant(3.0f);
  explode->parameter(CModifierExplode::kGravity)->controller = modifier_test::FloatRamp(0.0f, 2.0f);
  auto blast = std::make_unique<CWSMObject>();
  blast->setName("blast");
  blast->setModifier(std::move(explode));
  scene->addWSMObject(std::move(blast));
  return scene;
}

}  // namespace scene_test
