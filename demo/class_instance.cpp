/*
 * Gives effects and transitions their shared base behaviour: bounds-checked parameter lookup, a
 * Release that frees nothing, and a class name that is never null.
 */
#include "demo/class_instance.h"

CClassInstance::CClassInstance() = default;
CClassInstance::~CClassInstance() = default;

void CClassInstance::Release() {}

CParamValue* CClassInstance::GetParam(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= parameters.size()) return nullptr;
  return parameters[static_cast<size_t>(i)].get();
}

const char* CClassInstance::ClassNameText() const {
  if (!classDesc) return "";
  const char* name = classDesc->ClassName();
  return name ? name : "";
}
