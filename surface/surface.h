#pragma once

#include <cstdint>
#include <vector>

// Running channel sums of the box blurs, one record per column.
struct ColumnSum {
  int32_t blue, green, red, alpha;
};

// The engine's image: width x height words 0xAARRGGBB, rows top to bottom,
// pitch equal to the width. Every pixel operation treats the four bytes as
// independent 8-bit channels, alpha included, unless it says otherwise.
class TKSurface {
 public:
  TKSurface() = default;
  TKSurface(int width, int height);
  TKSurface(const TKSurface&) = delete;
  TKSurface& operator=(const TKSurface&) = delete;
  virtual ~TKSurface();

  // 0 = loaded, 1 = failed (messages logged). Chooses the reader by extension.
  virtual int Load(const char* path);

  // --- storage --------------------------------------------------------------
  // Allocates pixels and the blur working buffers for width x height.
  void Create(int width, int height);
  // Points the pixels at memory owned by someone else (the display's back
  // buffer); the surface keeps its own block for RestoreOwnPixels.
  void SetExternalPixels(uint32_t* pixels);
  void RestoreOwnPixels();
  // Replaces the owned pixel block (which may be larger than width x height)
  // and the size; the pixels then point at the new block.
  void AdoptPixels(std::vector<uint32_t> block, int width, int height);

  uint32_t* Pixels() const { return pixels; }
  int Width() const { return width; }
  int Height() const { return height; }
  int PixelCount() const { return width * height; }

  // --- whole-picture operations ----------------------------------------------
  void Fill(uint32_t value);
  void Resize(int newWidth, int newHeight);
  void CopyFrom(const TKSurface& source);
  void BuildRadialTable();

  // --- whole-surface blends (source of the same size) --------------------------
  void Add(const TKSurface& source);
  void Sub(const TKSurface& source);
  void Mix(const TKSurface& source, uint32_t factor);
  void AddScaled(const TKSurface& source, uint32_t factor);
  void SubScaled(const TKSurface& source, uint32_t factor);
  void AlphaBlend(const TKSurface& source);

  // --- clipped blits of a pixel block (w is also its pitch) ---------------------
  void Blit(const uint32_t* source, int w, int h, int x, int y);
  void BlitAdd(const uint32_t* source, int w, int h, int x, int y);
  void BlitSub(const uint32_t* source, int w, int h, int x, int y);
  void BlitMix(const uint32_t* source, int w, int h, int x, int y, uint32_t factor);
  void BlitAddScaled(const uint32_t* source, int w, int h, int x, int y, uint32_t factor);
  void BlitSubScaled(const uint32_t* source, int w, int h, int x, int y, uint32_t factor);
  void BlitAlpha(const uint32_t* source, int w, int h, int x, int y);

  // --- scaled blits, centred at (cx, cy) -------------------------------------
  void Stretch(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy);
  void StretchAdd(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy);
  void StretchSub(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy);
  void StretchMix(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy, uint32_t factor);
  void StretchAddScaled(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy,
                        uint32_t factor);
  void StretchSubScaled(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy,
                        uint32_t factor);
  void StretchAlpha(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy);
  // Bilinear variants read one row and one pixel past the block (CTexture keeps them).
  void StretchBilinear(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy);
  void StretchBilinearAdd(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy);
  void StretchBilinearSub(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy);
  void StretchBilinearMix(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy,
                          uint32_t factor);
  void StretchBilinearAddScaled(const uint32_t* source, int srcW, int srcH, float cx, float cy, float sx, float sy,
                                uint32_t factor);

  // --- post-processing ----------------------------------------------------------
  void BlurH(uint32_t radius);
  void BlurV(uint32_t radius);
  void BoxBlur(uint32_t radius);
  void RadialBlur(uint32_t blurWeight, uint32_t selfWeight, uint32_t centreX, uint32_t centreY);
  void Intensify(uint32_t level);
  void Darken(uint32_t level);
  void Invert();
  void FadeTo(uint32_t level, uint32_t colour);

  // --- image files ----------------------------------------------------------------
  int LoadTga(const char* path);
  int LoadJpeg(const char* path);

  // Fields in their documented order; the blur and radial code use them directly.
  uint32_t* copyBuffer = nullptr;   // width*height words, vertical blur row copies
  ColumnSum* columnSums = nullptr;  // width records, box blur sums / row copy
  uint32_t* radialTable = nullptr;  // width*height words, v | (v << 16)
  uint32_t* pixels = nullptr;       // 0xAARRGGBB
  int width = 0;
  int height = 0;

 private:
  std::vector<uint32_t> ownPixels_;
  std::vector<uint32_t> copyStorage_;
  std::vector<ColumnSum> columnStorage_;
  std::vector<uint32_t> radialStorage_;
};

// n is a power of two: exponent = log2 n; mask = n - 1 in every case.
bool IsPowerOfTwo(uint32_t n, int* exponent, uint32_t* mask);
