/*
 * Samples a model's animation and writes it into a node's controllers. NodeAnimator indexes the
 * clips' channels by node name and gives a node's matrix at a time in seconds, or the times of its
 * keys. FillControllers takes a PoseTrack, in scene frames, and tries each component as TCB keys
 * at the track's own key frames; where the curve strays past the tolerance, it stores a sample per
 * frame instead. The trial and the final fill share their key-building helpers, so the curve that
 * was checked is the one written.
 */
#include "tools/tkf_import/node_animation.h"

#include <assimp/anim.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>

#include "maths/float_controller.h"
#include "maths/point_controller.h"
#include "maths/rotation_controller.h"
#include "scene/node.h"
#include "tools/tkf_import/axis_frame.h"
#include "tools/tkf_import/import_report.h"

namespace {

// assimp's own fallback when a file gives no tick rate.
constexpr double kDefaultTicksPerSecond = 25.0;
constexpr double kHalf = 0.5;

// The last key at or before `ticks` (0 when all are after it), by bisection:
// long clips are sampled at every frame.
template <typename Key>
size_t SegmentOf(const Key* keys, unsigned count, double ticks) {
  // Needs keys sorted by time. With keys at 0, 10 and 20, the tick 10 gives index 1 and the tick
  // 25 gives index 2.
  const Key* after =
      std::upper_bound(keys, keys + count, ticks, [](double t, const Key& key) { return t < key.mTime; });
  return after == keys ? 0 : static_cast<size_t>(after - keys) - 1;
}

// Linear between keys and held at the first and last value outside them; a channel without keys
// gives the node's rest value. Between keys at 0 and 10, the tick 4 blends with u = 0.4.
aiVector3D SampleVector(const aiVectorKey* keys, unsigned count, double ticks, const aiVector3D& rest) {
  if (count == 0) return rest;
  if (ticks <= keys[0].mTime) return keys[0].mValue;
  const size_t i = SegmentOf(keys, count, ticks);
  if (i + 1 >= count) return keys[count - 1].mValue;
  const double span = keys[i + 1].mTime - keys[i].mTime;
  // Two keys at the same time would divide by zero, so the earlier one's value is taken.
  const float u = span > 0.0 ? static_cast<float>((ticks - keys[i].mTime) / span) : 0.0f;
  return keys[i].mValue + (keys[i + 1].mValue - keys[i].mValue) * u;
}

aiQuaternion SampleQuaternion(const aiQuatKey* keys, unsigned count, double ticks, const aiQuaternion& rest) {
  if (count == 0) return rest;
  if (ticks <= keys[0].mTime) return keys[0].mValue;
  const size_t i = SegmentOf(keys, count, ticks);
  if (i + 1 >= count) return keys[count - 1].mValue;
  const double span = keys[i + 1].mTime - keys[i].mTime;
  const float u = span > 0.0 ? static_cast<float>((ticks - keys[i].mTime) / span) : 0.0f;
  aiQuaternion out;
  // Spherical interpolation along the shorter arc; the result is normalised because Compose
  // expects a unit rotation.
  aiQuaternion::Interpolate(out, keys[i].mValue, keys[i + 1].mValue, u);
  return out.Normalize();
}

float Dot(const aiQuaternion& a, const aiQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// The same rotation with all four signs turned. The constructor takes w first.
aiQuaternion Negated(const aiQuaternion& q) { return aiQuaternion(-q.w, -q.x, -q.y, -q.z); }

float Distance(const CVector3& a, const aiVector3D& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// 1 − |cos| between a unit quaternion and the engine's (normalised) one.
float RotationError(const CQuaternion& q, const aiQuaternion& truth) {
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // A zero quaternion holds no rotation and gets an error of 1, as large as an exact half turn
  // would give.
  if (length == 0.0f) return 1.0f;
  const float dot = (q.x * truth.x + q.y * truth.y + q.z * truth.z + q.w * truth.w) / length;
  // The absolute value makes q and -q equal, as they are one rotation. The error grows with half
  // the angle between the two: one degree apart gives 1 - cos(0.5 degrees), about 0.00004.
  return 1.0f - std::fabs(dot);
}

// The frames a track is checked at: every frame and half frame of the scene.
std::vector<double> CheckFrames(int frameCount) {
  // For a frame count of 2 these are 0, 0.5, 1, 1.5 and 2. The half frames catch a curve that
  // meets the whole frames but swings out between them.
  std::vector<double> frames;
  for (int f = 0; f <= frameCount; ++f) {
    frames.push_back(f);
    if (f < frameCount) frames.push_back(f + kHalf);
  }
  return frames;
}

// Rotations keep to one hemisphere from key to key, so that each segment
// takes the short way.
std::vector<aiQuaternion> ContinuousRotations(const std::vector<aiQuaternion>& rotations) {
  std::vector<aiQuaternion> out = rotations;
  for (size_t i = 1; i < out.size(); ++i) {
    // Compared with the previous entry after its own possible turn, so one change of sign carries
    // on down the list.
    if (Dot(out[i - 1], out[i]) < 0.0f) out[i] = Negated(out[i]);
  }
  return out;
}

std::vector<double> FrameKeys(const PoseTrack& track, int component) {
  std::vector<double> keys = track.keyFrames[component];
  // A component without keys still needs one, at frame 0, to hold its constant value.
  if (keys.empty()) keys.push_back(0.0);
  return keys;
}

// A controller's keys, added at once: sorted and their tangents computed
// once, the track that adding each in turn would leave (a long clip has
// thousands of keys).
template <typename Controller>
class KeyList {
 public:
  using Value = typename Controller::Value;
  void add(double time, const Value& value) {
    typename Controller::KeyType key;
    key.time = static_cast<float>(time);
    key.value = value;
    keys_.push_back(key);
  }
  void into(Controller& controller) const { controller.AddKeys(keys_); }

 private:
  std::vector<typename Controller::KeyType> keys_;
};

// Serves position and scale alike; a component other than scale reads as position.
aiVector3D PointValue(const PoseTrack& track, int component, double frame) {
  const NodePose p = track.pose(frame);
  return component == kScaleComponent ? p.scale : p.position;
}

// Rotations are sampled first and their signs settled as a sequence, since each depends on the one
// before it. That is why rotation keys are built in two passes and point keys in one.
std::vector<aiQuaternion> KeyRotations(const PoseTrack& track, const std::vector<double>& frames) {
  std::vector<aiQuaternion> values;
  for (double f : frames) values.push_back(track.pose(f).rotation);
  return ContinuousRotations(values);
}

void AddPointKeys(CTCBPointController& out, const PoseTrack& track, int component) {
  KeyList<CTCBPointController> keys;
  for (double k : FrameKeys(track, component)) keys.add(k, ToEngineVector(PointValue(track, component, k)));
  keys.into(out);
}

void AddRotationKeys(CTCBRotationController& out, const PoseTrack& track) {
  const std::vector<double> keys = FrameKeys(track, kRotationComponent);
  const std::vector<aiQuaternion> values = KeyRotations(track, keys);
  KeyList<CTCBRotationController> list;
  for (size_t i = 0; i < keys.size(); ++i) list.add(keys[i], ToEngineQuaternion(values[i]));
  list.into(out);
}

// Builds a trial TCB controller and compares it with the track at each check frame, giving up at
// the first one past the tolerance.
bool PointTrackFits(const PoseTrack& track, int component, float tolerance) {
  CTCBPointController tcb;
  AddPointKeys(tcb, track, component);
  for (double f : CheckFrames(track.frameCount)) {
    if (Distance(tcb.Evaluate(static_cast<float>(f)), PointValue(track, component, f)) > tolerance) return false;
  }
  return true;
}

// The tolerance is in RotationError's measure, not an angle.
bool RotationTrackFits(const PoseTrack& track, float tolerance) {
  CTCBRotationController tcb;
  AddRotationKeys(tcb, track);
  for (double f : CheckFrames(track.frameCount)) {
    if (RotationError(tcb.Evaluate(static_cast<float>(f)), track.pose(f).rotation) > tolerance) return false;
  }
  return true;
}

// The controller's own type decides what goes in: keys at the track's key frames for TCB, or one
// key per whole frame for a sampled one. A controller of neither type is left as it is.
void FillPoint(CPointController* controller, const PoseTrack& track, int component) {
  if (auto* tcb = dynamic_cast<CTCBPointController*>(controller)) {
    AddPointKeys(*tcb, track, component);
  } else if (auto* sampled = dynamic_cast<CSampledPointController*>(controller)) {
    KeyList<CSampledPointController> keys;
    // Both ends are included, so a frame count of 100 gives 101 keys.
    for (int f = 0; f <= track.frameCount; ++f) keys.add(f, ToEngineVector(PointValue(track, component, f)));
    keys.into(*sampled);
  }
}

void FillRotation(CRotationController* controller, const PoseTrack& track) {
  if (auto* tcb = dynamic_cast<CTCBRotationController*>(controller)) {
    AddRotationKeys(*tcb, track);
  } else if (auto* sampled = dynamic_cast<CSampledRotationController*>(controller)) {
    std::vector<double> frames;
    for (int f = 0; f <= track.frameCount; ++f) frames.push_back(f);
    // Sampled rotations need the same sign continuity as TCB keys, so they go through the same
    // helper.
    const std::vector<aiQuaternion> values = KeyRotations(track, frames);
    KeyList<CSampledRotationController> keys;
    for (size_t f = 0; f < values.size(); ++f) keys.add(static_cast<double>(f), ToEngineQuaternion(values[f]));
    keys.into(*sampled);
  }
}

// Roll is a single number per frame, so the error is a plain difference and no signs have to be
// matched.
bool RollTrackFits(const PoseTrack& track, float tolerance) {
  CTCBFloatController tcb;
  KeyList<CTCBFloatController> keys;
  for (double k : FrameKeys(track, kRotationComponent)) keys.add(k, track.roll(k));
  keys.into(tcb);
  for (double f : CheckFrames(track.frameCount)) {
    if (std::fabs(tcb.Evaluate(static_cast<float>(f)) - track.roll(f)) > tolerance) return false;
  }
  return true;
}

// Roll is stored in a float controller wrapped inside the rotation controller, so the keys go to
// the inner one. The choice between TCB and sampled works as in FillPoint.
void FillRoll(CRotationController* controller, const PoseTrack& track) {
  auto* wrapper = dynamic_cast<CFloatRotationController*>(controller);
  if (!wrapper) return;
  if (auto* tcb = dynamic_cast<CTCBFloatController*>(wrapper->Inner())) {
    KeyList<CTCBFloatController> keys;
    for (double k : FrameKeys(track, kRotationComponent)) keys.add(k, track.roll(k));
    keys.into(*tcb);
  } else if (auto* sampled = dynamic_cast<CSampledFloatController*>(wrapper->Inner())) {
    KeyList<CSampledFloatController> keys;
    for (int f = 0; f <= track.frameCount; ++f) keys.add(f, track.roll(f));
    keys.into(*sampled);
  }
}

}  // namespace

// Compose is the way back. A matrix with shear does not survive the round trip, as a pose has no
// place for it.
NodePose Decompose(const aiMatrix4x4& m) {
  NodePose pose;
  m.Decompose(pose.scale, pose.rotation, pose.position);
  return pose;
}

aiMatrix4x4 Compose(const NodePose& pose) { return aiMatrix4x4(pose.scale, pose.rotation, pose.position); }

// The clips are merged into one table with one channel per node name. The table keeps pointers
// into the scene, so the scene must outlive the animator. Each channel keeps its own clip's tick
// rate, because clips may differ.
NodeAnimator::NodeAnimator(const aiScene& scene, ImportReport& report) {
  for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
    const aiAnimation& animation = *scene.mAnimations[a];
    const double tps = animation.mTicksPerSecond > 0.0 && std::isfinite(animation.mTicksPerSecond)
                           ? animation.mTicksPerSecond
                           : kDefaultTicksPerSecond;
    // The longest clip sets the duration: 50 ticks at 25 per second last 2 seconds. A length that
    // is not finite is passed over so that it cannot spoil the maximum.
    if (std::isfinite(animation.mDuration / tps)) duration_ = std::max(duration_, animation.mDuration / tps);
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
      const aiNodeAnim* channel = animation.mChannels[c];
      // Insertion does nothing when the name is already there, which is what keeps the first
      // clip's channel.
      if (!channels_.emplace(channel->mNodeName.C_Str(), Channel{channel, tps}).second) {
        report.count("node channel of a later clip (the first clip that animates a node is kept)");
      }
    }
    report.count("mesh animation channel", animation.mNumMeshChannels);
    report.count("morph animation channel", animation.mNumMorphMeshChannels);
  }
}

bool NodeAnimator::animates(const aiNode& node) const { return channels_.count(node.mName.C_Str()) != 0; }

// The node's transform relative to its parent. An unanimated node returns its matrix untouched,
// while an animated one is rebuilt from its parts, with the rest pose filling in for those without
// keys.
aiMatrix4x4 NodeAnimator::local(const aiNode& node, double seconds) const {
  const auto found = channels_.find(node.mName.C_Str());
  if (found == channels_.end()) return node.mTransformation;
  const aiNodeAnim& anim = *found->second.anim;
  const double ticks = seconds * found->second.ticksPerSecond;
  const NodePose rest = Decompose(node.mTransformation);
  NodePose pose;
  pose.position = SampleVector(anim.mPositionKeys, anim.mNumPositionKeys, ticks, rest.position);
  pose.rotation = SampleQuaternion(anim.mRotationKeys, anim.mNumRotationKeys, ticks, rest.rotation);
  pose.scale = SampleVector(anim.mScalingKeys, anim.mNumScalingKeys, ticks, rest.scale);
  return Compose(pose);
}

aiMatrix4x4 NodeAnimator::world(const aiNode& node, double seconds) const {
  aiMatrix4x4 m = local(node, seconds);
  // Each ancestor is multiplied on the left, from the nearest parent up to the root, and sampled
  // at the same time, so animated parents carry the node along.
  for (const aiNode* p = node.mParent; p; p = p->mParent) m = local(*p, seconds) * m;
  return m;
}

// Times are in seconds, not ticks or frames, in the order of the channel's keys. A node without a
// channel gives an empty list.
std::vector<double> NodeAnimator::keyTimes(const aiNode& node, int component) const {
  std::vector<double> times;
  const auto found = channels_.find(node.mName.C_Str());
  if (found == channels_.end()) return times;
  const aiNodeAnim& anim = *found->second.anim;
  const double tps = found->second.ticksPerSecond;
  // Keys at no time a frame can have are left to the sampling.
  auto add = [&](double ticks) {
    if (std::isfinite(ticks / tps)) times.push_back(ticks / tps);
  };
  if (component == kPositionComponent) {
    for (unsigned i = 0; i < anim.mNumPositionKeys; ++i) add(anim.mPositionKeys[i].mTime);
  } else if (component == kRotationComponent) {
    for (unsigned i = 0; i < anim.mNumRotationKeys; ++i) add(anim.mRotationKeys[i].mTime);
  } else {
    for (unsigned i = 0; i < anim.mNumScalingKeys; ++i) add(anim.mScalingKeys[i].mTime);
  }
  return times;
}

// Works in three steps that cannot trade places: the fits choose each component's kind, the kinds
// make up the flags the controllers are created from, and only then are there controllers to fill.
// The returned kinds tell the caller which components had to be sampled.
TrackKinds FillControllers(CNode& node, const PoseTrack& track, const TrackTolerance& tolerance) {
  TrackKinds kinds;
  kinds.sampled[kPositionComponent] = !PointTrackFits(track, kPositionComponent, tolerance.position);
  kinds.sampled[kRotationComponent] =
      track.roll ? !RollTrackFits(track, tolerance.roll) : !RotationTrackFits(track, tolerance.rotation);
  kinds.sampled[kScaleComponent] = !PointTrackFits(track, kScaleComponent, tolerance.scale);
  // A track with a roll function takes the float-based rotation kinds, which is the wrapper
  // FillRoll looks for; the same condition picks the fill further down, and the two must agree.
  const int32_t rotationFlag =
      track.roll ? (kinds.sampled[kRotationComponent] ? kNodeSampledFloatRotation : kNodeTCBFloatRotation)
                 : (kinds.sampled[kRotationComponent] ? kNodeSampledRotation : kNodeTCBRotation);
  node.createControllers((kinds.sampled[kPositionComponent] ? kNodeSampledPosition : kNodeTCBPosition) | rotationFlag |
                         (kinds.sampled[kScaleComponent] ? kNodeSampledScale : kNodeTCBScale));
  FillPoint(node.positionController(), track, kPositionComponent);
  if (track.roll) {
    FillRoll(node.rotationController(), track);
  } else {
    FillRotation(node.rotationController(), track);
  }
  FillPoint(node.scaleController(), track, kScaleComponent);
  return kinds;
}
