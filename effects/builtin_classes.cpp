#include "demo/builtin_classes.h"

#include "demo/class_registry.h"
#include "demo/transition.h"
#include "effects/effect_classes.h"

// The built-in classes in registration order. Each descriptor is a static
// object built on its accessor's first call.
void RegisterBuiltinClasses() {
  ClassDesc* const table[] = {
      BufferClearEffectDesc(),
      BufferClearZEffectDesc(),
      FXGridDesc(),
      FXGridNoiseLayerDesc(),
      FXGridFractalNoiseLayerDesc(),
      FXGridNoiseDesc(),
      FXGridFractalNoiseDesc(),
      ImageEffectDesc(),
      ImageLoopEffectDesc(),
      ImageBlitEffectDesc(),
      PERadialBlurEffectDesc(),
      PEBoxBlurEffectDesc(),
      PEBlurHEffectDesc(),
      PEBlurVEffectDesc(),
      PEDepthOfFieldDesc(),
      PERadialBlurSplineEffectDesc(),
      PEBlurSyncHEffectDesc(),
      PEBlurSyncVEffectDesc(),
      PEFogEffectDesc(),
      PEIntensEffectDesc(),
      PEDarkEffectDesc(),
      PEInvertEffectDesc(),
      PEFadeToEffectDesc(),
      TKFPlayerEffectDesc(),
      TKFTimeEffectDesc(),
      TRLinearClassDesc(),
  };
  CClassList* list = CClassList::Instance();
  for (ClassDesc* desc : table) list->Add(desc);
}
