#pragma once

#include <cstdint>

#include "scene/scene_object.h"

// A posed object without geometry, found by name (skin bones).
class CHelper : public CSceneObject {
 public:
  CHelper() = default;
  ~CHelper() override;

  int Load(CStream& stream) override;
  int Save(FileSaver& saver) override;

  int32_t keptValue() const { return keptValue_; }
  void setKeptValue(int32_t value) { keptValue_ = value; }

 private:
  int32_t keptValue_ = 0;
};
