#include "render/texture.h"

#include <algorithm>
#include <cstring>
#include <utility>

CTexture::CTexture(int width, int height) {
  Create(width, height);
  MakePowerOfTwo();
  Fill(0);
  BuildGuardRow();
}

int CTexture::Load(const char* path) {
  const int result = TKSurface::Load(path);
  MakePowerOfTwo();
  BuildGuardRow();
  return result;
}

void CTexture::MakePowerOfTwo() {
  int ew = 0, eh = 0;
  uint32_t mw = 0, mh = 0;
  const bool powerW = IsPowerOfTwo(static_cast<uint32_t>(width), &ew, &mw);
  const bool powerH = IsPowerOfTwo(static_cast<uint32_t>(height), &eh, &mh);
  if (!powerW || !powerH) {
    // Any other size, however close, goes to 256 x 256.
    Resize(256, 256);
    IsPowerOfTwo(static_cast<uint32_t>(width), &ew, &mw);
    IsPowerOfTwo(static_cast<uint32_t>(height), &eh, &mh);
  }
  maskU = static_cast<int32_t>(mw);
  maskV = static_cast<int32_t>(mh);
  log2W = ew;
  log2H = eh;
}

void CTexture::BuildGuardRow() {
  if (width <= 0 || height <= 0) return;
  const size_t w = static_cast<size_t>(width);
  const size_t image = w * static_cast<size_t>(height);
  std::vector<uint32_t> block(image + w + 1, 0);
  if (pixels) {
    std::memcpy(block.data(), pixels, image * sizeof(uint32_t));
    std::memcpy(block.data() + image, block.data() + image - w, w * sizeof(uint32_t));
  }
  block[image + w] = block[image + w - 1];
  AdoptPixels(std::move(block), width, height);
  guardPixels_ = pixels;
  guardWidth_ = width;
  guardHeight_ = height;
}

bool CTexture::HasGuardRow() const {
  return pixels && pixels == guardPixels_ && width == guardWidth_ && height == guardHeight_;
}

int CBumpTexture::Load(const char* path) {
  const int result = CTexture::Load(path);
  BuildDeltaTable();
  return result;
}

void CBumpTexture::BuildDeltaTable() {
  deltas.clear();
  if (width <= 0 || height <= 0 || !pixels) return;
  // The deltas of the last row read the guard row.
  if (!HasGuardRow()) BuildGuardRow();
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  deltas.assign((h + 1) * w + 1, BumpDelta{0, 0});
  // blue(x + 1, y) of the last column is the first pixel of the next row;
  // the row after the last is the guard row.
  auto blue = [this](size_t index) { return static_cast<int>(pixels[index] & 0xFF); };
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      const size_t i = y * w + x;
      deltas[i].dc = static_cast<int16_t>(blue(i + w) - blue(i));
      deltas[i].dr = static_cast<int16_t>(blue(i) - blue(i + 1));
    }
  }
  // The ranges overlap by one entry: copy as memmove does, so the extra
  // entry receives the guard row's first entry as it was before the copy.
  std::memmove(&deltas[h * w], &deltas[(h - 1) * w], (w + 1) * sizeof(BumpDelta));
  deltas[h * w] = BumpDelta{0, 0};
}
