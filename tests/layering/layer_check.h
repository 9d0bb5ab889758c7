#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The include direction between the source folders: which folder may use
// which. Read from a table file (see layers.txt).
class LayerRules {
 public:
  // false with *error set when the table cannot be read or names an
  // unknown folder on the right of a rule.
  bool Read(const std::filesystem::path& table, std::string* error);

  // The longest listed folder that holds the relative path, "" for none.
  std::string LayerOf(const std::string& relativePath) const;
  bool Allows(const std::string& from, const std::string& to) const;
  bool Knows(const std::string& layer) const { return allowed_.count(layer) != 0; }

 private:
  std::map<std::string, std::vector<std::string>> allowed_;  // "*" for every folder
};

// Every quoted include of every C++ source below root that leaves its
// folder's allowance, as "file:line: includes \"x\" (a may not use b)", and
// every source folder the table does not place. Build trees and hidden
// folders are skipped.
std::vector<std::string> CheckIncludes(const std::filesystem::path& root, const LayerRules& rules);

// Link edges "from>to" between folders (one per line, as the build writes
// them), each checked against the rules like an include.
std::vector<std::string> CheckLinks(const std::string& edges, const LayerRules& rules);
