/*
 * Keeps the name, initial matrix, offset and pose that scene objects share, and reads and writes
 * the first three as chunks. Load and Save work inside a chunk that the caller has opened, as a
 * shape does with its object chunk.
 */
#include "scene/scene_object.h"

#include "scene/tkf_format.h"

CSceneObject::~CSceneObject() = default;

int CSceneObject::init(CRenderDevice*, CScene*) { return 0; }

void CSceneObject::draw(CRenderDevice*) {}

int CSceneObject::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kObjectNameChunk:
        setName(stream.ReadString());
        break;
      case kObjectMatrixChunk:
        ReadMatrix(stream, initialMatrix_);
        ReadVector(stream, offset_);
        // Until a node poses the object, it stands where its initial matrix puts it.
        worldMatrix_ = initialMatrix_;
        break;
      default:
        break;
    }
    // Unknown chunks are closed too, which moves the loop on to the next one.
    stream.CloseChunk();
  }
  return 0;
}

int CSceneObject::Save(FileSaver& saver) {
  if (hasName_) {
    saver.FSBeginChunk(kObjectNameChunk);
    WriteString(saver, name_);
    saver.FSEndChunk();
  }
  saver.FSBeginChunk(kObjectMatrixChunk);
  WriteMatrix(saver, initialMatrix_);
  WriteVector(saver, offset_);
  saver.FSEndChunk();
  return 0;
}

void CSceneObject::setName(const std::string& name) {
  name_ = name;
  hasName_ = true;
}

void CSceneObject::setInitialMatrix(const CMatrix4& matrix) {
  initialMatrix_ = matrix;
  worldMatrix_ = matrix;
}

void CSceneObject::setPose(const CMatrix4& world, const CVector3& position, const CQuaternion& rotation,
                           const CVector3& scale) {
  // Stored as given, with nothing derived: the caller must keep the matrix in step with the other
  // three.
  worldMatrix_ = world;
  position_ = position;
  rotation_ = rotation;
  scale_ = scale;
}

void CSceneObject::setBox(const CVector3& boxMin, const CVector3& boxMax) {
  boxMin_ = boxMin;
  boxMax_ = boxMax;
}
