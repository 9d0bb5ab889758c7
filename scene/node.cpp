/*
 * Holds a tree of animated transforms and passes each result to a scene object. Load builds the
 * tree and its controllers, link then prepares the tracks, sets the parents and looks up the
 * objects by name, and evaluate computes the matrices from the root down. link has to run after
 * the scene's objects exist and before evaluate, because until then a node has neither parent nor
 * object. Nodes own their children, while parent and object are plain pointers.
 */
#include "scene/node.h"

#include "maths/float_controller.h"
#include "scene/scene.h"
#include "scene/tkf_format.h"

namespace {

std::unique_ptr<CPointController> PointControllerFor(int32_t flags, int32_t sampledBit, int32_t tcbBit) {
  // When both bits are set the sampled track wins; with neither, the channel has no controller and
  // evaluate uses its default.
  if (flags & sampledBit) return std::make_unique<CSampledPointController>();
  if (flags & tcbBit) return std::make_unique<CTCBPointController>();
  return nullptr;
}

std::unique_ptr<CRotationController> RotationControllerFor(int32_t flags) {
  if (flags & kNodeSampledRotation) return std::make_unique<CSampledRotationController>();
  if (flags & kNodeTCBRotation) return std::make_unique<CTCBRotationController>();
  if (flags & kNodeSampledFloatRotation) return std::make_unique<CFloatRotationController>(kControllerSampled);
  if (flags & kNodeTCBFloatRotation) return std::make_unique<CFloatRotationController>(kControllerTCB);
  return nullptr;
}

// A controller's key chunk wrapped in the node's chunk for that channel.
void SaveController(FileSaver& saver, int32_t id, CController* controller) {
  if (!controller) return;
  saver.FSBeginChunk(id);
  controller->Save(saver);
  saver.FSEndChunk();
}

}  // namespace

CNode::~CNode() = default;

// Replaces all three controllers, so keys already loaded into the old ones are lost.
void CNode::createControllers(int32_t flags) {
  controllerFlags_ = flags;
  positionController_ = PointControllerFor(flags, kNodeSampledPosition, kNodeTCBPosition);
  rotationController_ = RotationControllerFor(flags);
  scaleController_ = PointControllerFor(flags, kNodeSampledScale, kNodeTCBScale);
}

void CNode::setObjectName(const std::string& name) {
  objectName_ = name;
  // Kept apart from the text, so that Save and findObject can tell a name that was set, even an
  // empty one, from none at all.
  hasObjectName_ = true;
}

CNode* CNode::addChild(std::unique_ptr<CNode> child) {
  children_.push_back(std::move(child));
  // The returned pointer survives growth of the list, since the list moves only the owning
  // pointers and not the nodes. The parent is set later, by link.
  return children_.back().get();
}

int CNode::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kNodeFlagsChunk: {
        int32_t flags = 0;
        ReadValue(stream, flags);
        // Creates the controllers that the key chunks below are loaded into, so the flags chunk
        // has to come before them in the file.
        createControllers(flags);
        break;
      }
      case kNodeKeptValueChunk:
        ReadValue(stream, keptValue_);
        break;
      case kNodeObjectTypeChunk:
        ReadValue(stream, objectType_);
        break;
      case kNodeObjectNameChunk:
        setObjectName(stream.ReadString());
        break;
      case kNodeKeptVectorChunk:
        stream.Read(keptVector_, sizeof(float), 3);
        break;
      // A key chunk before the flags has no controller to go to and is skipped.
      case kNodePositionChunk:
        if (positionController_) positionController_->Load(stream);
        break;
      case kNodeRotationChunk:
        if (rotationController_) rotationController_->Load(stream);
        break;
      case kNodeScaleChunk:
        if (scaleController_) scaleController_->Load(stream);
        break;
      case kNodeChildChunk: {
        auto child = std::make_unique<CNode>();
        // The child reads the sub-chunks of the chunk now open, and its own children in turn,
        // before the loop closes that chunk.
        child->Load(stream);
        children_.push_back(std::move(child));
        break;
      }
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

int CNode::Save(FileSaver& saver) {
  // Goes first because Load needs the flags before any keys. The node writes no chunk around
  // itself: the caller opens it, as the loop over the children does below.
  WriteValueChunk(saver, kNodeFlagsChunk, controllerFlags_);
  WriteValueChunk(saver, kNodeKeptValueChunk, keptValue_);
  WriteValueChunk(saver, kNodeObjectTypeChunk, objectType_);
  if (hasObjectName_) {
    saver.FSBeginChunk(kNodeObjectNameChunk);
    WriteString(saver, objectName_);
    saver.FSEndChunk();
  }
  saver.FSBeginChunk(kNodeKeptVectorChunk);
  saver.Write(keptVector_, sizeof(float), 3);
  saver.FSEndChunk();
  SaveController(saver, kNodePositionChunk, positionController_.get());
  SaveController(saver, kNodeRotationChunk, rotationController_.get());
  SaveController(saver, kNodeScaleChunk, scaleController_.get());
  for (const auto& child : children_) {
    saver.FSBeginChunk(kNodeChildChunk);
    child->Save(saver);
    saver.FSEndChunk();
  }
  return 0;
}

CSceneObject* CNode::findObject(CScene& scene) const {
  // A node without a name still moves its children; it just has no object to pose.
  if (!hasObjectName_) return nullptr;
  switch (objectType_) {
    case kNodeMesh:
      return scene.findMesh(objectName_);
    case kNodeCamera:
      return scene.findCamera(objectName_);
    case kNodeLight:
      return scene.findLight(objectName_);
    case kNodeShape:
      return scene.findShape(objectName_);
    case kNodeHelper:
      return scene.findHelper(objectName_);
    // Both kinds of target are looked up in the same way.
    case kNodeCameraTarget:
    case kNodeLightTarget:
      return scene.findTarget(objectName_);
    case kNodeWSMObject:
      return scene.findWSMObject(objectName_);
    default:
      return nullptr;
  }
}

int CNode::link(CScene& scene, CNode* parent) {
  // Needs the complete set of keys, so it waits until loading is over.
  if (positionController_) positionController_->ComputeTangents();
  if (rotationController_) rotationController_->ComputeTangents();
  if (scaleController_) scaleController_->ComputeTangents();
  // A null parent leaves parent_ as it was, which for a root is how it stays parentless.
  if (parent) parent_ = parent;
  object_ = findObject(scene);
  for (const auto& child : children_) child->link(scene, this);
  return 0;
}

void CNode::evaluate(float t) {
  // Missing tracks fall back to no offset, no turn and scale 1, so a node without controllers
  // simply follows its parent.
  position_ = positionController_ ? positionController_->Evaluate(t) : CVector3();
  rotation_ = rotationController_ ? rotationController_->Evaluate(t) : QuatIdentity();
  scale_ = scaleController_ ? scaleController_->Evaluate(t) : CVector3(1.0f, 1.0f, 1.0f);

  CMatrix4 scaling;
  scaling.m[0][0] = scale_.x;
  scaling.m[1][1] = scale_.y;
  scaling.m[2][2] = scale_.z;
  CMatrix4 local;
  // With row vectors the scale acts first, then the rotation; the position goes into the last row
  // afterwards so that neither of them affects it.
  Multiply(local, scaling, QuatToMatrix(rotation_));
  local.m[3][0] = position_.x;
  local.m[3][1] = position_.y;
  local.m[3][2] = position_.z;
  local.m[3][3] = 1.0f;

  if (parent_) {
    // The parent's matrix must already be for time t, so evaluation starts at the root. A child at
    // (2, 0, 0) under an unturned, unscaled parent at (10, 0, 0) ends up at (12, 0, 0).
    Multiply(worldMatrix_, local, parent_->worldMatrix_);
  } else {
    worldMatrix_ = local;
  }
  // The matrix is in world space, but the position, rotation and scale beside it are relative to
  // the parent.
  if (object_) object_->setPose(worldMatrix_, position_, rotation_, scale_);
  for (const auto& child : children_) child->evaluate(t);
}
