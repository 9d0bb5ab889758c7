#pragma once

#include <cstdint>

#include "demo/effect.h"
#include "demo/param_value.h"
#include "maths/float_controller.h"

class TKSurface;

// Name and kind of one parameter of a built-in effect class.
struct ParamInfo {
  int kind;
  const char* name;  // null: the parameter has no name
};

// Common ground of the built-in 2D effects: the class description from a
// table of parameters, the synchro count, and access to the layer's picture.
class CBuiltinEffect : public CEffect {
 public:
  int ParamCount() override { return paramCount_; }
  int ParamKind(int i) override { return i >= 0 && i < paramCount_ ? table_[i].kind : -1; }
  const char* ParamName(int i) override { return i >= 0 && i < paramCount_ ? table_[i].name : nullptr; }
  int SynchroCount() override { return synchroCount_; }

 protected:
  template <int n>
  CBuiltinEffect(const ParamInfo (&params)[n], int synchroCount)
      : table_(params), paramCount_(n), synchroCount_(synchroCount) {}
  explicit CBuiltinEffect(int synchroCount) : table_(nullptr), paramCount_(0), synchroCount_(synchroCount) {}

  // The frame surface of the working device (the layer's picture), or null.
  TKSurface* Layer() const;

  // Parameter i when it has the kind of the class table, else null.
  CIntValue* IntParam(int i) const {
    return GetParamAs<CIntValue>(i, i >= 0 && i < paramCount_ ? table_[i].kind : kParamInt);
  }
  CBoolValue* BoolParam(int i) const { return GetParamAs<CBoolValue>(i, kParamBool); }
  CFloatValue* FloatParam(int i) const { return GetParamAs<CFloatValue>(i, kParamFloat); }
  CColorValue* ColorParam(int i) const { return GetParamAs<CColorValue>(i, kParamColor); }
  CStringValue* FileParam(int i) const { return GetParamAs<CStringValue>(i, kParamFile); }
  CTCBFloatController* CurveParam(int i) const {
    CCurveValue* value = GetParamAs<CCurveValue>(i, kParamCurve);
    return value ? value->curve.get() : nullptr;
  }
  CCurve2Value* Curve2Param(int i) const { return GetParamAs<CCurve2Value>(i, kParamCurve2); }

 private:
  const ParamInfo* table_;
  int paramCount_;
  int synchroCount_;
};

// An effect driven by the curve of parameter 0 plus its one synchro.
class CSyncLevelEffect : public CBuiltinEffect {
 public:
  int Init() override;
  // trunc(curve(p) * scale + sync * scale) limited to 0..top.
  uint32_t Level(float progress) const;
  CTCBFloatController* curve = nullptr;

 protected:
  template <int n>
  CSyncLevelEffect(const ParamInfo (&params)[n], float scale, int32_t top)
      : CBuiltinEffect(params, 1), scale_(scale), top_(top) {}

 private:
  float scale_;
  int32_t top_;
};

// A curve's value, 0 without a curve.
float EvaluateCurve(const CFloatController* curve, float t);
// curve(p) * scale + sync * scale, below 0 -> 0, at or above limit -> top.
int32_t SyncLevel(const CFloatController* curve, float p, float sync, float scale, float limit, int32_t top);
