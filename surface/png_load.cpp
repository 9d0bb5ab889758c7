/*
 * Decodes a PNG through libpng into a temporary pixel vector and hands that to the surface only
 * once everything has succeeded. LoadPng opens the stream, PngStart reads the header and fixes the
 * output format, LoadPng then sizes the buffers from it, and PngReadAll fills them. The steps
 * share one PngReader, whose message carries the reason for a failure to the single error report
 * at the end.
 */
#include "surface/png_load.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "core/archive_stream.h"
#include "core/error_log.h"
#include "surface/image_format.h"
#include "surface/surface.h"

namespace {

constexpr size_t kMessageSize = 200;
constexpr png_byte kOpaque = 0xFF;
constexpr size_t kBytesPerPixel = 4;

// One decompression. The steps that call the library each have their own
// setjmp and hold nothing with a destructor, so the library's jump back on
// an error skips no C++ object.
struct PngReader {
  png_structp png;
  png_infop info;
  const char* path;
  bool warned;
  char message[kMessageSize];
};

// Copies the text, cut to 199 characters, before the jump leaves the library's frames. The jump
// lands in whichever of PngStart or PngReadAll is running, which then returns false.
[[noreturn]] void PngError(png_structp png, png_const_charp text) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(reader->message, sizeof reader->message, "%s", text);
  png_longjmp(png, 1);
}

// Warnings are about what the library reads past (an unknown colour
// profile, for instance): the first one of an image is reported.
void PngWarning(png_structp png, png_const_charp text) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  if (reader->warned) return;
  reader->warned = true;
  std::fprintf(stderr, "TKSurface : %s: %s\n", reader->path, text);
}

// Reads the header and asks for four bytes blue, green, red, alpha per pixel:
// little-endian 0xAARRGGBB words.
bool PngStart(PngReader& reader, FILE* file, png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_init_io(reader.png, file);
  png_read_info(reader.png, reader.info);
  // The conversions must be requested after the header is read and before png_read_update_info,
  // which works them into the row size checked below.
  png_set_expand(reader.png);
  png_set_scale_16(reader.png);
  png_set_gray_to_rgb(reader.png);
  png_set_add_alpha(reader.png, kOpaque, PNG_FILLER_AFTER);
  png_set_bgr(reader.png);
  png_set_interlace_handling(reader.png);
  png_read_update_info(reader.png, reader.info);
  *width = png_get_image_width(reader.png, reader.info);
  *height = png_get_image_height(reader.png, reader.info);
  // LoadPng spaces its row pointers width pixels apart, so a 100-pixel row must be exactly 400
  // bytes or the decoder would write across rows.
  if (png_get_rowbytes(reader.png, reader.info) != static_cast<size_t>(*width) * kBytesPerPixel) {
    std::snprintf(reader.message, sizeof reader.message, "unexpected row layout");
    return false;
  }
  return true;
}

bool PngReadAll(PngReader& reader, png_bytepp rows) {
  // Set again because PngStart has returned, and a jump into its dead frame would be undefined.
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_read_image(reader.png, rows);
  // Reads on to the end chunk, so an error after the last row still fails the load.
  png_read_end(reader.png, nullptr);
  return true;
}

}  // namespace

int LoadPng(TKSurface& surface, const char* path) {
  std::unique_ptr<CStream> stream = OpenResourceStream(path);
  if (!stream) {
    AddError(0, FormatText("TKSurface : Cannot open %s", path));
    return 1;
  }
  FILE* file = stream->GetFile();
  if (!file) {
    stream->Close();
    AddError(0, FormatText("TKSurface : Cannot read the file %s", path));
    return 1;
  }
  PngReader reader{};
  reader.path = path;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, PngError, PngWarning);
  reader.info = reader.png ? png_create_info_struct(reader.png) : nullptr;
  png_uint_32 width = 0, height = 0;
  std::vector<uint32_t> picture;
  std::vector<png_bytep> rows;
  bool ok = reader.info && PngStart(reader, file, &width, &height);
  // Widened first: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
  const uint64_t count = static_cast<uint64_t>(width) * height;
  if (ok && count > kMaxPicturePixels) {
    std::snprintf(reader.message, sizeof reader.message, "%ux%u pixels are too many", width, height);
    ok = false;
  }
  if (ok) {
    try {
      picture.resize(count);
      rows.resize(height);
    } catch (const std::bad_alloc&) {
      std::snprintf(reader.message, sizeof reader.message, "out of memory");
      ok = false;
    }
  }
  if (ok) {
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(picture.data() + size_t{y} * width);
    ok = PngReadAll(reader, rows.data());
  }
  // Runs on success and failure alike, before the stream that owns the file is closed.
  png_destroy_read_struct(reader.png ? &reader.png : nullptr, reader.info ? &reader.info : nullptr, nullptr);
  stream->Close();
  if (!ok) {
    AddError(0, FormatText("TKSurface : Cannot decode %s - %s", path, reader.message));
    return 1;
  }
  surface.AdoptPixels(std::move(picture), static_cast<int>(width), static_cast<int>(height));
  return 0;
}
