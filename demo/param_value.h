#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CStream;
class FileSaver;
class CTCBFloatController;

// Parameter kinds of the effects and transitions, with their serialised
// value after the kind byte.
enum ParamKindValue : uint8_t {
  kParamPosition = 0,  // int32
  kParamInt = 1,       // int32: counts, radii, seeds, modes
  kParamBool = 2,      // 1 byte
  kParamFloat = 3,     // float32
  kParamColor = 4,     // uint32 0xAARRGGBB
  kParamString = 5,    // zero-terminated string
  kParamFile = 6,      // zero-terminated string (a file name)
  kParamCurve = 7,     // int32 n, then n x (float32 time, float32 value)
  kParamCurve2 = 8,    // two curves, each as kind 7
  kParamUnset = 255,   // the base before a concrete kind sets it
};

// One typed parameter value. The concrete class says what is held; kind
// says which of the kinds it is (0 and 1 share a class, as do 5 and 6).
class CParamValue {
 public:
  CParamValue() = default;
  explicit CParamValue(uint8_t k) : kind(k) {}
  CParamValue(const CParamValue&) = delete;
  CParamValue& operator=(const CParamValue&) = delete;
  virtual ~CParamValue();
  // Copies the kind and, from a value of the same class, the value (deeply).
  virtual void CopyFrom(const CParamValue& other);

  uint8_t kind = kParamUnset;
};

// Kinds 0 and 1.
class CIntValue : public CParamValue {
 public:
  explicit CIntValue(uint8_t k = kParamInt) : CParamValue(k) {}
  void CopyFrom(const CParamValue& other) override;
  static bool Holds(int k) { return k == kParamPosition || k == kParamInt; }
  int32_t value = 0;
};

// Kind 2.
class CBoolValue : public CParamValue {
 public:
  CBoolValue() : CParamValue(kParamBool) {}
  void CopyFrom(const CParamValue& other) override;
  static bool Holds(int k) { return k == kParamBool; }
  uint8_t value = 0;
};

// Kind 3.
class CFloatValue : public CParamValue {
 public:
  CFloatValue() : CParamValue(kParamFloat) {}
  void CopyFrom(const CParamValue& other) override;
  static bool Holds(int k) { return k == kParamFloat; }
  float value = 0.0f;
};

// Kind 4.
class CColorValue : public CParamValue {
 public:
  CColorValue() : CParamValue(kParamColor) {}
  void CopyFrom(const CParamValue& other) override;
  static bool Holds(int k) { return k == kParamColor; }
  uint32_t value = 0;  // 0xAARRGGBB
};

// Kinds 5 and 6.
class CStringValue : public CParamValue {
 public:
  explicit CStringValue(uint8_t k = kParamString) : CParamValue(k) {}
  void CopyFrom(const CParamValue& other) override;
  static bool Holds(int k) { return k == kParamString || k == kParamFile; }
  std::string value = "NULL";
};

// Kind 7: one float key track over the part's progress or seconds.
class CCurveValue : public CParamValue {
 public:
  CCurveValue();
  ~CCurveValue() override;
  void CopyFrom(const CParamValue& other) override;
  static bool Holds(int k) { return k == kParamCurve; }
  std::unique_ptr<CTCBFloatController> curve;  // never null
};

// Kind 8: two float key tracks (x and y of a 2D value).
class CCurve2Value : public CParamValue {
 public:
  CCurve2Value();
  ~CCurve2Value() override;
  void CopyFrom(const CParamValue& other) override;
  static bool Holds(int k) { return k == kParamCurve2; }
  std::unique_ptr<CTCBFloatController> first;   // never null
  std::unique_ptr<CTCBFloatController> second;  // never null
};

// A kind byte above 8 names no value: its bytes are skipped with the chunk,
// and this entry keeps its place in the list so that later parameters keep
// their indices. Saved as the kind byte alone.
class CUnknownValue : public CParamValue {
 public:
  explicit CUnknownValue(uint8_t k) : CParamValue(k) {}
  static bool Holds(int) { return false; }
};

// Reads one value from the open chunk: the kind byte, then the value. Never
// null; a chunk that ends early leaves the unread part at its default.
std::unique_ptr<CParamValue> ReadParamValue(CStream& stream);
// Writes the kind byte and the value in the layout ReadParamValue reads.
void WriteParamValue(FileSaver& saver, const CParamValue& value);
// A value of the given kind with its default contents.
std::unique_ptr<CParamValue> MakeParamValue(uint8_t kind);
