#pragma once

class TKSurface;

// Loads a PNG file (any colour type and depth, interlaced or not) into the
// surface as 0xAARRGGBB: palette and grey pictures are expanded, 16-bit
// channels scaled to 8 bits, and pictures without alpha made opaque. The
// bytes come from the plain file or the resource archive; the surface keeps
// its picture unless the whole file decodes. 0 = loaded, 1 = failed (logged).
int LoadPng(TKSurface& surface, const char* path);
