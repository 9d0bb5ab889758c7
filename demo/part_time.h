#pragma once

#include <string>

class CStream;
class FileSaver;

// The time block of every timed element (part, music part, transition), in
// seconds of demo time.
class CPartTime {
 public:
  // previous = current; current = t; progress = (t - start) / (end - start).
  // A span of zero length has progress 0 (it is never current anyway).
  void Update(float t);
  // start <= t < end.
  bool Contains(float t) const { return start <= t && t < end; }

  float previous = 0.0f;
  float current = 0.0f;
  float start = 0.0f;
  float end = 0.0f;
  float progress = 0.0f;  // not clamped
};

// Child chunks of a timed element: its name, its span (start, end).
enum TimedChunkId { kTimedNameChunk = 0, kTimedSpanChunk = 1 };

// Common base of the parts and the music parts: a name and a span.
//
// Chunk body (the current chunk's children): id 0 the name (string),
// id 1 start then end (float32 each); other ids are skipped.
class CTimedElement {
 public:
  CTimedElement() = default;
  CTimedElement(const CTimedElement&) = delete;
  CTimedElement& operator=(const CTimedElement&) = delete;
  virtual ~CTimedElement();

  // Walks the children of the open chunk. Never fails: 0.
  virtual int Read(CStream& stream);
  // Writes chunk 0 (the name, when there is one) and chunk 1 (start, end).
  virtual int Save(FileSaver& saver);

  // Null when the element has no name.
  const char* Name() const { return hasName ? name.c_str() : nullptr; }
  void SetName(const char* text);

  std::string name;
  bool hasName = false;
  CPartTime time;
};
