#pragma once

#include <type_traits>

#include "maths/controller.h"
#include "maths/keyed_controller.h"

// 64 bytes: the TCB header, then the value. Float tracks use the first
// element of each tangent and ignore the ease fields.
struct TCBFloatKey : TCBKey {
  float value = 0.0f;
};
static_assert(sizeof(TCBFloatKey) == 64);
static_assert(std::is_trivially_copyable_v<TCBFloatKey>);

// 8 bytes: time, value.
struct SampledFloatKey : CKey {
  float value = 0.0f;
};
static_assert(sizeof(SampledFloatKey) == 8);
static_assert(std::is_trivially_copyable_v<SampledFloatKey>);

// A scalar track. SortKeys matches time and value.
class CFloatController : public CController {
 public:
  static constexpr bool kSortMatchesValue = true;
  virtual float Evaluate(float t) const = 0;

 protected:
  using CController::CController;
};

// Cubic Hermite segments through every key, tangents from tension,
// continuity and bias. Keys live in chunk 106.
class CTCBFloatController : public TKeyedController<CFloatController, TCBFloatKey, kFloatKeysChunk> {
 public:
  CTCBFloatController() : TKeyedController(kControllerTCB) {}

  void ComputeTangents() override;
  float Evaluate(float t) const override;
};

// Key i is the sample at time i (the stored times are not consulted), linear
// between neighbours. Keys live in chunk 106.
class CSampledFloatController : public TKeyedController<CFloatController, SampledFloatKey, kFloatKeysChunk> {
 public:
  CSampledFloatController() : TKeyedController(kControllerSampled) {}

  void ComputeTangents() override {}
  float Evaluate(float x) const override;
};
