// pldtool decompile: script bytes to the text form; a script that
// decompiles is compiled from that text again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "script/pld_text.h"

namespace {
constexpr size_t kMaxScriptSize = 64 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size, kMaxScriptSize)) return 0;
  std::vector<uint8_t> script(data, data + size);
  std::string text;
  std::vector<std::string> problems, warnings;
  if (pld::Decompile(script, &text, &problems, &warnings)) {
    std::vector<uint8_t> again;
    problems.clear();
    pld::Compile(text, "decompiled.json", &again, &problems, &warnings);
  }
  fuzz::ForgetLog();
  return 0;
}
