#pragma once

#include <memory>
#include <string>
#include <vector>

class CStream;
class FileSaver;
class CFloatController;

// Child chunks of a synchro record: name, period, curve, beat positions.
enum SynchroChunkId {
  kSynchroNameChunk = 0,
  kSynchroPeriodChunk = 1,
  kSynchroCurveChunk = 2,
  kSynchroPositionsChunk = 3
};

// A named time-driven value: events start at the positions, each one plays
// the curve over 0..period; the value sums what the events up to t gave.
//
// Chunk body: id 0 name, id 1 period (float32), id 2 the curve (a float
// controller record), id 3 int32 n then n positions (float32).
class CSynchro {
 public:
  CSynchro();
  CSynchro(const CSynchro&) = delete;
  CSynchro& operator=(const CSynchro&) = delete;
  ~CSynchro();

  int Read(CStream& stream);  // always 0
  int Save(FileSaver& saver) const;
  float Update(float t);
  float Value() const { return value; }
  // Sorts the positions; the new index of the one that was at index, or -1.
  int SortPositions(int index);

  std::string name;
  float period = 0.0f;                      // seconds
  std::unique_ptr<CFloatController> curve;  // may be null
  std::vector<float> positions;             // ascending
  float value = 0.0f;
};
