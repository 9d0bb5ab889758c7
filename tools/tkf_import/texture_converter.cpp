/*
 * Turns the pictures a model refers to into power-of-two Targa or JPEG files, and remembers the
 * outcome for each reference. A call to convert passes through decode, which takes the pixels from
 * the scene itself or from a file that findFile locates, then through ResizeImage, and finally to
 * a write under a name from uniqueName. Everything between decoding and writing works on 8-bit
 * RGBA, whatever the source held. Failures do not throw from here: they become a line in the
 * shared report and an empty result. The record of finished references and the list of written
 * names tie successive calls together, so one converter has to serve a whole scene.
 */
#include "tools/tkf_import/texture_converter.h"

#include <assimp/scene.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>

#include "core/gcc_false_positives.h"
#include "core/path_resolve.h"
#include "surface/image_format.h"
#include "tools/tkf_import/import_report.h"

namespace {

// stb is asked for this many channels on every load, so grey and RGB pictures arrive expanded to
// RGBA, and all the index arithmetic below relies on that.
constexpr int kChannels = 4;
constexpr int kAlphaChannel = 3;
constexpr int kJpegQuality = 90;
constexpr uint8_t kOpaque = 255;
// How many entries of the model's folder tree are looked at for a picture
// named elsewhere.
constexpr int kMaxFolderEntries = 20000;
// Picture kinds stb reads, for a name whose file has another extension.
constexpr const char* kPictureExtensions[] = {".png", ".jpg", ".jpeg", ".tga", ".bmp", ".gif", ".psd"};

struct StbFree {
  void operator()(unsigned char* p) const { stbi_image_free(p); }
};

// Takes ownership of a buffer from stb, where null means the decode failed. The buffer is owned
// before the copy is made, so it is freed even if the vector cannot allocate. It must hold width *
// height * 4 bytes.
std::optional<RgbaImage> FromStb(unsigned char* data, int width, int height) {
  if (!data) return std::nullopt;
  std::unique_ptr<unsigned char, StbFree> owned(data);
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) * kChannels);
  return image;
}

// Also true for a picture with no area. Each side is compared on its own first, so the product is
// only formed from sides within the limit.
bool TooManyPixels(uint64_t width, uint64_t height) {
  return width == 0 || height == 0 || width > kMaxPicturePixels || height > kMaxPicturePixels ||
         width * height > kMaxPicturePixels;
}

std::string SizeText(uint64_t width, uint64_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// A JPEG stream begins with the bytes FF D8. The size is tested first so that a shorter buffer is
// not read past its end.
bool LooksLikeJpeg(const unsigned char* bytes, size_t size) {
  return size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

std::string Lower(std::string text) {
  // The parameter is an unsigned char because tolower is undefined for negative values, which a
  // plain char above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Letters, digits, '_' and '-' survive; the player opens the name as it stands.
std::string SafeStem(const std::string& stem) {
  // "old wood.v2" becomes "old_wood_v2". Different stems can end up the same here; uniqueName
  // tells them apart afterwards.
  std::string out;
  for (unsigned char c : stem) out += (std::isalnum(c) || c == '_' || c == '-') ? static_cast<char>(c) : '_';
  return out.empty() ? std::string("texture") : out;
}

}  // namespace

bool RgbaImage::hasAlpha() const {
  for (size_t i = kAlphaChannel; i < pixels.size(); i += kChannels) {
    if (pixels[i] != kOpaque) return true;
  }
  return false;
}

// For 600 the doubling stops at 512, since 1024 is 424 away and 512 only 88; 768 is equally far
// from both and gives 1024. An n of 1 or less gives 1. The limit is tested before each doubling,
// so the result stays within it only when the limit is itself a power of two.
int NearestPowerOfTwo(int n, int limit) {
  int p = 1;
  // Doubling while the next power is nearer than this one (ties go up).
  while (p < limit && (p * 2 - n) <= (n - p)) p *= 2;
  return p;
}

namespace {

// One output sample along an axis: source indices and their weights.
struct Tap {
  int index;
  float weight;
};

// Area weights when shrinking (each output covers `ratio` input samples),
// linear ones between the two nearest centres when growing.
std::vector<std::vector<Tap>> AxisTaps(int from, int to) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
  const float ratio = static_cast<float>(from) / static_cast<float>(to);
  for (int o = 0; o < to; ++o) {
    std::vector<Tap>& out = taps[static_cast<size_t>(o)];
    if (ratio > 1.0f) {
      // Going from 3 samples to 2, the ratio is 1.5: output 0 covers 0 to 1.5 and takes sample 0
      // with weight 2/3 and sample 1 with 1/3. Dividing by the ratio makes the weights of one
      // output add up to 1, which keeps the brightness.
      const float start = static_cast<float>(o) * ratio, end = start + ratio;
      for (int i = static_cast<int>(start); i < from && static_cast<float>(i) < end; ++i) {
        const float covered = std::min(end, static_cast<float>(i + 1)) - std::max(start, static_cast<float>(i));
        if (covered > 0.0f) out.push_back({i, covered / ratio});
      }
    } else {
      // Sample centres lie at half positions, hence the two shifts by 0.5. Going from 2 to 4,
      // output 1 has its centre at 0.25 and takes 0.75 of sample 0 and 0.25 of sample 1. Output 0
      // has its centre at -0.25, so both taps clamp to sample 0 and still add up to 1. At equal
      // sizes the whole weight falls on the sample itself.
      const float centre = (static_cast<float>(o) + 0.5f) * ratio - 0.5f;
      const int left = static_cast<int>(std::floor(centre));
      const float t = centre - static_cast<float>(left);
      out.push_back({std::clamp(left, 0, from - 1), 1.0f - t});
      out.push_back({std::clamp(left + 1, 0, from - 1), t});
    }
  }
  return taps;
}

// Colours are weighted by their alpha so that clear pixels lend no colour.
std::vector<float> Premultiplied(const RgbaImage& image) {
  std::vector<float> out(image.pixels.size());
  for (size_t p = 0; p < image.pixels.size(); p += kChannels) {
    const float alpha = image.pixels[p + kAlphaChannel] / 255.0f;
    for (int c = 0; c < kAlphaChannel; ++c) out[p + c] = image.pixels[p + c] * alpha;
    // Alpha stays in 0 to 255 while the colours are scaled by alpha / 255; ResizeImage undoes
    // exactly that scaling.
    out[p + kAlphaChannel] = image.pixels[p + kAlphaChannel];
  }
  return out;
}

}  // namespace

RgbaImage ResizeImage(const RgbaImage& image, int width, int height) {
  // Besides saving work, this keeps the pixels byte for byte; the path below would turn the colour
  // of fully clear pixels black. The sizes asked for must be positive, as AxisTaps divides by
  // them.
  if (image.width == width && image.height == height) return image;
  const std::vector<std::vector<Tap>> across = AxisTaps(image.width, width);
  const std::vector<std::vector<Tap>> down = AxisTaps(image.height, height);
  const std::vector<float> source = Premultiplied(image);
  // Rows first, then columns.
  std::vector<float> rows(static_cast<size_t>(width) * static_cast<size_t>(image.height) * kChannels, 0.0f);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < width; ++x) {
      float* out = &rows[(static_cast<size_t>(y) * width + x) * kChannels];
      for (const Tap& tap : across[static_cast<size_t>(x)]) {
        const float* in = &source[(static_cast<size_t>(y) * image.width + tap.index) * kChannels];
        for (int c = 0; c < kChannels; ++c) out[c] += in[c] * tap.weight;
      }
    }
  }
  RgbaImage result;
  result.width = width;
  result.height = height;
  result.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * kChannels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum[kChannels] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (const Tap& tap : down[static_cast<size_t>(y)]) {
        const float* in = &rows[(static_cast<size_t>(tap.index) * width + x) * kChannels];
        for (int c = 0; c < kChannels; ++c) sum[c] += in[c] * tap.weight;
      }
      uint8_t* out = &result.pixels[(static_cast<size_t>(y) * width + x) * kChannels];
      const float alpha = sum[kAlphaChannel];
      for (int c = 0; c < kAlphaChannel; ++c) {
        // Undoes the premultiplying. A pixel of colour 200 and alpha 255 averaged with a clear one
        // sums to colour 100 and alpha 127.5, and 100 * 255 / 127.5 gives 200 again. With no alpha
        // there is nothing to divide by, so the colour is black.
        const float colour = alpha > 0.0f ? sum[c] * 255.0f / alpha : 0.0f;
        out[c] = static_cast<uint8_t>(std::lround(std::clamp(colour, 0.0f, 255.0f)));
      }
      out[kAlphaChannel] = static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.0f, 255.0f)));
    }
  }
  return result;
}

// The scene and the report are kept by reference and must outlive the converter.
TextureConverter::TextureConverter(const aiScene& scene, std::filesystem::path modelDir,
                                   std::filesystem::path outputDir, std::string textureDir, ImportReport& report)
    : scene_(scene),
      modelDir_(std::move(modelDir)),
      outputDir_(std::move(outputDir)),
      textureDir_(std::move(textureDir)),
      report_(report) {}

std::optional<std::filesystem::path> TextureConverter::findFile(const std::string& reference) const {
  std::string name = reference;
  if (name.rfind("file://", 0) == 0) name = name.substr(7);
  std::error_code error;
  // As the player finds names (either separator, any letter case), from
  // here and from the model's folder.
  for (const std::string& candidate : {name, (modelDir_ / name).string()}) {
    const std::filesystem::path resolved = ResolvePath(candidate.c_str());
    if (std::filesystem::is_regular_file(resolved, error)) return resolved;
  }
  // Then by its last component alone (a path of the machine the model was
  // made on), in the model's folder and its sub-folders, in any case; then
  // a picture of the same stem and another kind.
  std::replace(name.begin(), name.end(), '\\', '/');
  // "C:\art\Wood.PNG" is reduced to "Wood.PNG" and sought as "wood.png", with "wood" as the stem.
  // A reference that ends in a separator has no last component and finds nothing.
  const std::filesystem::path base = std::filesystem::path(name).filename();
  const std::string wanted = Lower(base.string()), wantedStem = Lower(base.stem().string());
  if (wanted.empty()) return std::nullopt;
  std::optional<std::filesystem::path> sameStem;
  int entries = 0;
  // An error or the entry limit ends the walk quietly, and a stem match found by then is still
  // returned.
  for (auto it = std::filesystem::recursive_directory_iterator(
           modelDir_, std::filesystem::directory_options::skip_permission_denied, error);
       !error && it != std::filesystem::recursive_directory_iterator() && entries < kMaxFolderEntries;
       it.increment(error), ++entries) {
    if (!it->is_regular_file(error)) continue;
    const std::filesystem::path& path = it->path();
    const std::string file = Lower(path.filename().string());
    if (file == wanted) return path;
    // Only the first stem match is kept, and the walk goes on, because an exact name found later
    // takes precedence.
    if (!sameStem && Lower(path.stem().string()) == wantedStem) {
      const std::string extension = Lower(path.extension().string());
      for (const char* kind : kPictureExtensions) {
        if (extension == kind) sameStem = path;
      }
    }
  }
  return sameStem;
}

std::optional<RgbaImage> TextureConverter::decode(const std::string& reference, bool* isJpeg, std::string* stem) {
  int width = 0, height = 0, channels = 0;
  if (const aiTexture* embedded = scene_.GetEmbeddedTexture(reference.c_str())) {
    TK_BEGIN_GCC_STRING_INSERT_RESTRICT
    *stem = std::filesystem::path(scene_.mName.length ? scene_.mName.C_Str() : "embedded").stem().string() +
            (reference.size() > 1 && reference[0] == '*' ? "_texture" + reference.substr(1)
                                                         : "_" + std::filesystem::path(reference).stem().string());
    TK_END_GCC_STRING_INSERT_RESTRICT
    if (embedded->mHeight == 0) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(embedded->pcData);
      // In assimp a height of 0 marks a compressed picture whose width is its length in bytes. stb
      // takes that length as an int, so a larger one is turned down before the cast.
      if (embedded->mWidth > static_cast<unsigned>(std::numeric_limits<int>::max())) {
        report_.dropped("embedded texture \"" + reference + "\": too large a file");
        return std::nullopt;
      }
      const int length = static_cast<int>(embedded->mWidth);
      *isJpeg = LooksLikeJpeg(bytes, embedded->mWidth);
      // Reads only the header, so an oversized picture is refused before memory for its pixels is
      // allocated.
      if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
        report_.dropped("embedded texture \"" + reference + "\": cannot read the picture");
        return std::nullopt;
      }
      if (TooManyPixels(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
        report_.dropped("embedded texture \"" + reference + "\": " + SizeText(width, height) +
                        " is past the player's picture limit");
        return std::nullopt;
      }
      std::optional<RgbaImage> image =
          FromStb(stbi_load_from_memory(bytes, length, &width, &height, &channels, kChannels), width, height);
      if (!image) report_.dropped("embedded texture \"" + reference + "\": cannot read the picture");
      return image;
    }
    if (TooManyPixels(embedded->mWidth, embedded->mHeight)) {
      report_.dropped("embedded texture \"" + reference + "\": " + SizeText(embedded->mWidth, embedded->mHeight) +
                      " is past the player's picture limit");
      return std::nullopt;
    }
    RgbaImage image;
    image.width = static_cast<int>(embedded->mWidth);
    image.height = static_cast<int>(embedded->mHeight);
    for (size_t i = 0; i < static_cast<size_t>(image.width) * static_cast<size_t>(image.height); ++i) {
      // Copied by member name, since aiTexel does not store its channels in RGBA order. Raw texels
      // leave isJpeg as the caller set it.
      const aiTexel& t = embedded->pcData[i];
      image.pixels.insert(image.pixels.end(), {t.r, t.g, t.b, t.a});
    }
    return image;
  }
  const std::optional<std::filesystem::path> file = findFile(reference);
  if (!file) {
    report_.dropped("texture \"" + reference + "\": file not found");
    report_.count("unresolved texture");
    return std::nullopt;
  }
  *stem = file->stem().string();
  // Taken from the file found, not from the reference: "wood.tif" answered by "wood.jpg" counts as
  // a JPEG.
  const std::string extension = Lower(file->extension().string());
  *isJpeg = extension == ".jpg" || extension == ".jpeg";
  if (stbi_info(file->c_str(), &width, &height, &channels) &&
      TooManyPixels(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
    report_.dropped("texture \"" + reference + "\": " + SizeText(width, height) +
                    " is past the player's picture limit");
    return std::nullopt;
  }
  unsigned char* data = stbi_load(file->c_str(), &width, &height, &channels, kChannels);
  std::optional<RgbaImage> image = FromStb(data, width, height);
  if (!image) report_.dropped("texture \"" + reference + "\": cannot read the picture (" + extension + ")");
  return image;
}

std::string TextureConverter::uniqueName(const std::string& stem, const char* extension) {
  const std::string base = SafeStem(stem);
  const std::string prefix = textureDir_.empty() ? std::string() : textureDir_ + "/";
  std::string name = prefix + base + extension;
  // Compares against names this converter has written, extension included: a second "wood.tga"
  // becomes "wood_2.tga", while "wood.jpg" may stand beside it.
  for (int n = 2; std::find(written_.begin(), written_.end(), name) != written_.end(); ++n) {
    name = prefix + base + "_" + std::to_string(n) + extension;
  }
  return name;
}

std::optional<TextureConverter::Converted> TextureConverter::convert(const std::string& reference) {
  // Failures are remembered too, so a missing picture is searched for and reported once however
  // many materials name it. The key is the reference as spelled.
  if (auto found = done_.find(reference); found != done_.end()) return found->second;
  std::optional<Converted> result;
  bool isJpeg = false;
  std::string stem;
  if (std::optional<RgbaImage> image = decode(reference, &isJpeg, &stem)) {
    // Each side is rounded on its own, so the proportions can change: 600x400 becomes 512x512.
    const int width = NearestPowerOfTwo(image->width, kMaxSide);
    const int height = NearestPowerOfTwo(image->height, kMaxSide);
    const RgbaImage sized = ResizeImage(*image, width, height);
    // Asked of the resized pixels, as those are what is written; JPEG has no alpha channel to hold
    // them.
    const bool alpha = sized.hasAlpha();
    // A photograph stays a JPEG; everything else, and anything with alpha, becomes a Targa.
    const bool jpeg = isJpeg && !alpha;
    const std::string name = uniqueName(stem, jpeg ? ".jpg" : ".tga");
    const std::filesystem::path path = outputDir_ / name;
    std::error_code error;
    // The error is not examined here, because a folder that could not be made shows up as a failed
    // write below.
    std::filesystem::create_directories(path.parent_path(), error);
    const int written = jpeg ? stbi_write_jpg(path.c_str(), width, height, kChannels, sized.pixels.data(), kJpegQuality)
                             : stbi_write_tga(path.c_str(), width, height, kChannels, sized.pixels.data());
    if (written) {
      // Recorded only after a successful write, so a failed one leaves its name free.
      written_.push_back(name);
      result = Converted{name, alpha};
      report_.carried("texture \"" + reference + "\" " + std::to_string(image->width) + "x" +
                      std::to_string(image->height) + " -> " + name + " " + std::to_string(width) + "x" +
                      std::to_string(height));
    } else {
      report_.dropped("texture \"" + reference + "\": cannot write " + path.string());
    }
  }
  done_[reference] = result;
  return result;
}

std::vector<std::string> TextureConverter::writtenFiles() const { return written_; }
