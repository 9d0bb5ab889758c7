/*
 * Walks a zip archive from its first member to its last and writes the files below a directory.
 * Folder entries are skipped; for the rest the name and the declared size are checked before the
 * data is unpacked into memory and then put on disk. The first failure ends the walk with -1 and a
 * reason, and files written before it stay where they are.
 */
#include "web/pac_unpack.h"

#include <minizip/unzip.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/archive_stream.h"

namespace {

constexpr size_t kMaxMemberName = 1024;

struct ArchiveCloser {
  void operator()(void* archive) const { unzClose(archive); }
};

// Relative, without "..": a member may not write outside the directory.
bool SafeMemberName(const std::string& name) {
  // Appending a path that starts with '/' would replace the target directory instead of extending
  // it.
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  const std::filesystem::path path(name);
  // Whole components are compared: "a..b" passes, while "a/../b" is refused although it would end
  // up inside.
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

bool WriteMember(unzFile archive, const std::filesystem::path& target, uint64_t size) {
  std::vector<char> data(static_cast<size_t>(size));
  if (unzOpenCurrentFile(archive) != UNZ_OK) return false;
  // An empty member skips the read: read and size are both 0, and an empty file is still made.
  const int read = size ? unzReadCurrentFile(archive, data.data(), static_cast<unsigned>(size)) : 0;
  // The close stands first so that it also runs after a short read; it reports a checksum mismatch
  // too.
  const bool whole = unzCloseCurrentFile(archive) == UNZ_OK && read == static_cast<int>(size);
  if (!whole) return false;
  // A folder that cannot be made shows up as a failed open below.
  std::error_code ignored;
  std::filesystem::create_directories(target.parent_path(), ignored);
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(target.string().c_str(), "wb"), &std::fclose);
  return file && std::fwrite(data.data(), 1, data.size(), file.get()) == data.size();
}

}  // namespace

int UnpackArchive(const std::string& archivePath, const std::string& directory, std::string* error) {
  std::unique_ptr<void, ArchiveCloser> archive(unzOpen64(archivePath.c_str()));
  if (!archive) {
    *error = archivePath + " is not a zip archive";
    return -1;
  }
  int written = 0;
  for (int at = unzGoToFirstFile(archive.get()); at == UNZ_OK; at = unzGoToNextFile(archive.get())) {
    unz_file_info64 info{};
    char name[kMaxMemberName];
    if (unzGetCurrentFileInfo64(archive.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      *error = archivePath + ": a member's header cannot be read";
      return -1;
    }
    std::string member(name);
    if (!member.empty() && member.back() == '/') continue;  // a folder
    if (!SafeMemberName(member)) {
      *error = archivePath + ": member " + member + " would be written outside the demo's folder";
      return -1;
    }
    // Has to precede WriteMember, which allocates the whole declared size at once.
    if (info.uncompressed_size > kMaxArchiveMemberSize) {
      *error = archivePath + ": member " + member + " is larger than the archive reader accepts";
      return -1;
    }
    if (!WriteMember(archive.get(), std::filesystem::path(directory) / member, info.uncompressed_size)) {
      *error = archivePath + ": member " + member + " cannot be unpacked";
      return -1;
    }
    ++written;
  }
  return written;
}
