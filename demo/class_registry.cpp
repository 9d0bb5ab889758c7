/*
 * Keeps two process-wide objects, the class list and the registry, and builds effects and
 * transitions by name. A registrar fills the list through LoadPlugins; the two Create functions
 * then read a name, find its descriptor, check the kind, create the object and let it read its own
 * data. The registry holds the class table, whose destructor destroys the list, so destroying the
 * registry ends both.
 */
#include "demo/class_registry.h"

#include <cstring>
#include <string>

#include "core/error_log.h"
#include "core/stream.h"

namespace {

CClassList* g_classList = nullptr;
CClassRegistry* g_registry = nullptr;

}  // namespace

CClassList* CClassList::Instance() {
  if (!g_classList) g_classList = new CClassList();
  return g_classList;
}

void CClassList::Destroy() {
  delete g_classList;
  g_classList = nullptr;
}

bool CClassList::Exists() { return g_classList != nullptr; }

CClassTable::~CClassTable() { CClassList::Destroy(); }

int CClassTable::LoadPlugins(const char*, ClassRegistrar registrar) {
  if (registrar) registrar(*CClassList::Instance());
  return 0;
}

CClassRegistry* CClassRegistry::Instance() {
  if (!g_registry) g_registry = new CClassRegistry();
  return g_registry;
}

void CClassRegistry::Destroy() {
  // Clear the pointer first: synchro destructors must not find a dying registry.
  CClassRegistry* registry = g_registry;
  g_registry = nullptr;
  // Members are destroyed in reverse order, so the class table takes the class list down before
  // the synchros go.
  delete registry;
}

bool CClassRegistry::Exists() { return g_registry != nullptr; }

ClassDesc* FindClassDesc(const char* name) {
  if (!name) return nullptr;
  // Instance makes an empty list if there is none, so a lookup before registration finds nothing
  // but leaves a list behind.
  CClassList* list = CClassList::Instance();
  for (int i = 0; i < list->Count(); ++i) {
    ClassDesc* desc = list->Get(i);
    const char* className = desc ? desc->ClassName() : nullptr;
    if (className && std::strcmp(className, name) == 0) return desc;
  }
  return nullptr;
}

namespace {

int Fail(const char* message, const std::string& name, int result) {
  AddError(0, FormatText(message, name.c_str()));
  return result;
}

}  // namespace

int CreateEffect(CStream& stream, EffectPtr* result) {
  const std::string name = stream.ReadString();
  ClassDesc* desc = FindClassDesc(name.c_str());
  if (!desc) return Fail("LibDemo : Cannot retrieve ClassDesc of effect \"%s\" ", name, kClassNotFound);
  // The kind is checked before Create because the void pointer may only be cast back to the base
  // class it was converted from.
  if (desc->ClassKind() != kEffectClass) return Fail("LibDemo : \"%s\" is not an effect", name, kWrongClassKind);
  auto* effect = static_cast<CEffect*>(desc->Create());
  if (!effect) return Fail("LibDemo : Cannot create effect \"%s\" ", name, kClassNotFound);
  // The caller owns the object before anything is read into it, so a failed read does not leak it.
  result->reset(effect);
  effect->parameters.clear();
  effect->synchroLinks.clear();
  effect->classDesc = desc;
  if (effect->ReadParameters(stream) != 0) return Fail("LibDemo : Cannot read effect \"%s\" ", name, kReadFailure);
  return kOk;
}

int CreateTransition(CStream& stream, TransitionPtr* result) {
  const std::string name = stream.ReadString();
  ClassDesc* desc = FindClassDesc(name.c_str());
  if (!desc) return Fail("LibDemo : Cannot retrieve ClassDesc of transition \"%s\" ", name, kClassNotFound);
  if (desc->ClassKind() != kTransitionClass) {
    return Fail("LibDemo : \"%s\" is not an transition", name, kWrongClassKind);
  }
  auto* transition = static_cast<CTransition*>(desc->Create());
  if (!transition) return Fail("LibDemo : Cannot create transition \"%s\" ", name, kClassNotFound);
  result->reset(transition);
  transition->time = CPartTime();
  transition->parameters.clear();
  transition->classDesc = desc;
  if (transition->ReadChunks(stream) != 0) {
    return Fail("LibDemo : Cannot read transition \"%s\" ", name, kReadFailure);
  }
  return kOk;
}
