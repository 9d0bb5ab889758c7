/*
 * Turns the table of effect rows into class descriptors and adds them to a class list. Each row is
 * wrapped in an object that answers for name, description and creation, and the row's family
 * decides which descriptor base it gets. A static vector owns these objects, while the list
 * receives plain pointers to them, followed by the linear transition's descriptor.
 */
#include "effects/builtin_classes.h"

#include <memory>
#include <vector>

#include "demo/class_registry.h"
#include "demo/transition.h"
#include "effects/effect_classes.h"

namespace {

// The built-in effect classes in registration order; the transition follows.
const EffectClassRow* const kEffectClasses[] = {
    &BufferClearEffect::kClass,
    &BufferClearZEffect::kClass,
    &FXGrid::kClass,
    &FXGridNoiseLayer::kClass,
    &FXGridFractalNoiseLayer::kClass,
    &FXGridNoise::kClass,
    &FXGridFractalNoise::kClass,
    &ImageEffect::kClass,
    &ImageLoopEffect::kClass,
    &ImageBlitEffect::kClass,
    &PERadialBlurEffect::kClass,
    &PEBoxBlurEffect::kClass,
    &PEBlurHEffect::kClass,
    &PEBlurVEffect::kClass,
    &PEDepthOfField::kClass,
    &PERadialBlurSplineEffect::kClass,
    &PEBlurSyncHEffect::kClass,
    &PEBlurSyncVEffect::kClass,
    &PEFogEffect::kClass,
    &PEIntensEffect::kClass,
    &PEDarkEffect::kClass,
    &PEInvertEffect::kClass,
    &PEFadeToEffect::kClass,
    &TKFPlayerEffect::kClass,
    &TKFTimeEffect::kClass,
};

// The descriptor of an effect class, read from its row.
class CEffectRowDesc : public CBuiltinClassDesc {
 public:
  // Holds a reference, not a copy, so the row must outlive the descriptor; the static kClass
  // objects do.
  explicit CEffectRowDesc(const EffectClassRow& row) : row_(row) {}
  const char* ClassName() override { return row_.className; }
  int ClassKind() override { return kEffectClass; }
  const char* Description() override { return row_.description; }
  // The pointer is a CEffect* when it becomes void*, so it must be cast back to CEffect* before
  // any cast to the concrete class.
  void* Create() override { return static_cast<void*>(row_.create()); }

 private:
  const EffectClassRow& row_;
};

// The same for a post effect: the shared description unless the row has its own.
class CPostEffectRowDesc : public CPostEffectClassDesc {
 public:
  explicit CPostEffectRowDesc(const EffectClassRow& row) : row_(row) {}
  const char* ClassName() override { return row_.className; }
  const char* Description() override {
    // PEFogEffect brings its own text, for example, while PEBoxBlurEffect has null and gets the
    // shared one.
    return row_.description ? row_.description : CPostEffectClassDesc::Description();
  }
  void* Create() override { return static_cast<void*>(row_.create()); }

 private:
  const EffectClassRow& row_;
};

// Keeps the table's order, which becomes the registration order.
std::vector<std::unique_ptr<ClassDesc>> MakeEffectDescs() {
  std::vector<std::unique_ptr<ClassDesc>> descs;
  for (const EffectClassRow* row : kEffectClasses) {
    if (row->family == kPostEffect)
      descs.push_back(std::make_unique<CPostEffectRowDesc>(*row));
    else
      descs.push_back(std::make_unique<CEffectRowDesc>(*row));
  }
  return descs;
}

}  // namespace

// Each descriptor exists once, made on the first call.
void RegisterBuiltinClasses(CClassList& list) {
  // Must stay static: the list is given raw pointers, which would dangle if the vector died at the
  // end of the call.
  static const std::vector<std::unique_ptr<ClassDesc>> effects = MakeEffectDescs();
  for (const auto& desc : effects) list.Add(desc.get());
  list.Add(TRLinearClassDesc());
}
