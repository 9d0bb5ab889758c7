// placeholder until the modifier kinds land
#include "scene/modifier.h"

CModifier::CModifier(int32_t type) : type_(type) {}
CModifier::~CModifier() = default;
int CModifier::init() { return 0; }
void CModifier::refresh() {}
void CModifier::updateAt(float) {}
void CModifier::deformPoint(const CVector3& input, CVector3& output, int) { output = input; }
void CModifier::setOffset(const CVector3& offset) { offset_ = offset; }
void CModifier::setBoxMin(const CVector3& boxMin) { boxMin_ = boxMin; }
void CModifier::setBoxMax(const CVector3& boxMax) { boxMax_ = boxMax; }
int CModifier::Load(CStream&) { return 0; }
int CModifier::Save(FileSaver&) { return 0; }

std::unique_ptr<CModifier> CreateModifier(int32_t) { return nullptr; }
