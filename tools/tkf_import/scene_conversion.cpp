#include "tools/tkf_import/scene_conversion.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "scene/null_scene.h"
#include "tools/tkf_import/axis_frame.h"
#include "tools/tkf_import/floor_mesh.h"
#include "tools/tkf_import/material_import.h"
#include "tools/tkf_import/mesh_import.h"
#include "tools/tkf_import/model_box.h"
#include "tools/tkf_import/model_limits.h"
#include "tools/tkf_import/node_animation.h"
#include "tools/tkf_import/texture_converter.h"
#include "tools/tkf_import/view_framing.h"

namespace {

// A model framed by the importer is centred and scaled to this radius.
constexpr float kFramedRadius = 22.0f;
// A scene without animation still plays for this long; a longer animation
// than this many frames (an hour at 25 fps) is cut there.
constexpr int kStillSeconds = 10;
constexpr double kMaxFrames = 90000.0;
// Tracks kept as TCB keys must follow the model within these.
constexpr float kPositionTolerance = 0.001f;  // of the scene's radius
constexpr float kRotationTolerance = 1.0e-5f;
constexpr float kScaleTolerance = 0.001f;
constexpr float kRollTolerance = 0.001f;
// Point lights reach this far beyond the farthest corner of the model, and
// fall off with this exponent (the light's intensity in the player): nearly
// even light over the model, gone just past it.
constexpr float kLightReach = 2.5f;
constexpr float kPointFalloff = 4.0f;
// The player lights by its first eight point lights.
constexpr size_t kMaxPointLights = 8;
// Where a light with a direction alone (or the default key light) stands:
// this many model radii from the model's centre.
constexpr float kDistantLightRadii = 3.0f;
// The default key light: above, in front of the model and to the left of
// the framed view; a dim fill from the other side below, its range ending
// just past the model so that it only lifts what the key leaves black.
const aiVector3D kKeyFrom(-0.5f, 0.8f, -0.9f);
const aiVector3D kFillFrom(0.8f, -0.2f, 0.6f);
constexpr float kFillReach = 1.25f;
constexpr float kFillFalloff = 1.0f;
// The shadow's spot light: type 2, aimed at the middle of the floor under
// the model from above (a little to the front and side, for the projector's
// up), far enough that the model fills about half of its fixed view (1 rad
// across its square picture, half that up and down: its vertical focal
// length is twice the horizontal one); the shadow's darkness.
const aiVector3D kShadowFrom(0.25f, 1.0f, -0.3f);
constexpr float kProjectorHalfView = 0.5f;
constexpr float kProjectorAspect = 2.0f;
constexpr float kShadowFill = 0.5f;
constexpr float kShadowDensity = 0.6f;
// An orthographic camera is seen in perspective with this field of view.
constexpr float kDefaultFieldOfView = 1.8f;
// The player's frame is twice as wide as it is high.
constexpr float kPlayerAspect = 2.0f;
// A material this clear or clearer counts as fully transparent.
constexpr float kClearOpacity = 0.01f;
// How far a mesh's world matrix may differ from the pose a root node can give
// it (parents scaled unevenly under a rotation shear their children).
constexpr float kShearTolerance = 1.0e-4f;
constexpr float kMinimumRadius = 1.0e-6f;
constexpr float kNearlyZeroRoll = 1.0e-6f;

bool Inside(const ModelBox& box, const aiVector3D& p) {
  return !box.empty() && p.x > box.min.x && p.y > box.min.y && p.z > box.min.z && p.x < box.max.x && p.y < box.max.y &&
         p.z < box.max.z;
}

// A light outside the box on the side the eye looks at.
bool LightsTheSideSeen(const ModelBox& box, const aiVector3D& light, const aiVector3D& eye) {
  if (box.empty() || Inside(box, light)) return false;
  return (light - box.centre()) * (eye - box.centre()) > 0.0f;
}

std::string Text(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%g", value);
  return buffer;
}

// Builds the player's scene from the model's.
class SceneBuilder {
 public:
  SceneBuilder(const aiScene& scene, const ImportOptions& options, AxisFrame frame, TextureConverter& textures,
               ImportReport& report)
      : scene_(scene),
        options_(options),
        frame_(frame),
        textures_(textures),
        report_(report),
        animator_(scene, report) {}

  void build(CNullScene& out);

 private:
  void walkNodes();
  aiMatrix4x4 restWorld(const aiNode* node) const;
  aiMatrix4x4 worldAt(const aiNode* node, double seconds) const;
  ModelBox bounds() const;
  void chooseFrame();
  std::optional<CameraView> fileView(const AxisFrame& frame) const;
  void buildMaterials(CNullScene& out);
  std::string unique(std::string name);
  CNode* buildNode(const aiNode& node, CNode* parent, CNullScene& out);
  void buildMissingBones(CNullScene& out);
  PoseTrack localTrack(const aiNode& node, bool root) const;
  PoseTrack worldTrack(const aiNode* node, std::function<NodePose(const aiMatrix4x4& world)> pose) const;
  PoseTrack fixedTrack(const aiVector3D& position) const;
  TrackTolerance tolerance() const;
  void countKinds(const TrackKinds& kinds);
  void buildFileCamera(CNullScene& out);
  void buildViewCamera(const CameraView& view, const std::string& what, CNullScene& out);
  void addMeshNode(const aiNode& node, const MeshParts& parts, CNullScene& out);
  void buildLights(CNullScene& out);
  void addPointLight(const std::string& name, float reachFactor, float falloff, const PoseTrack& track,
                     const aiVector3D& restPlace, CNullScene& out);
  void buildDefaultLights(CNullScene& out);
  void buildFloor(CNullScene& out);
  void buildShadow(CNullScene& out);
  float reachFrom(const aiVector3D& place) const;
  std::unique_ptr<CNode> worldNode(int32_t type, const std::string& name, const PoseTrack& track);
  float lookDistance(const aiVector3D& eye, const aiVector3D& direction) const;

  const aiScene& scene_;
  const ImportOptions& options_;
  AxisFrame frame_;
  TextureConverter& textures_;
  ImportReport& report_;
  NodeAnimator animator_;
  // Every node, parents before children, with its rest world matrix and
  // whether it or a parent is animated.
  std::vector<const aiNode*> nodes_;
  std::unordered_map<const aiNode*, aiMatrix4x4> rest_;
  std::unordered_map<const aiNode*, bool> moving_;
  bool fileCamera_ = false;
  ModelBox box_;  // in the player's space, at rest
  int frameCount_ = 0;
  std::set<std::string> names_;
  std::map<std::string, std::string> boneHelpers_;
  std::set<std::string> madeBones_;
  std::string cameraName_;
  std::vector<std::string> lightNames_;
  std::vector<CMesh*> modelMeshes_;
  int pointLights_ = 0;
  int lightsTowardsCamera_ = 0;  // outside the model's box, on the camera's side
  aiVector3D cameraEye_;
  int tcbTracks_ = 0;
  int sampledTracks_ = 0;
  int nodeCount_ = 0;
  int helperCount_ = 0;
  int faceCount_ = 0;
  int positionCount_ = 0;
  int skinCount_ = 0;
};

void SceneBuilder::walkNodes() {
  std::vector<const aiNode*> stack{scene_.mRootNode};
  while (!stack.empty()) {
    const aiNode* node = stack.back();
    stack.pop_back();
    const aiNode* parent = node->mParent;
    const bool hasParent = parent && rest_.count(parent);
    rest_[node] = hasParent ? rest_[parent] * node->mTransformation : node->mTransformation;
    moving_[node] = animator_.animates(*node) || (hasParent && moving_[parent]);
    nodes_.push_back(node);
    for (unsigned c = node->mNumChildren; c > 0; --c) {
      if (node->mChildren[c - 1]) stack.push_back(node->mChildren[c - 1]);
    }
  }
}

aiMatrix4x4 SceneBuilder::restWorld(const aiNode* node) const {
  if (!node) return aiMatrix4x4();
  const auto found = rest_.find(node);
  return found != rest_.end() ? found->second : aiMatrix4x4();
}

aiMatrix4x4 SceneBuilder::worldAt(const aiNode* node, double seconds) const {
  if (!node) return aiMatrix4x4();
  const auto found = moving_.find(node);
  if (found == moving_.end() || !found->second) return restWorld(node);
  return animator_.world(*node, seconds);
}

ModelBox SceneBuilder::bounds() const {
  ModelBox box;
  for (const aiNode* node : nodes_) {
    const aiMatrix4x4& world = rest_.at(node);
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      const aiMesh& mesh = *scene_.mMeshes[node->mMeshes[i]];
      if (TriangleCount(mesh) == 0) continue;
      for (unsigned v = 0; v < mesh.mNumVertices; ++v) box.add(frame_.worldPoint(world * mesh.mVertices[v]));
    }
  }
  return box;
}

std::string SceneBuilder::unique(std::string name) {
  if (name.empty()) name = "object";
  std::string candidate = name;
  for (int n = 2; names_.count(candidate); ++n) candidate = name + " " + std::to_string(n);
  names_.insert(candidate);
  return candidate;
}

// The model's first camera at rest, as the player would see through it.
std::optional<CameraView> SceneBuilder::fileView(const AxisFrame& frame) const {
  if (scene_.mNumCameras == 0) return std::nullopt;
  const aiCamera& camera = *scene_.mCameras[0];
  const aiMatrix4x4 world = restWorld(scene_.mRootNode->FindNode(camera.mName));
  CameraView view;
  view.eye = frame.worldPoint(world * camera.mPosition);
  const aiVector3D look = frame.direction(aiMatrix3x3(world) * camera.mLookAt).Normalize();
  view.target = view.eye + look;
  view.up = frame.direction(aiMatrix3x3(world) * camera.mUp).Normalize();
  float horizontal = camera.mHorizontalFOV > 0.0f ? camera.mHorizontalFOV : kDefaultFieldOfView;
  if (camera.mHorizontalFOV > 0.0f && camera.mAspect > 0.0f) {
    horizontal = 2.0f * std::atan(std::tan(horizontal * 0.5f) / camera.mAspect * kPlayerAspect);
  }
  view.fieldOfView = horizontal;
  return view;
}

void SceneBuilder::chooseFrame() {
  const float unit = frame_.unitInMetres();
  frame_.setScale(unit);
  const ModelBox metres = bounds();
  if (scene_.mNumCameras > 0 && options_.camera != CameraChoice::kAuto) {
    const std::string name = scene_.mCameras[0]->mName.C_Str();
    fileCamera_ = options_.camera == CameraChoice::kFile || SeesWholeBox(*fileView(frame_), metres);
    if (!fileCamera_) {
      report_.carried("the model's camera \"" + name + "\" does not show the whole model: framed instead");
    }
  }
  if (!fileCamera_ && scene_.mNumCameras > 0) report_.count("camera (the model is framed)", scene_.mNumCameras);
  if (fileCamera_ && scene_.mNumCameras > 1) {
    report_.count("camera past the first (the player looks through the first)", scene_.mNumCameras - 1);
  }
  if (options_.scale) {
    frame_.setScale(unit * *options_.scale);
    report_.carried("units: 1 metre = " + Text(*options_.scale) + " scene units (model unit " + Text(unit) + " m)");
  } else if (fileCamera_) {
    report_.carried("units: metres (model unit " + Text(unit) + " m), placed as the model's camera sees it");
  } else if (metres.radius() > kMinimumRadius && std::isfinite(metres.radius())) {
    const float fit = kFramedRadius / metres.radius();
    frame_.setScale(unit * fit);
    frame_.setOffset(metres.centre() * -fit);
    report_.carried("framed: centred, scaled by " + Text(unit * fit) + " (radius " + Text(kFramedRadius) + ")");
  }
  box_ = bounds();
}

TrackTolerance SceneBuilder::tolerance() const {
  TrackTolerance t;
  t.position = std::max(box_.radius(), kMinimumRadius) * kPositionTolerance;
  t.rotation = kRotationTolerance;
  t.scale = kScaleTolerance;
  t.roll = kRollTolerance;
  return t;
}

void SceneBuilder::countKinds(const TrackKinds& kinds) {
  for (bool sampled : kinds.sampled) ++(sampled ? sampledTracks_ : tcbTracks_);
}

PoseTrack SceneBuilder::localTrack(const aiNode& node, bool root) const {
  PoseTrack track;
  track.frameCount = frameCount_;
  const double fps = options_.framesPerSecond;
  track.pose = [this, &node, root, fps](double frameTime) {
    return Decompose(frame_.localMatrix(animator_.local(node, frameTime / fps), root));
  };
  for (int c = 0; c < 3; ++c) {
    for (double seconds : animator_.keyTimes(node, c)) track.keyFrames[c].push_back(seconds * fps);
  }
  return track;
}

PoseTrack SceneBuilder::worldTrack(const aiNode* node, std::function<NodePose(const aiMatrix4x4& world)> pose) const {
  PoseTrack track;
  track.frameCount = frameCount_;
  const double fps = options_.framesPerSecond;
  track.pose = [this, node, pose, fps](double frameTime) { return pose(worldAt(node, frameTime / fps)); };
  // Keys wherever the node or one of its parents has one.
  std::set<double> keys;
  if (node && moving_.count(node) && moving_.at(node)) {
    for (const aiNode* n = node; n; n = n->mParent) {
      for (int c = 0; c < 3; ++c) {
        for (double seconds : animator_.keyTimes(*n, c)) keys.insert(seconds * fps);
      }
    }
  }
  for (int c = 0; c < 3; ++c) track.keyFrames[c].assign(keys.begin(), keys.end());
  return track;
}

PoseTrack SceneBuilder::fixedTrack(const aiVector3D& position) const {
  return worldTrack(nullptr, [position](const aiMatrix4x4&) {
    NodePose pose;
    pose.position = position;
    return pose;
  });
}

void SceneBuilder::buildMaterials(CNullScene& out) {
  // A file whose every material in use is fully transparent was read by the
  // other convention (Collada's transparency runs both ways): shown opaque.
  std::set<unsigned> used;
  for (unsigned m = 0; m < scene_.mNumMeshes; ++m) {
    if (TriangleCount(*scene_.mMeshes[m]) > 0) used.insert(scene_.mMeshes[m]->mMaterialIndex);
  }
  bool allClear = false;
  for (unsigned index : used) {
    if (index >= scene_.mNumMaterials) continue;
    allClear = MaterialOpacity(*scene_.mMaterials[index]) <= kClearOpacity;
    if (!allClear) break;
  }
  if (allClear) {
    report_.carried("every material is fully transparent: taken as opaque (the file's transparency convention)");
  }
  for (unsigned i = 0; i < scene_.mNumMaterials; ++i) {
    out.addMaterial(ImportMaterial(*scene_.mMaterials[i], static_cast<int>(i), allClear, textures_, report_));
  }
  report_.carried(std::to_string(scene_.mNumMaterials) + " materials");
}

CNode* SceneBuilder::buildNode(const aiNode& node, CNode* parent, CNullScene& out) {
  const bool root = parent == nullptr;
  const std::string nodeName = node.mName.length ? node.mName.C_Str() : "node";

  // The meshes of the node, as few player meshes as the index limit allows;
  // lines and points are counted, the player draws triangles.
  std::vector<MeshParts> meshes;
  unsigned used = 0;
  for (unsigned i = 0; i < node.mNumMeshes; ++i) {
    const aiMesh* part = scene_.mMeshes[node.mMeshes[i]];
    const unsigned triangles = TriangleCount(*part);
    if (triangles < part->mNumFaces) {
      unsigned lines = 0;
      for (unsigned f = 0; f < part->mNumFaces; ++f) lines += part->mFaces[f].mNumIndices == 2 ? 1 : 0;
      report_.count("line (the player draws triangles)", lines);
      report_.count("point (the player draws triangles)", part->mNumFaces - triangles - lines);
    }
    if (triangles == 0) continue;
    if (meshes.empty() || used + part->mNumVertices > kMaxMeshVertices) {
      meshes.emplace_back();
      used = 0;
    }
    meshes.back().parts.push_back(part);
    used += part->mNumVertices;
  }
  // The player lights a mesh by the rotation of its own node alone, not by
  // its parents', so every mesh is posed by a root node in world space; the
  // hierarchy keeps the helpers, for the bones and the children to hang on.
  const auto bone = boneHelpers_.find(nodeName);
  const bool posesHelper = bone != boneHelpers_.end() || meshes.empty() || node.mNumChildren > 0;
  std::vector<std::string> meshNames;
  for (size_t i = 0; i < meshes.size(); ++i) meshNames.push_back(unique(nodeName));
  for (size_t i = 0; i < meshes.size(); ++i) {
    MeshParts& parts = meshes[i];
    parts.name = meshNames[i];
    parts.restWorld = restWorld(&node);
    parts.baked = BakedScale(parts.restWorld);
    parts.creaseDegrees = options_.creaseDegrees;
    parts.boneHelper = [this](const std::string& boneNode) {
      const auto found = boneHelpers_.find(boneNode);
      return found != boneHelpers_.end() ? found->second : boneNode;
    };
    std::unique_ptr<CMesh> mesh = ImportMesh(parts, frame_, report_);
    faceCount_ += mesh->fileFaceCount();
    positionCount_ += static_cast<int>(mesh->filePositions().size());
    if (!mesh->modifiers().empty()) ++skinCount_;
    modelMeshes_.push_back(mesh.get());
    out.addMesh(std::move(mesh));
    addMeshNode(node, parts, out);
  }
  if (!posesHelper) return nullptr;
  auto made = std::make_unique<CNode>();
  const TrackKinds kinds = FillControllers(*made, localTrack(node, root), tolerance());
  if (animator_.animates(node)) countKinds(kinds);
  ++nodeCount_;
  auto helper = std::make_unique<CHelper>();
  helper->setName(bone != boneHelpers_.end() ? bone->second : unique(nodeName));
  if (bone != boneHelpers_.end()) madeBones_.insert(bone->first);
  helper->setInitialMatrix(ToEngineMatrix(frame_.worldMatrix(restWorld(&node))));
  made->setObjectType(kNodeHelper);
  made->setObjectName(helper->name());
  out.addHelper(std::move(helper));
  ++helperCount_;
  return parent ? parent->addChild(std::move(made)) : out.addNode(std::move(made));
}

// Bones that name no node of the model (a file may skin to joints it leaves
// out) still need a helper for the skin to find: one that holds the bone
// where the skin was bound.
void SceneBuilder::buildMissingBones(CNullScene& out) {
  for (const aiNode* node : nodes_) {
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      const aiMesh& mesh = *scene_.mMeshes[node->mMeshes[i]];
      for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone& bone = *mesh.mBones[b];
        const std::string name = bone.mName.C_Str();
        if (madeBones_.count(name)) continue;
        madeBones_.insert(name);
        aiMatrix4x4 inverseOffset = bone.mOffsetMatrix;
        inverseOffset.Inverse();
        const aiMatrix4x4 bind = frame_.worldMatrix(restWorld(node) * inverseOffset);
        auto helper = std::make_unique<CHelper>();
        helper->setName(boneHelpers_[name]);
        helper->setInitialMatrix(ToEngineMatrix(bind));
        PoseTrack track = worldTrack(nullptr, [bind](const aiMatrix4x4&) { return Decompose(bind); });
        out.addNode(worldNode(kNodeHelper, helper->name(), track));
        out.addHelper(std::move(helper));
        ++helperCount_;
        report_.carried("bone \"" + name + "\" names no node of the model: held where the skin was bound");
      }
    }
  }
}

void SceneBuilder::addMeshNode(const aiNode& node, const MeshParts& parts, CNullScene& out) {
  const aiVector3D baked = parts.baked;
  auto pose = [this, baked](const aiMatrix4x4& world) { return Decompose(frame_.worldMatrix(Unbaked(world, baked))); };
  const aiMatrix4x4 rest = frame_.worldMatrix(PosedRestWorld(parts));
  if (!aiMatrix3x3(Compose(pose(restWorld(&node)))).Equal(aiMatrix3x3(rest), kShearTolerance)) {
    report_.dropped("the shear of mesh \"" + parts.name + "\" (parents scaled unevenly under a rotation)");
  }
  out.addNode(worldNode(kNodeMesh, parts.name, worldTrack(&node, pose)));
}

std::unique_ptr<CNode> SceneBuilder::worldNode(int32_t type, const std::string& name, const PoseTrack& track) {
  auto node = std::make_unique<CNode>();
  node->setObjectType(type);
  node->setObjectName(name);
  const TrackKinds kinds = FillControllers(*node, track, tolerance());
  if (!track.keyFrames[kPositionComponent].empty()) countKinds(kinds);
  ++nodeCount_;
  return node;
}

float SceneBuilder::lookDistance(const aiVector3D& eye, const aiVector3D& direction) const {
  const float radius = std::max(box_.radius(), 1.0f);
  if (box_.empty()) return radius;
  const float along = (box_.centre() - eye) * direction;
  return along > radius * 0.1f ? along : radius;
}

void SceneBuilder::buildFileCamera(CNullScene& out) {
  const aiCamera& camera = *scene_.mCameras[0];
  const aiNode* node = scene_.mRootNode->FindNode(camera.mName);
  const aiMatrix4x4 rest = restWorld(node);
  // Cameras and their targets look from their own position, so they are
  // posed in world space by root nodes.
  auto eyeOf = [this, &camera](const aiMatrix4x4& world) { return frame_.worldPoint(world * camera.mPosition); };
  auto lookOf = [this, &camera](const aiMatrix4x4& world) {
    return frame_.direction(aiMatrix3x3(world) * camera.mLookAt).Normalize();
  };
  const float distance = lookDistance(eyeOf(rest), lookOf(rest));
  cameraEye_ = eyeOf(rest);
  auto tk = std::make_unique<CCamera>();
  tk->setName(cameraName_);
  // assimp gives the horizontal angle of the model's frame; the player's
  // frame is 2:1, so the vertical angle is kept and the horizontal one widened.
  float horizontal = camera.mHorizontalFOV;
  if (horizontal <= 0.0f) {
    report_.dropped("orthographic camera \"" + tk->name() + "\" (seen in perspective at " + Text(kDefaultFieldOfView) +
                    " rad)");
    horizontal = kDefaultFieldOfView;
  } else if (camera.mAspect > 0.0f) {
    const float tanHalfVertical = std::tan(horizontal * 0.5f) / camera.mAspect;
    horizontal = 2.0f * std::atan(tanHalfVertical * kPlayerAspect);
  }
  tk->setFieldOfView(horizontal);
  auto target = std::make_unique<CSceneObject>();
  target->setName(unique(tk->name() + " target"));
  const std::string cameraName = tk->name(), targetName = target->name();
  tk->setTarget(std::move(target));
  out.addCamera(std::move(tk));

  PoseTrack eye = worldTrack(node, [eyeOf](const aiMatrix4x4& world) {
    NodePose pose;
    pose.position = eyeOf(world);
    return pose;
  });
  eye.roll = [this, node, &camera, lookOf](double frameTime) {
    const aiMatrix4x4 world = worldAt(node, frameTime / options_.framesPerSecond);
    const aiVector3D forward = lookOf(world);
    const aiVector3D up = frame_.direction(aiMatrix3x3(world) * camera.mUp).Normalize();
    // The roll about the view direction from the upright view the player
    // makes with +y up (right = up × forward, in the player's left-handed space).
    const aiVector3D right = (aiVector3D(0.0f, 1.0f, 0.0f) ^ forward).Normalize();
    const aiVector3D upright = forward ^ right;
    const float roll = std::atan2(-(up * right), up * upright);
    return std::fabs(roll) < kNearlyZeroRoll || !std::isfinite(roll) ? 0.0f : roll;
  };
  out.addNode(worldNode(kNodeCamera, cameraName, eye));
  out.addNode(
      worldNode(kNodeCameraTarget, targetName, worldTrack(node, [eyeOf, lookOf, distance](const aiMatrix4x4& world) {
                  NodePose pose;
                  pose.position = eyeOf(world) + lookOf(world) * distance;
                  return pose;
                })));
  report_.carried("camera \"" + cameraName + "\": field of view " + Text(horizontal) + " rad, target at " +
                  Text(distance) + " units");
}

// A camera posed by nodes (one the player makes itself is posed by none and
// reads the rotation of a new object as a roll of one radian), upright.
void SceneBuilder::buildViewCamera(const CameraView& view, const std::string& what, CNullScene& out) {
  cameraEye_ = view.eye;
  auto camera = std::make_unique<CCamera>();
  camera->setName(unique("camera"));
  camera->setFieldOfView(view.fieldOfView);
  auto target = std::make_unique<CSceneObject>();
  target->setName(unique(camera->name() + " target"));
  const std::string cameraName = camera->name(), targetName = target->name();
  camera->setTarget(std::move(target));
  out.addCamera(std::move(camera));
  PoseTrack eye = fixedTrack(view.eye);
  eye.roll = [](double) { return 0.0f; };
  out.addNode(worldNode(kNodeCamera, cameraName, eye));
  out.addNode(worldNode(kNodeCameraTarget, targetName, fixedTrack(view.target)));
  report_.carried("camera \"" + cameraName + "\": " + what + " (at (" + Text(view.eye.x) + ", " + Text(view.eye.y) +
                  ", " + Text(view.eye.z) + "), field of view " + Text(view.fieldOfView) + " rad)");
}

float SceneBuilder::reachFrom(const aiVector3D& place) const {
  float reach = 0.0f;
  for (int corner = 0; corner < 8 && !box_.empty(); ++corner)
    reach = std::max(reach, (box_.corner(corner) - place).Length());
  return reach;
}

void SceneBuilder::addPointLight(const std::string& name, float reachFactor, float falloff, const PoseTrack& track,
                                 const aiVector3D& restPlace, CNullScene& out) {
  auto light = std::make_unique<CLight>();
  light->setName(name);
  light->setColour(CColour4{1.0f, 1.0f, 1.0f, 1.0f});
  const float range = std::max(reachFrom(restPlace) * reachFactor, 1.0f);
  light->setLightType(kLightPoint);
  light->setIntensity(falloff);
  light->setRange(1, range, range);
  light->setAttenuation(falloff, 0.0f, 0.0f);
  out.addLight(std::move(light));
  out.addNode(worldNode(kNodeLight, name, track));
  ++pointLights_;
}

// Every light the model has lights as a point light: the player lights by
// point lights alone. Spot and area lights stand where they are; a
// directional light stands far back along its direction.
void SceneBuilder::buildLights(CNullScene& out) {
  for (unsigned i = 0; i < scene_.mNumLights; ++i) {
    const aiLight& light = *scene_.mLights[i];
    const std::string name = lightNames_[i];
    if (light.mType == aiLightSource_AMBIENT || light.mType == aiLightSource_UNDEFINED) {
      report_.count("ambient light (the player has none)");
      continue;
    }
    if (static_cast<size_t>(pointLights_) >= kMaxPointLights) {
      report_.count("light past the eighth (the player lights by eight)");
      continue;
    }
    const aiNode* node = scene_.mRootNode->FindNode(light.mName);
    const aiMatrix4x4 rest = restWorld(node);
    const float distance = std::max(box_.radius(), kMinimumRadius) * kDistantLightRadii;
    const bool directional = light.mType == aiLightSource_DIRECTIONAL;
    auto placeOf = [this, &light, directional, distance](const aiMatrix4x4& world) {
      if (!directional) return frame_.worldPoint(world * light.mPosition);
      aiVector3D towards = frame_.direction(aiMatrix3x3(world) * light.mDirection);
      towards = towards.SquareLength() > 0.0f ? towards.Normalize() : aiVector3D(0.0f, -1.0f, 0.0f);
      return (box_.empty() ? aiVector3D() : box_.centre()) - towards * distance;
    };
    const PoseTrack track = worldTrack(node, [placeOf](const aiMatrix4x4& world) {
      NodePose pose;
      pose.position = placeOf(world);
      return pose;
    });
    addPointLight(name, kLightReach, kPointFalloff, track, placeOf(rest), out);
    if (LightsTheSideSeen(box_, placeOf(rest), cameraEye_)) ++lightsTowardsCamera_;
    const char* kind = light.mType == aiLightSource_POINT         ? "point light"
                       : light.mType == aiLightSource_SPOT        ? "spot light"
                       : light.mType == aiLightSource_DIRECTIONAL ? "directional light"
                                                                  : "area light";
    report_.carried(std::string(kind) + " \"" + name + "\": lights as a point light" +
                    (directional ? " far back along its direction" : "") + ", range " +
                    Text(out.lights().back()->range()[1]));
  }
  // Lights that all stand inside the model or behind it (seen from a camera
  // outside) light none of what the camera sees.
  if (pointLights_ == 0) {
    buildDefaultLights(out);
  } else if (lightsTowardsCamera_ == 0 && !Inside(box_, cameraEye_) &&
             static_cast<size_t>(pointLights_) + 2 <= kMaxPointLights) {
    report_.carried("the model's lights stand inside it or behind it as the camera sees it:");
    buildDefaultLights(out);
  }
}

void SceneBuilder::buildDefaultLights(CNullScene& out) {
  const aiVector3D centre = box_.empty() ? aiVector3D() : box_.centre();
  const float distance = std::max(box_.radius(), kMinimumRadius) * kDistantLightRadii;
  aiVector3D key = kKeyFrom, fill = kFillFrom;
  const aiVector3D keyAt = centre + key.Normalize() * distance;
  const aiVector3D fillAt = centre + fill.Normalize() * distance;
  const std::string keyName = unique("key light"), fillName = unique("fill light");
  addPointLight(keyName, kLightReach, kPointFalloff, fixedTrack(keyAt), keyAt, out);
  addPointLight(fillName, kFillReach, kFillFalloff, fixedTrack(fillAt), fillAt, out);
  report_.carried((pointLights_ == 2 ? "no light in the model: " : "added ") + std::string("point lights \"") +
                  keyName + "\" above and in front, \"" + fillName + "\" dim from behind");
}

void SceneBuilder::buildFloor(CNullScene& out) {
  const int material = static_cast<int>(out.materials().size());
  out.addMaterial(MakeFloorMaterial(material));
  const std::string name = unique("floor");
  out.addMesh(MakeFloorMesh(box_, name, material));
  out.addNode(worldNode(kNodeMesh, name, fixedTrack(aiVector3D())));
  report_.carried("floor \"" + name + "\" under the model, receiving shadows");
}

// The model's meshes cast (and receive only when asked: a caster that
// receives its own shadow turns dark all over).
void SceneBuilder::buildShadow(CNullScene& out) {
  for (CMesh* mesh : modelMeshes_) mesh->setShadowBytes(1, options_.selfShadow ? 1 : 0);
  // The model fills kShadowFill of the projector's view from this far.
  const float radius = std::max(box_.radius(), kMinimumRadius);
  const float distance = radius / (kShadowFill * std::tan(kProjectorHalfView) / kProjectorAspect);
  const aiVector3D ground = box_.empty() ? aiVector3D() : aiVector3D(box_.centre().x, box_.min.y, box_.centre().z);
  aiVector3D from = kShadowFrom;
  const aiVector3D place = (box_.empty() ? aiVector3D() : box_.centre()) + from.Normalize() * distance;
  auto light = std::make_unique<CLight>();
  light->setName(unique("shadow light"));
  light->setLightType(kLightShadowSpot);
  light->setColour(CColour4{1.0f, 1.0f, 1.0f, 1.0f});
  light->setIntensity(kShadowDensity);
  light->setCone(kProjectorHalfView, kProjectorHalfView);
  auto target = std::make_unique<CSceneObject>();
  target->setName(unique(light->name() + " target"));
  const std::string lightName = light->name(), targetName = target->name();
  light->setTarget(std::move(target));
  out.addLight(std::move(light));
  out.addNode(worldNode(kNodeLight, lightName, fixedTrack(place)));
  out.addNode(worldNode(kNodeLightTarget, targetName, fixedTrack(ground)));
  report_.carried("shadow light \"" + lightName + "\": casts the model's shadow, density " + Text(kShadowDensity) +
                  (options_.selfShadow ? "; the model shadows itself" : ""));
}

void SceneBuilder::build(CNullScene& out) {
  walkNodes();
  chooseFrame();
  const int fps = options_.framesPerSecond;
  const double longest = animator_.duration();
  frameCount_ = options_.frameCount ? *options_.frameCount
                : longest > 0.0     ? static_cast<int>(std::min(std::ceil(longest * fps), kMaxFrames))
                                    : kStillSeconds * fps;
  frameCount_ = std::max(frameCount_, 1);
  if (!options_.frameCount && longest * fps > kMaxFrames) {
    report_.dropped("the animation past frame " + std::to_string(frameCount_) + " (--frames sets the length)");
  }
  out.setHeaderValue(0);
  out.setSceneValues(0, frameCount_, fps);
  report_.carried(
      "length " + std::to_string(frameCount_) + " frames at " + std::to_string(fps) + " fps" +
      (longest > 0.0 ? " (longest animation " + Text(static_cast<float>(longest)) + " s)" : " (no animation)"));
  buildMaterials(out);

  // The camera, lights and bone nodes keep their own names where they can;
  // bone nodes for the skins to find them by.
  if (fileCamera_) {
    cameraName_ = unique(scene_.mCameras[0]->mName.length ? scene_.mCameras[0]->mName.C_Str() : "camera");
  }
  for (unsigned i = 0; i < scene_.mNumLights; ++i) {
    lightNames_.push_back(unique(scene_.mLights[i]->mName.length ? scene_.mLights[i]->mName.C_Str() : "light"));
  }
  for (unsigned m = 0; m < scene_.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene_.mMeshes[m];
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
      const std::string name = mesh.mBones[b]->mName.C_Str();
      if (!boneHelpers_.count(name)) boneHelpers_[name] = unique(name);
    }
  }
  // Parents before children, without recursion: a node's helper is made
  // before its children hang on it.
  std::unordered_map<const aiNode*, CNode*> made;
  for (const aiNode* node : nodes_) {
    const auto parent = node->mParent ? made.find(node->mParent) : made.end();
    made[node] = buildNode(*node, parent != made.end() ? parent->second : nullptr, out);
  }
  buildMissingBones(out);
  if (fileCamera_) {
    buildFileCamera(out);
  } else {
    buildViewCamera(AutoView(box_), "framing the whole model from its front, three-quarter above", out);
  }
  buildLights(out);
  if (options_.floor) buildFloor(out);
  if (options_.shadow) buildShadow(out);
  report_.carried(std::to_string(modelMeshes_.size()) + " meshes: " + std::to_string(faceCount_) + " faces, " +
                  std::to_string(positionCount_) + " positions");
  if (skinCount_ > 0) {
    report_.carried(std::to_string(skinCount_) + " skinned meshes, " + std::to_string(boneHelpers_.size()) +
                    " bones as helpers");
  }
  report_.carried(std::to_string(nodeCount_) + " nodes, " + std::to_string(helperCount_) +
                  " helpers; animated tracks: " + std::to_string(tcbTracks_) + " TCB, " +
                  std::to_string(sampledTracks_) + " sampled");
}

}  // namespace

int ConvertScene(const aiScene& scene, const ConversionPlace& place, const ImportOptions& options, ImportReport& report,
                 std::string* error) {
  if (!scene.mRootNode) {
    *error = "the model has no nodes";
    return 1;
  }
  if (options.framesPerSecond <= 0) {
    *error = "the frame rate must be positive";
    return 1;
  }
  const SceneSize size = MeasureScene(scene);
  if (size.depth > kMaxModelNodeDepth) {
    *error = "nodes nested deeper than " + std::to_string(kMaxModelNodeDepth) + " in the model";
    return 1;
  }
  if (size.faces > options.maxFaces || size.vertices > options.maxVertices) {
    *error = "the model places " + std::to_string(size.faces) + " faces and " + std::to_string(size.vertices) +
             " vertices, more than the limit of " + std::to_string(options.maxFaces) + " faces and " +
             std::to_string(options.maxVertices) + " vertices (--max-faces raises it)";
    return 1;
  }
  const std::filesystem::path outputDir = place.outputPath.has_parent_path() ? place.outputPath.parent_path() : ".";
  TextureConverter textures(scene, place.modelDir, outputDir, options.textureDir, report);
  std::string axes;
  AxisFrame frame = AxisFrame::FromScene(scene, place.modelExtension, options, &axes);
  report.carried(axes);
  CNullScene out;
  SceneBuilder builder(scene, options, frame, textures, report);
  builder.build(out);
  if (out.saveFile(place.outputPath.c_str()) != 0) {
    *error = "cannot write " + place.outputPath.string();
    return 1;
  }
  return 0;
}
