#include "core/archive_stream.h"

#include <minizip/unzip.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/error_log.h"
#include "core/path_resolve.h"

namespace {

constexpr int kNameBufferSize = 1024;  // member names are at most 1023 characters
constexpr unsigned kReadStep = 65535;  // the most one unzReadCurrentFile call delivers
constexpr int kCaseInsensitive = 2;    // unzLocateFile: compare names without regard to case

// The open archive, closed on every way out; Close reports the result of
// the one close whose failure the caller logs.
class ArchiveHandle {
 public:
  explicit ArchiveHandle(unzFile archive) : archive_(archive) {}
  ArchiveHandle(const ArchiveHandle&) = delete;
  ArchiveHandle& operator=(const ArchiveHandle&) = delete;
  ~ArchiveHandle() {
    if (archive_) unzClose(archive_);
  }

  unzFile get() const { return archive_; }
  int Close() { return unzClose(std::exchange(archive_, nullptr)); }
  // Hands the open archive over to the caller, who closes it.
  unzFile Release() { return std::exchange(archive_, nullptr); }

 private:
  unzFile archive_;
};

// The member opened inside the archive, closed before the archive is.
class OpenMember {
 public:
  explicit OpenMember(unzFile archive) : archive_(archive) {}
  OpenMember(const OpenMember&) = delete;
  OpenMember& operator=(const OpenMember&) = delete;
  ~OpenMember() {
    if (archive_) unzCloseCurrentFile(archive_);
  }

  // Checks the member's CRC.
  int Close() { return unzCloseCurrentFile(std::exchange(archive_, nullptr)); }

 private:
  unzFile archive_;
};

enum class MemberRead { kWhole, kReadError, kSizeMismatch };

// Reads the open member in steps, growing `data` only by what arrives and
// never past `expected` bytes; a member that delivers less or more than it
// recorded is a size mismatch. `error` receives a failed read's code.
MemberRead ReadMember(unzFile archive, uint64_t expected, std::vector<uint8_t>& data, int* error) {
  for (;;) {
    const uint64_t room = expected - data.size();
    if (room == 0) {
      uint8_t overflow[1];
      const int n = unzReadCurrentFile(archive, overflow, sizeof overflow);
      if (n == 0) return MemberRead::kWhole;
      if (n > 0) return MemberRead::kSizeMismatch;
      *error = n;
      return MemberRead::kReadError;
    }
    const size_t start = data.size();
    const unsigned step = static_cast<unsigned>(std::min<uint64_t>(room, kReadStep));
    data.resize(start + step);
    const int n = unzReadCurrentFile(archive, data.data() + start, step);
    data.resize(start + static_cast<size_t>(std::max(n, 0)));
    if (n == 0) return MemberRead::kSizeMismatch;
    if (n < 0) {
      *error = n;
      return MemberRead::kReadError;
    }
  }
}

// Zip tools store `/` between folders; scripts may name members with `\`.
// The name as given first, so an archive that stored `\` still matches.
// `name` receives the path (cut to the buffer) as it was looked up.
bool LocateMember(unzFile archive, const char* path, char (&name)[kNameBufferSize]) {
  std::strncpy(name, path, sizeof name - 1);
  name[sizeof name - 1] = '\0';
  if (unzLocateFile(archive, name, kCaseInsensitive) == UNZ_OK) return true;
  if (!std::strchr(name, '\\')) return false;
  std::replace(name, name + std::strlen(name), '\\', '/');
  return unzLocateFile(archive, name, kCaseInsensitive) == UNZ_OK;
}

// The FILE over an open member: reads inflate, closing closes the member and
// the archive.
ssize_t ReadMemberFile(void* archive, char* buffer, size_t size) {
  const int n = unzReadCurrentFile(static_cast<unzFile>(archive), buffer,
                                   static_cast<unsigned>(std::min<size_t>(size, kReadStep)));
  return n < 0 ? -1 : n;
}

int CloseMemberFile(void* archive) {
  unzCloseCurrentFile(static_cast<unzFile>(archive));
  return unzClose(static_cast<unzFile>(archive)) == UNZ_OK ? 0 : EOF;
}

}  // namespace

int CArchiveStream::Open(const char* path, const char* archiveName) {
  if (!archiveName) {
    AddError(0, FormatText("LibUtils : Specify a name for the archive to open"));
    return 1;
  }
  if (!path) path = "";
  char name[kNameBufferSize];

  SetData({});
  ArchiveHandle archive(unzOpen(ResolvePath(archiveName).c_str()));
  if (!archive.get() || !LocateMember(archive.get(), path, name)) {
    AddError(0, FormatText("LibUtils : file %s not found in the %s zipfile\n", path, archiveName));
    return 0;
  }

  unz_file_info info{};
  int r = unzGetCurrentFileInfo(archive.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0);
  if (r != UNZ_OK) {
    AddError(0, FormatText("LibUtils : Cannot get file infos for %s - %d ", path, r));
    return 1;
  }
  // The recorded size is only a claim: it decides no allocation, and one
  // above the limit is not read at all.
  const uint64_t expected = info.uncompressed_size;
  if (expected > memberSizeLimit_) {
    AddError(0,
             FormatText("LibUtils : The Archive seems to be corrupted : %s claims %llu bytes, more than %llu", path,
                        static_cast<unsigned long long>(expected), static_cast<unsigned long long>(memberSizeLimit_)));
    return 1;
  }
  r = unzOpenCurrentFile(archive.get());
  if (r != UNZ_OK) {
    AddError(0, FormatText("LibUtils : Cannot open file : %s - %d in the archive %s", path, r, archiveName));
    return 1;
  }
  OpenMember member(archive.get());

  std::vector<uint8_t> data;
  int readError = 0;
  const MemberRead read = ReadMember(archive.get(), expected, data, &readError);
  if (read == MemberRead::kReadError) {
    AddError(0, FormatText("LibUtils : Cannot read file content : %s - %d", path, readError));
    return 1;
  }
  if (read == MemberRead::kSizeMismatch) {
    AddError(0, FormatText("LibUtils : The Archive seems to be corrupted"));
    return 1;
  }
  SetData(std::move(data));

  r = member.Close();
  if (r != UNZ_OK) {
    AddError(0, FormatText("LibUtils : Cannot close the file %s properly - %d", path, r));
    return 1;
  }
  r = archive.Close();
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

ResourceFile OpenResourceFile(const char* path, const char* archiveName) {
  if (!path) return nullptr;
  if (FILE* plain = std::fopen(ResolvePath(path).c_str(), "rb")) return ResourceFile(plain);
  if (!archiveName) return nullptr;
  char name[kNameBufferSize];
  ArchiveHandle archive(unzOpen(ResolvePath(archiveName).c_str()));
  if (!archive.get() || !LocateMember(archive.get(), path, name) || unzOpenCurrentFile(archive.get()) != UNZ_OK)
    return nullptr;
  const cookie_io_functions_t io = {ReadMemberFile, nullptr, nullptr, CloseMemberFile};
  FILE* member = fopencookie(archive.get(), "rb", io);
  if (!member) {
    unzCloseCurrentFile(archive.get());
    return nullptr;
  }
  archive.Release();
  return ResourceFile(member);
}
