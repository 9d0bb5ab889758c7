#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// What an import carried over and what it could not, for the user.
class ImportReport {
 public:
  void carried(const std::string& line) { carried_.push_back(line); }
  // A loss told in words; the same line met again is told once.
  void dropped(const std::string& line);
  // A loss counted by its kind ("line", "morph target"), told as one line
  // with the total.
  void count(const std::string& kind, uint64_t n = 1);
  const std::vector<std::string>& carriedLines() const { return carried_; }
  // The lines in words, then one per counted kind.
  std::vector<std::string> droppedLines() const;
  void print(std::ostream& out) const;

 private:
  std::vector<std::string> carried_;
  std::vector<std::string> dropped_;
  std::map<std::string, uint64_t> counted_;
};
