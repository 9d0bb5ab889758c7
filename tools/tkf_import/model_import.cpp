#include "tools/tkf_import/model_import.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "scene/null_scene.h"
#include "tools/tkf_import/axis_frame.h"
#include "tools/tkf_import/material_import.h"
#include "tools/tkf_import/mesh_import.h"
#include "tools/tkf_import/node_animation.h"
#include "tools/tkf_import/texture_converter.h"

namespace {

// The player's default camera sits 50 units before the origin with a
// 1.8-radian horizontal view of a 2:1 frame; a sphere of this radius at the
// origin fills most of its height.
constexpr float kFramedRadius = 22.0f;
// A scene without animation still plays for this long.
constexpr int kStillSeconds = 10;
// Tracks kept as TCB keys must follow the model within these.
constexpr float kPositionTolerance = 0.001f;  // of the scene's radius
constexpr float kRotationTolerance = 1.0e-5f;
constexpr float kScaleTolerance = 0.001f;
constexpr float kRollTolerance = 0.001f;
// Point lights reach this far beyond the farthest corner of the scene.
constexpr float kLightReach = 1.5f;
// The fall-off exponent of point lights (the light's intensity in the player).
constexpr float kPointFalloff = 2.0f;
// How dark the projected shadows of spot lights are (0..1).
constexpr float kShadowDensity = 0.5f;
// The player's frame is twice as wide as it is high.
constexpr float kPlayerAspect = 2.0f;
// How far a mesh's world matrix may differ from the pose a root node can give
// it (parents scaled unevenly under a rotation shear their children).
constexpr float kShearTolerance = 1.0e-4f;
constexpr float kMinimumRadius = 1.0e-6f;
constexpr float kNearlyZeroRoll = 1.0e-6f;

// Normals are made, where missing, before the vertices are joined: after
// reading, so that the report can tell which meshes had none.
constexpr unsigned kReadSteps = aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure |
                                aiProcess_GenUVCoords | aiProcess_FindDegenerates;
constexpr unsigned kFinishSteps =
    aiProcess_GenSmoothNormals | aiProcess_JoinIdenticalVertices | aiProcess_SplitLargeMeshes;

struct Box {
  aiVector3D min{1e30f, 1e30f, 1e30f};
  aiVector3D max{-1e30f, -1e30f, -1e30f};
  bool empty() const { return min.x > max.x; }
  void add(const aiVector3D& p) {
    min = aiVector3D(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = aiVector3D(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
  }
  aiVector3D centre() const { return (min + max) * 0.5f; }
  float radius() const { return empty() ? 0.0f : (max - min).Length() * 0.5f; }
};

aiMatrix4x4 RestWorld(const aiNode& node) {
  aiMatrix4x4 m = node.mTransformation;
  for (const aiNode* p = node.mParent; p; p = p->mParent) m = p->mTransformation * m;
  return m;
}

void AddBounds(const aiScene& scene, const aiNode& node, const AxisFrame& frame, Box& box) {
  const aiMatrix4x4 world = RestWorld(node);
  for (unsigned i = 0; i < node.mNumMeshes; ++i) {
    const aiMesh& mesh = *scene.mMeshes[node.mMeshes[i]];
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) box.add(frame.worldPoint(world * mesh.mVertices[v]));
  }
  for (unsigned c = 0; c < node.mNumChildren; ++c) AddBounds(scene, *node.mChildren[c], frame, box);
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
  std::string unique(std::string name);
  void chooseFrame();
  void buildNode(const aiNode& node, CNode* parent, CNullScene& out);
  PoseTrack localTrack(const aiNode& node, bool root) const;
  PoseTrack worldTrack(const aiNode* node, std::function<NodePose(const aiMatrix4x4& world)> pose) const;
  TrackTolerance tolerance() const;
  void countKinds(const TrackKinds& kinds);
  void buildCameras(CNullScene& out);
  void buildViewCamera(CNullScene& out);
  void addMeshNode(const aiNode& node, const std::string& meshName, CNullScene& out);
  void buildLights(CNullScene& out);
  aiVector3D lightPlace(const aiLight& light, const aiMatrix4x4& world) const;
  aiVector3D lightAim(const aiLight& light, const aiMatrix4x4& world) const;
  void addPointLight(const aiLight& light, std::unique_ptr<CLight> tk, CNullScene& out);
  void addSpotLight(const aiLight& light, std::unique_ptr<CLight> tk, CNullScene& out);
  std::unique_ptr<CNode> worldNode(int32_t type, const std::string& name, const PoseTrack& track);
  float lookDistance(const aiVector3D& eye, const aiVector3D& direction) const;

  const aiScene& scene_;
  const ImportOptions& options_;
  AxisFrame frame_;
  TextureConverter& textures_;
  ImportReport& report_;
  NodeAnimator animator_;
  Box box_;  // in the player's space, at rest
  int frameCount_ = 0;
  std::set<std::string> names_;
  std::map<std::string, std::string> boneHelpers_;
  std::vector<std::string> cameraNames_;
  std::vector<std::string> lightNames_;
  int tcbTracks_ = 0;
  int sampledTracks_ = 0;
  int nodeCount_ = 0;
  int meshCount_ = 0;
  int helperCount_ = 0;
  int faceCount_ = 0;
  int positionCount_ = 0;
  int skinCount_ = 0;
};

std::string SceneBuilder::unique(std::string name) {
  if (name.empty()) name = "object";
  std::string candidate = name;
  for (int n = 2; names_.count(candidate); ++n) candidate = name + " " + std::to_string(n);
  names_.insert(candidate);
  return candidate;
}

void SceneBuilder::chooseFrame() {
  const float unit = frame_.unitInMetres();
  frame_.setScale(unit);
  Box metres;
  AddBounds(scene_, *scene_.mRootNode, frame_, metres);
  if (options_.scale) {
    frame_.setScale(unit * *options_.scale);
    report_.carried("units: 1 metre = " + Text(*options_.scale) + " scene units (model unit " + Text(unit) + " m)");
  } else if (scene_.mNumCameras > 0) {
    report_.carried("units: metres (model unit " + Text(unit) + " m), placed as the model's camera sees it");
  } else if (metres.radius() > kMinimumRadius) {
    const float fit = kFramedRadius / metres.radius();
    frame_.setScale(unit * fit);
    frame_.setOffset(metres.centre() * -fit);
    report_.carried("framed for the default camera: centred, scaled by " + Text(unit * fit) + " (radius " +
                    Text(kFramedRadius) + ")");
  }
  AddBounds(scene_, *scene_.mRootNode, frame_, box_);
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
  track.pose = [this, node, pose, fps](double frameTime) {
    return pose(node ? animator_.world(*node, frameTime / fps) : aiMatrix4x4());
  };
  // Keys wherever the node or one of its parents has one.
  std::set<double> keys;
  for (const aiNode* n = node; n; n = n->mParent) {
    for (int c = 0; c < 3; ++c) {
      for (double seconds : animator_.keyTimes(*n, c)) keys.insert(seconds * fps);
    }
  }
  for (int c = 0; c < 3; ++c) track.keyFrames[c].assign(keys.begin(), keys.end());
  return track;
}

void SceneBuilder::buildNode(const aiNode& node, CNode* parent, CNullScene& out) {
  const bool root = parent == nullptr;
  const std::string nodeName = node.mName.length ? node.mName.C_Str() : "node";

  // The meshes of the node, as few player meshes as the index limit allows.
  std::vector<MeshParts> meshes;
  for (unsigned i = 0; i < node.mNumMeshes; ++i) {
    const aiMesh* part = scene_.mMeshes[node.mMeshes[i]];
    unsigned used = 0;
    for (const aiMesh* p : meshes.empty() ? std::vector<const aiMesh*>() : meshes.back().parts) used += p->mNumVertices;
    if (meshes.empty() || used + part->mNumVertices > kMaxMeshVertices) meshes.emplace_back();
    meshes.back().parts.push_back(part);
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
    parts.restWorld = RestWorld(node);
    parts.boneHelper = [this](const std::string& boneNode) {
      const auto found = boneHelpers_.find(boneNode);
      return found != boneHelpers_.end() ? found->second : boneNode;
    };
    std::unique_ptr<CMesh> mesh = ImportMesh(parts, frame_, report_);
    faceCount_ += mesh->fileFaceCount();
    positionCount_ += static_cast<int>(mesh->filePositions().size());
    if (!mesh->modifiers().empty()) ++skinCount_;
    out.addMesh(std::move(mesh));
    addMeshNode(node, parts.name, out);
    ++meshCount_;
  }
  if (!posesHelper) return;
  auto made = std::make_unique<CNode>();
  const TrackKinds kinds = FillControllers(*made, localTrack(node, root), tolerance());
  if (animator_.animates(node)) countKinds(kinds);
  ++nodeCount_;
  auto helper = std::make_unique<CHelper>();
  helper->setName(bone != boneHelpers_.end() ? bone->second : unique(nodeName));
  helper->setInitialMatrix(ToEngineMatrix(frame_.worldMatrix(RestWorld(node))));
  made->setObjectType(kNodeHelper);
  made->setObjectName(helper->name());
  out.addHelper(std::move(helper));
  ++helperCount_;
  CNode* added = parent ? parent->addChild(std::move(made)) : out.addNode(std::move(made));
  for (unsigned c = 0; c < node.mNumChildren; ++c) buildNode(*node.mChildren[c], added, out);
}

void SceneBuilder::addMeshNode(const aiNode& node, const std::string& meshName, CNullScene& out) {
  auto pose = [this](const aiMatrix4x4& world) { return Decompose(frame_.worldMatrix(world)); };
  const aiMatrix4x4 rest = frame_.worldMatrix(RestWorld(node));
  if (!aiMatrix3x3(Compose(pose(RestWorld(node)))).Equal(aiMatrix3x3(rest), kShearTolerance)) {
    report_.dropped("the shear of mesh \"" + meshName + "\" (parents scaled unevenly under a rotation)");
  }
  out.addNode(worldNode(kNodeMesh, meshName, worldTrack(&node, pose)));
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

void SceneBuilder::buildCameras(CNullScene& out) {
  for (unsigned i = 0; i < scene_.mNumCameras; ++i) {
    const aiCamera& camera = *scene_.mCameras[i];
    const aiNode* node = scene_.mRootNode->FindNode(camera.mName);
    const aiMatrix4x4 rest = node ? RestWorld(*node) : aiMatrix4x4();
    // Cameras and their targets look from their own position, so they are
    // posed in world space by root nodes.
    auto eyeOf = [this, &camera](const aiMatrix4x4& world) { return frame_.worldPoint(world * camera.mPosition); };
    auto lookOf = [this, &camera](const aiMatrix4x4& world) {
      return frame_.direction(aiMatrix3x3(world) * camera.mLookAt).Normalize();
    };
    const float distance = lookDistance(eyeOf(rest), lookOf(rest));
    auto tk = std::make_unique<CCamera>();
    tk->setName(cameraNames_[i]);
    // assimp gives the horizontal angle of the model's frame; the player's
    // frame is 2:1, so the vertical angle is kept and the horizontal one widened.
    float horizontal = camera.mHorizontalFOV;
    if (horizontal <= 0.0f) {
      report_.dropped("orthographic camera \"" + cameraNames_[i] + "\" (seen in perspective at " +
                      Text(kDefaultCameraFieldOfView) + " rad)");
      horizontal = kDefaultCameraFieldOfView;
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
      const aiMatrix4x4 world = node ? animator_.world(*node, frameTime / options_.framesPerSecond) : aiMatrix4x4();
      const aiVector3D forward = lookOf(world);
      const aiVector3D up = frame_.direction(aiMatrix3x3(world) * camera.mUp).Normalize();
      // The roll about the view direction from the upright view the player
      // makes with +y up (right = up × forward, in the player's left-handed space).
      const aiVector3D right = (aiVector3D(0.0f, 1.0f, 0.0f) ^ forward).Normalize();
      const aiVector3D upright = forward ^ right;
      const float roll = std::atan2(-(up * right), up * upright);
      return std::fabs(roll) < kNearlyZeroRoll ? 0.0f : roll;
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
}

// A camera where the player would put its own, but upright: a camera no node
// poses keeps the rotation of a new object, whose w the player reads as a
// roll of one radian.
void SceneBuilder::buildViewCamera(CNullScene& out) {
  auto camera = std::make_unique<CCamera>();
  camera->setName(unique("camera"));
  camera->setFieldOfView(kDefaultCameraFieldOfView);
  auto target = std::make_unique<CSceneObject>();
  target->setName(unique(camera->name() + " target"));
  const std::string cameraName = camera->name(), targetName = target->name();
  camera->setTarget(std::move(target));
  out.addCamera(std::move(camera));
  PoseTrack eye = worldTrack(nullptr, [](const aiMatrix4x4&) {
    NodePose pose;
    pose.position = aiVector3D(0.0f, 0.0f, kDefaultCameraZ);
    return pose;
  });
  eye.roll = [](double) { return 0.0f; };
  out.addNode(worldNode(kNodeCamera, cameraName, eye));
  out.addNode(
      worldNode(kNodeCameraTarget, targetName, worldTrack(nullptr, [](const aiMatrix4x4&) { return NodePose(); })));
  report_.carried("camera \"" + cameraName + "\": the player's default view, upright (at (0, 0, -" +
                  Text(-kDefaultCameraZ) + "), field of view " + Text(kDefaultCameraFieldOfView) + " rad)");
}

void SceneBuilder::buildLights(CNullScene& out) {
  bool spots = false;
  for (unsigned i = 0; i < scene_.mNumLights; ++i) {
    const aiLight& light = *scene_.mLights[i];
    const std::string kind = light.mType == aiLightSource_DIRECTIONAL ? "directional"
                             : light.mType == aiLightSource_AMBIENT   ? "ambient"
                             : light.mType == aiLightSource_AREA      ? "area"
                                                                      : "";
    if (!kind.empty() || (light.mType != aiLightSource_POINT && light.mType != aiLightSource_SPOT)) {
      report_.dropped((kind.empty() ? std::string("unknown") : kind) + " light \"" + light.mName.C_Str() +
                      "\" (the player lights from the camera and by point lights)");
      continue;
    }
    auto tk = std::make_unique<CLight>();
    tk->setName(lightNames_[i]);
    const aiColor3D& c = light.mColorDiffuse;
    const float brightest = std::max({c.r, c.g, c.b, 1.0f});
    tk->setColour(CColour4{c.r / brightest, c.g / brightest, c.b / brightest, 1.0f});
    if (light.mType == aiLightSource_POINT) {
      addPointLight(light, std::move(tk), out);
    } else {
      addSpotLight(light, std::move(tk), out);
      spots = true;
    }
  }
  // Spot lights shadow every mesh onto every mesh.
  for (const auto& mesh : out.meshes()) {
    if (spots) mesh->setShadowBytes(1, 1);
  }
}

aiVector3D SceneBuilder::lightPlace(const aiLight& light, const aiMatrix4x4& world) const {
  return frame_.worldPoint(world * light.mPosition);
}

aiVector3D SceneBuilder::lightAim(const aiLight& light, const aiMatrix4x4& world) const {
  return frame_.direction(aiMatrix3x3(world) * light.mDirection).Normalize();
}

// A point light reaching past the farthest corner of the scene's box.
void SceneBuilder::addPointLight(const aiLight& light, std::unique_ptr<CLight> tk, CNullScene& out) {
  const aiNode* node = scene_.mRootNode->FindNode(light.mName);
  const aiMatrix4x4 rest = node ? RestWorld(*node) : aiMatrix4x4();
  const std::string lightName = tk->name();
  float reach = 0.0f;
  const aiVector3D at = lightPlace(light, rest);
  for (int corner = 0; corner < 8 && !box_.empty(); ++corner) {
    const aiVector3D p((corner & 1) ? box_.max.x : box_.min.x, (corner & 2) ? box_.max.y : box_.min.y,
                       (corner & 4) ? box_.max.z : box_.min.z);
    reach = std::max(reach, (p - at).Length());
  }
  const float range = std::max(reach * kLightReach, 1.0f);
  tk->setLightType(kLightPoint);
  tk->setIntensity(kPointFalloff);
  tk->setRange(1, range, range);
  tk->setAttenuation(kPointFalloff, light.mAttenuationLinear, light.mAttenuationQuadratic);
  out.addLight(std::move(tk));
  out.addNode(worldNode(kNodeLight, lightName, worldTrack(node, [this, &light](const aiMatrix4x4& world) {
                          NodePose pose;
                          pose.position = lightPlace(light, world);
                          return pose;
                        })));
  report_.carried("point light \"" + lightName + "\": range " + Text(range));
}

// A shadow-casting spot light and its target, on its line of sight.
void SceneBuilder::addSpotLight(const aiLight& light, std::unique_ptr<CLight> tk, CNullScene& out) {
  const aiNode* node = scene_.mRootNode->FindNode(light.mName);
  const aiMatrix4x4 rest = node ? RestWorld(*node) : aiMatrix4x4();
  const std::string lightName = tk->name();
  const float distance = lookDistance(lightPlace(light, rest), lightAim(light, rest));
  tk->setLightType(kLightShadowSpot);
  tk->setIntensity(kShadowDensity);
  tk->setCone(light.mAngleInnerCone, light.mAngleOuterCone);
  auto target = std::make_unique<CSceneObject>();
  target->setName(unique(lightName + " target"));
  const std::string targetName = target->name();
  tk->setTarget(std::move(target));
  out.addLight(std::move(tk));
  out.addNode(worldNode(kNodeLight, lightName, worldTrack(node, [this, &light](const aiMatrix4x4& world) {
                          NodePose pose;
                          pose.position = lightPlace(light, world);
                          return pose;
                        })));
  out.addNode(
      worldNode(kNodeLightTarget, targetName, worldTrack(node, [this, &light, distance](const aiMatrix4x4& world) {
                  NodePose pose;
                  pose.position = lightPlace(light, world) + lightAim(light, world) * distance;
                  return pose;
                })));
  report_.carried("spot light \"" + lightName + "\": casts shadows, cone " + Text(light.mAngleOuterCone) + " rad");
}

void SceneBuilder::build(CNullScene& out) {
  chooseFrame();
  const int fps = options_.framesPerSecond;
  frameCount_ = options_.frameCount          ? *options_.frameCount
                : animator_.duration() > 0.0 ? static_cast<int>(std::ceil(animator_.duration() * fps))
                                             : kStillSeconds * fps;
  frameCount_ = std::max(frameCount_, 1);
  out.setHeaderValue(0);
  out.setSceneValues(0, frameCount_, fps);
  report_.carried("length " + std::to_string(frameCount_) + " frames at " + std::to_string(fps) + " fps" +
                  (animator_.duration() > 0.0
                       ? " (longest animation " + Text(static_cast<float>(animator_.duration())) + " s)"
                       : " (no animation)"));

  for (unsigned i = 0; i < scene_.mNumMaterials; ++i) {
    out.addMaterial(ImportMaterial(*scene_.mMaterials[i], static_cast<int>(i), textures_, report_));
  }
  report_.carried(std::to_string(scene_.mNumMaterials) + " materials");

  // Cameras, lights and bone nodes keep their own names where they can.
  for (unsigned i = 0; i < scene_.mNumCameras; ++i) {
    cameraNames_.push_back(unique(scene_.mCameras[i]->mName.length ? scene_.mCameras[i]->mName.C_Str() : "camera"));
  }
  for (unsigned i = 0; i < scene_.mNumLights; ++i) {
    lightNames_.push_back(unique(scene_.mLights[i]->mName.length ? scene_.mLights[i]->mName.C_Str() : "light"));
  }
  // Bone nodes keep their own names for the skins to find them by.
  for (unsigned m = 0; m < scene_.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene_.mMeshes[m];
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
      const std::string name = mesh.mBones[b]->mName.C_Str();
      if (!boneHelpers_.count(name)) boneHelpers_[name] = unique(name);
    }
  }
  buildNode(*scene_.mRootNode, nullptr, out);
  buildCameras(out);
  if (scene_.mNumCameras == 0) buildViewCamera(out);
  buildLights(out);
  report_.carried(std::to_string(meshCount_) + " meshes: " + std::to_string(faceCount_) + " faces, " +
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

int ImportModel(const std::string& modelPath, const std::string& outputPath, const ImportOptions& options,
                ImportReport& report, std::string* error) {
  Assimp::Importer importer;
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, static_cast<int>(kMaxMeshVertices));
  importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, 80.0f);
  const aiScene* scene = importer.ReadFile(modelPath, kReadSteps);
  if (!scene || !scene->mRootNode) {
    const std::string reason = importer.GetErrorString();
    *error = "cannot read " + modelPath + ": " + (reason.empty() ? "not a model assimp reads" : reason);
    return 1;
  }
  // assimp marks scenes without meshes incomplete; their nodes, cameras and
  // lights still come over.
  if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) report.dropped("the model holds no meshes");
  unsigned withoutNormals = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) withoutNormals += scene->mMeshes[m]->HasNormals() ? 0 : 1;
  scene = importer.ApplyPostProcessing(kFinishSteps);
  if (!scene) {
    *error = "cannot read " + modelPath + ": " + importer.GetErrorString();
    return 1;
  }
  if (withoutNormals > 0) report.carried("normals made for " + std::to_string(withoutNormals) + " meshes");
  if (options.framesPerSecond <= 0) {
    *error = "the frame rate must be positive";
    return 1;
  }

  const std::filesystem::path output(outputPath);
  const std::filesystem::path outputDir = output.has_parent_path() ? output.parent_path() : ".";
  const std::filesystem::path modelDir =
      std::filesystem::path(modelPath).has_parent_path() ? std::filesystem::path(modelPath).parent_path() : ".";
  TextureConverter textures(*scene, modelDir, outputDir, options.textureDir, report);
  CNullScene out;
  SceneBuilder builder(*scene, options, AxisFrame::FromScene(*scene), textures, report);
  builder.build(out);
  if (out.saveFile(outputPath.c_str()) != 0) {
    *error = "cannot write " + outputPath;
    return 1;
  }
  return 0;
}
