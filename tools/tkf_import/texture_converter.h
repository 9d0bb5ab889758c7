#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct aiScene;
class ImportReport;

// A decoded picture: 8-bit RGBA, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  bool hasAlpha() const;
};

// The power of two nearest to n (in steps of doubling), from 1 up to `limit`.
int NearestPowerOfTwo(int n, int limit);
// Resized with an area (box) filter along an axis that shrinks and a
// linear (tent) filter along one that grows; edges clamp.
RgbaImage ResizeImage(const RgbaImage& image, int width, int height);

// Turns the textures a model names (files beside it or pictures embedded in
// it) into power-of-two Targa or JPEG files beside the output, each once.
class TextureConverter {
 public:
  // The largest side a converted texture keeps.
  static constexpr int kMaxSide = 1024;

  TextureConverter(const aiScene& scene, std::filesystem::path modelDir, std::filesystem::path outputDir,
                   std::string textureDir, ImportReport& report);

  struct Converted {
    std::string fileName;  // as the scene names it: relative to the output's folder
    bool hasAlpha = false;
  };
  // The converted file for the model's texture reference, or nothing (with a
  // line in the report) when the picture cannot be found or read.
  std::optional<Converted> convert(const std::string& reference);
  // Every file written, relative to the output's folder.
  std::vector<std::string> writtenFiles() const;

 private:
  std::optional<RgbaImage> decode(const std::string& reference, bool* isJpeg, std::string* stem);
  std::optional<std::filesystem::path> findFile(const std::string& reference) const;
  std::string uniqueName(const std::string& stem, const char* extension);

  const aiScene& scene_;
  std::filesystem::path modelDir_;
  std::filesystem::path outputDir_;
  std::string textureDir_;
  ImportReport& report_;
  std::map<std::string, std::optional<Converted>> done_;
  std::vector<std::string> written_;
};
