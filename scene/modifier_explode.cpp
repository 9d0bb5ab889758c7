// placeholder until the modifier kinds land
#include "scene/modifier_explode.h"

CModifierExplode::CModifierExplode() : CModifier(kModifierExplode) {}
void CModifierExplode::deformMesh(const CVector3* restPoints, CVector3* deformedPoints, int pointCount,
                                  const CMatrix4&) {
  for (int i = 0; i < pointCount; ++i) deformedPoints[i] = restPoints[i];
}
