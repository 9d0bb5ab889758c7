#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// A zip archive written with minizip into a temporary beside its destination
// and renamed over it only when every member is in: a failed write leaves no
// file behind, and an earlier file at the destination stays as it was.
// Members are deflated. Every failure says why in *error.
class CZipWriter {
 public:
  CZipWriter() = default;
  ~CZipWriter();  // drops an archive that was not committed
  CZipWriter(const CZipWriter&) = delete;
  CZipWriter& operator=(const CZipWriter&) = delete;

  bool Open(const std::string& path, std::string* error);
  // A member holding everything `source` reads to its end, but no more than
  // sizeLimit bytes (a larger source fails).
  bool Add(const std::string& name, std::FILE* source, std::time_t modified, uint64_t sizeLimit, std::string* error);
  bool Add(const std::string& name, const std::vector<uint8_t>& bytes, std::time_t modified, std::string* error);
  bool Commit(std::string* error);

 private:
  bool Begin(const std::string& name, std::time_t modified, std::string* error);
  bool Write(const std::string& name, const void* data, size_t size, std::string* error);
  bool End(const std::string& name, std::string* error);
  void Drop();

  void* zip_ = nullptr;
  std::string path_;
  std::string temp_;
};
