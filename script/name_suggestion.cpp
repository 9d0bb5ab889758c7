/*
 * Finds the known name nearest to a misspelt one by edit distance over lowercased copies;
 * DidYouMean turns that name into a hint, or into nothing when none is near.
 */
#include "script/name_suggestion.h"

#include <algorithm>
#include <cctype>

namespace pld {

namespace {

std::string Lower(const std::string& s) {
  std::string out = s;
  // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
  // accept.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Levenshtein distance, one row at a time.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before row[j] is overwritten: it is the diagonal of the next column.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string ClosestName(const std::string& wanted, const std::vector<std::string>& names) {
  const std::string key = Lower(wanted);
  const size_t allowed = std::max<size_t>(2, key.size() / 3);
  std::string best;
  // One past the limit, so the strict comparison below refuses anything farther; on a tie the
  // earlier name stays.
  size_t bestDistance = allowed + 1;
  for (const std::string& name : names) {
    const size_t d = EditDistance(key, Lower(name));
    if (d < bestDistance) {
      bestDistance = d;
      best = name;
    }
  }
  return best;
}

std::string DidYouMean(const std::string& wanted, const std::vector<std::string>& names) {
  const std::string closest = ClosestName(wanted, names);
  return closest.empty() ? std::string() : " (did you mean \"" + closest + "\"?)";
}

}  // namespace pld
