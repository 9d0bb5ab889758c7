// Triangle-list functions: transform, family preparation of the vertices,
// back-face rule, clipping against the five planes, projection and fan
// splitting, one instantiation per raster family.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/raster.h"
#include "render/raster_setup.h"

namespace raster {
namespace {

// Fields interpolated by the clipper besides the camera position.
enum ClipFields { kFieldLevel = 1, kFieldUV = 2, kFieldEnv = 4 };

inline float Lerp(float a, float b, float t) { return a + t * (b - a); }

// Sutherland-Hodgman against near, right, top, bottom, left. Returns the
// vertex count (0 when rejected) and the polygon in *result.
template <int Fields>
int ClipTriangle(const CRenderDevice& d, const RenderVertex& a, const RenderVertex& b, const RenderVertex& c,
                 RenderVertex (&work)[2][20], const RenderVertex** result) {
  RenderVertex* src = work[0];
  RenderVertex* dst = work[1];
  src[0] = a;
  src[1] = b;
  src[2] = c;
  int n = 3;
  float e[20];
  for (int plane = 0; plane < 5; ++plane) {
    if (n < 3) return 0;
    const float* P = d.clipPlanes[plane];
    bool any = false, all = true;
    for (int i = 0; i < n; ++i) {
      e[i] = P[0] * src[i].cx + P[1] * src[i].cy + P[2] * src[i].cz + P[3];
      any |= e[i] >= 0.0f;
      all &= e[i] >= 0.0f;
    }
    if (!any) return 0;
    if (all) continue;  // the pass would copy the polygon unchanged
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const int j = i + 1 == n ? 0 : i + 1;
      const bool inI = e[i] >= 0.0f, inJ = e[j] >= 0.0f;
      if (inI) dst[m++] = src[i];
      if (inI != inJ) {
        const float t = e[i] / (e[i] - e[j]);
        RenderVertex& o = dst[m++];
        const RenderVertex& p = src[i];
        const RenderVertex& q = src[j];
        o.cx = Lerp(p.cx, q.cx, t);
        o.cy = Lerp(p.cy, q.cy, t);
        o.cz = Lerp(p.cz, q.cz, t);
        if constexpr ((Fields & kFieldLevel) != 0) o.level = Lerp(p.level, q.level, t);
        if constexpr ((Fields & kFieldUV) != 0) {
          o.u = Lerp(p.u, q.u, t);
          o.v = Lerp(p.v, q.v, t);
        }
        if constexpr ((Fields & kFieldEnv) != 0) {
          o.eu = Lerp(p.eu, q.eu, t);
          o.ev = Lerp(p.ev, q.ev, t);
        }
      }
    }
    n = m;
    RenderVertex* swap = src;
    src = dst;
    dst = swap;
  }
  *result = src;
  return n < 3 ? 0 : n;
}

// Screen x, y (16.16) and z (0.32) of a clipped vertex; returns w = 1/z.
inline float ProjectXYZ(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
  if (c.cz <= 1.0f) c.cz = 1.1f;
  const float w = 1.0f / c.cz;
  s.x = RoundNearestWrapped((d.focalX * c.cx * w + static_cast<float>(d.centreX)) * 65536.0f);
  s.y = RoundNearestWrapped((static_cast<float>(d.centreY) - d.focalY * c.cy * w) * 65536.0f);
  s.v[0] = RoundNearestWrapped(w * 4294967296.0f);
  return w;
}

inline int32_t To824(float f) { return RoundNearestWrapped(f * 16777216.0f); }

inline bool HasTexture(const CTexture* t) { return t && t->pixels && t->width > 0 && t->height > 0; }

// ---- family descriptions ---------------------------------------------------------------

struct FamilyBase {
  static constexpr bool kRotatedNormals = false;
  static constexpr bool kVertexLevels = false;
  static constexpr bool kEnvCoords = false;
  static constexpr bool kFaceNormal = false;  // flat colour from the face normal
  static constexpr int kFields = 0;
  static bool Ready(const CRenderDevice&) { return true; }
};

template <RasterSlot Slot>
struct Flat : FamilyBase {
  static constexpr bool kFaceNormal = true;
  static SpanFn Span(const CRenderDevice& d) { return d.span(Slot); }
  static void Project(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) { ProjectXYZ(d, c, s); }
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t colour) {
    SetupStandard<0>(b, t, colour);
  }
};

template <RasterSlot Slot>
struct Gouraud : FamilyBase {
  static constexpr bool kRotatedNormals = true;
  static constexpr bool kVertexLevels = true;
  static constexpr int kFields = kFieldLevel;
  static SpanFn Span(const CRenderDevice& d) { return d.span(Slot); }
  static void Project(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
    ProjectXYZ(d, c, s);
    s.v[1] = RoundNearestWrapped(c.level * 65536.0f);  // 8.16
  }
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t) {
    SetupStandard<1>(b, t, 0);
  }
};

struct TexturedBase : FamilyBase {
  static constexpr int kFields = kFieldUV;
  static bool Ready(const CRenderDevice& d) { return HasTexture(d.texture1); }
  static void Project(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
    ProjectXYZ(d, c, s);
    s.v[1] = To824(c.u);
    s.v[2] = To824(c.v);
  }
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t colour) {
    SetupStandard<2>(b, t, colour);
  }
};

template <RasterSlot Slot, bool RotatedNormals>
struct Affine : TexturedBase {
  static constexpr bool kRotatedNormals = RotatedNormals;
  static SpanFn Span(const CRenderDevice& d) { return d.span(Slot); }
};

struct TextureFace : TexturedBase {
  static constexpr bool kFaceNormal = true;
  static SpanFn Span(const CRenderDevice& d) { return d.span(kSlotTextureFace); }
};

template <bool Prepare>
struct TextureGouraud : FamilyBase {
  static constexpr bool kRotatedNormals = Prepare;
  static constexpr bool kVertexLevels = Prepare;
  static constexpr int kFields = kFieldLevel | kFieldUV;
  static bool Ready(const CRenderDevice& d) { return HasTexture(d.texture1); }
  static SpanFn Span(const CRenderDevice& d) { return d.span(kSlotTextureGouraud); }
  static void Project(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
    ProjectXYZ(d, c, s);
    s.v[1] = RoundNearestWrapped(c.level * 65536.0f);  // 8.16
    s.v[2] = To824(c.u);
    s.v[3] = To824(c.v);
  }
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t) {
    SetupStandard<3>(b, t, 0);
  }
};

template <RasterSlot Slot>
struct EnvironmentFamily : FamilyBase {
  static constexpr bool kEnvCoords = true;
  static constexpr int kFields = kFieldUV | kFieldEnv;
  static bool Ready(const CRenderDevice& d) {
    if (!HasTexture(d.texture1)) return false;
    const CTexture& t = *d.texture1;
    const size_t need = static_cast<size_t>(t.width) * static_cast<size_t>(t.height + 1) + 1;
    if constexpr (Slot == kSlotBump) {
      // The delta table is read with texture 1's index.
      return d.bumpTexture && d.bumpDeltas && d.bumpTexture->deltas.size() >= need;
    } else {
      return HasTexture(d.texture2) && d.texture2->width == t.width && d.texture2->height >= t.height;
    }
  }
  static SpanFn Span(const CRenderDevice& d) { return d.span(Slot); }
  static void Project(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
    ProjectXYZ(d, c, s);
    s.v[1] = To824(c.u);
    s.v[2] = To824(c.v);
    s.v[3] = To824(c.eu);
    s.v[4] = To824(c.ev);
  }
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t) {
    SetupStandard<4>(b, t, 0);
  }
};

// ---- perspective set-ups -------------------------------------------------------------------

// Integer perspective: both edges carry z, u/z, v/z; each scanline steps by
// (right - left) / n from left + ((step * 0xFFFF) >> 16). Shaded adds the
// level (v[3], 8.16) with a per-triangle gradient.
template <bool Shaded>
void SetupPerspectiveInt(SpanBatch& batch, const FixedVertex* t) {
  const CRenderDevice& device = batch.device();
  if (!InsideFrame(device, t)) return;
  int32_t levelGradient = 0;
  if constexpr (Shaded) {
    FixedVertex only[3];
    for (int i = 0; i < 3; ++i) {
      only[i] = t[i];
      only[i].v[0] = t[i].v[3];
    }
    PlaneGradients<1>(only, &levelGradient);
  }
  uint32_t* frame = device.frame().pixels;
  uint32_t* depth = const_cast<uint32_t*>(device.depth());
  const size_t width = static_cast<size_t>(device.width);
  EdgeWalker<Shaded ? 4 : 3, 3> walker(t, device.width);
  SpanBatch::Writer out(batch);
  walker.Walk([&](int32_t row, int32_t xl, int32_t count, const auto& left, const auto& right) {
    SpanBlock& block = out.Next();
    block.colour = 0;
    const size_t offset = static_cast<size_t>(row) * width + static_cast<size_t>(xl);
    block.frame = frame + offset;
    block.depth = depth + offset;
    block.count = count;
    int32_t start[3], step[3];
    for (int k = 0; k < 3; ++k) {
      step[k] = DivByCount(WrapSub(right.v[k], left.v[k]), count);
      start[k] = WrapAdd(left.v[k], static_cast<int32_t>((static_cast<int64_t>(step[k]) * 0xFFFF) >> 16));
    }
    block.z = static_cast<uint32_t>(start[0]);
    block.dz = step[0];
    block.value[0] = start[1];
    block.step[0] = step[1];
    block.value[1] = start[2];
    block.step[1] = step[2];
    if constexpr (Shaded) {
      block.value[2] = WrapAdd(left.v[3], static_cast<int32_t>((static_cast<int64_t>(levelGradient) * 0xFFFF) >> 16));
      block.step[2] = levelGradient;
    } else {
      block.value[2] = 0;
      block.step[2] = 0;
    }
    out.Keep();
  });
}

template <bool Shaded>
struct PerspectiveInt : FamilyBase {
  static constexpr int kFields = Shaded ? (kFieldUV | kFieldLevel) : kFieldUV;
  static bool Ready(const CRenderDevice& d) { return HasTexture(d.texture1); }
  static SpanFn Span(const CRenderDevice& d) { return Shaded ? PerspectiveGouraudSpan() : d.span(kSlotPerspectiveInt); }
  static void Project(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
    const float w = ProjectXYZ(d, c, s);
    s.v[1] = RoundNearestWrapped(c.u * w * 4294967296.0f);                   // u/z x 2^32
    s.v[2] = RoundNearestWrapped(c.v * w * 4294967296.0f);                   // v/z x 2^32
    if constexpr (Shaded) s.v[3] = RoundNearestWrapped(c.level * 65535.0f);  // 8.16, a level L indexes L - 1
  }
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t) {
    SetupPerspectiveInt<Shaded>(b, t);
  }
};

// Floating-point set-up: one block per scanline of the float edge walk, the
// span's start values and steps taken from the two edges.
void SetupPerspectiveFloat(SpanBatch& batch, const FloatVertex* t) {
  const CRenderDevice& device = batch.device();
  if (!InsideFrame(device, t)) return;
  uint32_t* frame = device.frame().pixels;
  uint32_t* depth = const_cast<uint32_t*>(device.depth());
  const size_t width = static_cast<size_t>(device.width);
  FloatEdgeWalker walker(t, device.width);
  SpanBatch::Writer out(batch);
  walker.Walk([&](int row, int xl, float firstCentre, int count, const FloatEdgeWalker::Edge& left,
                  const FloatEdgeWalker::Edge& right) {
    SpanBlock& block = out.Next();
    block.colour = 0;
    const float span_dx = right.x - left.x;
    const float pre = firstCentre - left.x;
    block.dw = (right.w - left.w) / span_dx;
    block.duw = (right.uw - left.uw) / span_dx;
    block.dvw = (right.vw - left.vw) / span_dx;
    block.w = left.w + pre * block.dw;
    block.uw = left.uw + pre * block.duw;
    block.vw = left.vw + pre * block.dvw;
    const size_t offset = static_cast<size_t>(row) * width + static_cast<size_t>(xl);
    block.frame = frame + offset;
    block.depth = depth + offset;
    block.count = count;
    out.Keep();
  });
}

struct PerspectiveFloat : FamilyBase {
  static constexpr int kFields = kFieldUV;
  static bool Ready(const CRenderDevice& d) { return HasTexture(d.texture1); }
  static SpanFn Span(const CRenderDevice& d) { return d.span(kSlotPerspectiveFloat); }
  static void Project(const CRenderDevice& d, RenderVertex& c, FloatVertex& s) {
    if (c.cz <= 1.0f) c.cz = 1.1f;
    const float w = 1.0f / c.cz;
    s.x = d.focalX * c.cx * w + static_cast<float>(d.centreX);
    s.y = static_cast<float>(d.centreY) - d.focalY * c.cy * w;
    s.w = w;
    s.uw = c.u * w;
    s.vw = c.v * w;
  }
  static void Setup(SpanBatch& b, const FloatVertex* t, uint32_t) {
    SetupPerspectiveFloat(b, t);
  }
};

// ---- the common list ----------------------------------------------------------------------------

inline CVector3 Camera(const RenderVertex& v) { return CVector3(v.cx, v.cy, v.cz); }

// Faces with an index past the vertex array are skipped.
inline bool FaceInRange(const RenderFace& f, int vertexCount) {
  return f.a < vertexCount && f.b < vertexCount && f.c < vertexCount;
}

// The front side: p . ((q - p) x (r - p)) < 0 on camera positions.
inline bool FacesCamera(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c) {
  const CVector3 p = Camera(a);
  return Dot(p, Cross(Camera(b) - p, Camera(c) - p)) < 0.0f;
}

// p . M, the same arithmetic as TransformPoint, inline.
inline CVector3 Transform(float x, float y, float z, const CMatrix4& a) {
  const auto& m = a.m;
  return CVector3(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0], x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
                  x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
}

void TransformVertices(const CRenderDevice& d, RenderVertex* v, int count, bool rotatedNormals) {
  for (int i = 0; i < count; ++i) {
    const CVector3 c = Transform(v[i].x, v[i].y, v[i].z, d.viewMatrix);
    v[i].cx = c.x;
    v[i].cy = c.y;
    v[i].cz = c.z;
    if (rotatedNormals) {
      const CVector3 r = Transform(v[i].nx, v[i].ny, v[i].nz, d.normalMatrix);
      v[i].rx = r.x;
      v[i].ry = r.y;
      v[i].rz = r.z;
    }
  }
}

// eu = (n.y + 1) * 0.5, ev = (n.x + 1) * 0.5 with n the normal turned by the
// view rotation.
void EnvironmentCoords(const CRenderDevice& d, RenderVertex* v, int count) {
  const auto& m = d.viewMatrix.m;
  for (int i = 0; i < count; ++i) {
    const float nx = v[i].nx * m[0][0] + v[i].ny * m[1][0] + v[i].nz * m[2][0];
    const float ny = v[i].nx * m[0][1] + v[i].ny * m[1][1] + v[i].nz * m[2][1];
    v[i].eu = (ny + 1.0f) * 0.5f;
    v[i].ev = (nx + 1.0f) * 0.5f;
  }
}

// shadeTable[faceLevel(n)], the level worked out inline as faceLevel does.
inline uint32_t FaceColour(const CRenderDevice& d, const CVector3& n) {
  const float dot = Dot(n, d.lightDirection);
  const float value = static_cast<float>(d.ambientLevel) + (static_cast<float>(d.diffuseLevel) + d.diffuseExtra) * dot;
  int level = d.ambientLevel;                                               // also for a NaN normal
  if (dot >= 0.0f) level = value < 256.0f ? static_cast<int>(value) : 255;  // 255: a longer than unit normal
  if (level < 0) level = 0;
  if (level > 255) level = 255;
  return d.material.shadeTable[level];
}

template <class F>
struct ScreenOf {
  using type = FixedVertex;
};
template <>
struct ScreenOf<PerspectiveFloat> {
  using type = FloatVertex;
};

// Bit k set: the vertex lies outside clip plane k.
inline uint8_t Outcode(const CRenderDevice& d, const RenderVertex& v) {
  uint8_t code = 0;
  for (int plane = 0; plane < 5; ++plane) {
    const float* P = d.clipPlanes[plane];
    if (!(P[0] * v.cx + P[1] * v.cy + P[2] * v.cz + P[3] >= 0.0f)) code = static_cast<uint8_t>(code | (1u << plane));
  }
  return code;
}

template <class Screen>
std::vector<Screen>& ScreenScratch(RasterScratch& s);
template <>
std::vector<FixedVertex>& ScreenScratch<FixedVertex>(RasterScratch& s) {
  return s.fixed;
}
template <>
std::vector<FloatVertex>& ScreenScratch<FloatVertex>(RasterScratch& s) {
  return s.floats;
}

// fixedColour >= 0 draws every face with that colour (silhouette pass).
//
// A face whose three vertices lie inside every plane would leave the
// clipper unchanged, so it is drawn from screen vertices projected once per
// mesh vertex; the others go through the clipper.
template <class F>
void DrawList(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces, int faceCount, SpanFn span,
              int64_t fixedColour = -1) {
  TransformVertices(d, vs, vertexCount, F::kRotatedNormals);
  if constexpr (F::kVertexLevels) d.vertexLevels(vs, vertexCount);
  if constexpr (F::kEnvCoords) EnvironmentCoords(d, vs, vertexCount);
  if (!span || !F::Ready(d) || vertexCount <= 0) return;

  using Screen = typename ScreenOf<F>::type;
  RasterScratch& scratch = d.rasterScratch();
  const size_t count = static_cast<size_t>(vertexCount);
  if (scratch.outcode.size() < count) scratch.outcode.resize(count);
  std::vector<Screen>& projected = ScreenScratch<Screen>(scratch);
  if (projected.size() < count) projected.resize(count);
  uint8_t* outcode = scratch.outcode.data();
  Screen* screenOf = projected.data();
  for (int i = 0; i < vertexCount; ++i) {
    outcode[i] = Outcode(d, vs[i]);
    if (outcode[i] == 0) {
      RenderVertex copy = vs[i];  // z >= 2 here: the projection guard never changes it
      F::Project(d, copy, screenOf[i]);
    }
  }

  RenderVertex work[2][20];
  Screen screen[12];
  SpanBatch batch(d, span);
  for (int f = 0; f < faceCount; ++f) {
    const RenderFace& face = faces[f];
    if (!FaceInRange(face, vertexCount)) continue;
    int ia = face.a, ib = face.b, ic = face.c;
    CVector3 normal;
    if constexpr (F::kFaceNormal) {
      if (fixedColour < 0) normal = Transform(face.nx, face.ny, face.nz, d.normalMatrix);
    }
    if (!FacesCamera(vs[ia], vs[ib], vs[ic])) {
      if (d.cullBackFaces) continue;
      const int s = ib;
      ib = ic;
      ic = s;
      if constexpr (F::kFaceNormal) normal = CVector3(-normal.x, -normal.y, -normal.z);
    }
    uint32_t colour = 0;
    if (fixedColour >= 0)
      colour = static_cast<uint32_t>(fixedColour);
    else if constexpr (F::kFaceNormal)
      colour = FaceColour(d, normal);
    if ((outcode[ia] | outcode[ib] | outcode[ic]) == 0) {
      const Screen tri[3] = {screenOf[ia], screenOf[ib], screenOf[ic]};
      F::Setup(batch, tri, colour);
      continue;
    }
    const RenderVertex* poly = nullptr;
    const int n = ClipTriangle<F::kFields>(d, vs[ia], vs[ib], vs[ic], work, &poly);
    if (n < 3) continue;
    RenderVertex* clipped = const_cast<RenderVertex*>(poly);
    for (int i = 0; i < n; ++i) F::Project(d, clipped[i], screen[i]);
    for (int i = 2; i < n; ++i) {
      const Screen tri[3] = {screen[0], screen[i - 1], screen[i]};
      F::Setup(batch, tri, colour);
    }
  }
}

template <class F>
void ListOf(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces, int faceCount) {
  DrawList<F>(d, vs, vertexCount, faces, faceCount, F::Span(d));
}

// ---- projected decal --------------------------------------------------------------------------

struct DecalScanTest {
  // Skips a run wholly past the image on u or on v.
  bool operator()(const SpanBlock& b) const {
    const int32_t uEnd =
        WrapAdd(b.value[0], static_cast<int32_t>(static_cast<uint32_t>(b.count) * static_cast<uint32_t>(b.step[0])));
    const int32_t vEnd =
        WrapAdd(b.value[1], static_cast<int32_t>(static_cast<uint32_t>(b.count) * static_cast<uint32_t>(b.step[1])));
    if (static_cast<uint32_t>(b.value[0]) >= 0x1000000u && uEnd >= 0x1000000) return false;
    if (static_cast<uint32_t>(b.value[1]) >= 0x1000000u && vEnd >= 0x1000000) return false;
    return true;
  }
};

}  // namespace

// ---- entry points -------------------------------------------------------------------------------

TriangleListFn FlatList(bool depth) { return depth ? ListOf<Flat<kSlotFlat>> : ListOf<Flat<kSlotFlatNoDepth>>; }
TriangleListFn GouraudList(bool depth) {
  return depth ? ListOf<Gouraud<kSlotGouraud>> : ListOf<Gouraud<kSlotGouraudNoDepth>>;
}
TriangleListFn AffineList(int slot) {
  switch (slot) {
    case kSlotAffineBilinear:
      return ListOf<Affine<kSlotAffineBilinear, true>>;
    case kSlotAffinePointNoDepth:
      return ListOf<Affine<kSlotAffinePointNoDepth, false>>;
    case kSlotAffineBilinearNoDepth:
      return ListOf<Affine<kSlotAffineBilinearNoDepth, false>>;
    default:
      return ListOf<Affine<kSlotAffinePoint, true>>;
  }
}
TriangleListFn PerspectiveIntList() { return ListOf<PerspectiveInt<false>>; }
TriangleListFn PerspectiveFloatList() { return ListOf<PerspectiveFloat>; }
TriangleListFn TextureFaceList() { return ListOf<TextureFace>; }
TriangleListFn TextureGouraudList() { return ListOf<TextureGouraud<true>>; }
TriangleListFn BumpList() { return ListOf<EnvironmentFamily<kSlotBump>>; }
TriangleListFn EnvironmentList() { return ListOf<EnvironmentFamily<kSlotEnvironment>>; }

void SilhouetteList(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces, int faceCount,
                    uint32_t colour) {
  d.setSpan(kSlotFlatNoDepth, FlatFillNoDepthSpan());
  DrawList<Flat<kSlotFlatNoDepth>>(d, vs, vertexCount, faces, faceCount, d.span(kSlotFlatNoDepth), colour);
}

void VertexColouredList(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces, int faceCount) {
  ListOf<TextureGouraud<false>>(d, vs, vertexCount, faces, faceCount);
}

void PerspectiveGouraudList(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces,
                            int faceCount) {
  ListOf<PerspectiveInt<true>>(d, vs, vertexCount, faces, faceCount);
}

void DecalList(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces, int faceCount) {
  TransformVertices(d, vs, vertexCount, false);
  const SpanFn inside = d.affineSpanInForce();
  const SpanFn decal = DecalSpan();
  if (!HasTexture(d.texture1) || !inside) return;
  RenderVertex work[2][20];
  FixedVertex screen[12];
  SpanBatch batch(d, inside);
  for (int f = 0; f < faceCount; ++f) {
    const RenderFace& face = faces[f];
    if (face.nx == 666.0f || !FaceInRange(face, vertexCount)) continue;
    const RenderVertex* a = &vs[face.a];
    const RenderVertex* b = &vs[face.b];
    const RenderVertex* c = &vs[face.c];
    if (!FacesCamera(*a, *b, *c)) {
      if (d.cullBackFaces) continue;
      const RenderVertex* s = b;
      b = c;
      c = s;
    }
    const RenderVertex* poly = nullptr;
    const int n = ClipTriangle<kFieldUV>(d, *a, *b, *c, work, &poly);
    if (n < 3) continue;
    RenderVertex* clipped = const_cast<RenderVertex*>(poly);
    for (int i = 0; i < n; ++i) {
      ProjectXYZ(d, clipped[i], screen[i]);
      screen[i].v[0] = WrapAdd(screen[i].v[0], 1);  // towards the viewer
      screen[i].v[1] = To824(clipped[i].u);
      screen[i].v[2] = To824(clipped[i].v);
    }
    for (int i = 2; i < n; ++i) {
      const FixedVertex tri[3] = {screen[0], screen[i - 1], screen[i]};
      bool allULow = true, allUHigh = true, allVLow = true, allVHigh = true, inside3 = true;
      for (const FixedVertex& s : tri) {
        const int32_t u = s.v[1], v = s.v[2];
        allULow &= u < 0;
        allUHigh &= u > 0xFFFFFF;
        allVLow &= v < 0;
        allVHigh &= v > 0xFFFFFF;
        inside3 &= u >= 0 && u <= 0xFFFFFF && v >= 0 && v <= 0xFFFFFF;
      }
      if (allULow || allUHigh || allVLow || allVHigh) continue;
      if (inside3) {
        batch.Use(inside);
        SetupStandard<2>(batch, tri, 0);
      } else {
        batch.Use(decal);
        SetupStandard<2>(batch, tri, 0, DecalScanTest());
      }
    }
  }
}

}  // namespace raster
