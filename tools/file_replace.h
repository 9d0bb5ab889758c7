#pragma once

// How the command-line tools write an output file: to a temporary beside it,
// then renamed over it, so that a failed write never leaves half a file.

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>

// False when the file could not be written whole; the old file is then kept.
inline bool ReplaceFile(const std::string& path, const void* data, size_t size) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    f.close();
    if (!f) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}
