/*
 * Creates, copies, reads and writes typed parameter values. ReadParamValue takes the kind byte,
 * has MakeParamValue build the class for it, then fills that object from the open chunk;
 * WriteParamValue puts out the same layout. Both go by the kind, while CopyFrom goes by the class
 * of the two objects, so kind and class can disagree after a copy between classes.
 */
#include "demo/param_value.h"

#include "core/stream.h"
#include "maths/float_controller.h"

namespace {

// Copies whole keys into a new controller, so that each value owns its own. A null source gives an
// empty curve, which keeps the curve members from ever being null.
std::unique_ptr<CTCBFloatController> CopyCurve(const CTCBFloatController* source) {
  auto copy = std::make_unique<CTCBFloatController>();
  if (source) {
    for (int i = 0; i < source->KeyCount(); ++i) copy->AddKey(*source->Key(i));
  }
  return copy;
}

// int32 n, then n x (float32 time, float32 value). A count larger than what
// is left of the chunk is cut to it, so a corrupt count cannot run on.
void ReadCurve(CStream& stream, CTCBFloatController& curve) {
  int32_t count = 0;
  // A count that cannot be read in full leaves the curve as it was.
  if (stream.Read(&count, 4, 1) != 4) return;
  const uint32_t left = stream.BytesLeftInChunk();
  // Must come before the unsigned comparison: -1 would turn into 4294967295 and be cut to left / 8
  // instead of giving no keys.
  if (count < 0) count = 0;
  // A key takes 8 bytes: with a count of 5 and 20 bytes left, 20 / 8 gives 2 keys and 4 bytes stay
  // unread.
  if (static_cast<uint32_t>(count) > left / 8) count = static_cast<int32_t>(left / 8);
  // Sorted and given tangents once for the lot, not once per key.
  std::vector<TCBFloatKey> keys(static_cast<size_t>(count));
  for (TCBFloatKey& key : keys) {
    stream.Read(&key.time, 4, 1);
    stream.Read(&key.value, 4, 1);
  }
  curve.AddKeys(keys);
}

void WriteCurve(FileSaver& saver, const CTCBFloatController& curve) {
  const int32_t count = curve.KeyCount();
  saver.WriteValue(count);
  for (int32_t i = 0; i < count; ++i) {
    const TCBFloatKey* key = curve.Key(i);
    saver.WriteValue(key->time);
    saver.WriteValue(key->value);
  }
}

// Takes the other's value when it is of the same class; the kind is copied
// either way.
template <class Value>
void CopySameValue(Value& self, const CParamValue& other) {
  if (auto* same = dynamic_cast<const Value*>(&other)) self.value = same->value;
}

}  // namespace

CParamValue::~CParamValue() = default;

void CParamValue::CopyFrom(const CParamValue& other) { kind = other.kind; }

// The class covers two kinds, so the base call matters: copying a kind 1 value into a kind 0 one
// changes the kind as well as the number.
void CIntValue::CopyFrom(const CParamValue& other) {
  CParamValue::CopyFrom(other);
  CopySameValue(*this, other);
}

void CBoolValue::CopyFrom(const CParamValue& other) {
  CParamValue::CopyFrom(other);
  CopySameValue(*this, other);
}

void CFloatValue::CopyFrom(const CParamValue& other) {
  CParamValue::CopyFrom(other);
  CopySameValue(*this, other);
}

void CColorValue::CopyFrom(const CParamValue& other) {
  CParamValue::CopyFrom(other);
  CopySameValue(*this, other);
}

void CStringValue::CopyFrom(const CParamValue& other) {
  CParamValue::CopyFrom(other);
  CopySameValue(*this, other);
}

CCurveValue::CCurveValue() : CParamValue(kParamCurve), curve(std::make_unique<CTCBFloatController>()) {}
// Defined here, where the controller's class is complete: the header only declares it, and
// unique_ptr needs the full class to delete it.
CCurveValue::~CCurveValue() = default;

void CCurveValue::CopyFrom(const CParamValue& other) {
  CParamValue::CopyFrom(other);
  // The copy is finished before the old curve is dropped, so copying a value onto itself works.
  if (auto* same = dynamic_cast<const CCurveValue*>(&other)) curve = CopyCurve(same->curve.get());
}

CCurve2Value::CCurve2Value()
    : CParamValue(kParamCurve2),
      first(std::make_unique<CTCBFloatController>()),
      second(std::make_unique<CTCBFloatController>()) {}
CCurve2Value::~CCurve2Value() = default;

void CCurve2Value::CopyFrom(const CParamValue& other) {
  CParamValue::CopyFrom(other);
  if (auto* same = dynamic_cast<const CCurve2Value*>(&other)) {
    first = CopyCurve(same->first.get());
    second = CopyCurve(same->second.get());
  }
}

// Kinds that share a class are handed to the constructor; its default would turn kind 0 into 1 and
// kind 6 into 5.
std::unique_ptr<CParamValue> MakeParamValue(uint8_t kind) {
  switch (kind) {
    case kParamPosition:
    case kParamInt:
      return std::make_unique<CIntValue>(kind);
    case kParamBool:
      return std::make_unique<CBoolValue>();
    case kParamFloat:
      return std::make_unique<CFloatValue>();
    case kParamColor:
      return std::make_unique<CColorValue>();
    case kParamString:
    case kParamFile:
      return std::make_unique<CStringValue>(kind);
    case kParamCurve:
      return std::make_unique<CCurveValue>();
    case kParamCurve2:
      return std::make_unique<CCurve2Value>();
    default:
      return std::make_unique<CUnknownValue>(kind);
  }
}

std::unique_ptr<CParamValue> ReadParamValue(CStream& stream) {
  // A chunk without even its kind byte reads as kind 0 (4 zero bytes of value).
  uint8_t kind = 0;
  stream.Read(&kind, 1, 1);
  std::unique_ptr<CParamValue> value = MakeParamValue(kind);
  // The unchecked casts below hold only while this switch pairs kinds with classes exactly as
  // MakeParamValue does. A new kind has to be added to both, and to WriteParamValue.
  switch (kind) {
    case kParamPosition:
    case kParamInt:
      stream.Read(&static_cast<CIntValue*>(value.get())->value, 4, 1);
      break;
    case kParamBool:
      stream.Read(&static_cast<CBoolValue*>(value.get())->value, 1, 1);
      break;
    case kParamFloat:
      stream.Read(&static_cast<CFloatValue*>(value.get())->value, 4, 1);
      break;
    case kParamColor:
      stream.Read(&static_cast<CColorValue*>(value.get())->value, 4, 1);
      break;
    case kParamString:
    case kParamFile:
      static_cast<CStringValue*>(value.get())->value = stream.ReadString();
      break;
    case kParamCurve:
      ReadCurve(stream, *static_cast<CCurveValue*>(value.get())->curve);
      break;
    case kParamCurve2: {
      auto* pair = static_cast<CCurve2Value*>(value.get());
      ReadCurve(stream, *pair->first);
      // If the first curve was cut from 5 keys to 2 with 20 bytes left, the last 4 bytes are taken
      // as this count, and with nothing after them the second curve stays empty.
      ReadCurve(stream, *pair->second);
      break;
    }
    default:
      break;  // the rest of the chunk is skipped by the caller's CloseChunk
  }
  return value;
}

void WriteParamValue(FileSaver& saver, const CParamValue& value) {
  saver.WriteValue(value.kind);
  // The casts are checked because CopyFrom sets kind even from another class: a CIntValue that
  // took kind 3 from a CFloatValue writes the kind byte and no value.
  switch (value.kind) {
    case kParamPosition:
    case kParamInt:
      if (auto* v = dynamic_cast<const CIntValue*>(&value)) saver.WriteValue(v->value);
      break;
    case kParamBool:
      if (auto* v = dynamic_cast<const CBoolValue*>(&value)) saver.WriteValue(v->value);
      break;
    case kParamFloat:
      if (auto* v = dynamic_cast<const CFloatValue*>(&value)) saver.WriteValue(v->value);
      break;
    case kParamColor:
      if (auto* v = dynamic_cast<const CColorValue*>(&value)) saver.WriteValue(v->value);
      break;
    case kParamString:
    case kParamFile:
      if (auto* v = dynamic_cast<const CStringValue*>(&value)) saver.WriteString(v->value.c_str());
      break;
    case kParamCurve:
      if (auto* v = dynamic_cast<const CCurveValue*>(&value)) WriteCurve(saver, *v->curve);
      break;
    case kParamCurve2:
      if (auto* v = dynamic_cast<const CCurve2Value*>(&value)) {
        WriteCurve(saver, *v->first);
        WriteCurve(saver, *v->second);
      }
      break;
    default:
      break;
  }
}
