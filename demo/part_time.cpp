/*
 * Tracks where the current time lies in an element's span, and reads and writes that span with the
 * element's optional name.
 */
#include "demo/part_time.h"

#include "core/stream.h"

void CPartTime::Update(float t) {
  previous = current;
  current = t;
  const float length = end - start;
  if (length == 0.0f) {
    // A zero span would divide by zero; such an element is never current.
    progress = 0.0f;
    return;
  }
  const float elapsed = t - start;
  // Outside the span this leaves 0..1: for a span of 10 to 14, t = 11 gives 0.25 and t = 16 gives
  // 1.5.
  progress = elapsed / length;
}

CTimedElement::~CTimedElement() = default;

void CTimedElement::SetName(const char* text) {
  // Null and an empty text both store "", so hasName alone tells them apart, and Save writes a
  // name chunk for the empty one.
  hasName = text != nullptr;
  name = text ? text : "";
}

int CTimedElement::Read(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kTimedNameChunk: {
        const std::string text = stream.ReadString();
        SetName(text.c_str());
        break;
      }
      case kTimedSpanChunk:
        stream.Read(&time.start, 4, 1);
        stream.Read(&time.end, 4, 1);
        break;
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

int CTimedElement::Save(FileSaver& saver) {
  if (hasName) {
    saver.FSBeginChunk(kTimedNameChunk);
    saver.WriteString(name.c_str());
    saver.FSEndChunk();
  }
  saver.FSBeginChunk(kTimedSpanChunk);
  saver.WriteValue(time.start);
  saver.WriteValue(time.end);
  saver.FSEndChunk();
  return 0;
}
