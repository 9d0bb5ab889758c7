#pragma once

#include <vector>

#include "maths/vector3.h"

// Where a viewer's camera stands: on a sphere about a target point, turned by
// yaw about the vertical and raised by pitch. Yaw 0 and pitch 0 look from the
// -z side along +z, as the default camera of a scene does.
struct Orbit {
  // The steepest pitch: looking straight down would leave the view's up undefined.
  static constexpr float kSteepestPitch = 1.5f;
  // The renderer clips at 2 units in front of the camera.
  static constexpr float kNearest = 2.5f;

  CVector3 target;
  float yaw = 0.0f;
  float pitch = 0.0f;
  float distance = 50.0f;

  CVector3 eye() const;
  // Unit vectors of the view: towards the target, to the right, and up.
  CVector3 forward() const;
  CVector3 right() const;
  CVector3 up() const;

  // Angles in radians; pitch stays within the steepest pitch either way.
  void turn(float yawStep, float pitchStep);
  // distance × factor, never nearer than kNearest.
  void zoom(float factor);
  // Moves the target in the view plane by fractions of the distance.
  void pan(float rightStep, float upStep);
};

// Bounds of the meshes of a posed scene, in world space.
struct SceneBounds {
  CVector3 min, max;
  bool empty = true;

  void add(const CVector3& p);
  CVector3 centre() const;
  // Half the box's diagonal; 1 for an empty box.
  float radius() const;
};

// The horizontal field of view the viewer's own views use, in radians.
inline constexpr float kViewFieldOfView = 0.9f;

// The orbit at these angles about the box's centre from which a device of
// the player's proportions (twice as wide as high) sees every point with a
// small margin; no points: the box's corners.
Orbit FramedOrbit(const SceneBounds& bounds, const std::vector<CVector3>& points, float yaw, float pitch,
                  float fieldOfView);
