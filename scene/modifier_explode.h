// placeholder until the modifier kinds land
#pragma once

#include "scene/modifier.h"

class CModifierExplode : public CModifier {
 public:
  CModifierExplode();
  void deformMesh(const CVector3* restPoints, CVector3* deformedPoints, int pointCount, const CMatrix4& meshWorld);
};
