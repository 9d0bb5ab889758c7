#include "app/key_script.h"

#include <sstream>

namespace {

bool KeyByName(const std::string& name, AppKey* key) {
  if (name == "Escape") *key = AppKey::kEscape;
  else if (name == "F2") *key = AppKey::kF2;
  else if (name == "F3") *key = AppKey::kF3;
  else if (name == "F11") *key = AppKey::kF11;
  else if (name == "Space" || name == "space") *key = AppKey::kSpace;
  else if (name == "Left" || name == "left") *key = AppKey::kLeft;
  else if (name == "Right" || name == "right") *key = AppKey::kRight;
  else if (name == "Home" || name == "home") *key = AppKey::kHome;
  else if (name == "R" || name == "r") *key = AppKey::kR;
  else if (name == "escape") *key = AppKey::kEscape;
  else if (name == "f2") *key = AppKey::kF2;
  else if (name == "f3") *key = AppKey::kF3;
  else if (name == "f11") *key = AppKey::kF11;
  else return false;
  return true;
}

}  // namespace

bool ParseKeyScript(const std::string& text, std::vector<ScriptedKey>* keys) {
  keys->clear();
  std::vector<ScriptedKey> parsed;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    const size_t colon = item.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    uint64_t frame = 0;
    for (size_t i = 0; i < colon; ++i) {
      if (item[i] < '0' || item[i] > '9' || frame > 1000000000000ull) return false;
      frame = frame * 10 + static_cast<uint64_t>(item[i] - '0');
    }
    ScriptedKey key{frame, AppKey::kEscape};
    if (!KeyByName(item.substr(colon + 1), &key.key)) return false;
    parsed.push_back(key);
  }
  *keys = std::move(parsed);
  return true;
}
