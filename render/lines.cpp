// Anti-aliased lines (two pixels across the line share its coverage),
// depth-tested without writing depth, and the edges of meshes drawn with them.

#include <cmath>
#include <utility>
#include <vector>

#include "core/worker_pool.h"
#include "render/raster.h"

using namespace raster;

namespace {

// Moves an end lying beyond a bound onto it; the other coordinate and w
// follow along the segment.
inline void MoveTo(float bound, float& m, float& n, float& w, float om, float on, float ow) {
  const float t = (bound - m) / (om - m);
  n = n + t * (on - n);
  w = w + t * (ow - w);
  m = bound;
}

// One axis of the clip: false when both ends lie beyond the same bound.
inline bool ClipAxis(float lo, float hi, float& am, float& an, float& aw, float& bm, float& bn, float& bw) {
  if ((am < lo && bm < lo) || (am > hi && bm > hi)) return false;
  if (am < lo)
    MoveTo(lo, am, an, aw, bm, bn, bw);
  else if (am > hi)
    MoveTo(hi, am, an, aw, bm, bn, bw);
  if (bm < lo)
    MoveTo(lo, bm, bn, bw, am, an, aw);
  else if (bm > hi)
    MoveTo(hi, bm, bn, bw, am, an, aw);
  return true;
}

inline float Frac(float f) { return f - floorf(f); }

// The line's pixels on the rows Owns(y) accepts: every band of a frame drawn
// on several threads walks the whole line and writes its own rows.
template <class Owns>
void DrawLineOn(CRenderDevice& device, float x0, float y0, float x1, float y1, uint32_t z0, uint32_t z1,
                uint32_t colour, Owns owns) {
  uint32_t* frame = device.frame().pixels;
  uint32_t* zbuf = device.depth();
  const int width = device.width, height = device.height;
  z0 += z0 >> 8;  // 0.32, a little towards the viewer
  z1 += z1 >> 8;
  const bool yMajor = fabsf(y1 - y0) >= fabsf(x1 - x0);
  // (major, minor) coordinates of the ends.
  float m0 = yMajor ? y0 : x0, n0 = yMajor ? x0 : y0;
  float m1 = yMajor ? y1 : x1, n1 = yMajor ? x1 : y1;
  if (m1 < m0) {
    std::swap(m0, m1);
    std::swap(n0, n1);
    std::swap(z0, z1);
  }
  float length = m1 - m0;
  if (length < 1.0f) length = 1.0f;
  const float g = (n1 - n0) / length;
  const int32_t dz =
      TruncOrIndefinite(static_cast<float>(static_cast<int64_t>(z1) - static_cast<int64_t>(z0)) / length);

  // Pixels outside the frame are skipped; the clipped callers never make any.
  auto plot = [&](int major, int minor, uint32_t weight, uint32_t z, bool endPoint) {
    const int x = yMajor ? minor : major, y = yMajor ? major : minor;
    if (x < 0 || x >= width || y < 0 || y >= height || !owns(y)) return;
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    const bool pass = endPoint ? z > zbuf[i] : static_cast<int32_t>(z) > static_cast<int32_t>(zbuf[i]);
    if (pass) frame[i] = pixel::MixEach(colour, frame[i], weight, pixel::kChannelMax - weight);
  };

  // First end.
  const float mEnd0 = floorf(m0 + 0.5f);
  const float nEnd0 = n0 + g * (mEnd0 - m0);
  const float gap0 = 1.0f - Frac(m0 + 0.5f);
  {
    const int mi = static_cast<int>(mEnd0), ni = static_cast<int>(floorf(nEnd0));
    const float f = Frac(nEnd0);
    plot(mi, ni, static_cast<uint32_t>(static_cast<int>((1.0f - f) * gap0 * 255.0f)), z0, true);
    plot(mi, ni + 1, static_cast<uint32_t>(static_cast<int>(f * gap0 * 255.0f)), z0, true);
  }
  // Second end.
  const float mEnd1 = floorf(m1 + 0.5f);
  const float nEnd1 = n1 + g * (mEnd1 - m1);
  const float gap1 = Frac(m1 - 0.5f);
  {
    const int mi = static_cast<int>(mEnd1), ni = static_cast<int>(floorf(nEnd1));
    const float f = Frac(nEnd1);
    plot(mi, ni, static_cast<uint32_t>(static_cast<int>((1.0f - f) * gap1 * 255.0f)), z1, true);
    plot(mi, ni + 1, static_cast<uint32_t>(static_cast<int>(f * gap1 * 255.0f)), z1, true);
  }

  // Between the ends.
  const int first = static_cast<int>(mEnd0) + 1, last = static_cast<int>(mEnd1) - 1;
  if (first > last) return;
  uint32_t z = z0 + static_cast<uint32_t>(dz);
  const float n = nEnd0 + g;
  if (yMajor) {
    int32_t pos = TruncOrIndefinite(n * 65536.0f);  // 16.16 column
    const int32_t step = TruncOrIndefinite(g * 65536.0f);
    for (int m = first; m <= last; ++m, pos = WrapAdd(pos, step), z += static_cast<uint32_t>(dz)) {
      const uint32_t h = (static_cast<uint32_t>(pos) >> 8) & 0xFF;
      const int column = pos >> 16;
      plot(m, column, 255 - h, z, false);
      plot(m, column + 1, h, z, false);
    }
  } else {
    int row = static_cast<int>(floorf(n));
    int32_t fraction = TruncOrIndefinite(Frac(n) * 16777216.0f);  // 0.24 inside the row
    const int32_t step = TruncOrIndefinite(g * 16777216.0f);
    for (int m = first; m <= last; ++m, z += static_cast<uint32_t>(dz)) {
      const uint32_t h = static_cast<uint32_t>(fraction) >> 16;
      plot(m, row, 255 - h, z, false);
      plot(m, row + 1, h, z, false);
      fraction += step;
      if (fraction >= 0xFF0000) {
        ++row;
        fraction -= 0xFF0000;
      } else if (fraction < 0) {
        --row;
        fraction += 0xFF0000;
      }
    }
  }
}

struct EveryRow {
  bool operator()(int) const { return true; }
};

}  // namespace

void CRenderDevice::drawLine(float x0, float y0, float x1, float y1, uint32_t z0, uint32_t z1, uint32_t colour) {
  if (!drawable()) return;
  DrawLineOn(*this, x0, y0, x1, y1, z0, z1, colour, EveryRow());
}

bool CRenderDevice::clipSegment(LinePoint& a, LinePoint& b) const {
  if (!ClipAxis(1.0f, static_cast<float>(width - 2), a.x, a.y, a.w, b.x, b.y, b.w)) return false;
  if (!ClipAxis(1.0f, static_cast<float>(height - 2), a.y, a.x, a.w, b.y, b.x, b.w)) return false;
  // An end at NaN passes every bound, and one at infinity is moved onto a
  // bound as NaN: such a segment has no pixels to draw.
  return !std::isnan(a.x) && !std::isnan(a.y) && !std::isnan(b.x) && !std::isnan(b.y);
}

uint32_t CRenderDevice::lineColour() const {
  auto channel = [](float f) -> uint32_t {
    if (!(f > 0.0f)) return 0;  // negative or NaN
    return f >= 255.0f ? 255u : static_cast<uint32_t>(f);
  };
  return (channel(material.diffuse[3]) << 24) | (channel(material.diffuse[0]) << 16) |
         (channel(material.diffuse[1]) << 8) | channel(material.diffuse[2]);
}

void CRenderDevice::drawMeshEdges(RenderVertex* vertices, int vertexCount, const RenderFace* faces,
                                  const RenderFaceEdges* edges, int faceCount) {
  if (vertexCount <= 0) return;
  // Which vertices lie behind the camera, kept apart from their camera z:
  // that z becomes 0.0001 once seen, and a later edge through the same
  // vertex must still be skipped.
  std::vector<uint8_t>& behind = rasterScratch().outcode;
  if (behind.size() < static_cast<size_t>(vertexCount)) behind.resize(static_cast<size_t>(vertexCount));
  for (int i = 0; i < vertexCount; ++i) {
    const CVector3 c = TransformPoint(CVector3(vertices[i].x, vertices[i].y, vertices[i].z), viewMatrix);
    vertices[i].cx = c.x;
    vertices[i].cy = c.y;
    vertices[i].cz = c.z;
    behind[static_cast<size_t>(i)] = c.z <= 0.0f;
  }
  const uint32_t colour = lineColour();
  raster::BandedRuns* runs = bandedRuns();
  const float cx = static_cast<float>(centreX), cy = static_cast<float>(centreY);
  auto project = [&](int index, LinePoint& p) {
    RenderVertex& v = vertices[index];
    if (behind[static_cast<size_t>(index)]) {
      v.cz = 0.0001f;
      return false;
    }
    p.w = 1.0f / v.cz;
    p.x = focalX * v.cx * p.w + cx;
    p.y = cy - focalY * v.cy * p.w;
    return true;
  };
  for (int f = 0; f < faceCount; ++f) {
    const RenderFace& face = faces[f];
    if (face.a >= vertexCount || face.b >= vertexCount || face.c >= vertexCount) continue;
    const int index[3] = {face.a, face.b, face.c};
    RenderVertex* corner[3] = {&vertices[face.a], &vertices[face.b], &vertices[face.c]};
    if (cullBackFaces) {
      const CVector3 p(corner[0]->cx, corner[0]->cy, corner[0]->cz);
      const CVector3 q(corner[1]->cx, corner[1]->cy, corner[1]->cz);
      const CVector3 r(corner[2]->cx, corner[2]->cy, corner[2]->cz);
      if (!(Dot(p, Cross(q - p, r - p)) < 0.0f)) continue;
    }
    for (int e = 0; e < 3; ++e) {
      RenderEdge* edge = edges[f].edge[e];
      if (!edge || edge->drawn) continue;
      LinePoint a{}, b{};
      const bool va = project(index[e], a);
      const bool vb = project(index[(e + 1) % 3], b);
      if (!va || !vb) continue;
      if (!clipSegment(a, b)) continue;
      const uint32_t za = static_cast<uint32_t>(RoundNearestWrapped(a.w * 4294967296.0f));
      const uint32_t zb = static_cast<uint32_t>(RoundNearestWrapped(b.w * 4294967296.0f));
      if (runs) {
        runs->lines.insert(runs->lines.end(), {a.x, a.y, b.x, b.y});
        runs->lineDepths.insert(runs->lineDepths.end(), {za, zb});
      } else {
        drawLine(a.x, a.y, b.x, b.y, za, zb, colour);
      }
      edge->drawn = 1;
    }
  }
  if (runs) drawBandedLines(*runs, colour);
}

// The mesh's lines on every band at once, each band writing its own rows.
void CRenderDevice::drawBandedLines(raster::BandedRuns& runs, uint32_t colour) {
  const size_t lines = runs.lineDepths.size() / 2;
  if (lines > 0 && drawable()) {
    auto drawAll = [&](auto owns) {
      for (size_t i = 0; i < lines; ++i) {
        const float* p = &runs.lines[4 * i];
        DrawLineOn(*this, p[0], p[1], p[2], p[3], runs.lineDepths[2 * i], runs.lineDepths[2 * i + 1], colour, owns);
      }
    };
    if (lines < kThreadedLines) {
      drawAll(EveryRow());
    } else {
      const uint16_t* bandOfRow = runs.bandOfRow.data();
      workers::RunParts(runs.bands,
                        [&](int band) { drawAll([bandOfRow, band](int y) { return bandOfRow[y] == band; }); });
    }
  }
  runs.lines.clear();
  runs.lineDepths.clear();
}
