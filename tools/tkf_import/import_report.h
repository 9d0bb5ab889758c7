#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// What an import carried over and what it could not, for the user.
class ImportReport {
 public:
  void carried(const std::string& line) { carried_.push_back(line); }
  void dropped(const std::string& line);
  const std::vector<std::string>& carriedLines() const { return carried_; }
  const std::vector<std::string>& droppedLines() const { return dropped_; }
  void print(std::ostream& out) const;

 private:
  std::vector<std::string> carried_;
  std::vector<std::string> dropped_;
};
