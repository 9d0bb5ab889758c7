#pragma once

// Nodes for the scenes tests write: TCB controllers with one key each, or a
// position that slides between two keys.

#include <memory>
#include <string>

#include "scene/scene_authoring.h"

namespace test_support {

// A node posing `objectName` at `from` at frame 0 and at `to` at `toFrame`
// (one key when the two are the same place and time 0).
inline std::unique_ptr<CNode> SlidingNode(const std::string& objectName, int32_t objectType, const CVector3& from,
                                          const CVector3& to, float toFrame,
                                          const CQuaternion& rotation = CQuaternion(),
                                          const CVector3& scale = CVector3(1, 1, 1)) {
  NodeKeys keys{{{0.0f, from}}, {{0.0f, rotation}}, {{0.0f, scale}}};
  if (toFrame != 0.0f) keys.positions.emplace_back(toFrame, to);
  return MakeNode(objectName, objectType, keys);
}

// A node holding one key per channel.
inline std::unique_ptr<CNode> PosedNode(const std::string& objectName, int32_t objectType, const CVector3& position,
                                        const CQuaternion& rotation = CQuaternion(),
                                        const CVector3& scale = CVector3(1, 1, 1)) {
  return MakePosedNode(objectName, objectType, position, rotation, scale);
}

}  // namespace test_support
