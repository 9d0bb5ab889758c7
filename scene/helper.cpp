/*
 * Loads and saves a helper as two chunks, the base object's data and one kept value; Load takes
 * them in either order and closes other chunks unread.
 */
#include "scene/helper.h"

#include "scene/tkf_format.h"

CHelper::~CHelper() = default;

int CHelper::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    if (stream.ChunkId() == kHelperObjectChunk) CSceneObject::Load(stream);
    if (stream.ChunkId() == kHelperKeptChunk) ReadValue(stream, keptValue_);
    stream.CloseChunk();
  }
  return 0;
}

int CHelper::Save(FileSaver& saver) {
  saver.FSBeginChunk(kHelperObjectChunk);
  CSceneObject::Save(saver);
  saver.FSEndChunk();
  WriteValueChunk(saver, kHelperKeptChunk, keptValue_);
  return 0;
}
