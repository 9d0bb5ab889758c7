/*
 * Encodes packed 32-bit pixels row by row through libpng. WritePngRgb checks the arguments and
 * owns the file, the libpng structs and the row buffer; Encode makes the writing calls and turns a
 * libpng error into false, so the cleanup after it runs either way.
 */
#include "surface/png_write.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

// libpng reports failures by longjmp; nothing with a destructor lives
// between the setjmp and the calls that can jump.
bool Encode(FILE* file, png_structp png, png_infop info, const uint32_t* pixels, int width, int height, int pitchWords,
            std::vector<png_byte>& row) {
  // Returns zero when first called; a libpng error in any call below lands here again with a
  // non-zero value.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Level 1 is zlib's fastest compression: larger files, same pixels.
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitchWords);
    for (int x = 0; x < width; ++x) {
      // The casts keep the low 8 bits, so 0x80FF4020 is stored as FF, 40, 20.
      row[3 * x] = static_cast<png_byte>(src[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WritePngRgb(const char* path, const uint32_t* pixels, int width, int height, int pitchWords) {
  if (!path || !pixels || width <= 0 || height <= 0 || pitchWords < width) return false;
  FileCloser out{std::fopen(path, "wb")};
  if (!out.file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  const bool ok = Encode(out.file, png, info, pixels, width, height, pitchWords, row);
  // The file is still open here; out closes it on return.
  png_destroy_write_struct(&png, &info);
  return ok;
}
