#include "tools/tkf_import/view_framing.h"

#include <cmath>

namespace {

// The player's frame is twice as wide as it is high; it clips at this depth.
constexpr float kPlayerAspect = 2.0f;
constexpr float kNearPlane = 2.0f;
// The framed view: its field of view, the angles it is turned by from the
// front (about y) and raised by, and the room left around the model.
constexpr float kAutoFieldOfView = 1.2f;
constexpr float kAutoTurn = 0.45f;
constexpr float kAutoRaise = 0.45f;
constexpr float kFramingMargin = 1.1f;
constexpr float kMinimumRadius = 1.0e-6f;

}  // namespace

CameraView AutoView(const ModelBox& box) {
  CameraView view;
  view.fieldOfView = kAutoFieldOfView;
  const float radius = std::fmax(box.radius(), kMinimumRadius);
  const aiVector3D centre = box.empty() ? aiVector3D() : box.centre();
  // The sphere round the box fits the frame's height, its narrower side.
  const float halfHeight = std::atan(std::tan(kAutoFieldOfView * 0.5f) / kPlayerAspect);
  const float distance = std::fmax(radius * kFramingMargin / std::sin(halfHeight), radius + kNearPlane * 2.0f);
  const aiVector3D towardsEye(std::sin(kAutoTurn) * std::cos(kAutoRaise), std::sin(kAutoRaise),
                              -std::cos(kAutoTurn) * std::cos(kAutoRaise));
  view.eye = centre + towardsEye * distance;
  view.target = centre;
  return view;
}

bool SeesWholeBox(const CameraView& view, const ModelBox& box) {
  if (box.empty()) return true;
  aiVector3D forward = view.target - view.eye;
  if (forward.SquareLength() <= 0.0f) return false;
  forward.Normalize();
  // Right = up × forward in the player's left-handed space.
  aiVector3D right = view.up ^ forward;
  if (right.SquareLength() <= 0.0f) return false;
  right.Normalize();
  const aiVector3D up = forward ^ right;
  const float tanHalf = std::tan(view.fieldOfView * 0.5f);
  if (!(tanHalf > 0.0f) || !std::isfinite(tanHalf)) return false;
  for (int i = 0; i < 8; ++i) {
    const aiVector3D d = box.corner(i) - view.eye;
    const float z = d * forward;
    if (z < kNearPlane) return false;
    if (std::fabs(d * right) > z * tanHalf || std::fabs(d * up) > z * tanHalf / kPlayerAspect) return false;
  }
  return true;
}
