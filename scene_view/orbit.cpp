/*
 * Places a camera around a target from yaw, pitch and distance, and finds the distance at which
 * given content fits the view. The eye and axes are worked out from those numbers at each call, so
 * turning, zooming and panning only change stored values. The pitch is clamped because the right
 * axis comes from a cross product with the vertical, which vanishes for a view straight up or
 * down.
 */
#include "scene_view/orbit.h"

#include <algorithm>
#include <cmath>

namespace {

// The share of the view's half-width or half-height a framed box may fill.
constexpr float kFill = 0.85f;
const CVector3 kUp(0.0f, 1.0f, 0.0f);

CVector3 Normalised(const CVector3& v) {
  const float length = std::sqrt(v.LengthSquared());
  return length > 0.0f ? v / length : v;
}

}  // namespace

CVector3 Orbit::eye() const { return target - forward() * distance; }

CVector3 Orbit::forward() const {
  // Yaw 0 and pitch 0 look along +z. A positive pitch looks down and so lifts the eye: at pitch
  // 0.5 it is 0.479 * distance above the target.
  const float c = std::cos(pitch);
  return CVector3(std::sin(yaw) * c, -std::sin(pitch), std::cos(yaw) * c);
}

CVector3 Orbit::right() const { return Normalised(Cross(kUp, forward())); }

CVector3 Orbit::up() const { return Cross(forward(), right()); }

void Orbit::turn(float yawStep, float pitchStep) {
  yaw += yawStep;
  pitch = std::clamp(pitch + pitchStep, -kSteepestPitch, kSteepestPitch);
}

void Orbit::zoom(float factor) { distance = std::max(kNearest, distance * factor); }

void Orbit::pan(float rightStep, float upStep) {
  // Steps are shares of the distance, so 0.1 moves the target 2 units at distance 20.
  target = target + right() * (rightStep * distance) + up() * (upStep * distance);
}

void SceneBounds::add(const CVector3& p) {
  if (empty) {
    min = max = p;
    empty = false;
    return;
  }
  min = CVector3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
  max = CVector3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

CVector3 SceneBounds::centre() const { return empty ? CVector3(0, 0, 0) : (min + max) * 0.5f; }

float SceneBounds::radius() const {
  if (empty) return 1.0f;
  const float r = std::sqrt((max - min).LengthSquared()) * 0.5f;
  // A single point has no extent; 1 stands in so that the radius is never 0.
  return r > 0.0f ? r : 1.0f;
}

Orbit FramedOrbit(const SceneBounds& bounds, const std::vector<CVector3>& points, float yaw, float pitch,
                  float fieldOfView) {
  Orbit orbit;
  orbit.target = bounds.centre();
  orbit.yaw = yaw;
  orbit.pitch = std::clamp(pitch, -Orbit::kSteepestPitch, Orbit::kSteepestPitch);
  // The device sees tan(fov / 2) to either side and half that up and down.
  const float side = std::tan(fieldOfView * 0.5f) * kFill;
  const float upright = side * 0.5f;
  const CVector3 right = orbit.right(), up = orbit.up(), forward = orbit.forward();
  float distance = Orbit::kNearest;
  const auto fit = [&](const CVector3& p) {
    const CVector3 d = p - orbit.target;
    const float depth = Dot(d, forward);
    // At distance D a point lies D + depth ahead of the eye and fits while its sideways offset is
    // at most (D + depth) * side. Solved for D with side 0.5, offset 3 and depth 2, that is 3 /
    // 0.5 - 2 = 4.
    distance = std::max(distance, std::fabs(Dot(d, right)) / side - depth);
    distance = std::max(distance, std::fabs(Dot(d, up)) / upright - depth);
    // Keeps the point at least kNearest ahead of the eye, even one straight on the line of sight.
    distance = std::max(distance, Orbit::kNearest - depth);
  };
  for (const CVector3& p : points) fit(p);
  if (points.empty()) {
    const float r = bounds.radius();
    const CVector3 low = bounds.empty ? CVector3(-r, -r, -r) : bounds.min,
                   high = bounds.empty ? CVector3(r, r, r) : bounds.max;
    // The three bits of corner choose low or high per axis: 5 is high x, low y, high z.
    for (int corner = 0; corner < 8; ++corner)
      fit(CVector3(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z));
  }
  orbit.distance = distance;
  return orbit;
}
