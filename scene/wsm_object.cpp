/*
 * Loads and saves a posed scene object with an optional explosion modifier, and passes the pose on
 * to that modifier when asked.
 */
#include "scene/wsm_object.h"

#include "scene/tkf_format.h"

CWSMObject::CWSMObject() = default;

CWSMObject::~CWSMObject() = default;

void CWSMObject::setModifier(std::unique_ptr<CModifierExplode> modifier) { modifier_ = std::move(modifier); }

int CWSMObject::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    if (stream.ChunkId() == kWSMObjectBaseChunk) CSceneObject::Load(stream);
    if (stream.ChunkId() == kWSMExplodeChunk) {
      // A further explosion chunk replaces the modifier read before it.
      modifier_ = std::make_unique<CModifierExplode>();
      modifier_->Load(stream);
    }
    stream.CloseChunk();
  }
  return 0;
}

int CWSMObject::Save(FileSaver& saver) {
  saver.FSBeginChunk(kWSMObjectBaseChunk);
  CSceneObject::Save(saver);
  saver.FSEndChunk();
  // Unlike the base data, the modifier is saved without opening a chunk around it here.
  if (modifier_ && modifier_->type() == kModifierExplode) modifier_->Save(saver);
  return 0;
}

void CWSMObject::passPoseToModifier() {
  // An object without a modifier is valid and has nothing to update.
  if (!modifier_) return;
  modifier_->setFramePosition(position_);
  modifier_->setFrameScale(scale_);
  modifier_->setFrameRotation(rotation_);
}
