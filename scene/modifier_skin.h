// placeholder until the modifier kinds land
#pragma once

#include "scene/modifier.h"

class CModifierSkin : public CModifier {
 public:
  CModifierSkin();
  int boneCount() const;
  const char* getBoneName(int i);
  void setBoneMatrix(int i, const CMatrix4* worldMatrix);
};
