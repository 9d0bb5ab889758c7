/*
 * Turns the timings collected in a render profile into a text table. The demo is walked in order,
 * parts with their layers and effects and then transitions, and each visited object is looked up
 * in the profile by its address, its figures copied into a row. Formatting waits until the rows
 * are complete, because the width of the name column and the slowest effect depend on the whole
 * set. The last row uses the demo's own address for the whole frame.
 */
#include "app/profile_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "demo/demo.h"
#include "demo/part.h"
#include "demo/render_profile.h"

namespace {

constexpr uint64_t kNsPerUs = 1000;
constexpr uint64_t kUsPerMs = 1000;
constexpr int kIndent = 2;       // spaces per level of the element tree
constexpr int kFramesWidth = 8;  // of the numeric columns
constexpr int kMsWidth = 10;
constexpr const char* kSlowestMark = "  <- slowest effect";

// Nanoseconds as milliseconds with three decimals, truncated: "12.345".
std::string Milliseconds(uint64_t ns) {
  // 12,345,678 ns becomes 12,345 us and prints as 12.345; the remainder is zero-padded so that 5
  // us reads 0.005, not 0.5.
  const uint64_t us = ns / kNsPerUs;
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(us / kUsPerMs),
                static_cast<unsigned long long>(us % kUsPerMs));
  return text;
}

// The element's own name, or what stands for it when it has none.
std::string NameOr(const char* name, const char* kind, size_t index) {
  // Null and empty names both fall back to the kind and a one-based number, so index 0 gives "part
  // 1".
  return name && *name ? std::string(name) : kind + std::string(" ") + std::to_string(index + 1);
}

// One line of the table: a heading (no stats) or an element.
struct ReportRow {
  std::string name;  // indented
  bool timed = false;
  bool effect = false;
  ProfileStats stats;
};

class ReportBuilder {
 public:
  explicit ReportBuilder(const CRenderProfile& profile) : profile_(profile) {}

  // Untimed, so Line prints the bare text, and not an effect, so Slowest passes over it.
  void Heading(const char* text) { rows_.push_back(ReportRow{text, false, false, ProfileStats()}); }

  // Depth 3 indents by six spaces, and those spaces count towards the width of the name column.
  void Element(int depth, const std::string& name, const void* element, bool effect = false) {
    rows_.push_back(ReportRow{std::string(static_cast<size_t>(depth * kIndent), ' ') + name, true, effect,
                              profile_.Stats(element)});
  }

  void Parts(const char* heading, const std::vector<std::unique_ptr<CPart>>& parts) {
    if (parts.empty()) return;
    Heading(heading);
    for (size_t p = 0; p < parts.size(); ++p) {
      const CPart& part = *parts[p];
      Element(1, NameOr(part.Name(), "part", p), &part);
      for (size_t l = 0; l < part.layers.size(); ++l) {
        const CLayer& layer = *part.layers[l];
        // layer.name counts only when hasName is set; otherwise the null makes NameOr number the
        // layer within its part.
        Element(2, NameOr(layer.hasName ? layer.name.c_str() : nullptr, "layer", l), &layer);
        for (const EffectPtr& effect : layer.effects) Element(3, effect->ClassNameText(), effect.get(), true);
      }
    }
  }

  void Transitions(const std::vector<TransitionPtr>& transitions) {
    if (transitions.empty()) return;
    Heading("transitions");
    for (size_t t = 0; t < transitions.size(); ++t) {
      const CTransition& transition = *transitions[t];
      Element(1, "transition " + std::to_string(t + 1) + " (" + transition.ClassNameText() + ")", &transition);
    }
  }

  std::string Text(uint64_t frames) const {
    size_t nameWidth = 0;
    for (const ReportRow& row : rows_) nameWidth = std::max(nameWidth, row.name.size());
    // Points into rows_, which stays valid because no row is added while the text is built.
    const ReportRow* slowest = Slowest();
    char line[128];
    std::snprintf(line, sizeof line, "render profile: %llu frames, wall-clock ms per frame drawn\n",
                  static_cast<unsigned long long>(frames));
    std::string text = line;
    // Names come from the script and may be long: only the numbers go through a buffer.
    std::snprintf(line, sizeof line, "%*s%*s%*s\n", kFramesWidth, "frames", kMsWidth, "mean", kMsWidth, "worst");
    text += std::string(nameWidth, ' ') + line;
    for (const ReportRow& row : rows_) {
      text += Line(row, nameWidth);
      if (&row == slowest) text += kSlowestMark;
      text += '\n';
    }
    return text;
  }

 private:
  // The effect with the highest mean, the first of equals; null when none drew.
  const ReportRow* Slowest() const {
    const ReportRow* slowest = nullptr;
    for (const ReportRow& row : rows_) {
      if (!row.effect || row.stats.frames == 0) continue;
      if (!slowest || row.stats.MeanNs() > slowest->stats.MeanNs()) slowest = &row;
    }
    return slowest;
  }

  static std::string Line(const ReportRow& row, size_t nameWidth) {
    if (!row.timed) return row.name;
    // nameWidth is the maximum over all rows, headings included, so this subtraction cannot wrap
    // around.
    std::string text = row.name + std::string(nameWidth - row.name.size(), ' ');
    // A row without frames shows 0 and two dashes rather than times that were not measured.
    const bool drew = row.stats.frames > 0;
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%*llu%*s%*s", kFramesWidth,
                  static_cast<unsigned long long>(row.stats.frames), kMsWidth,
                  drew ? Milliseconds(row.stats.MeanNs()).c_str() : "-", kMsWidth,
                  drew ? Milliseconds(row.stats.worstNs).c_str() : "-");
    return text + numbers;
  }

  // Held by reference: the profile must outlive the builder.
  const CRenderProfile& profile_;
  std::vector<ReportRow> rows_;
};

}  // namespace

std::string ProfileReport(const CRenderProfile& profile, const CDemo* demo) {
  if (!demo) return "render profile: no demo is loaded\n";
  ReportBuilder report(profile);
  report.Parts("visual1", demo->Visual1Parts());
  report.Parts("visual2", demo->Visual2Parts());
  report.Transitions(demo->Transitions());
  report.Element(0, "total per frame", demo);
  return report.Text(profile.Stats(demo).frames);
}
