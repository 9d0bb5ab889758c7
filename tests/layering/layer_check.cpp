/*
 * Checks that the folders of a source tree use one another only as a table of rules permits.
 * LayerRules::Read has to fill the map first, since an empty map places no path at all.
 * CheckIncludes walks the tree, maps each file and the path it includes to the longest listed
 * folder holding them, and asks Allows about the pair. CheckLinks asks the same about folder pairs
 * that are named outright. Both return their findings as text, so an empty vector means that
 * nothing was found.
 */
#include "layer_check.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kEveryLayer = "*";

// The "\r" is stripped too, so a table or edge list with Windows line endings reads the same where
// getline leaves it on the line.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool IsSource(const fs::path& path) {
  static const std::set<std::string> kExtensions = {".cpp", ".cc", ".h", ".hpp"};
  return kExtensions.count(path.extension().string()) != 0;
}

// Build trees and hidden folders hold no sources of the project.
bool IsSkippedTopFolder(const std::string& name) {
  // rfind with position 0 is a prefix test: "build" and "build-asan" both match.
  return name.empty() || name[0] == '.' || name.rfind("build", 0) == 0;
}

// Without a slash find returns npos, and substr then yields the whole path.
std::string FirstComponent(const std::string& path) { return path.substr(0, path.find('/')); }

// The longest listed folder that holds path, "" for none.
std::string LongestHolder(const std::map<std::string, std::vector<std::string>>& layers, const std::string& path) {
  std::string best;
  for (const auto& entry : layers) {
    const std::string& layer = entry.first;
    // The slash test keeps "render" from holding "renderer/a.h", and the size test comes first so
    // that path[layer.size()] stays in range. A folder does not hold itself: "render" alone is
    // held by nothing.
    const bool holds =
        path.size() > layer.size() && path.compare(0, layer.size(), layer) == 0 && path[layer.size()] == '/';
    // With "render" and "render/scene" both listed, "render/scene/a.h" goes to "render/scene".
    if (holds && layer.size() > best.size()) best = layer;
  }
  return best;
}

}  // namespace

bool LayerRules::Read(const fs::path& table, std::string* error) {
  std::ifstream in(table);
  if (!in) {
    *error = "cannot open " + table.string();
    return false;
  }
  // Cleared only once the file is open, so a failed open keeps the earlier rules, while a later
  // error leaves the map partly filled.
  allowed_.clear();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The comment is cut before trimming, so a line holding only a comment becomes empty and is
    // skipped.
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
      *error = table.string() + ":" + std::to_string(number) + ": no colon";
      return false;
    }
    // operator[] makes the entry even when nothing follows the colon: "core:" lists a folder that
    // may use only itself. A folder given on two lines collects the words of both.
    std::vector<std::string>& uses = allowed_[Trim(line.substr(0, colon))];
    std::istringstream words(line.substr(colon + 1));
    for (std::string word; words >> word;) uses.push_back(word);
  }
  // This check waits until the whole table is read, so a rule may name a folder that is listed
  // further down.
  for (const auto& [layer, uses] : allowed_) {
    for (const std::string& used : uses) {
      if (used != kEveryLayer && !Knows(used)) {
        *error = layer + " uses the unknown folder " + used;
        return false;
      }
    }
  }
  return true;
}

std::string LayerRules::LayerOf(const std::string& relativePath) const { return LongestHolder(allowed_, relativePath); }

bool LayerRules::Allows(const std::string& from, const std::string& to) const {
  // A folder may use itself without a rule, and this holds even for a name the table lacks.
  if (from == to) return true;
  const auto found = allowed_.find(from);
  if (found == allowed_.end()) return false;
  const std::vector<std::string>& uses = found->second;
  return std::find(uses.begin(), uses.end(), to) != uses.end() ||
         std::find(uses.begin(), uses.end(), kEveryLayer) != uses.end();
}

std::vector<std::string> CheckIncludes(const fs::path& root, const LayerRules& rules) {
  // Takes quoted and angled includes, with blanks around the '#'. The anchor at the line start
  // leaves out a directive behind "//". Group 1 is the path between the delimiters.
  static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
  std::vector<std::string> problems;
  std::set<std::string> unplacedFolders;
  std::vector<fs::path> files;
  // Only folders directly below root are entered, so files lying in root itself are not checked.
  // The skip applies at this level alone; a nested "build" folder is still walked.
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    if (!top.is_directory() || IsSkippedTopFolder(top.path().filename().string())) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
      if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
    }
  }
  // Directory iteration has no specified order; sorting gives reports that can be compared as
  // text.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string relative = fs::relative(file, root).generic_string();
    const std::string layer = rules.LayerOf(relative);
    if (layer.empty()) {
      const std::string folder = fs::path(relative).parent_path().generic_string();
      // insert reports true only for a new folder, so a folder with many files is named once. The
      // includes of its files are not examined.
      if (unplacedFolders.insert(folder).second) problems.push_back(folder + ": a source folder with no layer");
      continue;
    }
    std::ifstream in(file);
    std::string line;
    // The count advances in the loop header, so each continue below still moves to the next line
    // number.
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, kInclude)) continue;
      const std::string included = match[1];
      if (included.find('/') == std::string::npos) continue;  // beside the file
      const std::string top = FirstComponent(included);
      // Library headers (<nlohmann/json.hpp>) name no folder of the tree.
      if (!fs::is_directory(root / top)) continue;
      // The included path is read as relative to root. Only its top folder has to exist, not the
      // file itself.
      const std::string target = rules.LayerOf(included);
      const std::string where = relative + ":" + std::to_string(number) + ": includes \"" + included + "\"";
      if (target.empty()) {
        problems.push_back(where + " (outside every layer)");
      } else if (!rules.Allows(layer, target)) {
        problems.push_back(where + " (" + layer + " may not use " + target + ")");
      }
    }
  }
  return problems;
}

std::vector<std::string> CheckLinks(const std::string& edges, const LayerRules& rules) {
  std::vector<std::string> problems;
  std::istringstream lines(edges);
  for (std::string edge; std::getline(lines, edge);) {
    edge = Trim(edge);
    if (edge.empty()) continue;
    // Without a '>' the whole line becomes from and to stays empty, so the edge is reported as
    // unknown unless the table lists an empty name.
    const size_t arrow = edge.find('>');
    const std::string from = edge.substr(0, arrow);
    const std::string to = arrow == std::string::npos ? "" : edge.substr(arrow + 1);
    // Edges must name listed folders exactly; unlike include paths they are not mapped to a
    // holder. Unknown names are sorted out first, because Allows would accept an unlisted folder
    // that links itself.
    if (!rules.Knows(from) || !rules.Knows(to)) {
      problems.push_back(edge + ": a library outside every layer");
    } else if (!rules.Allows(from, to)) {
      problems.push_back(edge + ": " + from + " may not link " + to);
    }
  }
  return problems;
}
