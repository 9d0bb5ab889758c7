// The resource archive: a zip file searched for members by name (without
// regard to case) and read whole into memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/archive_stream.h"
#include "fuzz/fuzz_input.h"

namespace {

// Names the seed archives hold, in other cases too.
constexpr const char* kMemberNames[] = {"vo.pld", "LOGO.TGA", "pics/backdrop.jpg"};

void ReadAll(CStream& stream) {
  uint8_t buffer[4096];
  while (stream.Read(buffer, 1, sizeof buffer) != 0) {
  }
  if (FILE* file = stream.GetFile()) std::fgetc(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::TooLarge(size)) return 0;
  const std::string archive = fuzz::WriteInput("data.pac", data, size);
  for (const char* name : kMemberNames) {
    CArchiveStream member;
    if (member.Open(name, archive.c_str()) == 0) ReadAll(member);
    member.Close();
    // The lookup the loaders use: the plain file first (absent here), then the member.
    if (auto stream = OpenResourceStream(name, archive.c_str())) {
      ReadAll(*stream);
      stream->Close();
    }
  }
  fuzz::ForgetLog();
  return 0;
}
