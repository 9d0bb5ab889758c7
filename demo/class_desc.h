#pragma once

// A class descriptor: names one effect or transition class and creates its
// instances. The script names classes; the registry turns names into objects.
class ClassDesc {
 public:
  virtual const char* ClassName() = 0;  // the lookup key, compared exactly
  virtual int ClassKind() = 0;          // 0 effect, 1 transition
  virtual const char* Description() = 0;
  virtual const char* Author() = 0;
  virtual const char* SecondAuthor() = 0;
  virtual int ExtraQuery1() = 0;  // 0 in every built-in class
  virtual int ExtraQuery2() = 0;  // 0 in every built-in class
  // A new heap instance: a CEffect* for kind 0, a CTransition* for kind 1
  // (converted to void* from that base pointer), or null.
  virtual void* Create() = 0;
  virtual ~ClassDesc() = default;
};

enum ClassKindValue { kEffectClass = 0, kTransitionClass = 1 };

// Author fields and queries as every built-in class has them.
class CBuiltinClassDesc : public ClassDesc {
 public:
  const char* Author() override { return "tavik / pellin"; }
  const char* SecondAuthor() override { return "tavik / pellin"; }
  int ExtraQuery1() override { return 0; }
  int ExtraQuery2() override { return 0; }
};

class CEffect;

// The shared descriptor base of the post effects.
class CPostEffectClassDesc : public CBuiltinClassDesc {
 public:
  int ClassKind() override { return kEffectClass; }
  const char* Description() override { return "Post Effect, applied to a Layer"; }
};

// A descriptor for effect class T (derived from CEffect), named and described
// by the given static texts. Usage:
//   ClassDesc* FillEffectDesc() {
//     static TEffectClassDesc<FillEffect> desc("FillEffect", "Fill the layer");
//     return &desc;
//   }
template <class T>
class TEffectClassDesc : public CBuiltinClassDesc {
 public:
  TEffectClassDesc(const char* name, const char* description) : name_(name), description_(description) {}
  const char* ClassName() override { return name_; }
  int ClassKind() override { return kEffectClass; }
  const char* Description() override { return description_; }
  void* Create() override { return static_cast<CEffect*>(new T()); }

 private:
  const char* name_;
  const char* description_;
};
