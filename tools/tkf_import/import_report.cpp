/*
 * Gathers lines and totals during an import and lists them at the end. Totals follow the losses
 * told in words, sorted by kind because the map keeps its keys in order.
 */
#include "tools/tkf_import/import_report.h"

#include <algorithm>
#include <ostream>

void ImportReport::dropped(const std::string& line) {
  if (std::find(dropped_.begin(), dropped_.end(), line) == dropped_.end()) dropped_.push_back(line);
}

void ImportReport::count(const std::string& kind, uint64_t n) {
  // Indexing the map would create an entry even for zero, and the report would then list a loss of
  // 0.
  if (n > 0) counted_[kind] += n;
}

std::vector<std::string> ImportReport::droppedLines() const {
  std::vector<std::string> lines = dropped_;
  for (const auto& [kind, n] : counted_) lines.push_back(kind + ": " + std::to_string(n));
  return lines;
}

void ImportReport::print(std::ostream& out) const {
  out << "carried over:\n";
  for (const std::string& line : carried_) out << "  " << line << "\n";
  const std::vector<std::string> lost = droppedLines();
  out << "not carried over:" << (lost.empty() ? " nothing\n" : "\n");
  for (const std::string& line : lost) out << "  " << line << "\n";
}
