#pragma once

#include <memory>
#include <vector>

#include "demo/class_desc.h"
#include "demo/param_value.h"
#include "demo/part_time.h"

class CRenderDevice;

// What effects and transitions share: an object a class descriptor created
// by name, configured by a list of typed parameters, initialised once and
// rendered every frame. Tools describe either kind through this base.
class CClassInstance {
 public:
  CClassInstance(const CClassInstance&) = delete;
  CClassInstance& operator=(const CClassInstance&) = delete;

  // --- the head of the class interface: effects and transitions declare
  // their own operations after these, and the order never changes, so that
  // every class built on either keeps the same table of operations --------
  virtual int Init() = 0;
  // Frees what Init loaded. The base frees nothing.
  virtual void Release();
  virtual int Render(const CPartTime& time) = 0;
  virtual ~CClassInstance();
  // Class description for tools.
  virtual int ParamCount() = 0;
  virtual int ParamKind(int i) = 0;          // -1 beyond the count
  virtual const char* ParamName(int i) = 0;  // null beyond the count

  // --- non-virtual -----------------------------------------------------------------
  // Parameter i, or null beyond the list.
  CParamValue* GetParam(int i) const;
  // The parameter i when it exists, has exactly the kind k and is held by
  // value class T; null otherwise. Init uses it to check each parameter:
  //   auto* seed = GetParamAs<CIntValue>(3, kParamInt); if (!seed) return 5;
  template <class T>
  T* GetParamAs(int i, int k) const {
    CParamValue* value = GetParam(i);
    if (!value || value->kind != k || !T::Holds(k)) return nullptr;
    return static_cast<T*>(value);
  }
  // The descriptor's class name, "" without a descriptor.
  const char* ClassNameText() const;

  // --- members ---------------------------------------------------------------------
  ClassDesc* classDesc = nullptr;                        // the descriptor that created it
  CRenderDevice* givenDevice = nullptr;                  // handed over before each attach
  std::vector<std::unique_ptr<CParamValue>> parameters;  // index i = parameter i

 protected:
  CClassInstance();
};
