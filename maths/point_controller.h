#pragma once

#include <type_traits>

#include "maths/controller.h"
#include "maths/keyed_controller.h"
#include "maths/vector3.h"

// 72 bytes: the TCB header, then x, y, z. Tangents use their first three elements.
struct TCBPointKey : TCBKey {
  CVector3 value;
};
static_assert(sizeof(TCBPointKey) == 72);
static_assert(std::is_trivially_copyable_v<TCBPointKey>);

// 16 bytes: time, x, y, z.
struct SampledPointKey : CKey {
  CVector3 value;
};
static_assert(sizeof(SampledPointKey) == 16);
static_assert(std::is_trivially_copyable_v<SampledPointKey>);

// A 3-vector track (positions, scales). SortKeys matches time alone.
class CPointController : public CController {
 public:
  virtual CVector3 Evaluate(float t) const = 0;

 protected:
  using CController::CController;
};

// Eased Hermite segments per component. Keys live in chunk 102.
class CTCBPointController : public TKeyedController<CPointController, TCBPointKey, kPointKeysChunk> {
 public:
  CTCBPointController() : TKeyedController(kControllerTCB) {}

  void ComputeTangents() override;
  CVector3 Evaluate(float t) const override;
};

// Holds each key's value until the next key's time. Keys live in chunk 102.
class CSampledPointController : public TKeyedController<CPointController, SampledPointKey, kPointKeysChunk> {
 public:
  CSampledPointController() : TKeyedController(kControllerSampled) {}

  void ComputeTangents() override {}
  CVector3 Evaluate(float t) const override;
};
