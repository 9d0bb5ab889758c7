#pragma once

#include <cstdint>
#include <memory>

#include "maths/float_controller.h"

class CStream;
class FileSaver;

// An animatable modifier parameter: a constant from the file, overwritten in
// every updateAt by its float track (times a unit factor) when it has one.
struct CModifierParameter {
  const char* name;
  float controllerScale;  // track value → running value (degrees to radians, sign)
  float constant = 0.0f;  // as read from and written to the file
  float value = 0.0f;     // the running value the deformation uses
  std::unique_ptr<CFloatController> controller;

  CModifierParameter(const char* parameterName, float scale, float initial = 0.0f)
      : name(parameterName), controllerScale(scale), constant(initial), value(initial) {}

  void setConstant(float v) {
    constant = v;
    value = v;
  }

  // Overwrites the running value from the track at t. A track value that is
  // not finite leaves the running value as it was, so it cannot spread into
  // the deformed points.
  void evaluate(float t);

  // Loaders for a chunk the caller has opened: a controller record inside
  // it, or one float constant.
  void loadController(CStream& stream);
  void loadConstant(CStream& stream);
  // Writers of the same chunks: the record only with a track, the constant
  // only when it is not 0.
  void saveController(FileSaver& saver, int32_t chunkId) const;
  void saveConstant(FileSaver& saver, int32_t chunkId) const;
};
