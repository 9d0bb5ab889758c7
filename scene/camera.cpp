/*
 * Loads and saves a camera as chunks and computes its world-to-view matrix from position, target
 * and roll. init and draw both lead to computeView, which leaves the result in worldMatrix_ and
 * keeps a copy to fall back on when no direction can be found.
 */
#include "scene/camera.h"

#include <cmath>

#include "maths/exact_functions.h"
#include "scene/tkf_format.h"

CCamera::~CCamera() = default;

int CCamera::init(CRenderDevice* device, CScene*) {
  draw(device);
  return 0;
}

void CCamera::draw(CRenderDevice*) { computeView(); }

int CCamera::Load(CStream& stream) {
  // Chunks are accepted in any order; a field whose chunk is absent keeps its value, and a second
  // target chunk replaces the first target.
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kCameraObjectChunk:
        CSceneObject::Load(stream);
        break;
      case kCameraTargetChunk:
        target_ = std::make_unique<CSceneObject>();
        target_->Load(stream);
        break;
      case kCameraKeptChunk:
        stream.Read(keptValues_, sizeof(float), 2);
        break;
      case kCameraFieldOfViewChunk:
        ReadValue(stream, fieldOfView_);
        break;
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

int CCamera::Save(FileSaver& saver) {
  saver.FSBeginChunk(kCameraObjectChunk);
  CSceneObject::Save(saver);
  saver.FSEndChunk();
  if (target_) {
    saver.FSBeginChunk(kCameraTargetChunk);
    target_->Save(saver);
    saver.FSEndChunk();
  }
  saver.FSBeginChunk(kCameraKeptChunk);
  saver.Write(keptValues_, sizeof(float), 2);
  saver.FSEndChunk();
  WriteValueChunk(saver, kCameraFieldOfViewChunk, fieldOfView_);
  return 0;
}

// Without a target the camera looks along +z.
CVector3 CCamera::targetPosition() const {
  if (target_) return target_->position();
  return position_ + CVector3(0.0f, 0.0f, 1.0f);
}

CVector3 CCamera::viewDirection() const { return targetPosition() - position_; }

void CCamera::computeView() {
  const CVector3 eye = position_;
  const CVector3 goal = targetPosition();
  const float roll = rotation_.w;
  CMatrix4 view;
  if (roll == 0.0f) {
    if (LookAt(view, eye, goal, CVector3(0.0f, 1.0f, 0.0f)) != 0) view = lastView_;
  } else {
    const CVector3 d = goal - eye;
    const float h = std::sqrt(d.LengthSquared());
    // With the eye on the target there is no direction, and h is the divisor below.
    if (h == 0.0f) {
      view = lastView_;
    } else {
      // A target straight along +z gives pitch 0 and yaw 0, which leaves a pure roll in the upper
      // two rows; a target along +x gives a yaw of -90 degrees.
      const float pitch = exact::asinf(d.y / h);
      const float yaw = -exact::atan2f(d.x, d.z);
      const float sp = exact::sinf(pitch), cp = exact::cosf(pitch);
      const float sy = exact::sinf(yaw), cy = exact::cosf(yaw);
      const float sr = exact::sinf(roll), cr = exact::cosf(roll);
      view.m[0][0] = sp * sr * sy + cr * cy;
      view.m[0][1] = cr * sp * sy - sr * cy;
      view.m[0][2] = -sy * cp;
      view.m[1][0] = cp * sr;
      view.m[1][1] = cp * cr;
      view.m[1][2] = sp;
      view.m[2][0] = cr * sy - sp * sr * cy;
      view.m[2][1] = -cy * cr * sp - sr * sy;
      view.m[2][2] = cy * cp;
      view.m[0][3] = 0.0f;
      view.m[1][3] = 0.0f;
      view.m[2][3] = 0.0f;
      view.m[3][3] = 1.0f;
      // The last row moves the eye to the view's origin: with the eye at z = -50 looking along +z,
      // m[3][2] is 50, the depth of the world origin.
      const CVector3 minusEye(-eye.x, -eye.y, -eye.z);
      for (int column = 0; column < 3; ++column) {
        view.m[3][column] =
            minusEye.x * view.m[0][column] + minusEye.y * view.m[1][column] + minusEye.z * view.m[2][column];
      }
    }
  }
  worldMatrix_ = view;
  lastView_ = view;
}
