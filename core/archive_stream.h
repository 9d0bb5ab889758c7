#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/stream.h"

// Largest member Open reads: a size recorded above it is taken for a corrupt
// archive (or a zip bomb) instead of an allocation of that size.
inline constexpr uint64_t kMaxArchiveMemberSize = uint64_t{256} << 20;

// A CStream whose Open reads one member of a zip archive into memory. The
// archive is opened for this one member and closed again before Open returns.
class CArchiveStream : public CStream {
 public:
  explicit CArchiveStream(uint64_t memberSizeLimit = kMaxArchiveMemberSize) : memberSizeLimit_(memberSizeLimit) {}

  // Member names are compared without regard to letter case. A member (or an
  // archive) that cannot be found is logged and leaves the stream empty with
  // result 0; the other failures (a member larger than the limit among them)
  // are logged and give 1.
  int Open(const char* path, const char* archiveName) override;

 private:
  uint64_t memberSizeLimit_;
};

// Name of the resource archive searched after the plain file system.
inline constexpr const char* kResourceArchive = "data.pac";

// Resource lookup: the plain file first, then the archive member. Null when
// both opens fail (their messages are in the log). A member missing from the
// archive yields an empty stream, as the archive reader leaves it.
std::unique_ptr<CStream> OpenResourceStream(const char* path, const char* archiveName = kResourceArchive);

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using ResourceFile = std::unique_ptr<FILE, FileCloser>;

// The resource found as OpenResourceStream finds it, read from its start
// without being held whole in memory (an archive member is inflated as it is
// read, its checksum unchecked): for a look at a header before anything is
// loaded. Null when neither the file nor the member can be opened. Logs
// nothing: the loader reports the resource when it comes to it.
ResourceFile OpenResourceFile(const char* path, const char* archiveName = kResourceArchive);
