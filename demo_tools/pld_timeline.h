#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"

namespace pld {

// The timed records of the script, lane by lane in script order. false (with
// the reader's messages) when the script cannot be read.
bool ReadTimeline(const std::string& path, std::vector<TimelineEntry>* entries, std::vector<std::string>* problems);

// A text table: lane, index, label, start, end and length in seconds.
std::string TimelineTable(const std::vector<TimelineEntry>& entries);

// The same as an SVG picture: one band per lane (overlapping records on
// rows of their own) over a time axis in seconds; a synchro is a row of
// ticks, one at each of its events.
std::string TimelineSvg(const std::vector<TimelineEntry>& entries);

}  // namespace pld
