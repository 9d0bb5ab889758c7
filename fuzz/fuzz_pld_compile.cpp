// pldtool compile: the script's text form to script bytes; a text that
// compiles is decompiled again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "script/pld_text.h"

namespace {
constexpr size_t kMaxTextSize = 64 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size, kMaxTextSize)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> script;
  std::vector<std::string> problems, warnings;
  if (pld::Compile(text, "fuzz.json", &script, &problems, &warnings)) {
    std::string back;
    problems.clear();
    pld::Decompile(script, &back, &problems, &warnings);
  }
  fuzz::ForgetLog();
  return 0;
}
