#pragma once

#include <cstdint>
#include <memory>

#include "maths/matrix4.h"
#include "maths/point_controller.h"
#include "maths/quaternion.h"
#include "maths/rotation_controller.h"
#include "maths/vector3.h"
#include "scene/modifier_parameter.h"

class CModifierSkin;
class CStream;
class FileSaver;

// Modifier type codes as stored in the files and reported by type().
enum ModifierType : int32_t {
  kModifierBend = 0,
  kModifierStretch = 1,
  kModifierSkin = 2,
  kModifierSkinAlias = 3,  // written with the skin's chunk id
  kModifierWave = 5,
  kModifierRipple = 6,
  kModifierTwist = 7,
  kModifierExplode = 13,
};

// Ids of the single kind chunk inside a mesh's modifier chunk.
enum ModifierChunk : int32_t {
  kModifierSkinChunk = 77,
  kModifierBendChunk = 78,
  kModifierStretchChunk = 79,
  kModifierWaveChunk = 1026,
  kModifierRippleChunk = 1027,
  kModifierTwistChunk = 1028,
};

// Deforms the points of one mesh. Every kind but the skin works in an
// animated deformation frame: F maps object space into it, G maps back.
// The mesh gives the box and offset, then calls init once; every frame the
// scene calls updateAt then refresh, and the mesh calls deformPoint for each
// of its modifier points, modifiers in list order.
class CModifier {
 public:
  explicit CModifier(int32_t type);
  CModifier(const CModifier&) = delete;
  CModifier& operator=(const CModifier&) = delete;
  virtual ~CModifier();

  virtual int init();
  virtual void refresh();
  virtual void updateAt(float t);
  // `input` and `output` may be the same point; `index` is the modifier point's index.
  virtual void deformPoint(const CVector3& input, CVector3& output, int index);
  virtual void setOffset(const CVector3& offset);
  virtual void setBoxMin(const CVector3& boxMin);
  virtual void setBoxMax(const CVector3& boxMax);
  // Reads the sub-chunks of the kind chunk, which the caller has opened.
  virtual int Load(CStream& stream);
  // Writes the whole kind chunk (id and body).
  virtual int Save(FileSaver& saver);

  int32_t type() const { return type_; }

  // What the mesh and the scene ask of a modifier.
  // The skin behind this modifier, or null: the mesh binds its bones.
  virtual CModifierSkin* asSkin() { return nullptr; }
  // A space warp that moves the whole mesh at once (the explosion); the
  // point-by-point kinds leave the points alone here.
  virtual void deformMesh(const CVector3* restPoints, CVector3* deformedPoints, int pointCount,
                          const CMatrix4& meshWorld);
  // Wants a point of its own for every face corner: the mesh unwelds for it.
  bool needsCornerPoints() const { return type_ == kModifierExplode; }
  // Takes the mesh's box every frame (every type but bend and stretch).
  bool followsMeshBox() const { return type_ != kModifierBend && type_ != kModifierStretch; }

  // A space warp's object hands its pose to its modifier each frame.
  void setFramePosition(const CVector3& position) { framePosition_ = position; }
  void setFrameScale(const CVector3& scale) { frameScale_ = scale; }
  void setFrameRotation(const CQuaternion& rotation) { frameRotation_ = rotation; }

  // Read-only views for tools that list a scene's modifiers.
  virtual const char* kindName() const;
  virtual int parameterCount() const;
  // Null outside 0 .. parameterCount() − 1.
  virtual const CModifierParameter* parameter(int index) const;
  CModifierParameter* parameter(int index) {
    return const_cast<CModifierParameter*>(static_cast<const CModifier*>(this)->parameter(index));
  }
  const CPointController* centreController() const { return centreController_.get(); }
  const CPointController* positionController() const { return positionController_.get(); }
  const CRotationController* rotationController() const { return rotationController_.get(); }
  const CPointController* scaleController() const { return scaleController_.get(); }
  const CMatrix4& frameMatrix() const { return frame_; }
  const CMatrix4& inverseFrameMatrix() const { return inverseFrame_; }

 protected:
  // The frame shared by every kind but the skin: the sub-chunks of the
  // frame chunk (opened by the caller) and the whole frame chunk.
  void LoadFrame(CStream& stream);
  void SaveFrame(FileSaver& saver, int32_t frameChunkId) const;
  // Frame values from the frame controllers at t.
  void EvaluateFrame(float t);
  // F from the frame values and the base matrix.
  void ComputeFrameMatrix();
  void ComputeFrameTangents();

  int32_t type_;
  std::unique_ptr<CPointController> centreController_;
  std::unique_ptr<CPointController> positionController_;
  std::unique_ptr<CRotationController> rotationController_;
  std::unique_ptr<CPointController> scaleController_;
  CMatrix4 baseMatrix_;
  CVector3 offset_;
  CVector3 frameCentre_;
  CVector3 framePosition_;
  CVector3 frameScale_{1.0f, 1.0f, 1.0f};
  CQuaternion frameRotation_ = QuatIdentity();
  CMatrix4 frame_;         // F: object space to deformation space
  CMatrix4 inverseFrame_;  // G: deformation space back to object space
  CVector3 boxMin_;
  CVector3 boxMax_;
};
