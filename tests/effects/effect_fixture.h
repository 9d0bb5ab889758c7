#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effects/builtin_classes.h"
#include "demo/class_registry.h"
#include "demo/effect.h"
#include "demo/param_value.h"
#include "demo/synchro.h"
#include "maths/float_controller.h"
#include "render/render_device.h"
#include "test_util.h"
#include "tests/support/scratch_dir.h"

namespace fxtest {

// A value parameter of class Value holding v; `kind` goes to its constructor.
template <class Value, class... Kind>
std::unique_ptr<CParamValue> ValueP(const decltype(Value::value)& v, Kind... kind) {
  auto p = std::make_unique<Value>(kind...);
  p->value = v;
  return p;
}
inline std::unique_ptr<CParamValue> IntP(int32_t v, uint8_t kind = kParamInt) { return ValueP<CIntValue>(v, kind); }
inline std::unique_ptr<CParamValue> BoolP(uint8_t v) { return ValueP<CBoolValue>(v); }
inline std::unique_ptr<CParamValue> FloatP(float v) { return ValueP<CFloatValue>(v); }
inline std::unique_ptr<CParamValue> ColorP(uint32_t v) { return ValueP<CColorValue>(v); }
inline std::unique_ptr<CParamValue> FileP(const std::string& v, uint8_t kind = kParamFile) {
  return ValueP<CStringValue>(v, kind);
}
// A constant curve: one key.
inline std::unique_ptr<CParamValue> CurveP(float v) {
  auto p = std::make_unique<CCurveValue>();
  p->curve->AddKey(0.0f, v);
  return p;
}
// A curve from a at progress 0 to b at progress 1.
inline std::unique_ptr<CParamValue> RampP(float a, float b) {
  auto p = std::make_unique<CCurveValue>();
  p->curve->AddKey(0.0f, a);
  p->curve->AddKey(1.0f, b);
  return p;
}
inline std::unique_ptr<CParamValue> Curve2P(float a, float b) {
  auto p = std::make_unique<CCurve2Value>();
  p->first->AddKey(0.0f, a);
  p->second->AddKey(0.0f, b);
  return p;
}

// Two curves: the first from a at progress 0 to b at 1, the second constant c.
inline std::unique_ptr<CParamValue> Curve2RampP(float a, float b, float c) {
  auto p = std::make_unique<CCurve2Value>();
  p->first->AddKey(0.0f, a);
  p->first->AddKey(1.0f, b);
  p->second->AddKey(0.0f, c);
  return p;
}

// A value of another kind than k (for kind 0 and 1 the same value class).
inline std::unique_ptr<CParamValue> WrongKind(int k) {
  switch (k) {
    case kParamPosition:
      return IntP(1, kParamInt);
    case kParamInt:
      return IntP(1, kParamPosition);
    case kParamFile:
      return FileP("x.tga", kParamString);
    case kParamCurve:
      return Curve2P(0, 0);
    case kParamCurve2:
      return CurveP(0);
    default:
      return IntP(1);
  }
}

inline CPartTime PartAt(float start, float end, float current) {
  CPartTime t;
  t.start = start;
  t.end = end;
  t.current = current;
  t.previous = current;
  t.progress = (current - start) / (end - start);
  return t;
}

// Registers the built-in classes when the list lacks them (a demo that
// owned the registry empties it when it is destroyed).
inline ClassDesc* Desc(const char* name) {
  ClassDesc* d = FindClassDesc(name);
  if (d) return d;
  RegisterBuiltinClasses(*CClassList::Instance());
  return FindClassDesc(name);
}

inline EffectPtr Make(const char* name) {
  ClassDesc* d = Desc(name);
  if (!d) return EffectPtr();
  EffectPtr e(static_cast<CEffect*>(d->Create()));
  if (e) e->classDesc = d;
  return e;
}

// A 512 x 256 device as a layer gets it: initialised, with the radial table.
struct Layer {
  Layer() : device(512, 256) {
    device.init();
    device.frame().BuildRadialTable();
  }
  TKSurface& frame() { return device.frame(); }
  CRenderDevice device;
};

// Temporary folder with the test pictures.
struct Pictures {
  // A w x h picture with pixel (x, y) = f(x, y); returns its path.
  template <class F>
  std::string Make(const std::string& name, int w, int h, F f) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = f(x, y);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(WriteTga(path, w, h, px));
    return path;
  }
  test_support::ScratchDir scratch;
  const std::filesystem::path& dir = scratch.path();
};

// A pattern with every channel varying, alpha included.
inline uint32_t Pattern(int x, int y) {
  return static_cast<uint32_t>((x * 7 + y * 3) & 255) | static_cast<uint32_t>((x + y * 5) & 255) << 8 |
         static_cast<uint32_t>((x * 3 ^ y) & 255) << 16 | static_cast<uint32_t>((255 - x - y) & 255) << 24;
}

}  // namespace fxtest
