/*
 * Turns a requested name into the path of an existing entry by walking its components from the
 * root or the current directory. A name that exists as given skips the walk; otherwise each
 * missing component is looked up in the directory resolved so far. One process-wide observer hears
 * each non-empty name before anything is checked.
 */
#include "core/path_resolve.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

PathRequestObserver& Observer() {
  static PathRequestObserver observer;
  return observer;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Leading separators leave no trace in the result, so ResolvePath looks at the first character
// itself to recognise an absolute name.
std::vector<std::string> SplitComponents(const std::string& name) {
  std::vector<std::string> components;
  std::string current;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      // Doubled separators name no component.
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) components.push_back(current);
  return components;
}

// `directory` is "" for the current directory, else ends with '/'.
// The entry of `directory` equal to `component` but for letter case; the last
// component of a name must be no directory, the ones before it must be one.
std::optional<std::string> MatchIgnoringCase(const std::string& directory, const std::string& component,
                                             bool wantDirectory) {
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (!listing) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(listing)) {
    const std::string candidate = entry->d_name;
    if (strcasecmp(candidate.c_str(), component.c_str()) != 0) continue;
    // IsDirectory uses stat, which follows symbolic links, so a link to a directory can stand for
    // a middle component.
    if (IsDirectory(directory + candidate) != wantDirectory) continue;
    if (!best || candidate < *best) best = candidate;
  }
  closedir(listing);
  return best;
}

}  // namespace

std::string ResolvePath(const char* name) {
  if (!name || !*name) return name ? name : "";
  const std::string given = name;
  if (Observer()) Observer()(given);
  if (Exists(given)) return given;

  const std::vector<std::string> components = SplitComponents(given);
  const bool absolute = given.front() == '/' || given.front() == '\\';
  std::string resolved = absolute ? "/" : "";
  // With "data/tex.BMP" on disk, "Data\Tex.bmp" takes `resolved` from "" to "data/" and then to
  // "data/tex.BMP".
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    const bool last = i + 1 == components.size();
    std::string next = resolved + component;
    if (component != "." && component != ".." && !Exists(next)) {
      const std::optional<std::string> match = MatchIgnoringCase(resolved, component, !last);
      if (!match) return given;
      next = resolved + *match;
    }
    resolved = last ? next : next + "/";
  }
  // "." and ".." were appended without a check, so the whole path is tested once more.
  return Exists(resolved) ? resolved : given;
}

PathRequestObserver SetPathRequestObserver(PathRequestObserver observer) {
  return std::exchange(Observer(), std::move(observer));
}
