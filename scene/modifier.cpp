/*
 * Supplies what the modifier kinds share: parameters that are constant or animated, and a
 * deformation frame with animated centre, position, rotation and scale. Loading fills the
 * controllers, init prepares their tangents, updateAt samples them into the frame values, and
 * refresh turns those values into the matrix. refresh therefore has to follow updateAt, or the
 * matrix keeps the earlier pose. The base class itself leaves points where they are.
 */
#include "scene/modifier.h"

#include <cmath>

#include "core/stream.h"
#include "maths/controller_record.h"

namespace {

// Sub-chunks of a modifier's frame chunk.
enum FrameChunk : int32_t {
  kFrameMarkerChunk = 193,
  kFrameBaseMatrixChunk = 194,
  kFrameCentreChunk = 195,
  kFramePositionChunk = 196,
  kFrameRotationChunk = 197,
  kFrameScaleChunk = 198,
};

bool IsFinite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const CQuaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A track value that is not finite leaves the frame value as it was.
template <typename Controller, typename Value>
void EvaluateInto(const Controller* controller, float t, Value& value) {
  // Without a controller the value stays, so a pose handed over by a space warp's object outlives
  // updateAt.
  if (!controller) return;
  const Value v = controller->Evaluate(t);
  if (IsFinite(v)) value = v;
}

// An absent controller writes no chunk at all, not an empty one.
template <typename Controller>
void SaveRecord(FileSaver& saver, int32_t chunkId, Controller* controller) {
  if (!controller) return;
  saver.FSBeginChunk(chunkId);
  WriteController(saver, controller);
  saver.FSEndChunk();
}

CVector3 Negated(const CVector3& v) { return CVector3(-v.x, -v.y, -v.z); }

// The offset sits in the bottom row, the row-vector layout, so in a product the left matrix acts
// first. The other elements rely on a default CMatrix4 being the identity.
CMatrix4 Translation(const CVector3& v) {
  CMatrix4 m;
  m.m[3][0] = v.x;
  m.m[3][1] = v.y;
  m.m[3][2] = v.z;
  return m;
}

}  // namespace

// The scale applies to the sampled value: a sample of 90 with a scale of 0.5 gives 45. With no
// controller, or a sample that is not finite, the previous value stays.
void CModifierParameter::evaluate(float t) {
  if (!controller) return;
  const float v = controller->Evaluate(t);
  if (std::isfinite(v)) value = v * controllerScale;
}

void CModifierParameter::loadController(CStream& stream) { ReadFloatController(stream, controller); }

void CModifierParameter::loadConstant(CStream& stream) {
  float v = 0.0f;
  // A short read leaves the constant as it was.
  if (stream.Read(&v, sizeof v, 1) == sizeof v) setConstant(v);
}

void CModifierParameter::saveController(FileSaver& saver, int32_t chunkId) const {
  SaveRecord(saver, chunkId, controller.get());
}

void CModifierParameter::saveConstant(FileSaver& saver, int32_t chunkId) const {
  // A constant of exactly 0 is left out of the file, so its chunk may be absent on loading.
  if (constant == 0.0f) return;
  saver.FSBeginChunk(chunkId);
  saver.WriteValue(constant);
  saver.FSEndChunk();
}

CModifier::CModifier(int32_t type) : type_(type) {}

CModifier::~CModifier() = default;

int CModifier::init() {
  ComputeFrameTangents();
  return 0;
}

// Fills frame_ only; inverseFrame_ is not touched here.
void CModifier::refresh() { ComputeFrameMatrix(); }

void CModifier::updateAt(float t) { EvaluateFrame(t); }

// The copy is needed even though nothing moves: the first modifier reads the rest points and
// writes to a separate array.
void CModifier::deformPoint(const CVector3& input, CVector3& output, int) { output = input; }

void CModifier::deformMesh(const CVector3*, CVector3*, int, const CMatrix4&) {}

void CModifier::setOffset(const CVector3& offset) { offset_ = offset; }

void CModifier::setBoxMin(const CVector3& boxMin) { boxMin_ = boxMin; }

void CModifier::setBoxMax(const CVector3& boxMax) { boxMax_ = boxMax; }

// A bare modifier has no data of its own: every kind reads and writes its chunk.
int CModifier::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) stream.CloseChunk();
  return 0;
}

int CModifier::Save(FileSaver&) { return 0; }

const char* CModifier::kindName() const { return "modifier"; }

int CModifier::parameterCount() const { return 0; }

const CModifierParameter* CModifier::parameter(int) const { return nullptr; }

// Runs until no further sub-chunk opens. Unknown ids and the marker fall to the default case and
// are closed unread, which keeps the stream in step.
void CModifier::LoadFrame(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kFrameBaseMatrixChunk: {
        CMatrix4 base;
        // Read into a temporary so that a truncated chunk cannot leave baseMatrix_ half
        // overwritten.
        if (stream.Read(&base, sizeof base, 1) == sizeof base) baseMatrix_ = base;
        break;
      }
      case kFrameCentreChunk:
        ReadPointController(stream, centreController_);
        break;
      case kFramePositionChunk:
        ReadPointController(stream, positionController_);
        break;
      case kFrameRotationChunk:
        ReadRotationController(stream, rotationController_);
        break;
      case kFrameScaleChunk:
        ReadPointController(stream, scaleController_);
        break;
      default:
        break;
    }
    stream.CloseChunk();
  }
}

// The marker and the base matrix are written unconditionally, the four tracks only where a
// controller exists. Current frame values are not saved, so a pose without a controller is not
// kept in the file.
void CModifier::SaveFrame(FileSaver& saver, int32_t frameChunkId) const {
  saver.FSBeginChunk(frameChunkId);
  saver.FSBeginChunk(kFrameMarkerChunk);
  saver.FSEndChunk();
  saver.FSBeginChunk(kFrameBaseMatrixChunk);
  saver.WriteValue(baseMatrix_);
  saver.FSEndChunk();
  SaveRecord(saver, kFrameCentreChunk, centreController_.get());
  SaveRecord(saver, kFramePositionChunk, positionController_.get());
  SaveRecord(saver, kFrameRotationChunk, rotationController_.get());
  SaveRecord(saver, kFrameScaleChunk, scaleController_.get());
  saver.FSEndChunk();
}

void CModifier::EvaluateFrame(float t) {
  EvaluateInto(centreController_.get(), t, frameCentre_);
  EvaluateInto(positionController_.get(), t, framePosition_);
  EvaluateInto(scaleController_.get(), t, frameScale_);
  EvaluateInto(rotationController_.get(), t, frameRotation_);
}

void CModifier::ComputeFrameMatrix() {
  // The inverse rotation of a unit quaternion: its w negated.
  const CQuaternion inverseRotation(frameRotation_.x, frameRotation_.y, frameRotation_.z, -frameRotation_.w);
  const CMatrix4 rotation = QuatToMatrix(inverseRotation);
  CMatrix4 inverseScale;
  // A scale of (2, 4, 1) puts 0.5, 0.25 and 1 on the diagonal, which presumes components other
  // than zero.
  inverseScale.m[0][0] = 1.0f / frameScale_.x;
  inverseScale.m[1][1] = 1.0f / frameScale_.y;
  inverseScale.m[2][2] = 1.0f / frameScale_.z;
  // Undoes the pose step by step: add the offset, subtract position and centre, divide by the
  // scale, then rotate back. With offset 10, position 4, centre 1 and scale 2 on x, a point at x =
  // 0 goes to 5 and then to 2.5 before the rotation. Swapping factors would change the result.
  CMatrix4 m = Translation(offset_) * Translation(Negated(framePosition_));
  m = m * Translation(Negated(frameCentre_));
  m = m * inverseScale;
  m = m * rotation;
  // Being leftmost, the base matrix acts on a point before all the steps above.
  frame_ = baseMatrix_ * m;
}

// Controllers are optional, and a frame may have any subset of the four.
void CModifier::ComputeFrameTangents() {
  if (centreController_) centreController_->ComputeTangents();
  if (positionController_) positionController_->ComputeTangents();
  if (rotationController_) rotationController_->ComputeTangents();
  if (scaleController_) scaleController_->ComputeTangents();
}
