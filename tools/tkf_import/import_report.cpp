#include "tools/tkf_import/import_report.h"

#include <algorithm>
#include <ostream>

void ImportReport::dropped(const std::string& line) {
  // The same loss met on many meshes or materials is told once.
  if (std::find(dropped_.begin(), dropped_.end(), line) == dropped_.end()) dropped_.push_back(line);
}

void ImportReport::print(std::ostream& out) const {
  out << "carried over:\n";
  for (const std::string& line : carried_) out << "  " << line << "\n";
  out << "not carried over:" << (dropped_.empty() ? " nothing\n" : "\n");
  for (const std::string& line : dropped_) out << "  " << line << "\n";
}
