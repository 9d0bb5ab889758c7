#include "maths/controller_record.h"

#include "core/error_log.h"

namespace {

template <typename Base, typename Sampled, typename TCB>
int ReadController(CStream& stream, Base*& controller) {
  Base* created = nullptr;
  while (stream.OpenChunk() == 0) {
    const int32_t id = stream.ChunkId();
    if (id == kSampledRecordChunk || id == kTCBRecordChunk) {
      delete created;
      if (id == kSampledRecordChunk)
        created = new Sampled;
      else
        created = new TCB;
      controller = created;
      created->Load(stream);
    }
    stream.CloseChunk();
  }
  return 0;
}

}  // namespace

int ReadFloatController(CStream& stream, CFloatController*& controller) {
  return ReadController<CFloatController, CSampledFloatController, CTCBFloatController>(stream, controller);
}

int ReadPointController(CStream& stream, CPointController*& controller) {
  return ReadController<CPointController, CSampledPointController, CTCBPointController>(stream, controller);
}

int ReadRotationController(CStream& stream, CRotationController*& controller) {
  return ReadController<CRotationController, CSampledRotationController, CTCBRotationController>(stream, controller);
}

int WriteController(FileSaver& saver, CController* controller) {
  if (!controller) return 1;
  int32_t tag;
  if (controller->Type() == kControllerSampled)
    tag = kSampledRecordChunk;
  else if (controller->Type() == kControllerTCB)
    tag = kTCBRecordChunk;
  else {
    ShowError("LibMaths : Unknown controller type");
    return 1;
  }
  saver.FSBeginChunk(tag);
  controller->Save(saver);
  saver.FSEndChunk();
  return 0;
}
