/*
 * Loads, saves and evaluates a value driven by timed events. Read gathers the chunks, sorts the
 * positions and then settles the period; Update walks the positions in ascending order and relies
 * on both. Code that changes the positions directly has to call SortPositions before the next
 * Update.
 */
#include "demo/synchro.h"

#include <algorithm>
#include <cmath>

#include "core/error_log.h"
#include "core/stream.h"
#include "maths/controller_record.h"

namespace {

// The value is reached through the concrete controller class. An empty curve or another class of
// controller gives 0, so finished events then add nothing.
float LastKeyValue(const CFloatController& curve) {
  const int last = curve.KeyCount() - 1;
  if (last < 0) return 0.0f;
  if (auto* tcb = dynamic_cast<const CTCBFloatController*>(&curve)) return tcb->Key(last)->value;
  if (auto* sampled = dynamic_cast<const CSampledFloatController*>(&curve)) return sampled->Key(last)->value;
  return 0.0f;
}

}  // namespace

CSynchro::CSynchro() = default;
CSynchro::~CSynchro() = default;

int CSynchro::Read(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kSynchroNameChunk:
        name = stream.ReadString();
        break;
      case kSynchroPeriodChunk:
        stream.Read(&period, 4, 1);
        break;
      case kSynchroCurveChunk: {
        ReadFloatController(stream, curve);
        break;
      }
      case kSynchroPositionsChunk: {
        int32_t count = 0;
        stream.Read(&count, 4, 1);
        // A count beyond what is left of the chunk is cut to it.
        const uint32_t left = stream.BytesLeftInChunk();
        if (count < 0) count = 0;
        // With a count of 5 and 10 bytes left, 10 / 4 gives 2 positions.
        if (static_cast<uint32_t>(count) > left / 4) count = static_cast<int32_t>(left / 4);
        for (int32_t i = 0; i < count; ++i) {
          float position = 0.0f;
          stream.Read(&position, 4, 1);
          positions.push_back(position);
        }
        // An empty list has nothing to sort (and nothing to warn about).
        if (!positions.empty()) SortPositions(0);
        break;
      }
      default:
        break;
    }
    stream.CloseChunk();
  }
  // Done after the loop, so the curve's span wins over a stored period whatever the chunk order:
  // keys from 0 to 2 s give 2. With fewer than two keys the stored period stays.
  if (curve && curve->KeyCount() >= 2) {
    period = curve->GetKey(curve->KeyCount() - 1)->time - curve->GetKey(0)->time;
  }
  return 0;
}

int CSynchro::Save(FileSaver& saver) const {
  saver.FSBeginChunk(kSynchroNameChunk);
  saver.WriteString(name.c_str());
  saver.FSEndChunk();
  saver.FSBeginChunk(kSynchroPeriodChunk);
  saver.WriteValue(period);
  saver.FSEndChunk();
  if (curve) {
    saver.FSBeginChunk(kSynchroCurveChunk);
    WriteController(saver, curve.get());
    saver.FSEndChunk();
  }
  saver.FSBeginChunk(kSynchroPositionsChunk);
  const int32_t count = static_cast<int32_t>(positions.size());
  saver.WriteValue(count);
  for (float position : positions) saver.WriteValue(position);
  saver.FSEndChunk();
  return 0;
}

int CSynchro::SortPositions(int index) {
  if (positions.empty() || index < 0 || static_cast<size_t>(index) >= positions.size()) {
    ShowWarning("LibSOUND : SortPositions : bad index");
    index = 0;
  }
  if (positions.empty()) return -1;
  const float selected = positions[static_cast<size_t>(index)];
  // Ascending; NaN positions (which no time ever reaches) go last, keeping
  // the ordering strict for the sort.
  std::sort(positions.begin(), positions.end(), [](float a, float b) {
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN) return !aNaN && bNaN;
    return a < b;
  });
  // Found again by value: index 0 of {3, 1, 2} becomes 2. Among equal positions the first is
  // returned, and a NaN equals nothing, so it gives -1.
  for (size_t i = 0; i < positions.size(); ++i) {
    if (positions[i] == selected) return static_cast<int>(i);
  }
  return -1;
}

// With positions 1 and 3, a period of 1 and a curve rising from 0 to 2, t = 3.5 gives 2 for the
// finished event plus the curve at 0.5.
float CSynchro::Update(float t) {
  value = 0.0f;
  float step = 0.0f;
  if (curve && curve->KeyCount() > 1) {
    step = LastKeyValue(*curve);
    period = curve->GetKey(curve->KeyCount() - 1)->time - curve->GetKey(0)->time;
  }
  for (float p : positions) {
    const float eventEnd = p + period;
    // The first event that contains t ends the sum, so a later one overlapping it adds nothing
    // yet.
    if (p <= t && t < eventEnd) {
      if (curve) value += curve->Evaluate(t - p);
      return value;
    }
    if (t >= eventEnd) value += step;
  }
  return value;
}
