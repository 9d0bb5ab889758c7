#pragma once

#include <cstdint>

// Writes width x height 0xAARRGGBB pixels (rows pitchWords apart) as an
// 8-bit RGB PNG; alpha is dropped. False when the file cannot be written.
bool WritePngRgb(const char* path, const uint32_t* pixels, int width, int height, int pitchWords);
