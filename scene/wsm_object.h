#pragma once

#include <memory>

#include "scene/modifier_explode.h"
#include "scene/scene_object.h"

// A space-warp object: posed like any object, it hands its pose to its
// explosion modifier, which deforms the meshes bound to it.
class CWSMObject : public CSceneObject {
 public:
  CWSMObject();
  ~CWSMObject() override;

  int Load(CStream& stream) override;
  // Chunk 145, then chunk 146 for an explosion modifier.
  int Save(FileSaver& saver) override;

  CModifierExplode* modifier() const { return modifier_.get(); }
  void setModifier(std::unique_ptr<CModifierExplode> modifier);
  // Copies the posed position, scale and rotation into the modifier's frame.
  void passPoseToModifier();

 private:
  std::unique_ptr<CModifierExplode> modifier_;
};
