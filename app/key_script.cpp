/*
 * Turns a text such as "3:F2,10:space" into pairs of frame and key. ParseKeyScript splits it at
 * the commas, reads the frame digit by digit and looks the name up in a table that KeyNames reads
 * too, so a key added there is both accepted and listed in the error text.
 */
#include "app/key_script.h"

#include <cctype>
#include <sstream>

namespace {

struct KeyName {
  const char* name;  // lower case
  AppKey key;
};

constexpr KeyName kKeyNames[] = {
    {"escape", AppKey::kEscape},
    {"f2", AppKey::kF2},
    {"f3", AppKey::kF3},
    {"f4", AppKey::kF4},
    {"f11", AppKey::kF11},
    {"a", AppKey::kA},
    {"b", AppKey::kB},
    {"space", AppKey::kSpace},
    {"left", AppKey::kLeft},
    {"right", AppKey::kRight},
    {"home", AppKey::kHome},
    {"r", AppKey::kR},
    {"i", AppKey::kI},
    {"period", AppKey::kPeriod},
    {"comma", AppKey::kComma},
    {"pageup", AppKey::kPageUp},
    {"pagedown", AppKey::kPageDown},
    {"up", AppKey::kUp},
    {"down", AppKey::kDown},
    {"t", AppKey::kT},
    {"w", AppKey::kW},
    {"l", AppKey::kL},
    {"s", AppKey::kS},
    {"n", AppKey::kN},
};

// Frames beyond this are refused before the count could overflow.
constexpr uint64_t kLargestFrameBeforeDigit = 1000000000000ull;

// Only the script's name is lowered, so a table entry with a capital letter would never match.
// *key is left as it was when nothing matches.
bool KeyByName(const std::string& name, AppKey* key) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const KeyName& k : kKeyNames)
    if (lower == k.name) {
      *key = k.key;
      return true;
    }
  return false;
}

bool Refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::string KeyNames() {
  std::string names;
  for (const KeyName& k : kKeyNames) names += std::string(names.empty() ? "" : ", ") + k.name;
  return names;
}

bool ParseKeyScript(const std::string& text, std::vector<ScriptedKey>* keys, std::string* error) {
  keys->clear();
  // Items gather here first, so a fault in a later one leaves *keys empty and not half filled.
  std::vector<ScriptedKey> parsed;
  std::stringstream list(text);
  std::string item;
  // An empty text yields no item and succeeds with an empty list. "3:F2,,5:A" yields an empty
  // item, which has no colon and is refused.
  while (std::getline(list, item, ',')) {
    const size_t colon = item.find(':');
    if (colon == std::string::npos || colon == 0) return Refuse(error, "expected frame:key, not '" + item + "'");
    uint64_t frame = 0;
    for (size_t i = 0; i < colon; ++i) {
      // The limit is tested before each digit is added: a frame of at most 10^12 can grow to 10^13
      // + 9, far inside 64 bits.
      if (item[i] < '0' || item[i] > '9' || frame > kLargestFrameBeforeDigit)
        return Refuse(error, "expected a frame number before ':', not '" + item.substr(0, colon) + "'");
      frame = frame * 10 + static_cast<uint64_t>(item[i] - '0');
    }
    // The key is a placeholder until KeyByName fills it in.
    ScriptedKey key{frame, AppKey::kEscape};
    const std::string name = item.substr(colon + 1);
    if (!KeyByName(name, &key.key)) return Refuse(error, "unknown key '" + name + "' (" + KeyNames() + ")");
    parsed.push_back(key);
  }
  // getline drops a trailing empty item: "3:F2," names no key after its comma.
  if (!text.empty() && text.back() == ',') return Refuse(error, "expected frame:key after the last ','");
  *keys = std::move(parsed);
  return true;
}
