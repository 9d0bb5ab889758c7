/*
 * Runs the parts that deformation kinds share, steered by a layout table of chunk ids and
 * parameter slots. Load and Save walk that table, so a derived kind supplies mainly its geometry.
 * For a given time, updateAt must come before the derived refresh, which reads the running values
 * it sets.
 */
#include "scene/modifier_deform.h"

#include <cmath>

#include "core/stream.h"

// The layout is held by reference and must outlive the modifier; a constexpr table at namespace
// scope does.
CDeformModifier::CDeformModifier(int32_t type, int32_t axis, const CDeformLayout& layout)
    : CModifier(type), axis_(axis), layout_(layout) {
  parameters_.reserve(static_cast<size_t>(layout.slotCount));
  // Parameters are created in slot order, so a kind's Parameter enum must list them in the same
  // order as its slots.
  for (int i = 0; i < layout.slotCount; ++i)
    parameters_.emplace_back(layout.slots[i].name, layout.slots[i].controllerScale);
}

int CDeformModifier::init() {
  ComputeFrameTangents();
  for (CModifierParameter& p : parameters_)
    if (p.controller) p.controller->ComputeTangents();
  return 0;
}

void CDeformModifier::updateAt(float t) {
  EvaluateFrame(t);
  for (CModifierParameter& p : parameters_) p.evaluate(t);
}

int CDeformModifier::FindSlot(int32_t chunkId, bool* isController) const {
  for (int i = 0; i < layout_.slotCount; ++i) {
    // With the twist table, id 3 gives slot 0 as a controller and id 5 gives slot 0 as a constant.
    if (layout_.slots[i].controllerChunk == chunkId || layout_.slots[i].constantChunk == chunkId) {
      *isController = layout_.slots[i].controllerChunk == chunkId;
      return i;
    }
  }
  return -1;
}

int CDeformModifier::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    const int32_t id = stream.ChunkId();
    if (id == layout_.frameChunk) {
      LoadFrame(stream);
    } else if (id == layout_.codeChunk) {
      int32_t v = 0;
      // A short read keeps the code the modifier already had.
      if (stream.Read(&v, sizeof v, 1) == sizeof v) setCode(v);
    } else {
      bool isController = false;
      const int slot = FindSlot(id, &isController);
      if (slot >= 0) {
        CModifierParameter& p = parameters_[static_cast<size_t>(slot)];
        if (isController)
          p.loadController(stream);
        else
          p.loadConstant(stream);
      }
    }
    stream.CloseChunk();
  }
  return 0;
}

int CDeformModifier::Save(FileSaver& saver) {
  saver.FSBeginChunk(kindChunk());
  SaveFrame(saver, layout_.frameChunk);
  saver.FSBeginChunk(layout_.codeChunk);
  saver.WriteValue(code());
  saver.FSEndChunk();
  for (int i = 0; i < layout_.slotCount; ++i)
    parameters_[static_cast<size_t>(i)].saveController(saver, layout_.slots[i].controllerChunk);
  for (int i = 0; i < layout_.slotCount; ++i)
    parameters_[static_cast<size_t>(i)].saveConstant(saver, layout_.slots[i].constantChunk);
  saver.FSEndChunk();
  return 0;
}

int CDeformModifier::parameterCount() const { return layout_.slotCount; }

const CModifierParameter* CDeformModifier::parameter(int index) const {
  if (index < 0 || index >= layout_.slotCount) return nullptr;
  return &parameters_[static_cast<size_t>(index)];
}

// The corners are moved as points and not sorted again, so a base matrix that rotates or mirrors
// can make high minus low negative.
CVector3 CDeformModifier::LowCorner() const { return TransformPoint(boxMin_ + offset_, baseMatrix_); }

CVector3 CDeformModifier::HighCorner() const { return TransformPoint(boxMax_ + offset_, baseMatrix_); }
