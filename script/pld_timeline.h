#pragma once

#include <string>
#include <vector>

namespace pld {

// One timed record of a script: a part, a transition or a music part.
struct TimelineEntry {
  std::string lane;   // "visual1", "visual2", "transition", "music"
  int index = 0;      // position among the records of its lane
  std::string label;  // part name, transition class or music file
  float start = 0.0f;
  float end = 0.0f;
};

// The timed records of the script, lane by lane in script order. false (with
// the reader's messages) when the script cannot be read.
bool ReadTimeline(const std::string& path, std::vector<TimelineEntry>* entries, std::vector<std::string>* problems);

// A text table: lane, index, label, start, end and length in seconds.
std::string TimelineTable(const std::vector<TimelineEntry>& entries);

// The same as an SVG picture: one band per lane (overlapping records on
// rows of their own) over a time axis in seconds.
std::string TimelineSvg(const std::vector<TimelineEntry>& entries);

}  // namespace pld
