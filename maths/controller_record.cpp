/*
 * Reads and writes a track wrapped in a chunk whose tag names its kind, so that reading can create
 * the right class before loading the keys. The public readers differ only in the classes they give
 * to one template, while writing needs just the CController interface.
 */
#include "maths/controller_record.h"

#include "core/error_log.h"

namespace {

template <typename Base, typename Sampled, typename TCB>
int ReadController(CStream& stream, std::unique_ptr<Base>& controller) {
  while (stream.OpenChunk() == 0) {
    const int32_t id = stream.ChunkId();
    if (id == kSampledRecordChunk || id == kTCBRecordChunk) {
      if (id == kSampledRecordChunk)
        controller = std::make_unique<Sampled>();
      else
        controller = std::make_unique<TCB>();
      // Load opens and closes the chunks nested in this record; the record itself stays open until
      // the CloseChunk below.
      controller->Load(stream);
    }
    stream.CloseChunk();
  }
  return 0;
}

}  // namespace

int ReadFloatController(CStream& stream, std::unique_ptr<CFloatController>& controller) {
  return ReadController<CFloatController, CSampledFloatController, CTCBFloatController>(stream, controller);
}

int ReadPointController(CStream& stream, std::unique_ptr<CPointController>& controller) {
  return ReadController<CPointController, CSampledPointController, CTCBPointController>(stream, controller);
}

int ReadRotationController(CStream& stream, std::unique_ptr<CRotationController>& controller) {
  return ReadController<CRotationController, CSampledRotationController, CTCBRotationController>(stream, controller);
}

int WriteController(FileSaver& saver, CController* controller) {
  if (!controller) return 1;
  int32_t tag;
  // The tag is settled before FSBeginChunk, so an unknown type leaves no half-written chunk
  // behind.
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
