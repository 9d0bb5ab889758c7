// Image files into surfaces: Targa (types 2 and 10), JPEG and PNG (png_load.cpp).
// The readers take their bytes from the plain file or from the resource archive, decode
// into a buffer of their own and only replace the surface's picture once the
// file has been decoded, so a failed load leaves the surface as it was.

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "core/archive_stream.h"
#include "core/error_log.h"
#include "surface/image_format.h"
#include "surface/png_load.h"
#include "surface/surface.h"

namespace {

struct StreamCloser {
  void operator()(CStream* stream) const {
    stream->Close();
    delete stream;
  }
};
using OpenStream = std::unique_ptr<CStream, StreamCloser>;

OpenStream OpenImage(const char* path) { return OpenStream(OpenResourceStream(path).release()); }

// --- Targa -------------------------------------------------------------------------

// Decodes the pixel data that follows the header and identification field
// into `out`, as far as the data goes: a file that ends early leaves the
// pixels after its last whole one as `out` had them. The number of pixels
// stored.
uint64_t DecodeTga(const uint8_t* data, size_t size, int imageType, int width, int height, int bytesPerPixel,
                   bool topDown, std::vector<uint32_t>& out) {
  size_t pos = 0;
  uint64_t stored = 0;
  auto readPixel = [&](uint32_t& pixel) {
    if (size - pos < static_cast<size_t>(bytesPerPixel)) return false;
    const uint8_t* p = data + pos;
    const uint32_t alpha = bytesPerPixel == 4 ? p[3] : 255u;
    pixel = (alpha << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    pos += static_cast<size_t>(bytesPerPixel);
    return true;
  };
  for (int i = 0; i < height; ++i) {
    const int row = topDown ? i : height - 1 - i;
    uint32_t* line = out.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
    if (imageType == kTgaTrueColour) {
      for (int x = 0; x < width; ++x, ++stored)
        if (!readPixel(line[x])) return stored;
      continue;
    }
    int column = 0;
    while (column < width) {
      if (pos >= size) return stored;
      const uint8_t header = data[pos++];
      const int count = (header & 0x7F) + 1;
      // A packet running past the row's end is cut at the row's end: its
      // extra pixels are consumed but stored nowhere.
      const int kept = count < width - column ? count : width - column;
      if (header & 0x80) {
        uint32_t pixel;
        if (!readPixel(pixel)) return stored;
        for (int k = 0; k < kept; ++k) line[column + k] = pixel;
        stored += static_cast<uint64_t>(kept);
      } else {
        for (int k = 0; k < count; ++k) {
          uint32_t pixel;
          if (!readPixel(pixel)) return stored;
          if (k < kept) {
            line[column + k] = pixel;
            ++stored;
          }
        }
      }
      column += count;
    }
  }
  return stored;
}

// --- JPEG ----------------------------------------------------------------------------

// The library's fatal errors come back here instead of ending the program.
// Its warnings (stray bytes before a marker, a missing end of image) are
// about damage it decodes past, as its own handler lets it: the first one of
// an image is reported and decoding goes on.
struct JpegErrorManager {
  jpeg_error_mgr base;
  jmp_buf escape;
  char message[JMSG_LENGTH_MAX];
  const char* path;
};

void JpegErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  manager->base.format_message(info, manager->message);
  std::longjmp(manager->escape, 1);
}

constexpr int kJpegWarningLevel = -1;

void JpegEmitMessage(j_common_ptr info, int level) {
  if (level != kJpegWarningLevel) return;  // trace messages
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  if (manager->base.num_warnings++ > 0) return;
  char text[JMSG_LENGTH_MAX];
  manager->base.format_message(info, text);
  std::fprintf(stderr, "TKSurface : %s is damaged (%s), decoding it anyway\n", manager->path, text);
}

// One decompression. Each step below has its own setjmp and holds nothing
// with a destructor, so the library's jump back skips no C++ object.
struct JpegDecoder {
  jpeg_decompress_struct info;
  JpegErrorManager manager;
  bool created;
};

// Creates the decompressor over the file, reads the header and starts
// decompression with RGB output (greyscale files are expanded by the library).
bool JpegStart(JpegDecoder& decoder, FILE* file, const char* path) {
  std::memset(&decoder.info, 0, sizeof decoder.info);
  decoder.info.err = jpeg_std_error(&decoder.manager.base);
  decoder.manager.base.error_exit = JpegErrorExit;
  decoder.manager.base.emit_message = JpegEmitMessage;
  decoder.manager.message[0] = '\0';
  decoder.manager.path = path;
  decoder.created = false;
  if (setjmp(decoder.manager.escape)) return false;
  jpeg_create_decompress(&decoder.info);
  decoder.created = true;
  jpeg_stdio_src(&decoder.info, file);
  jpeg_read_header(&decoder.info, TRUE);
  decoder.info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&decoder.info);
  return true;
}

// Reads every scanline through `row` (width * 3 bytes) into `pixels`.
bool JpegReadAll(JpegDecoder& decoder, uint32_t* pixels, uint8_t* row) {
  if (setjmp(decoder.manager.escape)) return false;
  jpeg_decompress_struct& info = decoder.info;
  const uint32_t width = info.output_width;
  while (info.output_scanline < info.output_height) {
    const uint32_t y = info.output_scanline;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) continue;
    uint32_t* line = pixels + static_cast<size_t>(y) * width;
    const uint8_t* rgb = row;
    // Alpha stays 0 for every pixel of a JPEG image.
    for (uint32_t x = 0; x < width; ++x, rgb += 3)
      line[x] = (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
  }
  jpeg_finish_decompress(&info);
  return true;
}

void JpegDestroy(JpegDecoder& decoder) {
  if (decoder.created) jpeg_destroy_decompress(&decoder.info);
  decoder.created = false;
}

}  // namespace

int TKSurface::Load(const char* path) {
  switch (ImageFormatOf(path)) {
    case ImageFormat::kNoExtension:
      AddError(0, FormatText("TKSurface : Cannot determinate format of : %s", path ? path : ""));
      return 1;
    case ImageFormat::kJpeg:
      return LoadJpeg(path);
    case ImageFormat::kTarga:
      return LoadTga(path);
    case ImageFormat::kPng:
      return LoadPng(*this, path);
    case ImageFormat::kUnsupported:
      break;
  }
  AddError(0, FormatText("TKSurface : Format of : %s is unsupported", path));
  return 1;
}

int TKSurface::LoadTga(const char* path) {
  OpenStream stream = OpenImage(path);
  if (!stream) {
    AddError(0, FormatText("TKSurface : Cannot open %s", path));
    return 1;
  }
  FILE* file = stream->GetFile();
  uint8_t header[kTgaHeaderSize];
  if (!file || std::fread(header, 1, sizeof header, file) != sizeof header) {
    AddError(0, FormatText("TKSurface : Cannot read %s", path));
    return 1;
  }
  const int imageType = header[2];
  if (header[1] != 0 || (imageType != kTgaTrueColour && imageType != kTgaRunLength)) {
    AddError(0, FormatText("TKSurface :  %s is a non-32bits Targa", path));
    return 1;
  }
  const int newWidth = header[12] | (header[13] << 8);
  const int newHeight = header[14] | (header[15] << 8);
  const int bytesPerPixel = header[16] == 32 ? 4 : 3;
  const bool topDown = (header[17] & 0x20) != 0;

  // Everything after the header and identification field, read at once.
  // The header itself must be whole; the pixels may end early.
  const long start = kTgaHeaderSize + header[0];
  if (stream->Length() < static_cast<uint32_t>(start)) {
    AddError(0, FormatText("TKSurface : Cannot read %s", path));
    return 1;
  }
  const size_t available = stream->Length() - static_cast<uint32_t>(start);
  std::vector<uint8_t> body(available);
  if (std::fseek(file, start, SEEK_SET) != 0 ||
      (available && std::fread(body.data(), 1, available, file) != available)) {
    AddError(0, FormatText("TKSurface : Cannot read %s", path));
    return 1;
  }
  const uint64_t count = static_cast<uint64_t>(newWidth) * static_cast<uint64_t>(newHeight);
  if (count == 0) {
    AddError(0, FormatText("TKSurface : Cannot read %s", path));
    return 1;
  }
  if (count > kMaxPicturePixels) {
    AddError(0, FormatText("TKSurface :  Cannot allocate memory for %s", path));
    return 1;
  }
  std::vector<uint32_t> picture;
  try {
    picture.assign(count, 0);
  } catch (const std::bad_alloc&) {
    AddError(0, FormatText("TKSurface :  Cannot allocate memory for %s", path));
    return 1;
  }
  // As other readers of the format do, a file whose pixels end early gives
  // what is there; the pixels it lacks stay 0.
  const uint64_t stored =
      DecodeTga(body.data(), body.size(), imageType, newWidth, newHeight, bytesPerPixel, topDown, picture);
  if (stored < count) {
    std::fprintf(stderr, "TKSurface : %s ends early: %llu of its %llu pixels are missing, left black\n", path,
                 static_cast<unsigned long long>(count - stored), static_cast<unsigned long long>(count));
  }
  AdoptPixels(std::move(picture), newWidth, newHeight);
  return 0;
}

int TKSurface::LoadJpeg(const char* path) {
  OpenStream stream = OpenImage(path);
  if (!stream) {
    AddError(0, FormatText("TKSurface : Cannot open %s", path));
    return 1;
  }
  FILE* file = stream->GetFile();
  if (!file) {
    AddError(0, FormatText("TKSurface : Cannot read the file %s", path));
    return 1;
  }
  JpegDecoder decoder;
  if (!JpegStart(decoder, file, path)) {
    AddError(0, FormatText("TKSurface : Cannot decode %s - %s", path, decoder.manager.message));
    JpegDestroy(decoder);
    return 1;
  }
  const uint32_t newWidth = decoder.info.output_width;
  const uint32_t newHeight = decoder.info.output_height;
  std::vector<uint32_t> picture;
  std::vector<uint8_t> row;
  const uint64_t count = static_cast<uint64_t>(newWidth) * newHeight;
  bool allocated = decoder.info.output_components == 3 && count <= kMaxPicturePixels;
  if (allocated) {
    try {
      picture.resize(count);
      row.resize(static_cast<size_t>(newWidth) * 3);
    } catch (const std::bad_alloc&) {
      allocated = false;
    }
  }
  if (!allocated) {
    AddError(0, FormatText("TKSurface : Cannot Allocate memory for %s", path));
    JpegDestroy(decoder);
    return 1;
  }
  if (!JpegReadAll(decoder, picture.data(), row.data())) {
    AddError(0, FormatText("TKSurface : Cannot decode %s - %s", path, decoder.manager.message));
    JpegDestroy(decoder);
    return 1;
  }
  JpegDestroy(decoder);
  AdoptPixels(std::move(picture), static_cast<int>(newWidth), static_cast<int>(newHeight));
  return 0;
}
