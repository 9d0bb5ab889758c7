#pragma once

// What the harnesses share: a size cap on every input, a private folder for
// inputs the code under test reads by name, and a quiet log.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/error_log.h"
#include "core/message_box.h"

namespace fuzz {

// Inputs past this are not tried: every parser here reads files far smaller,
// and large inputs only slow the search down (matches -max_len in fuzz.sh).
inline constexpr size_t kMaxInputSize = 256 * 1024;

inline bool TooLarge(size_t size, size_t cap = kMaxInputSize) { return size > cap; }

// One folder per process, made on first use.
inline const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/tk_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  return folder;
}

// Writes the input to FOLDER/name and returns that path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

inline void SwallowBox(const char*, const char*, MessageBoxIcon) {}

// Message boxes still go to standard error; the log is emptied after every
// input so that it does not grow over the run.
inline void ForgetLog() { TKError::Destroy(); }

}  // namespace fuzz
