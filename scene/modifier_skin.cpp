// placeholder until the modifier kinds land
#include "scene/modifier_skin.h"

CModifierSkin::CModifierSkin() : CModifier(kModifierSkin) {}
int CModifierSkin::boneCount() const { return 0; }
const char* CModifierSkin::getBoneName(int) { return nullptr; }
void CModifierSkin::setBoneMatrix(int, const CMatrix4*) {}
