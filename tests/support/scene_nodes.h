#pragma once

// Nodes for the scenes tests write: TCB controllers with one key each, or a
// position that slides between two keys.

#include <memory>
#include <string>

#include "maths/point_controller.h"
#include "maths/quaternion.h"
#include "maths/rotation_controller.h"
#include "scene/node.h"

namespace test_support {

// A node posing `objectName` at `from` at frame 0 and at `to` at `toFrame`
// (one key when the two are the same place and time 0).
inline std::unique_ptr<CNode> SlidingNode(const std::string& objectName, int32_t objectType, const CVector3& from,
                                          const CVector3& to, float toFrame,
                                          const CQuaternion& rotation = CQuaternion(),
                                          const CVector3& scale = CVector3(1, 1, 1)) {
  auto node = std::make_unique<CNode>();
  node->createControllers(kNodeTCBPosition | kNodeTCBRotation | kNodeTCBScale);
  node->setObjectName(objectName);
  node->setObjectType(objectType);
  auto* position = static_cast<CTCBPointController*>(node->positionController());
  position->AddKey(0.0f, from);
  if (toFrame != 0.0f) position->AddKey(toFrame, to);
  static_cast<CTCBRotationController*>(node->rotationController())->AddKey(0.0f, rotation);
  static_cast<CTCBPointController*>(node->scaleController())->AddKey(0.0f, scale);
  return node;
}

// A node holding one key per channel.
inline std::unique_ptr<CNode> PosedNode(const std::string& objectName, int32_t objectType, const CVector3& position,
                                        const CQuaternion& rotation = CQuaternion(),
                                        const CVector3& scale = CVector3(1, 1, 1)) {
  return SlidingNode(objectName, objectType, position, position, 0.0f, rotation, scale);
}

}  // namespace test_support
