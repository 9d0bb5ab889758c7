/*
 * Reads an optional sign and one lower-case letter: "-z" gives index 2, sign -1.
 */
#include "tools/tkf_import/import_options.h"

std::optional<ModelAxis> ParseModelAxis(const std::string& text) {
  std::string name = text;
  int sign = 1;
  if (!name.empty() && (name[0] == '-' || name[0] == '+')) {
    sign = name[0] == '-' ? -1 : 1;
    name = name.substr(1);
  }
  // A lone sign, a second sign or "X" fails here.
  if (name.size() != 1 || name[0] < 'x' || name[0] > 'z') return std::nullopt;
  return ModelAxis{name[0] - 'x', sign};
}
