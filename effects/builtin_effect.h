#pragma once

#include <cstdint>
#include <span>

#include "demo/effect.h"
#include "demo/param_value.h"
#include "maths/float_controller.h"

class TKSurface;

// Name and kind of one parameter of a built-in effect class.
struct ParamInfo {
  int kind;
  const char* name;  // null: the parameter has no name
};

// Which descriptor base a class gets: post effects share one description
// unless their row gives their own.
enum EffectFamily { kPlainEffect, kPostEffect };

// One built-in effect class: what its descriptor says (name, description)
// and what its instances say about themselves (parameters, synchro links).
struct EffectClassRow {
  const char* className;
  EffectFamily family;
  const char* description;            // null for a post effect: the shared one
  std::span<const ParamInfo> params;  // index i = parameter i
  int synchroCount;
  CEffect* (*create)();
};

template <class T>
CEffect* MakeEffect() {
  return new T();
}

// Common ground of the built-in 2D effects: the class description from the
// class's row, the check that there is a layer before drawing, and typed
// access to the parameters.
//
// A new effect class follows this pattern:
//
//   // my_effects.h
//   class MyEffect : public CBuiltinEffect {
//    public:
//     static const EffectClassRow kClass;
//     MyEffect() : CBuiltinEffect(kClass) {}
//     int Init() override;
//     ...                                    // Release() when Init loads something
//    private:
//     int Draw(TKSurface& layer, const CPartTime& time) override;
//   };
//
//   // my_effects.cpp
//   const ParamInfo kMyParams[] = {{kParamColor, "Color"}, {kParamCurve, "Fade spline"}};
//   const EffectClassRow MyEffect::kClass = {"MyEffect", kPlainEffect, "What it draws",
//                                            kMyParams, 0 /* synchros */, MakeEffect<MyEffect>};
//   int MyEffect::Init() {
//     if (!HasParams()) return kBadParameter;  // every parameter present, with its kind
//     colour = ColorParam(0)->value;           // so no accessor below gives null
//     fade = CurveParam(1);
//     return kOk;
//   }
//
// and &MyEffect::kClass takes its place in the table of effects/builtin_classes.cpp.
// Init checks in index order: a class whose parameter 0 names a file loads it
// first (5 when it is missing, 11 when it does not load), then checks the
// rest with HasParams(1). A class holding unique_ptrs to types its header only
// declares defines its constructor in the .cpp file.
class CBuiltinEffect : public CEffect {
 public:
  // No working device: 1. Otherwise the class's drawing step into the
  // device's frame surface, and its result.
  int Render(const CPartTime& time) final;

  int ParamCount() override { return static_cast<int>(row_.params.size()); }
  int ParamKind(int i) override { return RowKind(i); }
  const char* ParamName(int i) override { return InTable(i) ? row_.params[static_cast<size_t>(i)].name : nullptr; }
  int SynchroCount() override { return row_.synchroCount; }

 protected:
  explicit CBuiltinEffect(const EffectClassRow& row) : row_(row) {}

  // Draws the frame into the layer (the working device's frame surface; the
  // device is there too).
  virtual int Draw(TKSurface& layer, const CPartTime& time) = 0;

  // The frame surface of the working device (the layer's picture), or null.
  TKSurface* Layer() const;

  // Whether parameters first..ParamCount() - 1 all exist with the kinds of
  // the class row. After it, the accessors below give none of them null.
  bool HasParams(int first = 0) const;

  // Parameter i when it has the kind of the class row, else null.
  CIntValue* IntParam(int i) const { return GetParamAs<CIntValue>(i, RowKind(i)); }
  CBoolValue* BoolParam(int i) const { return GetParamAs<CBoolValue>(i, RowKind(i)); }
  CFloatValue* FloatParam(int i) const { return GetParamAs<CFloatValue>(i, RowKind(i)); }
  CColorValue* ColorParam(int i) const { return GetParamAs<CColorValue>(i, RowKind(i)); }
  CStringValue* FileParam(int i) const { return GetParamAs<CStringValue>(i, RowKind(i)); }
  CTCBFloatController* CurveParam(int i) const {
    CCurveValue* value = GetParamAs<CCurveValue>(i, RowKind(i));
    return value ? value->curve.get() : nullptr;
  }
  CCurve2Value* Curve2Param(int i) const { return GetParamAs<CCurve2Value>(i, RowKind(i)); }

 private:
  bool InTable(int i) const { return i >= 0 && static_cast<size_t>(i) < row_.params.size(); }
  int RowKind(int i) const { return InTable(i) ? row_.params[static_cast<size_t>(i)].kind : -1; }

  const EffectClassRow& row_;
};

// An effect driven by the curve of parameter 0 plus its one synchro.
class CSyncLevelEffect : public CBuiltinEffect {
 public:
  int Init() override;
  // trunc(curve(p) * scale + sync * scale) limited to 0..top.
  uint32_t Level(float progress) const;
  CTCBFloatController* curve = nullptr;

 protected:
  CSyncLevelEffect(const EffectClassRow& row, float scale, int32_t top)
      : CBuiltinEffect(row), scale_(scale), top_(top) {}

 private:
  float scale_;
  int32_t top_;
};

// A curve's value, 0 without a curve.
float EvaluateCurve(const CFloatController* curve, float t);
// curve(p) * scale + sync * scale, below 0 -> 0, at or above limit -> top.
int32_t SyncLevel(const CFloatController* curve, float p, float sync, float scale, float limit, int32_t top);
