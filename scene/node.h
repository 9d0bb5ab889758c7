#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "maths/matrix4.h"
#include "maths/point_controller.h"
#include "maths/quaternion.h"
#include "maths/rotation_controller.h"
#include "maths/vector3.h"

class CScene;
class CSceneObject;

// What a node poses, by the lookup its type selects.
enum NodeObjectType : int32_t {
  kNodeMesh = 0,
  kNodeCamera = 1,
  kNodeLight = 2,
  kNodeShape = 3,
  kNodeHelper = 4,
  kNodeCameraTarget = 5,
  kNodeLightTarget = 6,
  kNodeWSMObject = 7,
};

// Controller flags of chunk 178: the first set bit of each channel wins.
enum NodeControllerFlag : int32_t {
  kNodeSampledPosition = 0x01,
  kNodeTCBPosition = 0x02,
  kNodeSampledRotation = 0x04,
  kNodeTCBRotation = 0x08,
  kNodeSampledFloatRotation = 0x10,
  kNodeTCBFloatRotation = 0x20,
  kNodeSampledScale = 0x40,
  kNodeTCBScale = 0x80,
};

// One element of the transform hierarchy: three controllers, the name of the
// object it poses and its children.
class CNode {
 public:
  CNode() = default;
  CNode(const CNode&) = delete;
  CNode& operator=(const CNode&) = delete;
  ~CNode();

  // Reads the node's chunks at the current level and its children's. 0, or
  // kNestedTooDeep when children nest deeper than kMaxNodeDepth levels.
  int Load(CStream& stream);
  // Writes the node's content (the caller wraps it in chunk 10 or 187).
  int Save(FileSaver& saver);

  // Creates the three empty controllers the flags name (chunk 178).
  void createControllers(int32_t flags);

  // Tangents, parent and object; then the children with this node as parent. 0.
  int link(CScene& scene, CNode* parent);
  // Poses the node, its object and its children at scene time t. A missing
  // controller counts as a constant: position 0, rotation identity, scale 1.
  void evaluate(float t);

  int32_t keptValue() const { return keptValue_; }
  void setKeptValue(int32_t value) { keptValue_ = value; }
  int32_t objectType() const { return objectType_; }
  void setObjectType(int32_t type) { objectType_ = type; }
  bool hasObjectName() const { return hasObjectName_; }
  const std::string& objectName() const { return objectName_; }
  void setObjectName(const std::string& name);
  CSceneObject* object() const { return object_; }

  CPointController* positionController() const { return positionController_.get(); }
  CRotationController* rotationController() const { return rotationController_.get(); }
  CPointController* scaleController() const { return scaleController_.get(); }

  CNode* parent() const { return parent_; }
  const std::vector<std::unique_ptr<CNode>>& children() const { return children_; }
  CNode* addChild(std::unique_ptr<CNode> child);

  const CVector3& position() const { return position_; }
  const CQuaternion& rotation() const { return rotation_; }
  const CVector3& scale() const { return scale_; }
  const CMatrix4& worldMatrix() const { return worldMatrix_; }

 private:
  static std::vector<std::unique_ptr<CNode>>& MutableChildrenOf(CNode& node);

  void readChunk(CStream& stream);
  void saveOwn(FileSaver& saver) const;
  void linkOwn(CScene& scene);
  void evaluateOwn(float t);
  CSceneObject* findObject(CScene& scene) const;

  int32_t controllerFlags_ = 0;
  int32_t keptValue_ = 0;
  int32_t objectType_ = 0;
  std::string objectName_;
  bool hasObjectName_ = false;
  CSceneObject* object_ = nullptr;
  float keptVector_[3] = {0.0f, 0.0f, 0.0f};
  std::unique_ptr<CPointController> positionController_;
  std::unique_ptr<CRotationController> rotationController_;
  std::unique_ptr<CPointController> scaleController_;
  CNode* parent_ = nullptr;
  std::vector<std::unique_ptr<CNode>> children_;
  CVector3 position_;
  CQuaternion rotation_;
  CVector3 scale_{1.0f, 1.0f, 1.0f};
  CMatrix4 worldMatrix_;
};
