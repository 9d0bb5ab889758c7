/*
 * Turns a script into a list of timed records and shows that list as a text table or an SVG
 * picture. ReadTimeline has the engine open the script and appends the records it reports to the
 * caller's vector. The two renderers only read such a vector, so they need no engine and can be
 * called in either order, also on an empty list. In the picture, one horizontal scale serves
 * records and axis, while a running vertical position grows lane by lane.
 */
#include "demo_tools/pld_timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "core/error_log.h"
#include "engine/engine.h"
#include "script/pld_text.h"

namespace pld {

namespace {

// The order here is the order of the bands from top to bottom. The names are matched against each
// record's lane and also serve as CSS classes, so they must agree with the style block in
// TimelineSvg. A record with another lane name appears in the table but not in the picture.
constexpr const char* kLanes[] = {"visual1", "visual2", "transition", "music", "synchro"};
constexpr int kSynchroLane = 4;

// The format must take exactly one double; snprintf cuts a result longer than 63 characters.
std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string Seconds(float value) { return Format("%.3f", static_cast<double>(value)); }

// Text that is already wide enough comes back whole; the test also keeps the unsigned subtraction
// from wrapping.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// --- the picture ------------------------------------------------------------------

constexpr double kWidth = 1000;
constexpr double kLeft = 90;  // lane names
constexpr double kRight = 20;
constexpr double kTop = 30;  // the axis
constexpr double kRowHeight = 22;
constexpr double kLaneGap = 8;
constexpr int kMostTicks = 20;

// 1, 2 or 5 times a power of ten, the smallest giving at most kMostTicks ticks.
double TickStep(double span) {
  // The factors are tried in rising order, so the first fit is the smallest. For a span of 60,
  // steps of 1 and 2 give 60 and 30 intervals, and 5 gives 12, so 5 is returned.
  double step = 1e-3;
  for (;;) {
    for (double factor : {1.0, 2.0, 5.0})
      if (span / (step * factor) <= kMostTicks) return step * factor;
    step *= 10;
  }
}

// Rows of one lane: each record takes the first row whose records it does
// not overlap.
std::vector<int> AssignRows(const std::vector<const TimelineEntry*>& lane, int* rowCount) {
  // Holds the latest end in each row. A record may start exactly where a row ends: 0-10, 5-8 and
  // 8-12 get rows 0, 1 and 1.
  std::vector<float> rowEnds;
  std::vector<int> rows;
  for (const TimelineEntry* e : lane) {
    size_t row = 0;
    while (row < rowEnds.size() && rowEnds[row] > e->start) ++row;
    if (row == rowEnds.size()) rowEnds.push_back(e->end);
    // The maximum keeps a record whose end lies before its start from pulling the row's end back.
    rowEnds[row] = std::max(rowEnds[row], e->end);
    rows.push_back(static_cast<int>(row));
  }
  *rowCount = std::max<int>(1, static_cast<int>(rowEnds.size()));
  return rows;
}

}  // namespace

bool ReadTimeline(const std::string& path, std::vector<TimelineEntry>* entries, std::vector<std::string>* problems) {
  // The text form is compiled first; its warnings are check's to report.
  std::vector<uint8_t> bytes;
  std::vector<std::string> warnings;
  if (!LoadScriptBytes(path, &bytes, problems, &warnings)) return false;
  // Must exist before the engine opens the script, so that the messages logged meanwhile can be
  // handed to the caller on failure.
  ErrorLogCapture capture;
  CEngine engine;
  if (engine.OpenBytes(std::move(bytes), path.c_str()) != 0) {
    for (std::string& message : capture.TakeMessages()) {
      while (!message.empty() && message.back() == '\n') message.pop_back();
      problems->push_back(std::move(message));
    }
    return false;
  }
  // Reached only after a successful open, so a failure leaves the caller's entries untouched;
  // success adds to what is already there.
  const std::vector<TimelineEntry> read = engine.Timeline();
  entries->insert(entries->end(), read.begin(), read.end());
  return true;
}

std::string TimelineTable(const std::vector<TimelineEntry>& entries) {
  // Starts at the length of the heading "label" and grows to the longest label, counted in bytes.
  size_t labelWidth = 5;
  for (const TimelineEntry& e : entries) labelWidth = std::max(labelWidth, e.label.size());
  // The lane column is one wider than "transition", the longest lane name.
  constexpr size_t kLaneWidth = 11, kIndexWidth = 4, kTimeWidth = 10;
  std::string out = Padded("lane", kLaneWidth) + RightAligned("#", kIndexWidth) + "  " + Padded("label", labelWidth) +
                    RightAligned("start", kTimeWidth) + RightAligned("end", kTimeWidth) +
                    RightAligned("length", kTimeWidth) + "\n";
  for (const TimelineEntry& e : entries)
    out += Padded(e.lane, kLaneWidth) + RightAligned(std::to_string(e.index), kIndexWidth) + "  " +
           Padded(e.label, labelWidth) + RightAligned(Seconds(e.start), kTimeWidth) +
           RightAligned(Seconds(e.end), kTimeWidth) + RightAligned(Seconds(e.end - e.start), kTimeWidth) + "\n";
  return out;
}

std::string TimelineSvg(const std::vector<TimelineEntry>& entries) {
  float last = 0.0f;
  for (const TimelineEntry& e : entries) last = std::max({last, e.start, e.end});
  // With no records, or none past time 0, a span of 1 avoids dividing by zero below.
  const double span = last > 0.0f ? static_cast<double>(last) : 1.0;
  // The margins leave 890 units for time: a script of 89 s gets 10 units per second, and a record
  // at 10 s starts at x = 190.
  const double scale = (kWidth - kLeft - kRight) / span;
  auto x = [&](float t) { return kLeft + std::max(0.0, static_cast<double>(t)) * scale; };

  std::string body;
  double y = kTop + kLaneGap;
  for (const char* laneName : kLanes) {
    std::vector<const TimelineEntry*> lane;
    for (const TimelineEntry& e : entries)
      if (e.lane == laneName) lane.push_back(&e);
    // An empty lane still counts as one row, so its name and band stay in the picture.
    int rowCount = 1;
    const std::vector<int> rows = AssignRows(lane, &rowCount);
    const double laneHeight = rowCount * kRowHeight;
    body +=
        "  <text x=\"4\" y=\"" + Format("%.1f", y + kRowHeight * 0.7) + "\" class=\"lane\">" + laneName + "</text>\n";
    for (size_t i = 0; i < lane.size(); ++i) {
      const TimelineEntry& e = *lane[i];
      // The offset of 2 and the height of kRowHeight - 4 leave a gap of 2 above and below each
      // bar.
      const double top = y + rows[i] * kRowHeight + 2;
      const double left = x(e.start);
      // Very short records still get a bar one unit wide.
      const double width = std::max(1.0, x(e.end) - left);
      const std::string title =
          e.lane + " " + std::to_string(e.index) + " " + e.label + ": " + Seconds(e.start) + " s to " + Seconds(e.end) +
          " s" + (e.lane == kLanes[kSynchroLane] ? ", " + std::to_string(e.events.size()) + " events" : std::string());
      // Synchros get a line per event instead of a bar, all in one group so that they share a
      // title.
      if (e.lane == kLanes[kSynchroLane]) {
        body += "  <g class=\"synchro\"><title>" + Escaped(title) + "</title>";
        for (float t : e.events)
          body += "<line x1=\"" + Format("%.2f", x(t)) + "\" y1=\"" + Format("%.1f", top) + "\" x2=\"" +
                  Format("%.2f", x(t)) + "\" y2=\"" + Format("%.1f", top + kRowHeight - 4) + "\"/>";
        body += "<text x=\"" + Format("%.2f", left + 3) + "\" y=\"" + Format("%.1f", top + kRowHeight * 0.6) + "\">" +
                Escaped(e.label) + "</text></g>\n";
        continue;
      }
      body += "  <g class=\"" + e.lane + "\"><title>" + Escaped(title) + "</title><rect x=\"" + Format("%.2f", left) +
              "\" y=\"" + Format("%.1f", top) + "\" width=\"" + Format("%.2f", width) + "\" height=\"" +
              Format("%.1f", kRowHeight - 4) + "\"/><text x=\"" + Format("%.2f", left + 3) + "\" y=\"" +
              Format("%.1f", top + kRowHeight * 0.6) + "\">" + Escaped(e.label) + "</text></g>\n";
    }
    y += laneHeight + kLaneGap;
  }

  // Built after the lanes because the tick lines run down to the final y.
  std::string axis;
  const double step = TickStep(span);
  // Multiplying k by the step avoids adding up rounding errors, and the small tolerance keeps a
  // last tick that rounding puts just past the span.
  for (int k = 0; k * step <= span + step * 1e-6; ++k) {
    const double t = k * step;
    const double px = kLeft + t * scale;
    axis += "  <line x1=\"" + Format("%.2f", px) + "\" y1=\"" + Format("%.1f", kTop) + "\" x2=\"" + Format("%.2f", px) +
            "\" y2=\"" + Format("%.1f", y) + "\" class=\"tick\"/><text x=\"" + Format("%.2f", px) + "\" y=\"" +
            Format("%.1f", kTop - 8) + "\" class=\"time\">" + Format("%g", t) + "</text>\n";
  }
  const std::string height = Format("%.0f", y + kLaneGap);
  // SVG paints in document order, so the axis goes before the body and the bars cover the tick
  // lines.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Format("%.0f", kWidth) + "\" height=\"" + height +
         "\" font-family=\"sans-serif\" font-size=\"11\">\n"
         "  <style>.tick{stroke:#ccc} .time{text-anchor:middle} .lane{font-weight:bold} "
         "rect{stroke:#333;fill-opacity:0.8} .visual1 rect{fill:#8cb4e8} .visual2 rect{fill:#a8d8a0} "
         ".transition rect{fill:#f0c070} .music rect{fill:#d0a0d8} .synchro line{stroke:#c03030}</style>\n" +
         axis + body + "</svg>\n";
}

}  // namespace pld
