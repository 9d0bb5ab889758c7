#include "surface/image_format.h"

#include <png.h>
#include <strings.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "core/archive_stream.h"

namespace {

bool EqualsNoCase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The size the loader allocates, when it allocates one at all.
bool AcceptSize(uint32_t width, uint32_t height, uint64_t maxPixels, ImageSize* size) {
  const uint64_t count = uint64_t{width} * height;
  if (count == 0 || count > maxPixels) return false;
  size->width = width;
  size->height = height;
  return true;
}

// The 18-byte header and the identification field after it, both whole, as
// the loader needs them.
bool ReadTargaSize(FILE* file, ImageSize* size) {
  uint8_t header[kTgaHeaderSize];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  if (header[1] != 0 || (header[2] != kTgaTrueColour && header[2] != kTgaRunLength)) return false;
  uint8_t identification[UINT8_MAX];
  if (std::fread(identification, 1, header[0], file) != header[0]) return false;
  const uint32_t width = header[12] | (header[13] << 8);
  const uint32_t height = header[14] | (header[15] << 8);
  return AcceptSize(width, height, kMaxPicturePixels, size);
}

// The libraries' errors jump back here; their warnings are the loader's to
// report. The functions that call them hold nothing with a destructor, so
// the jump skips no C++ object.
struct JpegQuietErrors {
  jpeg_error_mgr base;
  jmp_buf escape;
};

void JpegEscape(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegQuietErrors*>(info->err)->escape, 1); }

void JpegSilence(j_common_ptr, int) {}

bool ReadJpegSize(FILE* file, ImageSize* size) {
  jpeg_decompress_struct info;
  JpegQuietErrors errors;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JpegEscape;
  errors.base.emit_message = JpegSilence;
  // Volatile: the jump back must not find a stale register copy.
  volatile bool created = false;
  bool read = false;
  if (setjmp(errors.escape) == 0) {
    jpeg_create_decompress(&info);
    created = true;
    jpeg_stdio_src(&info, file);
    read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  }
  const uint32_t width = read ? info.image_width : 0;
  const uint32_t height = read ? info.image_height : 0;
  if (created) jpeg_destroy_decompress(&info);
  return read && AcceptSize(width, height, kMaxPicturePixels, size);
}

[[noreturn]] void PngEscape(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngSilence(png_structp, png_const_charp) {}

// The signature and the chunks before the pixels, IHDR first.
bool ReadPngSize(FILE* file, ImageSize* size) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngEscape, PngSilence);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool read = false;
  png_uint_32 width = 0, height = 0;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    read = true;
  }
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  return read && AcceptSize(width, height, kMaxPicturePixels, size);
}

}  // namespace

ImageFormat ImageFormatOf(const char* path) {
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot) return ImageFormat::kNoExtension;
  if (EqualsNoCase(dot, ".jpg") || EqualsNoCase(dot, ".jpeg")) return ImageFormat::kJpeg;
  if (EqualsNoCase(dot, ".tga")) return ImageFormat::kTarga;
  if (EqualsNoCase(dot, ".png")) return ImageFormat::kPng;
  return ImageFormat::kUnsupported;
}

bool ReadImageSize(const char* path, ImageSize* size) {
  const ImageFormat format = ImageFormatOf(path);
  if (format != ImageFormat::kTarga && format != ImageFormat::kJpeg && format != ImageFormat::kPng) return false;
  ResourceFile file = OpenResourceFile(path);
  if (!file) return false;
  switch (format) {
    case ImageFormat::kTarga:
      return ReadTargaSize(file.get(), size);
    case ImageFormat::kJpeg:
      return ReadJpegSize(file.get(), size);
    default:
      return ReadPngSize(file.get(), size);
  }
}
