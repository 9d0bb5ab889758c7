#pragma once

#include <memory>
#include <type_traits>

#include "maths/controller.h"
#include "maths/float_controller.h"
#include "maths/keyed_controller.h"
#include "maths/quaternion.h"

// 76 bytes: the TCB header, then the quaternion x, y, z, w. Tangents are
// full quaternions; spin is written by ComputeTangents.
struct TCBRotationKey : TCBKey {
  CQuaternion value;
};
static_assert(sizeof(TCBRotationKey) == 76);
static_assert(std::is_trivially_copyable_v<TCBRotationKey>);

// 20 bytes: time, quaternion x, y, z, w.
struct SampledRotationKey : CKey {
  CQuaternion value;
};
static_assert(sizeof(SampledRotationKey) == 20);
static_assert(std::is_trivially_copyable_v<SampledRotationKey>);

// An orientation track. SortKeys matches time alone.
class CRotationController : public CController {
 public:
  virtual CQuaternion Evaluate(float t) const = 0;

 protected:
  using CController::CController;
};

// Spherical cubic segments (slerp of slerps) with ease and spin. Keys live in chunk 104.
class CTCBRotationController : public TKeyedController<CRotationController, TCBRotationKey, kRotationKeysChunk> {
 public:
  CTCBRotationController() : TKeyedController(kControllerTCB) {}

  void ComputeTangents() override;
  CQuaternion Evaluate(float t) const override;

 private:
  void ComputeKeyTangents(int index);
};

// Holds each key's quaternion until the next key's time. Keys live in chunk 104.
class CSampledRotationController
    : public TKeyedController<CRotationController, SampledRotationKey, kRotationKeysChunk> {
 public:
  CSampledRotationController() : TKeyedController(kControllerSampled) {}

  void ComputeTangents() override {}
  CQuaternion Evaluate(float t) const override;
};

// A rotation about y driven by one float track: (0, 1, 0, f), which
// QuatToMatrix normalises. Owns its inner track (TCB for type 0, sampled
// for type 4), stored in chunk 107.
class CFloatRotationController : public CRotationController {
 public:
  explicit CFloatRotationController(int type) : CRotationController(type) {}

  // No keys of its own: an empty track to SortKeys, KeyCount and GetKey.
  int SortKeys(int index) override;
  int KeyCount() const override { return 0; }
  const CKey* GetKey(int) const override { return nullptr; }
  void ComputeTangents() override;
  int Load(CStream& stream) override;
  int Save(FileSaver& saver) override;
  CQuaternion Evaluate(float t) const override;

  CFloatController* Inner() const { return inner_.get(); }
  // Replaces the previous inner track.
  void SetInner(std::unique_ptr<CFloatController> inner) { inner_ = std::move(inner); }

 private:
  std::unique_ptr<CFloatController> inner_;
};
