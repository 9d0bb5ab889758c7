/*
 * Reduces a report to one line and, while catching, receives the texts of message boxes. The sink
 * is a static function without an object, so g_catcher holds the line it must reach; CatchBoxes
 * and ReleaseBoxes change that pointer, the saved sink and catching_ together.
 */
#include "app/message_line.h"

#include <sstream>
#include <vector>

namespace {

CMessageLine* g_catcher = nullptr;

// The error log's report begins with this line, which tells nothing.
constexpr char kReportHeading[] = "Entering Errors :";

}  // namespace

// Without this g_catcher would go on pointing to a destroyed line.
CMessageLine::~CMessageLine() { ReleaseBoxes(); }

// "Entering Errors :", "No file a", "No file b" on three lines become "No file a (1 more line on
// standard error)". Blank text gives an empty string.
std::string MessageLineText(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    if (!line.empty() && line != kReportHeading) lines.push_back(line);
  }
  if (lines.empty()) return std::string();
  std::string shown = lines.front();
  if (lines.size() > 1)
    shown +=
        " (" + std::to_string(lines.size() - 1) + " more line" + (lines.size() > 2 ? "s" : "") + " on standard error)";
  return shown;
}

void CMessageLine::Set(const std::string& text) { text_ = MessageLineText(text); }

void CMessageLine::CatchBoxes() {
  if (catching_) return;
  // The earlier catcher lets go first, so the sink saved below is the one from before it and not
  // FromBox itself.
  if (g_catcher) g_catcher->ReleaseBoxes();
  previous_ = SetMessageBoxSink(&CMessageLine::FromBox);
  g_catcher = this;
  catching_ = true;
}

void CMessageLine::ReleaseBoxes() {
  if (!catching_) return;
  SetMessageBoxSink(previous_);
  previous_ = nullptr;
  g_catcher = nullptr;
  catching_ = false;
}

void CMessageLine::FromBox(const char*, const char* text, MessageBoxIcon) {
  if (g_catcher) g_catcher->Set(text);
}
