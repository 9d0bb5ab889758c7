#pragma once

#include <assimp/matrix4x4.h>
#include <assimp/quaternion.h>
#include <assimp/vector3.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct aiAnimation;
struct aiNode;
struct aiNodeAnim;
struct aiScene;
class CNode;
class ImportReport;

enum PoseComponent : int { kPositionComponent = 0, kRotationComponent = 1, kScaleComponent = 2 };

// A node's local pose: translation, rotation and scale.
struct NodePose {
  aiVector3D position;
  aiQuaternion rotation;
  aiVector3D scale{1.0f, 1.0f, 1.0f};
};

NodePose Decompose(const aiMatrix4x4& m);
aiMatrix4x4 Compose(const NodePose& pose);

// The model's node animation, all clips played together on one clock: a
// node follows the first clip that animates it. Times are in seconds.
class NodeAnimator {
 public:
  NodeAnimator(const aiScene& scene, ImportReport& report);

  // The length of the longest clip.
  double duration() const { return duration_; }
  bool animates(const aiNode& node) const;
  aiMatrix4x4 local(const aiNode& node, double seconds) const;
  aiMatrix4x4 world(const aiNode& node, double seconds) const;
  // The key times of one component of the node's channel, in seconds.
  std::vector<double> keyTimes(const aiNode& node, int component) const;

 private:
  struct Channel {
    const aiNodeAnim* anim = nullptr;
    double ticksPerSecond = 1.0;
  };
  std::map<std::string, Channel> channels_;
  double duration_ = 0.0;
};

// How closely a key track must follow the model's own before the keys are
// kept as a TCB track rather than resampled.
struct TrackTolerance {
  float position = 0.0f;  // scene units
  float rotation = 0.0f;  // 1 − |cos| of the half angle between the two
  float scale = 0.0f;
  float roll = 0.0f;  // radians
};

// A pose over time (in frames) and the key frames of each component.
struct PoseTrack {
  std::function<NodePose(double frame)> pose;
  std::vector<double> keyFrames[3];
  int frameCount = 0;
  // Set for cameras: the rotation channel is a float-driven track of this
  // roll angle (radians) instead of the pose's rotation.
  std::function<float(double frame)> roll;
};
// Which components were resampled.
struct TrackKinds {
  bool sampled[3] = {false, false, false};
};
// Creates and fills a node's three controllers: for each of position,
// rotation and scale, a TCB track on the key frames when it follows the pose
// within the tolerance at every frame and half frame, otherwise a sampled
// track of one key per frame.
TrackKinds FillControllers(CNode& node, const PoseTrack& track, const TrackTolerance& tolerance);
