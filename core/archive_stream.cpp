#include "core/archive_stream.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/error_log.h"
#include "core/path_resolve.h"

namespace {

constexpr int kNameBufferSize = 1024;  // member names are at most 1023 characters
constexpr unsigned kReadStep = 65535;
constexpr int kCaseInsensitive = 2;  // unzLocateFile: compare names without regard to case

// Zip tools store `/` between folders; scripts may name members with `\`.
// The name as given first, so an archive that stored `\` still matches.
bool LocateMember(unzFile archive, char* name) {
  if (unzLocateFile(archive, name, kCaseInsensitive) == UNZ_OK) return true;
  if (!std::strchr(name, '\\')) return false;
  std::replace(name, name + std::strlen(name), '\\', '/');
  return unzLocateFile(archive, name, kCaseInsensitive) == UNZ_OK;
}

}  // namespace

int CArchiveStream::Open(const char* path, const char* archiveName) {
  if (!archiveName) {
    AddError(0, FormatText("LibUtils : Specify a name for the archive to open"));
    return 1;
  }
  if (!path) path = "";
  char name[kNameBufferSize];
  std::strncpy(name, path, sizeof name - 1);
  name[sizeof name - 1] = '\0';

  SetData({});
  unzFile archive = unzOpen(ResolvePath(archiveName).c_str());
  if (!archive || !LocateMember(archive, name)) {
    AddError(0, FormatText("LibUtils : file %s not found in the %s zipfile\n", path, archiveName));
    if (archive) unzClose(archive);
    return 0;
  }

  unz_file_info info{};
  int r = unzGetCurrentFileInfo(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0);
  if (r != UNZ_OK) {
    AddError(0, FormatText("LibUtils : Cannot get file infos for %s - %d ", path, r));
    unzClose(archive);
    return 1;
  }
  r = unzOpenCurrentFile(archive);
  if (r != UNZ_OK) {
    AddError(0, FormatText("LibUtils : Cannot open file : %s - %d in the archive %s", path, r, archiveName));
    unzClose(archive);
    return 1;
  }

  // The recorded size is only a claim: reads never go past it, and a member
  // that delivers less (or more) is reported as corrupt.
  const uLong expected = info.uncompressed_size;
  std::vector<uint8_t> data(expected);
  uLong total = 0;
  for (;;) {
    uint8_t overflow[1];
    const uLong room = expected - total;
    const unsigned step = room == 0 ? 1u : static_cast<unsigned>(room < kReadStep ? room : kReadStep);
    void* target = room == 0 ? static_cast<void*>(overflow) : static_cast<void*>(data.data() + total);
    const int n = unzReadCurrentFile(archive, target, step);
    if (n == 0) break;
    if (n < 0) {
      AddError(0, FormatText("LibUtils : Cannot read file content : %s - %d", path, n));
      unzCloseCurrentFile(archive);
      unzClose(archive);
      return 1;
    }
    if (room == 0) {
      total = expected + 1;  // more data than recorded
      break;
    }
    total += static_cast<uLong>(n);
  }
  if (total != expected) {
    AddError(0, FormatText("LibUtils : The Archive seems to be corrupted"));
    unzCloseCurrentFile(archive);
    unzClose(archive);
    return 1;
  }
  SetData(std::move(data));

  r = unzCloseCurrentFile(archive);
  if (r != UNZ_OK) {
    AddError(0, FormatText("LibUtils : Cannot close the file %s properly - %d", path, r));
    unzClose(archive);
    return 1;
  }
  r = unzClose(archive);
  if (r != UNZ_OK) {
    AddError(0, FormatText("LibUtils : Cannot close the file archive %s properly - %d", archiveName, r));
    return 1;
  }
  return 0;
}

std::unique_ptr<CStream> OpenResourceStream(const char* path, const char* archiveName) {
  auto plain = std::make_unique<CStream>();
  if (plain->Open(path, archiveName) == 0) return plain;
  auto member = std::make_unique<CArchiveStream>();
  if (member->Open(path, archiveName) == 0) return member;
  return nullptr;
}
