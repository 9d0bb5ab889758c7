/*
 * Builds a zip archive under a temporary name and moves it to its destination at the end. The
 * calls run Open, then Add for each member, then Commit; each Add starts a member, writes its data
 * and closes it. An open archive is known by zip_, and temp_ names the file still to be removed,
 * so Drop can clean up from any state. Commit does not look back at earlier results: after a
 * failed Add, the caller leaves it out and lets the destructor drop the archive.
 */
#include "demo_tools/zip_writer.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kCopyStep = 64 * 1024;

zipFile Zip(void* zip) { return static_cast<zipFile>(zip); }

// Zip stores local time from 1980 on.
zip_fileinfo FileInfo(std::time_t modified) {
  zip_fileinfo info{};
  std::tm local{};
  // tm_year counts from 1900, so 80 is 1980. Earlier, zero or unconvertible times become 1 January
  // 1980, the month staying 0.
  if (modified > 0 && localtime_r(&modified, &local) && local.tm_year >= 80) {
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
  } else {
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_year = 1980;
  }
  return info;
}

}  // namespace

CZipWriter::~CZipWriter() { Drop(); }

// The archive is closed before its file is removed. Clearing both members makes a second call do
// nothing.
void CZipWriter::Drop() {
  if (zip_) zipClose(Zip(zip_), nullptr);
  zip_ = nullptr;
  if (!temp_.empty()) std::remove(temp_.c_str());
  temp_.clear();
}

bool CZipWriter::Open(const std::string& path, std::string* error) {
  Drop();
  path_ = path;
  // mkstemp replaces the six X's in place, so the string then holds the real name. Being in the
  // destination's directory keeps the later rename within one file system.
  std::string pattern = path + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  temp_ = pattern;
  // mkstemp makes the file private; the archive gets the usual permissions.
  const mode_t mask = umask(0);
  // umask can only be read by setting it, so the old mask is put back at once. A mask of 022 gives
  // the file mode 0644.
  umask(mask);
  const bool permitted = fchmod(fd, 0666 & ~mask) == 0;
  // minizip opens the file again by name, so this descriptor is no longer needed.
  close(fd);
  zip_ = permitted ? zipOpen64(temp_.c_str(), APPEND_STATUS_CREATE) : nullptr;
  if (!zip_) {
    *error = "cannot write " + path;
    Drop();
    return false;
  }
  return true;
}

bool CZipWriter::Begin(const std::string& name, std::time_t modified, std::string* error) {
  const zip_fileinfo info = FileInfo(modified);
  if (zipOpenNewFileInZip64(Zip(zip_), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION, 0) != ZIP_OK) {
    *error = "cannot add " + name + " to " + path_;
    return false;
  }
  return true;
}

bool CZipWriter::Write(const std::string& name, const void* data, size_t size, std::string* error) {
  // An empty member, or the empty last read of a source, needs no call to minizip.
  if (size == 0) return true;
  if (zipWriteInFileInZip(Zip(zip_), data, static_cast<unsigned>(size)) != ZIP_OK) {
    *error = "cannot write " + name + " into " + path_;
    return false;
  }
  return true;
}

bool CZipWriter::End(const std::string& name, std::string* error) {
  if (zipCloseFileInZip(Zip(zip_)) != ZIP_OK) {
    *error = "cannot write " + name + " into " + path_;
    return false;
  }
  return true;
}

bool CZipWriter::Add(const std::string& name, std::FILE* source, std::time_t modified, uint64_t sizeLimit,
                     std::string* error) {
  if (!zip_ || !Begin(name, modified, error)) return false;
  std::vector<char> buffer(kCopyStep);
  uint64_t total = 0;
  for (;;) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), source);
    total += n;
    // Checked before the block is written; a source of exactly sizeLimit bytes passes.
    if (total > sizeLimit) {
      *error = name + " holds more than " + std::to_string(sizeLimit) + " bytes";
      return false;
    }
    if (!Write(name, buffer.data(), n, error)) return false;
    // A short read means the end or an error, which ferror tells apart below.
    if (n < buffer.size()) break;
  }
  if (std::ferror(source)) {
    *error = "cannot read " + name;
    return false;
  }
  return End(name, error);
}

bool CZipWriter::Add(const std::string& name, const std::vector<uint8_t>& bytes, std::time_t modified,
                     std::string* error) {
  return zip_ && Begin(name, modified, error) && Write(name, bytes.data(), bytes.size(), error) && End(name, error);
}

bool CZipWriter::Commit(std::string* error) {
  if (!zip_) return false;
  const int closed = zipClose(Zip(zip_), nullptr);
  // Cleared whatever the result, as zipClose has released the handle and Drop must not close it
  // again.
  zip_ = nullptr;
  if (closed != ZIP_OK) {
    *error = "cannot write " + path_;
    Drop();
    return false;
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    *error = "cannot write " + path_ + ": " + std::strerror(errno);
    Drop();
    return false;
  }
  // The file now bears its final name, so Drop has nothing left to remove.
  temp_.clear();
  return true;
}
