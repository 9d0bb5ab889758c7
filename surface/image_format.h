#pragma once

#include <cstdint>

// What an image file is before it is loaded: its format, told by its name,
// and its size, read from its header alone.

enum class ImageFormat { kNoExtension, kUnsupported, kTarga, kJpeg, kPng };

// By the text after the last ".", compared without regard to case: ".tga",
// ".jpg" or ".jpeg", ".png".
ImageFormat ImageFormatOf(const char* path);

// Larger pictures are refused by their loaders rather than allocated (256 MB
// of pixels, far beyond any demo's picture): a small run-length or
// compressed file can claim this many.
inline constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 26;

// The Targa header's size and the image types the loader takes: true colour,
// uncompressed or run-length.
inline constexpr int kTgaHeaderSize = 18;
inline constexpr int kTgaTrueColour = 2;
inline constexpr int kTgaRunLength = 10;

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The size TKSurface::Load will give the picture, found as the loader finds
// the file (plain file, then the resource archive) and read from the header
// alone, before any pixel is allocated. False, logging nothing, when the
// file cannot be opened, its header cannot be read, or the loader would
// refuse the picture without allocating it (no pixels, too many pixels):
// the loader reports those itself.
bool ReadImageSize(const char* path, ImageSize* size);
