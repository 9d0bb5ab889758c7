/*
 * Builds one line of text from the demo's clock and the parts on show. The title puts the window's
 * name in front of that same line, with one decimal.
 */
#include "app/play_info.h"

#include <cstdio>

#include "demo/demo.h"
#include "demo/part.h"
#include "platform/display.h"

namespace {

// A nameless part is told by its place in its list, counted from 1.
std::string PartLabel(const std::vector<std::unique_ptr<CPart>>& list, int index, const char* what) {
  // The index is not checked here: callers first rule out a negative one, which stands for no
  // part.
  const CPart& part = *list[static_cast<size_t>(index)];
  if (part.Name()) return part.Name();
  return std::string(what) + " " + std::to_string(index + 1);
}

}  // namespace

std::string PlayInfoText(const CDemo& demo, int decimals) {
  char time[32];
  std::snprintf(time, sizeof time, "%.*f s", decimals, static_cast<double>(demo.CurrentTime()));
  std::string parts;
  if (demo.CurrentVisual1() >= 0) parts = PartLabel(demo.Visual1Parts(), demo.CurrentVisual1(), "part");
  // Both lists can have a current part: nameless ones at indexes 1 and 0 give "part 2 + visual2
  // part 1".
  if (demo.CurrentVisual2() >= 0) {
    if (!parts.empty()) parts += " + ";
    parts += PartLabel(demo.Visual2Parts(), demo.CurrentVisual2(), "visual2 part");
  }
  return std::string(time) + "  " + (parts.empty() ? "no part" : parts);
}

std::string PlayInfoTitle(const CDemo& demo) { return std::string(kWindowTitle) + " - " + PlayInfoText(demo, 1); }
