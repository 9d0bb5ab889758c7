#include "demo/music_part.h"

#include "core/error_log.h"
#include "sound/sound_manager.h"

CMusicPart::CMusicPart() = default;

CMusicPart::~CMusicPart() = default;

int CMusicPart::Read(CStream& stream) { return CTimedElement::Read(stream); }

int CMusicPart::Save(FileSaver& saver) { return CTimedElement::Save(saver); }

int CMusicPart::Init(CSoundManager* manager) {
  if (!Name() || !manager) {
    AddError(kBadParameter, "LibDemo : Music part without a file or without a sound manager");
    return kBadParameter;
  }
  soundItem_ = manager->Load(Name());
  manager->Select(soundItem_);
  // A part never outlasts its file; a file that failed to load has length 0.
  const int length = manager->GetLength();
  // Spans too long for an int of milliseconds ("until the end of the demo")
  // are longer than any file; converting them would overflow.
  const float span = (time.end - time.start) * 1000.0f;
  const bool longer = span >= 2147483648.0f || (span > -2147483648.0f && static_cast<int>(span) > length);
  if (longer) time.end = static_cast<float>(length) * 0.001f + time.start;
  manager->Select(-1);
  return kOk;
}
