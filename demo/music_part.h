#pragma once

#include "demo/part_time.h"

class CSoundManager;

// A music file played over a span of demo time. The name is the file's
// path; the span is cut to the file's length when the file is loaded.
class CMusicPart : public CTimedElement {
 public:
  CMusicPart();
  ~CMusicPart() override;

  // The timed element's chunks (name, start and end). Never fails: 0.
  int Read(CStream& stream) override;
  int Save(FileSaver& saver) override;

  // Loads the file into the manager and shortens the span to the file's
  // length. 5 (logged) without a file name or a manager; otherwise 0, even
  // when the file could not be loaded (the span then has zero length).
  int Init(CSoundManager* manager);

  // The manager's index of the file, -1 until loaded.
  int SoundItem() const { return soundItem_; }

 private:
  int soundItem_ = -1;
};
