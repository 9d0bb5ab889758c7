/*
 * Reads a script file whole and guesses from its first significant byte whether it is text or
 * binary.
 */
#include "app/script_file.h"

#include <fstream>
#include <iterator>

bool ReadBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool LooksLikeScriptText(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) {
    if (b == ' ' || b == '\t' || b == '\n' || b == '\r') continue;
    return b == '{' || b == '[' || b == '/';
  }
  // An empty or all-blank file does not count as text.
  return false;
}
