/*
 * Draws triangles one pixel at a time with plain divisions and closed-form interpolation. Draw
 * takes vertices to camera space, orients and clips each face, projects it to fixed point and fans
 * the polygon into triangles. Triangle finds both edges at every row and passes the run to Span or
 * PerspIntSpan, while the float perspective family goes through TriangleFloat and PerspFloatSpan.
 * All paths write straight into t_.frame and t_.depth, so the order of faces matters: later pixels
 * are tested against and blended over earlier ones. The device supplies matrices, light, material
 * and textures, and c_ selects family, blend, filter and depth use.
 */
#include "tests/render/reference_raster.h"

#include <algorithm>
#include <utility>

namespace reference {

namespace {

// Families with one colour per face. Draw catches kSilhouette before asking, so the shade table
// lookup there is reached by kFlat and kTexFace alone.
bool HasFaceNormal(Family f) { return f == kFlat || f == kTexFace || f == kSilhouette; }

// Camera-space polygon clipped against the device's five planes, in order.
std::vector<ClipV> Clip(const CRenderDevice& d, std::vector<ClipV> poly) {
  // Each plane cuts the result of the one before. A convex polygon gains at most one vertex per
  // plane, so a triangle ends with eight at most.
  for (int plane = 0; plane < 5; ++plane) {
    if (poly.size() < 3) return {};
    const float* P = d.clipPlanes[plane];
    std::vector<float> e;
    bool any = false;
    for (const ClipV& v : poly) {
      e.push_back(P[0] * v.x + P[1] * v.y + P[2] * v.z + P[3]);
      // A NaN distance fails this comparison and so counts as outside.
      any = any || e.back() >= 0.0f;
    }
    if (!any) return {};
    std::vector<ClipV> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      if (e[i] >= 0.0f) out.push_back(poly[i]);
      if ((e[i] >= 0.0f) != (e[j] >= 0.0f)) {
        // The two ends lie on different sides, so the divisor is not zero: distances 3 and -1 give
        // t = 0.75. A vertex exactly on the plane counts as inside; where the outline leaves
        // there, t is 0 and the vertex is followed by a copy of itself.
        const float t = e[i] / (e[i] - e[j]);
        const ClipV& a = poly[i];
        const ClipV& b = poly[j];
        auto mix = [t](float p, float q) { return p + t * (q - p); };
        // Attributes are mixed linearly in camera space, before the divide by z, which keeps them
        // correct under perspective.
        out.push_back({mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z), mix(a.level, b.level), mix(a.u, b.u), mix(a.v, b.v),
                       mix(a.eu, b.eu), mix(a.ev, b.ev)});
      }
    }
    poly = std::move(out);
  }
  if (poly.size() < 3) return {};
  return poly;
}

// Closed-form edge: the value of a chain at a row.
struct Segment {
  int32_t x0, dx;
  int32_t v0[4], dv[4];
  int64_t firstRow;
};

int32_t EdgeSlope(int32_t delta, int64_t dy, int64_t height) {
  if (height > 1) return W32((static_cast<int64_t>(delta) * 65536) / dy);
  // One-row edges go through a truncated reciprocal, and the shift then rounds down where the
  // division above truncates toward zero, so the two forms can differ in the low bits. Delta 1.0
  // over dy 0.5: r = 32768, and 65536 * 32768 >> 14 = 131072, which is 2.0.
  const int64_t r = (int64_t{1} << 30) / dy;
  return W32((static_cast<int64_t>(delta) * r) >> 14);
}

// Values of a chain (list of vertex indices top..bottom) at a row; false when
// no segment holds the row.
bool ChainAt(const ScreenV* V, const std::vector<int>& chain, int nvals, int64_t row, int32_t* x, int32_t* vals) {
  // A chain has one or two segments, and the first one holding the row supplies the values.
  for (size_t s = 0; s + 1 < chain.size(); ++s) {
    const ScreenV& p = V[chain[s]];
    const ScreenV& q = V[chain[s + 1]];
    const int64_t cp = CeilRow(p.y), cq = CeilRow(q.y);
    // The interval is half open, so a row through the middle vertex belongs to the lower segment
    // alone. Segments without a row, horizontal ones included, drop out here, which keeps dy from
    // being 0 below.
    if (!(cp <= row && row < cq)) continue;
    const int64_t dy = static_cast<int64_t>(q.y) - p.y;
    // Distance from the vertex down to the segment's first row: y = 5.25 starts at row 6, so pre
    // is 0.75, or 49152.
    const int64_t pre = (cp << 16) - p.y;
    const int64_t k = row - cp;
    const int32_t dx = EdgeSlope(W32(static_cast<int64_t>(q.x) - p.x), dy, cq - cp);
    *x = W32(p.x + ((pre * dx) >> 16) + k * dx);
    for (int i = 0; i < nvals; ++i) {
      // Value 0 is the depth and the val entries follow it, the same order that Triangle uses for
      // its gradients.
      const int32_t pv = i == 0 ? p.z : p.val[i - 1];
      const int32_t qv = i == 0 ? q.z : q.val[i - 1];
      const int32_t dv = EdgeSlope(W32(static_cast<int64_t>(qv) - pv), dy, cq - cp);
      // Multiplying by the row count in 64 bits gives what repeated 32-bit stepping would reach,
      // without walking the rows.
      vals[i] = W32(pv + ((pre * dv) >> 16) + k * static_cast<int64_t>(dv));
    }
    return true;
  }
  return false;
}

// Change of f per pixel to the right, from the plane through the three vertices. With P (0,0), Q
// (10,0), R (0,10) and f = 0, 100, 0 the result is 10.
int32_t Gradient(const ScreenV& P, const ScreenV& Q, const ScreenV& R, int32_t fP, int32_t fQ, int32_t fR) {
  const float A = static_cast<float>(W32(static_cast<int64_t>(Q.y) - R.y));
  const float Bf = static_cast<float>(W32(static_cast<int64_t>(P.y) - R.y));
  const float den = A * static_cast<float>(W32(static_cast<int64_t>(P.x) - R.x)) -
                    static_cast<float>(W32(static_cast<int64_t>(Q.x) - R.x)) * Bf;
  // The 65536 turns 16.16 coordinate differences into whole pixels. Regrouping the float products
  // below could change their rounding, and with it the truncated result.
  const float k = 65536.0f / den;
  return Trunc((A * k) * static_cast<float>(W32(static_cast<int64_t>(fP) - fR)) -
               (Bf * k) * static_cast<float>(W32(static_cast<int64_t>(fQ) - fR)));
}

// One vertex out of bounds rejects the whole triangle. Width and height themselves are allowed
// because rows and columns end before their upper bound.
bool InFrame(const CRenderDevice& d, const ScreenV* V) {
  for (int i = 0; i < 3; ++i) {
    const int64_t cx = CeilRow(V[i].x), cy = CeilRow(V[i].y);
    if (cx < 0 || cx > d.width || cy < 0 || cy > d.height) return false;
  }
  return true;
}

}  // namespace

// Number of values interpolated in fixed point, depth included: kAffine has depth, u and v, hence
// 3.
int Rasterizer::ValueCount() const {
  switch (c_.family) {
    case kFlat:
    case kSilhouette:
      return 1;
    case kGouraud:
      return 2;
    case kAffine:
    case kTexFace:
    case kDecal:
      return 3;
    case kTexGouraud:
    case kVertexColoured:
      return 4;
    case kBump:
    case kEnvironment:
      return 5;
    // The level is not counted here, yet Triangle asks ChainAt for four values in both integer
    // perspective families, since vl[3] starts the level.
    case kPerspInt:
      return 3;
    case kPerspGouraud:
      return 4;
    // This family is drawn by TriangleFloat and has no fixed-point values.
    case kPerspFloat:
      return 0;
  }
  return 0;
}

// The vertices are taken by value because camera coordinates, levels and environment coordinates
// are written into them; the caller's array stays as it was.
void Rasterizer::Draw(std::vector<RenderVertex> vs, const std::vector<RenderFace>& faces) {
  const Family f = c_.family;
  const CVector3 L = d_.lightDirection;
  for (RenderVertex& v : vs) {
    const CVector3 c = TransformPoint(CVector3(v.x, v.y, v.z), d_.viewMatrix);
    v.cx = c.x;
    v.cy = c.y;
    v.cz = c.z;
    if (f == kGouraud || f == kTexGouraud) {
      const CVector3 r = TransformPoint(CVector3(v.nx, v.ny, v.nz), d_.normalMatrix);
      // With lights in the device, the level the caller passed in is kept.
      if (d_.lights().empty()) {
        const float dd = r.x * L.x + r.y * L.y + r.z * L.z;
        // Normals turned away from the light get 20. One pointing straight along it gives 20 +
        // 210.8 = 230.8, which later selects table entry 230.
        v.level = dd < 0.0f ? 20.0f : 20.0f + (190.0f + 20.8f) * dd;
      }
    }
    if (f == kBump || f == kEnvironment) {
      const auto& m = d_.viewMatrix.m;
      // Only the rotation part of the view matrix is applied, as a normal has no position. The
      // range -1..1 becomes 0..1, with y going to eu and x to ev.
      const float nx = v.nx * m[0][0] + v.ny * m[1][0] + v.nz * m[2][0];
      const float ny = v.nx * m[0][1] + v.ny * m[1][1] + v.nz * m[2][1];
      v.eu = (ny + 1.0f) * 0.5f;
      v.ev = (nx + 1.0f) * 0.5f;
    }
  }
  const float cx = static_cast<float>(d_.centreX), cy = static_cast<float>(d_.centreY);
  for (const RenderFace& face : faces) {
    // An nx of exactly 666 marks a face that the decal family leaves out; other families draw it.
    if (f == kDecal && face.nx == 666.0f) continue;
    const RenderVertex* a = &vs[face.a];
    const RenderVertex* b = &vs[face.b];
    const RenderVertex* c = &vs[face.c];
    CVector3 n = TransformPoint(CVector3(face.nx, face.ny, face.nz), d_.normalMatrix);
    const CVector3 p(a->cx, a->cy, a->cz), q(b->cx, b->cy, b->cz), r(c->cx, c->cy, c->cz);
    // The camera sits at the origin, so the sign tells which side of the face it sees. The negated
    // comparison also sends edge-on faces and NaN to the back-face branch.
    if (!(Dot(p, Cross(q - p, r - p)) < 0.0f)) {
      if (d_.cullBackFaces) continue;
      // Exchanging b and c restores the winding that Triangle's left and right chains rely on, and
      // the negated normal lights the side that is seen.
      std::swap(b, c);
      n = CVector3(-n.x, -n.y, -n.z);
    }
    std::vector<ClipV> poly;
    for (const RenderVertex* v : {a, b, c}) poly.push_back({v->cx, v->cy, v->cz, v->level, v->u, v->v, v->eu, v->ev});
    poly = Clip(d_, poly);
    if (poly.empty()) continue;
    uint32_t colour = 0;
    if (f == kSilhouette) {
      colour = c_.silhouetteColour;
    } else if (HasFaceNormal(f)) {
      const float dd = Dot(n, L);
      int level = dd < 0.0f ? 20 : static_cast<int>(20.0f + (190.0f + 20.8f) * dd);
      // The result indexes the shade table. A normal longer than 1 can push it past the end: dd =
      // 1.2 gives 272, held at 255.
      level = std::clamp(level, 0, 255);
      colour = d_.material.shadeTable[level];
    }
    std::vector<ScreenV> sv;
    for (ClipV& v : poly) {
      // At z = 1 the depth 2^32 / z would no longer fit in 32 bits, so anything that near is moved
      // to 1.1.
      if (v.z <= 1.0f) v.z = 1.1f;
      const float w = 1.0f / v.z;
      ScreenV s{};
      s.x = Nearest((d_.focalX * v.x * w + cx) * 65536.0f);
      // Screen rows grow downward while camera y grows upward, hence the subtraction.
      s.y = Nearest((cy - d_.focalY * v.y * w) * 65536.0f);
      // Depth is 2^32 / z, so nearer points have larger values: z = 2 gives 2^31 and z = 4 gives
      // 2^30.
      s.z = Nearest(w * 4294967296.0f);
      // Texture coordinates carry 24 fraction bits, so one full image is 0x1000000 and its inside
      // is 0..0xFFFFFF.
      const float t24 = 16777216.0f;
      switch (f) {
        case kGouraud:
          s.val[0] = Nearest(v.level * 65536.0f);
          break;
        case kAffine:
        case kTexFace:
        case kDecal:
          s.val[0] = Nearest(v.u * t24);
          s.val[1] = Nearest(v.v * t24);
          break;
        case kTexGouraud:
        case kVertexColoured:
          s.val[0] = Nearest(v.level * 65536.0f);
          s.val[1] = Nearest(v.u * t24);
          s.val[2] = Nearest(v.v * t24);
          break;
        case kBump:
        case kEnvironment:
          s.val[0] = Nearest(v.u * t24);
          s.val[1] = Nearest(v.v * t24);
          s.val[2] = Nearest(v.eu * t24);
          s.val[3] = Nearest(v.ev * t24);
          break;
        case kPerspInt:
        case kPerspGouraud:
          // u / z and v / z have the same scale as the depth, so dividing one by the other in
          // PerspIntSpan gives back u and v.
          s.val[0] = Nearest(v.u * w * 4294967296.0f);
          s.val[1] = Nearest(v.v * w * 4294967296.0f);
          // The scale is 65535 here, not 65536, so a whole level lands just under its step: 255 *
          // 65535 >> 16 is 254.
          s.val[2] = Nearest(v.level * 65535.0f);
          break;
        case kPerspFloat:
          s.fx = d_.focalX * v.x * w + cx;
          s.fy = cy - d_.focalY * v.y * w;
          s.fw = w;
          s.fuw = v.u * w;
          s.fvw = v.v * w;
          break;
        default:
          break;
      }
      // Raising all corners by 1 leaves their differences unchanged, so each pixel is one unit
      // nearer than on a surface with the same corners and passes a strict depth test against it.
      if (f == kDecal) s.z = W32(static_cast<int64_t>(s.z) + 1);
      sv.push_back(s);
    }
    // The clipped polygon is convex, so a fan around its first vertex covers it; five vertices
    // make three triangles.
    for (size_t i = 2; i < sv.size(); ++i) {
      const ScreenV& P = sv[0];
      const ScreenV& Q = sv[i - 1];
      const ScreenV& R = sv[i];
      if (f == kPerspFloat) {
        TriangleFloat(P, Q, R);
        continue;
      }
      bool decalSetup = false;
      if (f == kDecal) {
        const ScreenV* T[3] = {&P, &Q, &R};
        auto all = [&](auto pred) { return pred(*T[0]) && pred(*T[1]) && pred(*T[2]); };
        // All three corners beyond the same side of the image means that no part of the triangle
        // shows the decal.
        if (all([](const ScreenV& s) { return s.val[0] < 0; }) ||
            all([](const ScreenV& s) { return s.val[0] > 0xFFFFFF; }) ||
            all([](const ScreenV& s) { return s.val[1] < 0; }) ||
            all([](const ScreenV& s) { return s.val[1] > 0xFFFFFF; }))
          continue;
        // Set when at least one corner lies outside the image, so that Span checks u and v per
        // pixel. A coordinate of exactly 1.0 is 0x1000000 and counts as outside.
        decalSetup = !all([](const ScreenV& s) {
          return s.val[0] >= 0 && s.val[0] <= 0xFFFFFF && s.val[1] >= 0 && s.val[1] <= 0xFFFFFF;
        });
      }
      Triangle(P, Q, R, colour, decalSetup);
    }
  }
}

void Rasterizer::Triangle(const ScreenV& P, const ScreenV& Q, const ScreenV& R, uint32_t colour, bool decalSetup) {
  const ScreenV V[3] = {P, Q, R};
  if (!InFrame(d_, V)) return;
  int top = 0, bottom = 0;
  for (int i = 1; i < 3; ++i) {
    if (V[i].y < V[top].y) top = i;
    if (V[i].y > V[bottom].y) bottom = i;
  }
  // The strict comparisons leave both at 0 only when all three y are equal, and such a triangle
  // has no rows.
  if (top == bottom) return;
  // The left chain walks the vertices backward and the right one forward. With top 0 and bottom 1
  // the left is 0, 2, 1 and the right is 0, 1.
  std::vector<int> left{top}, right{top};
  while (left.back() != bottom) left.push_back((left.back() + 2) % 3);
  while (right.back() != bottom) right.push_back((right.back() + 1) % 3);

  const bool persp = c_.family == kPerspInt || c_.family == kPerspGouraud;
  const int nv = ValueCount();
  int32_t g[5] = {};
  for (int k = 0; k < nv; ++k) {
    auto f = [k](const ScreenV& s) { return k == 0 ? s.z : s.val[k - 1]; };
    g[k] = Gradient(P, Q, R, f(P), f(Q), f(R));
  }
  // Computed apart from g because ValueCount leaves the level out for kPerspInt.
  const int32_t levelGradient = Gradient(P, Q, R, P.val[2], Q.val[2], R.val[2]);

  // The bottom row is excluded, so triangles meeting there do not draw it twice.
  for (int64_t row = CeilRow(V[top].y); row < CeilRow(V[bottom].y); ++row) {
    int32_t xL, xR, vl[5], vr[5];
    if (!ChainAt(V, left, persp ? 4 : nv, row, &xL, vl)) continue;
    if (!ChainAt(V, right, persp ? 4 : nv, row, &xR, vr)) continue;
    // Runs are kept inside the row.
    const int32_t xl = static_cast<int32_t>(std::max<int64_t>(CeilRow(xL), 0));
    // Columns run from ceil(left) up to but not including ceil(right): 10.5 to 20 draws 11..19,
    // nine pixels. A very steep one-row edge can land far outside the row, which the two bounds
    // catch.
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(CeilRow(xR), d_.width)) - xl;
    if (count <= 0) continue;
    const size_t off = static_cast<size_t>(row) * static_cast<size_t>(d_.width) + static_cast<size_t>(xl);
    if (persp) {
      int32_t st[3], sp[3];
      for (int k = 0; k < 3; ++k) {
        // Integer perspective steps come from the two edge values over the pixel count, not from
        // the triangle's gradients.
        sp[k] = W32(static_cast<int64_t>(vr[k]) - vl[k]) / count;
        // The start is moved on by 65535/65536 of a step, whatever the edge's fraction: a step of
        // 65536 adds 65535.
        st[k] = W32(vl[k] + ((static_cast<int64_t>(sp[k]) * 0xFFFF) >> 16));
      }
      const int32_t level = W32(vl[3] + ((static_cast<int64_t>(levelGradient) * 0xFFFF) >> 16));
      PerspIntSpan(&t_.frame[off], &t_.depth[off], count, static_cast<uint32_t>(st[0]), sp[0], st[1], sp[1], st[2],
                   sp[2], level, levelGradient);
      continue;
    }
    int32_t start[4] = {}, step[4] = {};
    // Distance from the true edge to the first pixel, including any columns cut off at the left
    // border.
    const int64_t sub = (static_cast<int64_t>(xl) << 16) - xL;
    // Starting at 1 leaves the depth out: it begins with its value on the edge itself, passed as
    // vl[0].
    for (int k = 1; k < nv; ++k) {
      start[k - 1] = W32(vl[k] + ((sub * g[k]) >> 16));
      step[k - 1] = g[k];
    }
    if (decalSetup) {
      // This is the value one step past the run's last pixel.
      const int32_t uEnd = W32(start[0] + static_cast<int64_t>(count) * step[0]);
      const int32_t vEnd = W32(start[1] + static_cast<int64_t>(count) * step[1]);
      if (static_cast<uint32_t>(start[0]) >= 0x1000000u && uEnd >= 0x1000000) continue;
      if (static_cast<uint32_t>(start[1]) >= 0x1000000u && vEnd >= 0x1000000) continue;
    }
    Span(static_cast<int>(row), xl, count, static_cast<uint32_t>(vl[0]), g[0], start, step, colour, decalSetup);
  }
}

// Returns 1 when the pixel passes the depth test and is written, 0 otherwise.
uint32_t Rasterizer::AffinePixel(bool filter, int op, int test, uint32_t* p, uint32_t* zb, uint32_t z, int32_t u,
                                 int32_t v) {
  const Tex t{d_.texture1};
  if (!Passes(test, *zb, z)) return 0;
  const uint32_t i = t.Index24(u, v);
  uint32_t s = t.t->pixels[i];
  if (filter) {
    // Eight fraction bits between two texels. With lw() at 2, u = 0x600000 divided by 1 << 14 is
    // 384, and the remainder 128 means halfway.
    const uint32_t fu = static_cast<uint32_t>(u) / (1u << (16 - t.lw())) % 256;
    const uint32_t fv = static_cast<uint32_t>(v) / (1u << (16 - t.lh())) % 256;
    s = Filter4(t.t->pixels, i, static_cast<uint32_t>(t.W()), fu, fv);
  }
  *p = DoBlend(op, s, *p, static_cast<uint32_t>(d_.opacity));
  // Blended pixels leave the depth as it was, so what is drawn behind them later can still appear.
  if (op == kOpaque && test != kNone) *zb = z;
  return 1;
}

void Rasterizer::Span(int row, int xl, int count, uint32_t z0, int32_t dz, const int32_t* val, const int32_t* step,
                      uint32_t colour, bool decal) {
  const size_t base = static_cast<size_t>(row) * static_cast<size_t>(d_.width) + static_cast<size_t>(xl);
  const uint32_t opacity = static_cast<uint32_t>(d_.opacity);
  const uint32_t* shade = d_.material.shadeTable;
  const int blend = c_.blend;
  for (int j = 0; j < count; ++j) {
    uint32_t* p = &t_.frame[base + static_cast<size_t>(j)];
    uint32_t* zb = &t_.depth[base + static_cast<size_t>(j)];
    // Unsigned arithmetic wraps, so a negative dz cast to unsigned still counts down correctly.
    const uint32_t z = static_cast<uint32_t>(z0 + static_cast<uint32_t>(j) * static_cast<uint32_t>(dz));
    int32_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = W32(val[k] + static_cast<int64_t>(j) * step[k]);
    switch (c_.family) {
      case kFlat:
      case kGouraud:
      case kSilhouette: {
        const bool gouraud = c_.family == kGouraud;
        // The mask keeps the index within the table even if interpolation overshoots the range.
        uint32_t s = gouraud ? shade[(static_cast<uint32_t>(v[0]) >> 16) & 0xFF] : colour;
        int op = kOpaque;
        if (c_.family != kSilhouette) {
          // Other codes fall back to mixing by opacity; kAddScaled has a form of its own for
          // Gouraud alone.
          if (blend == kOpaque || blend == kAdd || blend == kSub || blend == kHalf)
            op = blend;
          else if (gouraud && blend == kAddScaled)
            op = kAddScaled;
          else
            op = kMix;
        }
        const bool depth = c_.family != kSilhouette && c_.depth;
        // The untested opaque fill repeats the lowest byte: 0x00123456 is written as 0x56565656.
        // Silhouettes take this path too.
        if (!depth && op == kOpaque && !gouraud) s = (s & 0xFF) * 0x01010101u;
        if (depth && !Passes(kLess, *zb, z)) break;
        *p = DoBlend(op, s, *p, opacity);
        if (depth && op == kOpaque) *zb = z;
        break;
      }
      case kAffine:
      case kDecal: {
        if (c_.family == kDecal && !decal) {
          // Inside the image: the affine span in force.
          const bool filter = c_.decalInsideFilter;
          // Blend and filter come from the decalInside settings here, not from the c_.blend and
          // c_.filter that plain affine triangles use.
          int op = c_.decalInsideBlend;
          if (op == kHalf && filter) op = kHalfAlpha;
          AffinePixel(filter, op, filter ? kGreaterUnsigned : kLessEqual, p, zb, z, v[0], v[1]);
          break;
        }
        if (c_.family == kDecal) {
          const uint32_t u = static_cast<uint32_t>(v[0]), vv = static_cast<uint32_t>(v[1]);
          // As unsigned numbers negative coordinates become huge and fail the upper bound, and 0
          // itself is not drawn either.
          if (!(z > *zb && u > 0 && u < 0x1000000u && vv > 0 && vv < 0x1000000u)) break;
          const Tex t{d_.texture1};
          const uint32_t i = t.Index24(v[0], v[1]);
          const uint32_t fu = u / (1u << (16 - t.lw())) % 256, fv = vv / (1u << (16 - t.lh())) % 256;
          // These weights are based on 256, so a pixel exactly on a texel (fu = fv = 0) gets
          // weight 256 and returns it unchanged.
          const uint32_t a = 256 - fu, bb = 256 - fv, W = static_cast<uint32_t>(t.W());
          const uint32_t* px = t.t->pixels;
          uint32_t out[4] = {0, 0, 0, 0};
          for (int k = 0; k < 3; ++k)
            out[k] = (((bb * a) >> 8) * B(px[i], k) + ((bb * fu) >> 8) * B(px[i + 1], k) +
                      ((a * fv) >> 8) * B(px[i + W], k) + ((fv * fu) >> 8) * B(px[i + W + 1], k)) >>
                     8;
          *p = DoBlend(kSub, Pack(out), *p, 0);
          break;
        }
        const bool filter = c_.filter != 0;
        int op = blend;
        // The filtered form needs a strictly nearer depth, while point sampling also draws at
        // equal depth, so a second pass over the same triangle shows.
        int test = filter ? kGreaterUnsigned : kLessEqual;
        if (!c_.depth) test = kNone;
        if (op == kHalf && filter) op = kHalfAlpha;
        // This comes last because it overrides the blend code: filtered drawing without depth
        // always adds.
        if (!c_.depth && filter) op = kAdd;
        AffinePixel(filter, op, test, p, zb, z, v[0], v[1]);
        break;
      }
      case kTexFace: {
        // The blend code plays no part here, and equal depth passes, so a repeated draw
        // overwrites.
        if (!Passes(kLessEqual, *zb, z)) break;
        const Tex t{d_.texture1};
        *p = Mul(t.t->pixels[t.Index24(v[0], v[1])], colour);
        *zb = z;
        break;
      }
      case kTexGouraud:
      case kVertexColoured: {
        const bool filter = c_.filter == 1;
        if (!Passes(filter ? kGreaterUnsigned : kLessEqual, *zb, z)) break;
        const Tex t{d_.texture1};
        const uint32_t i = t.Index24(v[1], v[2]);
        uint32_t s = t.t->pixels[i];
        if (filter) {
          const uint32_t fu = static_cast<uint32_t>(v[1]) / (1u << (16 - t.lw())) % 256;
          const uint32_t fv = static_cast<uint32_t>(v[2]) / (1u << (16 - t.lh())) % 256;
          s = Filter4(t.t->pixels, i, static_cast<uint32_t>(t.W()), fu, fv);
        }
        *p = Mul(s, shade[(static_cast<uint32_t>(v[0]) >> 16) & 0xFF]);
        *zb = z;
        break;
      }
      case kBump: {
        if (!Passes(kGreaterUnsigned, *zb, z)) break;
        const Tex t{d_.texture1};
        const uint32_t i = t.Index24(v[0], v[1]);
        const BumpDelta* dl = d_.bumpTexture->deltas.data();
        // Dropping 16 of the 24 fraction bits leaves a column and row in the 256 by 256 light
        // spot.
        const int ecol = v[2] >> 16, erow = v[3] >> 16;
        if (c_.filter == 0) {
          const uint32_t col = static_cast<uint32_t>(ecol + dl[i].dc) & 0xFF;
          const uint32_t rw = static_cast<uint32_t>(erow + dl[i].dr) & 0xFF;
          uint32_t Lv = d_.lightSpot[rw * 256 + col];
          // The light is raised by a quarter, 200 to 250. It can reach 318, which is why the
          // product below is capped at 255.
          Lv = Lv + Lv / 4;
          const uint32_t tx = t.t->pixels[i];
          uint32_t out[4] = {0, 0, 0, 0};
          for (int k = 0; k < 3; ++k) out[k] = std::min(255u, (B(tx, k) * Lv) >> 8);
          *p = Pack(out);
          *zb = z;
          break;
        }
        const uint32_t fu = static_cast<uint32_t>(v[0]) / (1u << (16 - t.lw())) % 256;
        const uint32_t fv = static_cast<uint32_t>(v[1]) / (1u << (16 - t.lh())) % 256;
        const uint32_t W = static_cast<uint32_t>(t.W());
        const uint32_t tx = Filter4(t.t->pixels, i, W, fu, fv);
        const int w[4] = {static_cast<int>(((255 - fu) * (255 - fv)) >> 8), static_cast<int>(((255 - fu) * fv) >> 8),
                          static_cast<int>((fu * (255 - fv)) >> 8), static_cast<int>((fu * fv) >> 8)};
        // The order i, below, right, below right must match the order of the weights in w.
        const uint32_t idx[4] = {i, i + W, i + 1, i + W + 1};
        int sc = 0, sr = 0;
        for (int k = 0; k < 4; ++k) {
          sc += w[k] * dl[idx[k]].dc;
          sr += w[k] * dl[idx[k]].dr;
        }
        // The weighted sum has 8 fraction bits, and the masks make negative offsets wrap: -512
        // becomes 0xFE00, then 254, which is -2 modulo 256.
        const uint32_t col = (static_cast<uint32_t>(ecol) + ((static_cast<uint32_t>(sc) & 0xFFFF) >> 8)) & 0xFF;
        const uint32_t rw = (static_cast<uint32_t>(erow) + ((static_cast<uint32_t>(sr) & 0xFFFF) >> 8)) & 0xFF;
        const uint32_t Lv = d_.lightSpot[rw * 256 + col];
        uint32_t out[4];
        for (int k = 0; k < 4; ++k) out[k] = (B(tx, k) * Lv) >> 8;
        int op = kOpaque;
        // Scaled adding becomes plain adding here, and codes not listed draw opaquely.
        if (blend == kAdd || blend == kAddScaled)
          op = kAdd;
        else if (blend == kSub || blend == kMix || blend == kAlphaMix)
          op = blend;
        else if (blend == kHalf)
          op = kHalfAlpha;
        *p = DoBlend(op, Pack(out), *p, opacity);
        if (op == kOpaque) *zb = z;
        break;
      }
      case kEnvironment: {
        if (!Passes(kGreaterUnsigned, *zb, z)) break;
        const Tex t{d_.texture1};
        const uint32_t A = t.t->pixels[t.Index24(v[0], v[1])];
        // The second texture is addressed with the first one's Index24, so it must have the same
        // layout.
        const uint32_t E = d_.texture2->pixels[t.Index24(v[2], v[3])];
        uint32_t out[4] = {0, 0, 0, 0};
        for (int k = 0; k < 3; ++k) out[k] = (B(A, k) + B(E, k)) / 2;
        *p = Pack(out);
        *zb = z;
        break;
      }
      default:
        break;
    }
  }
}

void Rasterizer::PerspIntSpan(uint32_t* frame, uint32_t* depth, int count, uint32_t Z, int32_t dZ, int32_t A,
                              int32_t dA, int32_t Bv, int32_t dB, int32_t level, int32_t dlevel) {
  const Tex t{d_.texture1};
  const bool shaded = c_.family == kPerspGouraud;
  // The shaded family is point sampled whatever the filter setting.
  const bool filter = !shaded && c_.filter != 0;
  auto div = [](int64_t a, uint32_t z) {
    int64_t zz = static_cast<int32_t>(z);
    // A depth of 0 is replaced by 1 to keep the division defined.
    if (zz == 0) zz = 1;
    return W32((a * 65536) / zz);
  };
  // Runs: all of 16 but the last, which has 1..16 pixels.
  const int full = (count - 1) / 16;
  int j = 0;
  for (int r = 0; r <= full; ++r) {
    // 40 pixels make runs of 16, 16 and 8; 32 make two of 16. The last run is never empty.
    const int k = r < full ? 16 : count - 16 * full;
    const int64_t at = int64_t{16} * r;
    // Every run restarts from exact values at its first pixel, and u and v are linear only within
    // the run.
    const int32_t Ar = W32(A + at * dA), Br = W32(Bv + at * dB);
    const uint32_t Zr = static_cast<uint32_t>(Z + static_cast<uint32_t>(at) * static_cast<uint32_t>(dZ));
    const int32_t u0 = div(Ar, Zr), v0 = div(Br, Zr);
    const int32_t u1 = div(W32(Ar + int64_t{k} * dA), Zr + static_cast<uint32_t>(k) * static_cast<uint32_t>(dZ));
    const int32_t v1 = div(W32(Br + int64_t{k} * dB), Zr + static_cast<uint32_t>(k) * static_cast<uint32_t>(dZ));
    // The shift rounds down and the division toward zero: a difference of -1 steps by -1 in a full
    // run but by 0 in the last.
    const int32_t du = r < full ? W32(int64_t{u1} - u0) >> 4 : W32(int64_t{u1} - u0) / k;
    const int32_t dv = r < full ? W32(int64_t{v1} - v0) >> 4 : W32(int64_t{v1} - v0) / k;
    for (int i = 0; i < k; ++i, ++j) {
      const uint32_t z = Z + static_cast<uint32_t>(j) * static_cast<uint32_t>(dZ);
      const int32_t u = W32(u0 + int64_t{i} * du), v = W32(v0 + int64_t{i} * dv);
      const int test = filter ? kGreaterUnsigned : kLessEqual;
      if (!Passes(test, depth[j], z)) continue;
      const uint32_t idx = t.Index16(u, v);
      uint32_t s = t.t->pixels[idx];
      if (filter) {
        auto frac = [](int32_t c, int l) {
          const uint32_t x = static_cast<uint32_t>(c);
          // Coordinates have 16 fraction bits here. For l above 8 fewer than eight remain below
          // the texel, so they are shifted up instead.
          return (l <= 8 ? x / (1u << (8 - l)) : x * (1u << (l - 8))) % 256;
        };
        s = Filter4(t.t->pixels, idx, static_cast<uint32_t>(t.W()), frac(u, t.lw()), frac(v, t.lh()));
      }
      if (shaded) {
        const uint32_t lv = static_cast<uint32_t>(level + static_cast<uint32_t>(j) * static_cast<uint32_t>(dlevel));
        s = Mul(s, d_.material.shadeTable[(lv >> 16) & 0xFF]);
      }
      frame[j] = s;
      depth[j] = z;
    }
  }
}

void Rasterizer::TriangleFloat(const ScreenV& P, const ScreenV& Q, const ScreenV& R) {
  const ScreenV V[3] = {P, Q, R};
  for (const ScreenV& s : V) {
    const float cxv = std::ceil(s.fx), cyv = std::ceil(s.fy);
    // Written as a negated test so that NaN coordinates reject the triangle as well.
    if (!(cxv >= 0.0f && cxv <= static_cast<float>(d_.width) && cyv >= 0.0f && cyv <= static_cast<float>(d_.height)))
      return;
  }
  int top = 0, bottom = 0;
  for (int i = 1; i < 3; ++i) {
    if (V[i].fy < V[top].fy) top = i;
    if (V[i].fy > V[bottom].fy) bottom = i;
  }
  if (top == bottom) return;
  // Edges stepped row by row in floats, as the rules say.
  struct E {
    std::vector<int> chain;
    // Index of the segment to load next; left counts the rows remaining in the current one.
    size_t seg = 0;
    int left = 0;
    float x = 0, w = 0, uw = 0, vw = 0, dx = 0, dw = 0, duw = 0, dvw = 0;
  };
  // Loads the chain's next segment that holds a row and sets its values at that row; false once
  // the chain is used up.
  auto next = [&](E& e) {
    while (e.seg + 1 < e.chain.size()) {
      const ScreenV& p = V[e.chain[e.seg]];
      const ScreenV& q = V[e.chain[e.seg + 1]];
      ++e.seg;
      const int h = static_cast<int>(std::ceil(q.fy)) - static_cast<int>(std::ceil(p.fy));
      // Skipping segments without rows also avoids dividing by a dy of 0.
      if (h <= 0) continue;
      e.left = h;
      const float dy = q.fy - p.fy;
      e.dx = (q.fx - p.fx) / dy;
      e.dw = (q.fw - p.fw) / dy;
      e.duw = (q.fuw - p.fuw) / dy;
      e.dvw = (q.fvw - p.fvw) / dy;
      const float pre = std::ceil(p.fy) - p.fy;
      e.x = p.fx + pre * e.dx;
      e.w = p.fw + pre * e.dw;
      e.uw = p.fuw + pre * e.duw;
      e.vw = p.fvw + pre * e.dvw;
      return true;
    }
    return false;
  };
  E l, r;
  l.chain = {top};
  r.chain = {top};
  while (l.chain.back() != bottom) l.chain.push_back((l.chain.back() + 2) % 3);
  while (r.chain.back() != bottom) r.chain.push_back((r.chain.back() + 1) % 3);
  if (!next(l) || !next(r)) return;
  // The loop has no bound of its own: it ends when either chain runs out of segments.
  for (int row = static_cast<int>(std::ceil(V[top].fy));; ++row) {
    const float cl = std::max(std::ceil(l.x), 0.0f);
    const int xl = static_cast<int>(cl);
    const int count = static_cast<int>(std::min(std::ceil(r.x), static_cast<float>(d_.width))) - xl;
    if (count > 0) {
      // A positive count means the right edge lies beyond the left one, so span is greater than 0.
      const float span = r.x - l.x;
      // Unlike in Triangle, the depth is corrected to the first pixel too, as it comes from w.
      const float pre = cl - l.x;
      const float dw = (r.w - l.w) / span, duw = (r.uw - l.uw) / span, dvw = (r.vw - l.vw) / span;
      const size_t off = static_cast<size_t>(row) * static_cast<size_t>(d_.width) + static_cast<size_t>(xl);
      PerspFloatSpan(&t_.frame[off], &t_.depth[off], count, l.w + pre * dw, dw, l.uw + pre * duw, duw, l.vw + pre * dvw,
                     dvw);
    }
    // Both edges must move on even after a row without pixels. A new segment starts afresh from
    // its vertex, dropping the rounding gathered so far.
    auto advance = [&](E& e) {
      if (--e.left > 0) {
        e.x += e.dx;
        e.w += e.dw;
        e.uw += e.duw;
        e.vw += e.dvw;
        return true;
      }
      return next(e);
    };
    if (!advance(l) || !advance(r)) return;
  }
}

void Rasterizer::PerspFloatSpan(uint32_t* frame, uint32_t* depth, int count, float w, float dw, float uw, float duw,
                                float vw, float dvw) {
  const Tex t{d_.texture1};
  const bool filter = c_.filter != 0;
  // Without the filter this family ignores the blend code and draws opaquely.
  int op = kOpaque;
  if (filter) {
    if (c_.blend == kAdd || c_.blend == kSub || c_.blend == kMix || c_.blend == kAddScaled || c_.blend == kAlphaMix)
      op = c_.blend;
    if (c_.blend == kHalf) op = kHalfAlpha;
  }
  // Depth is stepped as an integer across the whole span, independent of the 16-pixel runs used
  // for u and v.
  const uint32_t z0 = static_cast<uint32_t>(Nearest(w * 4294967296.0f));
  const uint32_t dz = static_cast<uint32_t>(Nearest(dw * 4294967296.0f));
  int32_t u = Nearest(uw / w * 16777216.0f), v = Nearest(vw / w * 16777216.0f);
  int j = 0;
  int remaining = count;
  while (remaining > 0) {
    int k;
    int32_t nu, nv, du, dv;
    // Exactly 16 remaining pixels take the other branch, so they are stepped by a truncating
    // division instead of the shift.
    if (remaining > 16) {
      k = 16;
      w = w + dw * 16.0f;
      uw = uw + duw * 16.0f;
      vw = vw + dvw * 16.0f;
      nu = Nearest(uw / w * 16777216.0f);
      nv = Nearest(vw / w * 16777216.0f);
      du = W32(int64_t{nu} - u) >> 4;
      dv = W32(int64_t{nv} - v) >> 4;
    } else {
      k = remaining;
      const float kf = static_cast<float>(k);
      // Multiplying by a reciprocal can round differently from the direct divisions in the branch
      // above.
      const float wk = 1.0f / (w + kf * dw);
      nu = Nearest((uw + kf * duw) * wk * 16777216.0f);
      nv = Nearest((vw + kf * dvw) * wk * 16777216.0f);
      du = W32(int64_t{nu} - u) / k;
      dv = W32(int64_t{nv} - v) / k;
    }
    for (int i = 0; i < k; ++i, ++j) {
      const uint32_t z = z0 + static_cast<uint32_t>(j) * dz;
      const int32_t uu = W32(u + int64_t{i} * du), vv = W32(v + int64_t{i} * dv);
      // Equal depth passes with the filter as well, unlike in the filtered affine family.
      if (!Passes(kLessEqual, depth[j], z)) continue;
      const uint32_t idx = t.Index24(uu, vv);
      uint32_t s = t.t->pixels[idx];
      if (filter) {
        const uint32_t fu = static_cast<uint32_t>(uu) / (1u << (16 - t.lw())) % 256;
        const uint32_t fv = static_cast<uint32_t>(vv) / (1u << (16 - t.lh())) % 256;
        s = Filter4(t.t->pixels, idx, static_cast<uint32_t>(t.W()), fu, fv);
      }
      frame[j] = DoBlend(op, s, frame[j], static_cast<uint32_t>(d_.opacity));
      if (op == kOpaque) depth[j] = z;
    }
    remaining -= k;
    // The next run begins at the end value computed for this one, so u and v join without a gap.
    u = nu;
    v = nv;
  }
}

}  // namespace reference
