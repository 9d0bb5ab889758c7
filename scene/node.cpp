/*
 * Reads, writes, links and poses a tree of nodes. Load builds the tree from nested chunks, link
 * then resolves each node's parent and posed object, and evaluate turns the controllers' values
 * into matrices handed to those objects. The order matters: before link a child has no parent
 * pointer and no object, so evaluate would treat it as a root that poses nothing. Whole-tree work
 * goes through WalkTree, with a method ending in Own or a small callback doing one node's share.
 */
#include "scene/node.h"

#include "maths/float_controller.h"
#include "scene/scene.h"
#include "scene/tkf_format.h"
#include "scene/tree_walk.h"

namespace {

// The sampled bit is tested first, so with both bits set the TCB one is ignored. Null means the
// channel has no controller, and evaluateOwn then uses a constant.
std::unique_ptr<CPointController> PointControllerFor(int32_t flags, int32_t sampledBit, int32_t tcbBit) {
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
  // A channel without a controller leaves no chunk at all.
  if (!controller) return;
  saver.FSBeginChunk(id);
  controller->Save(saver);
  saver.FSEndChunk();
}

const std::vector<std::unique_ptr<CNode>>& ChildrenOf(const CNode& node) { return node.children(); }

}  // namespace

std::vector<std::unique_ptr<CNode>>& CNode::MutableChildrenOf(CNode& node) { return node.children_; }

// Left to the vector's own destructor, each level of children would be destroyed inside the
// destructor of the level above, using stack in proportion to the depth. DeleteSubtrees gets
// access to the child lists instead.
CNode::~CNode() { DeleteSubtrees(children_, MutableChildrenOf); }

// Replaces all three controllers, so keys loaded earlier are lost. For example, flags 0x42 give a
// TCB position and a sampled scale and leave the rotation null. The flags are kept whole because
// saveOwn writes them back as they came.
void CNode::createControllers(int32_t flags) {
  controllerFlags_ = flags;
  positionController_ = PointControllerFor(flags, kNodeSampledPosition, kNodeTCBPosition);
  rotationController_ = RotationControllerFor(flags);
  scaleController_ = PointControllerFor(flags, kNodeSampledScale, kNodeTCBScale);
}

void CNode::setObjectName(const std::string& name) {
  objectName_ = name;
  // Separates an empty name from no name: an empty one is still saved and looked up.
  hasObjectName_ = true;
}

CNode* CNode::addChild(std::unique_ptr<CNode> child) {
  children_.push_back(std::move(child));
  // The pointer stays valid when the vector grows, because only the owning pointers move. Load
  // depends on this for the nodes in its path.
  return children_.back().get();
}

// The open child chunks are kept in `path`, not on the stack; each child's
// chunk stays open until its own level ends.
int CNode::Load(CStream& stream) {
  std::vector<CNode*> path{this};
  while (!path.empty()) {
    if (stream.OpenChunk() != 0) {
      path.pop_back();
      // The last node popped is the one Load was called on; its chunk was opened by the caller,
      // who also closes it.
      if (!path.empty()) stream.CloseChunk();
      continue;
    }
    if (stream.ChunkId() != kNodeChildChunk) {
      path.back()->readChunk(stream);
      stream.CloseChunk();
      continue;
    }
    // The path counts this node too. With three nodes in it, two child chunks are open below the
    // caller's, and the one just opened makes three to close, which is the path's size.
    if (path.size() >= static_cast<size_t>(kMaxNodeDepth)) {
      // The child just opened and the children that hold it.
      for (size_t open = path.size(); open > 0; --open) stream.CloseChunk();
      return kNestedTooDeep;
    }
    path.push_back(path.back()->addChild(std::make_unique<CNode>()));
  }
  return 0;
}

void CNode::readChunk(CStream& stream) {
  switch (stream.ChunkId()) {
    case kNodeFlagsChunk: {
      int32_t flags = 0;
      ReadValue(stream, flags);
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
      // Takes no part in posing; it is held so that Save can write it back.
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
    default:
      break;
  }
}

int CNode::Save(FileSaver& saver) {
  WalkTree(
      *this, ChildrenOf,
      [&](CNode& node, size_t depth) {
        // Depth 0 is the node Save was called on, whose chunk the caller writes.
        if (depth > 0) saver.FSBeginChunk(kNodeChildChunk);
        node.saveOwn(saver);
      },
      [&](CNode&, size_t depth) {
        if (depth > 0) saver.FSEndChunk();
      });
  return 0;
}

void CNode::saveOwn(FileSaver& saver) const {
  // The flags must come before the key chunks, since readChunk creates the controllers from them
  // and drops keys that have no controller.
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
}

CSceneObject* CNode::findObject(CScene& scene) const {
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
    case kNodeCameraTarget:
    case kNodeLightTarget:
      // Both kinds of target share one lookup, which tries the cameras' targets before the
      // lights'.
      return scene.findTarget(objectName_);
    case kNodeWSMObject:
      return scene.findWSMObject(objectName_);
    default:
      return nullptr;
  }
}

int CNode::link(CScene& scene, CNode* parent) {
  // A null parent leaves parent_ as it was rather than clearing it.
  if (parent) parent_ = parent;
  WalkTree(*this, ChildrenOf, [&](CNode& node, size_t) { node.linkOwn(scene); });
  return 0;
}

void CNode::linkOwn(CScene& scene) {
  if (positionController_) positionController_->ComputeTangents();
  if (rotationController_) rotationController_->ComputeTangents();
  if (scaleController_) scaleController_->ComputeTangents();
  for (const auto& child : children_) child->parent_ = this;
  // A plain pointer that the node does not own; it is null when the name or type finds nothing.
  object_ = findObject(scene);
}

void CNode::evaluate(float t) {
  // Kept from frame to frame: posing allocates nothing once it has grown.
  thread_local std::vector<TreeStep<CNode>> path;
  // A parent must be posed before its children, which read its world matrix. The path buffer is
  // shared by all calls on one thread, so nothing run from evaluateOwn may start another evaluate.
  WalkTree(
      *this, ChildrenOf, [t](CNode& node, size_t) { node.evaluateOwn(t); }, [](CNode&, size_t) {}, path);
}

void CNode::evaluateOwn(float t) {
  position_ = positionController_ ? positionController_->Evaluate(t) : CVector3();
  rotation_ = rotationController_ ? rotationController_->Evaluate(t) : QuatIdentity();
  scale_ = scaleController_ ? scaleController_->Evaluate(t) : CVector3(1.0f, 1.0f, 1.0f);

  CMatrix4 scaling;
  scaling.m[0][0] = scale_.x;
  scaling.m[1][1] = scale_.y;
  scaling.m[2][2] = scale_.z;
  CMatrix4 local;
  // Scale is applied before rotation, so it acts along the node's own axes. The translation goes
  // into row 3 afterwards and is neither scaled nor turned by this node.
  Multiply(local, scaling, QuatToMatrix(rotation_));
  local.m[3][0] = position_.x;
  local.m[3][1] = position_.y;
  local.m[3][2] = position_.z;
  local.m[3][3] = 1.0f;

  if (parent_) {
    // The parent's scale and rotation also act on the child's position: a child at x = 2 under an
    // unrotated parent at x = 10 with scale 3 lands at 2 * 3 + 10 = 16.
    Multiply(worldMatrix_, local, parent_->worldMatrix_);
  } else {
    worldMatrix_ = local;
  }
  // The matrix is in world space, while the position, rotation and scale are relative to the
  // parent.
  if (object_) object_->setPose(worldMatrix_, position_, rotation_, scale_);
}
