// tkftool decompile and compile: any bytes that decompile must compile back
// to the same bytes; any text compiles or is refused cleanly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tools/tkf_text/tkf_text.h"

namespace {
// Scenes and their texts past this only slow the search down (fuzz.sh caps them alike).
constexpr size_t kMaxSceneSize = 64 * 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size, kMaxSceneSize)) return 0;
  const std::vector<uint8_t> file(data, data + size);
  std::string text, error;
  std::vector<std::string> warnings, problems;
  std::vector<uint8_t> again;
  if (tkf::Decompile(file, &text, &error, &warnings)) {
    if (!tkf::Compile(text, "decompiled.json", &again, &problems) || again != file) std::abort();
  }
  problems.clear();
  tkf::Compile(std::string(data, data + size), "input.json", &again, &problems);
  fuzz::ForgetLog();
  return 0;
}
