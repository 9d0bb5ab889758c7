#pragma once

#include <string>

#include <cstdint>

#include "effects/grid.h"
#include "surface/bilinear_rows.h"

class CTexture;
class TKSurface;

// The grid drawn in software: nearest or bilinear sampling, black outside
// the texture or wrapped, replacing the destination or adding to it.
class CGridSoft : public CGrid {
 public:
  CGridSoft() = default;
  ~CGridSoft() override;

  // Stores the texture (not owned) and derives the masks from the configured
  // texture size. Warns when the texture's size differs from it or when it is
  // not a power of two; drawing goes on either way. A texture smaller than
  // the configured size is sampled with its own size instead, so no sample
  // falls outside its pixels.
  void SetTexture(CTexture* texture);
  // What the warnings name as the texture's origin, e.g. `FXGridNoise, "h.tga"`.
  // Each warning is shown once in the grid's life (so once per loaded demo).
  void SetTextureSource(std::string source) { source_ = std::move(source); }

  // d = s, black (0) outside the texture.
  void Draw(TKSurface& destination);
  // d = s, the texture wraps.
  void DrawTiled(TKSurface& destination) override;
  void DrawBilinear(TKSurface& destination);
  void DrawBilinearTiled(TKSurface& destination);
  // d = sat(s + ((d * m) >> 8)) per channel; outside the texture s = 0.
  void DrawAdd(TKSurface& destination, uint32_t m);
  void DrawAddTiled(TKSurface& destination, uint32_t m);
  void DrawBilinearAdd(TKSurface& destination, uint32_t m);
  void DrawBilinearAddTiled(TKSurface& destination, uint32_t m);

  CTexture* texture = nullptr;  // not owned
  uint32_t widthMask = 0;       // textureWidth - 1
  uint32_t heightMask = 0;      // textureHeight - 1
  int widthBits = 0;            // log2 textureWidth
  int heightBits = 0;           // log2 textureHeight

 private:
  struct Texels;
  Texels MakeTexels() const;
  // rows(pixels, pitch, columns, lines, count) draws count rows of a cell,
  // row r along lines[r] (at most kCellLinesAtOnce rows a call).
  static constexpr int kCellLinesAtOnce = 32;
  template <class Rows>
  void DrawCells(TKSurface& destination, Rows rows);
  // The cells of row i of the grid.
  template <class Rows>
  void DrawCellRow(TKSurface& destination, Rows& drawRows, int i, int stride, bilinear::Line* lines);
  // How a draw reads the texture: wrapped or black outside, nearest or
  // bilinear.
  enum class Wrapping { kBlackOutside, kTiled };
  enum class Filtering { kNearest, kBilinear };
  template <Wrapping kWrapping, Filtering kFiltering, class Combine>
  void DrawSampled(TKSurface& destination, Combine combine);

  // The pitch of the texture rows that the samples read (textureWidth, or
  // the texture's own width when it is smaller than configured).
  int pitch_ = 0;
  std::string source_;
  bool sizeWarned_ = false;
  bool powerWarned_ = false;
  bool drawable_ = false;
};
