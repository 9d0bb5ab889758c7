#pragma once

#include <string>
#include <vector>

namespace pld {

// The name a misspelt one most likely meant: the nearest by edit distance,
// letter case aside (a case slip alone counts as near), when it is near
// enough to be a slip (about a third of the name's letters); "" otherwise.
std::string ClosestName(const std::string& wanted, const std::vector<std::string>& names);

// " (did you mean \"NAME\"?)" for the closest name, "" without one.
std::string DidYouMean(const std::string& wanted, const std::vector<std::string>& names);

}  // namespace pld
