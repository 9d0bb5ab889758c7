#pragma once

#include <memory>
#include <vector>

#include "demo/class_desc.h"
#include "demo/effect.h"
#include "demo/synchro.h"
#include "demo/transition.h"

class CStream;

// The process-wide ordered list of class descriptors (not owned), created
// on first use. Destroy frees the list only.
class CClassList {
 public:
  static CClassList* Instance();
  static void Destroy();
  static bool Exists();

  void Add(ClassDesc* desc) { descs_.push_back(desc); }
  int Count() const { return static_cast<int>(descs_.size()); }
  ClassDesc* Get(int i) const { return i >= 0 && i < Count() ? descs_[i] : nullptr; }

 private:
  CClassList() = default;
  std::vector<ClassDesc*> descs_;
};

// Fills the class list in the plug-in step. The classes live above the demo
// engine, so whoever loads a demo hands in the function that names them.
using ClassRegistrar = void (*)(CClassList& list);

// Registration and lookup. Destroying the table destroys the class list.
class CClassTable {
 public:
  CClassTable() = default;
  CClassTable(const CClassTable&) = delete;
  CClassTable& operator=(const CClassTable&) = delete;
  ~CClassTable();

  // All classes are built in: the registrar adds them (null adds none) and
  // no directory is listed. 0 for success, otherwise an error value.
  int LoadPlugins(const char* directory, ClassRegistrar registrar);
};

// The process-wide registry: the synchros of the loaded demo and the class
// table. Created on first use; destroyed by the demo that owns it.
class CClassRegistry {
 public:
  static CClassRegistry* Instance();
  static void Destroy();
  static bool Exists();

  CClassTable& Classes() { return classes_; }
  std::vector<std::unique_ptr<CSynchro>>& Synchros() { return synchros_; }

 private:
  CClassRegistry() = default;
  std::vector<std::unique_ptr<CSynchro>> synchros_;
  CClassTable classes_;
};

// The first descriptor, in list order, whose class name equals name exactly.
ClassDesc* FindClassDesc(const char* name);

// Creation by name from the open chunk, whose body starts with the class
// name. Results: 0, 10 unknown or not creatable, 13 wrong kind, 12 read
// failure; every failure is logged. On failure *result may hold a partly
// read object, which the caller discards.
int CreateEffect(CStream& stream, EffectPtr* result);
int CreateTransition(CStream& stream, TransitionPtr* result);
