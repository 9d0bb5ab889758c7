// Triangle-list functions: transform, family preparation of the vertices,
// back-face rule, clipping against the five planes, projection and fan
// splitting, one instantiation per raster family.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/worker_pool.h"
#include "render/nonzero_tiles.h"
#include "render/raster.h"
#include "render/raster_families.h"
#include "render/raster_setup.h"
#include "render/setup_reach.h"

namespace raster {
namespace {

inline float Lerp(float a, float b, float t) { return a + t * (b - a); }

// Sutherland-Hodgman against near, right, top, bottom, left. Returns the
// vertex count (0 when rejected) and the polygon in *result.
template <int Fields>
int ClipTriangle(const CRenderDevice& d, const RenderVertex& a, const RenderVertex& b, const RenderVertex& c,
                 RenderVertex (&work)[2][20], const RenderVertex** result) {
  // Passes alternate between the two halves of work, so *result points into work and holds only
  // until the next call that uses the same buffer. A convex polygon gains at most one vertex per
  // plane, so a triangle ends with at most 3 + 5 = 8.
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
      // All values are worked out before any cutting, because each edge needs those of both its
      // ends. A vertex exactly on the plane (0) counts as inside.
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
        // The ends lie on different sides, one value >= 0 and the other negative, so the divisor
        // is not 0. With e[i] = 3 and e[j] = -1, t is 3 / 4 = 0.75, three quarters of the way to
        // vertex j.
        const float t = e[i] / (e[i] - e[j]);
        RenderVertex& o = dst[m++];
        const RenderVertex& p = src[i];
        const RenderVertex& q = src[j];
        o.cx = Lerp(p.cx, q.cx, t);
        o.cy = Lerp(p.cy, q.cy, t);
        o.cz = Lerp(p.cz, q.cz, t);
        // Only the fields named in Fields are interpolated. The others keep whatever the work
        // buffer held before, so Fields must cover everything the family reads after clipping.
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

// ---- the common list ----------------------------------------------------------------------------

inline CVector3 Camera(const RenderVertex& v) { return CVector3(v.cx, v.cy, v.cz); }

// Faces with an index past the vertex array are skipped.
inline bool FaceInRange(const RenderFace& f, int vertexCount) {
  return f.a < vertexCount && f.b < vertexCount && f.c < vertexCount;
}

// The front side: p . ((q - p) x (r - p)) < 0 on camera positions.
inline bool FacesCamera(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c) {
  // Example: p (0, 0, 5), q (0, 1, 5), r (1, 0, 5) give the cross product (0, 0, -1) and the
  // result -5, a front face. A degenerate triangle gives 0 and counts as a back face.
  const CVector3 p = Camera(a);
  return Dot(p, Cross(Camera(b) - p, Camera(c) - p)) < 0.0f;
}

// p . M, the same arithmetic as TransformPoint, inline.
inline CVector3 Transform(float x, float y, float z, const CMatrix4& a) {
  const auto& m = a.m;
  return CVector3(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0], x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
                  x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
}

// Writes the camera position into the caller's vertices, next to the untouched model position.
// Normals go through the full Transform, which also adds row 3 of normalMatrix.
void TransformVertices(const CRenderDevice& d, RenderVertex* v, int count, Normals normals) {
  for (int i = 0; i < count; ++i) {
    const CVector3 c = Transform(v[i].x, v[i].y, v[i].z, d.viewMatrix);
    v[i].cx = c.x;
    v[i].cy = c.y;
    v[i].cz = c.z;
    if (normals == Normals::kRotated) {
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
  // Only the upper 3 x 3 part is used, so the camera's position has no effect. A normal that turns
  // into (0, 1, 0) gives eu = 1 and ev = 0.5.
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
  // With ambient 50, diffuse 150, no extra and dot 0.5 the level is 50 + 75 = 125. A face turned
  // from the light keeps the ambient level. Testing value before the cast keeps a large float from
  // overflowing the int conversion.
  const float dot = Dot(n, d.lightDirection);
  const float value = static_cast<float>(d.ambientLevel) + (static_cast<float>(d.diffuseLevel) + d.diffuseExtra) * dot;
  int level = d.ambientLevel;                                               // also for a NaN normal
  if (dot >= 0.0f) level = value < 256.0f ? static_cast<int>(value) : 255;  // 255: a longer than unit normal
  if (level < 0) level = 0;
  if (level > 255) level = 255;
  return d.material.shadeTable[level];
}

// Bit k set: the vertex lies outside clip plane k.
inline uint8_t Outcode(const CRenderDevice& d, const RenderVertex& v) {
  uint8_t code = 0;
  for (int plane = 0; plane < 5; ++plane) {
    const float* P = d.clipPlanes[plane];
    // Written as a negated >= so that a NaN distance counts as outside. It is the clipper's own
    // test, so code 0 means every clipping pass would find the vertex inside.
    if (!(P[0] * v.cx + P[1] * v.cy + P[2] * v.cz + P[3] >= 0.0f)) code = static_cast<uint8_t>(code | (1u << plane));
  }
  return code;
}

// Whether the clipper would reject the face at once: up to the first plane
// some vertex is outside, the polygon is the face itself, so when all three
// are outside that plane nothing is left (the same sums decide both).
inline bool ClippedAway(uint8_t a, uint8_t b, uint8_t c) {
  const unsigned any = static_cast<unsigned>(a | b | c);
  const unsigned first = any & (0u - any);
  return (a & b & c & first) != 0;
}

// Picks the scratch vector that matches the family's screen vertex type, so DrawList can be
// written once for fixed-point and float families.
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

// Faces of one list made into runs on every thread at once, in rounds of
// one job each. A round's first parts each set up a stretch of consecutive
// faces into a band set of their own, and the last ones each draw one band:
// the sets in face order, each as soon as it is sorted, so drawing overlaps
// the set-ups still running. A set that fills up stops its stretch early;
// the bands stop after it, the sets after it are dropped and their faces
// set up again in the next round, which starts where it stopped. The
// stretches grow while the sets have room and shrink when one fills up.
//
// The list's vertices are worked out in the first round, in blocks, by the
// set-ups that use them: each claims the blocks of its faces' vertices that
// no other has claimed and works them out before waiting for the others,
// so most vertices a set-up reads come from its own cache. Parts after the
// set-ups work out the blocks no set-up used.
constexpr int kLeastFacesPerSet = 1;
constexpr int kMostFacesPerSet = 4096;

// Claims and works out the unclaimed vertex blocks among [first, end).
template <class VertexWork>
void WorkOutBlocks(BandedRuns& runs, int first, int end, int vertexCount, VertexWork& vertexWork) {
  for (int block = first; block < end; ++block) {
    std::atomic<uint8_t>& state = runs.vertexBlocks[static_cast<size_t>(block)];
    uint8_t unclaimed = kBlockUnclaimed;
    if (state.load(std::memory_order_relaxed) != kBlockUnclaimed ||
        !state.compare_exchange_strong(unclaimed, kBlockClaimed, std::memory_order_relaxed))
      continue;
    const int64_t begin = static_cast<int64_t>(block) * BandedRuns::kVertexBlock;
    vertexWork(begin, std::min<int64_t>(vertexCount, begin + BandedRuns::kVertexBlock));
    state.store(kBlockDone, std::memory_order_release);
  }
}

// Works out the vertices of faces [begin, end) (the faces' indices past the
// vertices are never read): first the blocks nobody has claimed, then waits
// for the ones others are working out, which never wait before they are done.
template <class VertexWork>
void VerticesOf(BandedRuns& runs, const RenderFace* faces, int begin, int end, int vertexCount,
                VertexWork& vertexWork) {
  int lowest = vertexCount, highest = -1;
  for (int f = begin; f < end; ++f) {
    const RenderFace& face = faces[f];
    lowest = std::min({lowest, static_cast<int>(face.a), static_cast<int>(face.b), static_cast<int>(face.c)});
    highest = std::max({highest, static_cast<int>(face.a), static_cast<int>(face.b), static_cast<int>(face.c)});
  }
  highest = std::min(highest, vertexCount - 1);
  if (lowest > highest) return;
  const int firstBlock = lowest / BandedRuns::kVertexBlock, endBlock = highest / BandedRuns::kVertexBlock + 1;
  WorkOutBlocks(runs, firstBlock, endBlock, vertexCount, vertexWork);
  for (int block = firstBlock; block < endBlock; ++block) {
    const std::atomic<uint8_t>& state = runs.vertexBlocks[static_cast<size_t>(block)];
    workers::AwaitPart([&] { return state.load(std::memory_order_acquire) == kBlockDone; });
  }
}

template <class VertexWork, class DrawFace>
void DrawFacesTogether(const CRenderDevice& d, BandedRuns& runs, SpanFn span, int vertexCount, VertexWork& vertexWork,
                       const RenderFace* faces, int faceCount, DrawFace& drawFace) {
  const int sets = static_cast<int>(runs.sets.size());
  const int blocks = (vertexCount + BandedRuns::kVertexBlock - 1) / BandedRuns::kVertexBlock;
  if (runs.vertexBlocks.size() < static_cast<size_t>(blocks))
    runs.vertexBlocks = std::vector<std::atomic<uint8_t>>(static_cast<size_t>(blocks));
  for (int block = 0; block < blocks; ++block)
    runs.vertexBlocks[static_cast<size_t>(block)].store(kBlockUnclaimed, std::memory_order_relaxed);
  // Parts after the set-ups for the blocks no set-up used: the first round's only.
  int leftoverParts = std::min(blocks, workers::ThreadCount());
  int& perSet = runs.facesPerSet;
  perSet = std::clamp(perSet, kLeastFacesPerSet, kMostFacesPerSet);
  int stretch = perSet;  // faces per set this round: no more than an even share of what is left
  int first = 0;
  auto stretchEnd = [&](int s) {
    return static_cast<int>(std::min<int64_t>(faceCount, first + static_cast<int64_t>(stretch) * (s + 1)));
  };
  auto stoppedShort = [&](int s) { return runs.setEnds[static_cast<size_t>(s)] < stretchEnd(s); };
  auto setUp = [&](int s) {
    const int begin = static_cast<int>(std::min<int64_t>(faceCount, first + static_cast<int64_t>(stretch) * s));
    const int end = stretchEnd(s);
    if (leftoverParts > 0) VerticesOf(runs, faces, begin, end, vertexCount, vertexWork);
    BandSet& set = runs.sets[static_cast<size_t>(s)];
    {
      SpanBatch batch(d, span, runs, set);
      int f = begin;
      while (f < end && !set.full) drawFace(f++, batch);
      runs.setEnds[static_cast<size_t>(s)] = f;
    }
    SetReady& ready = runs.setReady[static_cast<size_t>(s)];
    SortBandSet(set, runs.bands, ready);
    ready.ready.store(1, std::memory_order_release);
  };
  auto drawBand = [&](int band) {
    for (int s = 0; s < sets; ++s) {
      const SetReady& ready = runs.setReady[static_cast<size_t>(s)];
      workers::AwaitPart([&] { return ready.ready.load(std::memory_order_acquire) != 0; });
      if (band >= ready.firstBand && band < ready.endBand) DrawBand(d, span, runs.sets[static_cast<size_t>(s)], band);
      if (stoppedShort(s)) break;
    }
  };
  while (first < faceCount) {
    stretch = std::min(perSet, std::max(1, (faceCount - first + sets - 1) / sets));
    for (SetReady& r : runs.setReady) r.ready.store(0, std::memory_order_relaxed);
    const int parts = sets + leftoverParts + runs.bands;
    workers::RunParts(parts, [&](int part) {
      if (part < sets) {
        setUp(part);
      } else if (part < sets + leftoverParts) {
        const int64_t slice = part - sets;
        WorkOutBlocks(runs, static_cast<int>(blocks * slice / leftoverParts),
                      static_cast<int>(blocks * (slice + 1) / leftoverParts), vertexCount, vertexWork);
      } else {
        drawBand(part - sets - leftoverParts);
      }
    });
    leftoverParts = 0;
    int next = first, mostHeld = 0;
    bool shortRound = false;
    for (int s = 0; s < sets && !shortRound; ++s) {
      mostHeld = std::max(mostHeld, runs.sets[static_cast<size_t>(s)].held);
      next = runs.setEnds[static_cast<size_t>(s)];
      shortRound = stoppedShort(s);
    }
    for (BandSet& set : runs.sets) DropBandSet(set);
    first = next;
    if (shortRound)
      perSet = std::max(kLeastFacesPerSet, perSet / 2);
    else if (mostHeld < runs.sets[0].limit / 2)
      perSet = std::min(kMostFacesPerSet, perSet * 2);
  }
}

// Lists of fewer faces are drawn on the calling thread alone: their set-ups
// and runs cost less than handing them to the other threads. Two threads
// gain only on long lists; three or more already on a mesh of 1,000 faces.
constexpr int kTogetherFaces = 1000;
constexpr int kTogetherFacesOnTwoThreads = 4096;

int TogetherFaces() { return workers::ThreadCount() >= 3 ? kTogetherFaces : kTogetherFacesOnTwoThreads; }
// Vertices per thread below which the vertex work of a list without faces
// to draw stays on one thread.
constexpr int kVerticesPerThread = 512;

// fixedColour >= 0 draws every face with that colour (silhouette pass).
//
// A face whose three vertices lie inside every plane would leave the
// clipper unchanged, so it is drawn from screen vertices projected once per
// mesh vertex; the others go through the clipper.
template <class F>
void DrawList(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces, int faceCount, SpanFn span,
              int64_t fixedColour = -1) {
  BandedRuns* runs = faceCount >= TogetherFaces() ? d.bandedRuns() : nullptr;
  const bool ready = span && F::Ready(d) && vertexCount > 0;
  using Screen = typename ScreenOf<F>::type;
  Screen* screenOf = nullptr;
  uint8_t* outcode = nullptr;
  if (ready) {
    RasterScratch& scratch = d.rasterScratch();
    const size_t count = static_cast<size_t>(vertexCount);
    if (scratch.outcode.size() < count) scratch.outcode.resize(count);
    std::vector<Screen>& projected = ScreenScratch<Screen>(scratch);
    if (projected.size() < count) projected.resize(count);
    outcode = scratch.outcode.data();
    screenOf = projected.data();
  }
  // Every vertex on its own, so any thread may take any of them.
  auto vertexWork = [&](int64_t begin, int64_t end) {
    RenderVertex* v = vs + begin;
    const int n = static_cast<int>(end - begin);
    TransformVertices(d, v, n, F::kNormals);
    if constexpr (F::kVertexLevels) d.vertexLevels(v, n);
    if constexpr (F::kEnvCoords) EnvironmentCoords(d, v, n);
    if (!ready) return;
    for (int64_t i = begin; i < end; ++i) {
      outcode[i] = Outcode(d, vs[i]);
      if (outcode[i] == 0) {
        RenderVertex copy = vs[i];  // z >= 2 here: the projection guard never changes it
        F::Project(d, copy, screenOf[i]);
      }
    }
  };
  if (!ready) {
    if (runs)
      workers::ForRanges(vertexCount, kVerticesPerThread, 16, vertexWork);
    else if (vertexCount > 0)
      vertexWork(0, vertexCount);
    return;
  }

  auto drawFace = [&](int f, SpanBatch& batch) {
    const RenderFace& face = faces[f];
    if (!FaceInRange(face, vertexCount)) return;
    if (ClippedAway(outcode[face.a], outcode[face.b], outcode[face.c])) return;
    int ia = face.a, ib = face.b, ic = face.c;
    CVector3 normal;
    if constexpr (F::kFaceNormal) {
      if (fixedColour < 0) normal = Transform(face.nx, face.ny, face.nz, d.normalMatrix);
    }
    if (!FacesCamera(vs[ia], vs[ib], vs[ic])) {
      if (d.cullBackFaces) return;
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
      return;
    }
    RenderVertex work[2][20];
    Screen screen[12];
    const RenderVertex* poly = nullptr;
    const int n = ClipTriangle<F::kFields>(d, vs[ia], vs[ib], vs[ic], work, &poly);
    if (n < 3) return;
    RenderVertex* clipped = const_cast<RenderVertex*>(poly);
    for (int i = 0; i < n; ++i) F::Project(d, clipped[i], screen[i]);
    for (int i = 2; i < n; ++i) {
      const Screen tri[3] = {screen[0], screen[i - 1], screen[i]};
      F::Setup(batch, tri, colour);
    }
  };
  if (runs) {
    DrawFacesTogether(d, *runs, span, vertexCount, vertexWork, faces, faceCount, drawFace);
    return;
  }
  vertexWork(0, vertexCount);
  SpanBatch batch(d, span);
  for (int f = 0; f < faceCount; ++f) drawFace(f, batch);
}

template <class F>
void ListOf(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces, int faceCount) {
  // The span is asked for at each call, not when the list function is picked.
  DrawList<F>(d, vs, vertexCount, faces, faceCount, F::Span(d));
}

// ---- projected decal --------------------------------------------------------------------------

// Screen position, depth a step towards the viewer, and the image position.
void ProjectDecalVertex(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
  ProjectXYZ(d, c, s);
  s.v[0] = WrapAdd(s.v[0], 1);
  s.v[1] = To824(c.u);
  s.v[2] = To824(c.v);
}

// Where a vertex lies against the image: one bit per side it is past.
enum ImageSides : uint8_t { kLeftOfImage = 1, kRightOfImage = 2, kAboveImage = 4, kBelowImage = 8 };
uint8_t ImageSide(const FixedVertex& s) {
  const int32_t u = s.v[1], v = s.v[2];
  return static_cast<uint8_t>((u < 0 ? kLeftOfImage : 0) | (u > 0xFFFFFF ? kRightOfImage : 0) |
                              (v < 0 ? kAboveImage : 0) | (v > 0xFFFFFF ? kBelowImage : 0));
}

struct DecalScanTest {
  // Skips a run wholly past the image on u or on v.
  bool operator()(const SpanBlock& b) const {
    // The product is taken unsigned because signed overflow is undefined. The end is one step past
    // the last pixel: a start of 0x1800000 with 16 steps of 0x1000 ends at 0x1810000, both past
    // the image's last value 0xFFFFFF, so the run is dropped.
    const int32_t uEnd =
        WrapAdd(b.value[0], static_cast<int32_t>(static_cast<uint32_t>(b.count) * static_cast<uint32_t>(b.step[0])));
    const int32_t vEnd =
        WrapAdd(b.value[1], static_cast<int32_t>(static_cast<uint32_t>(b.count) * static_cast<uint32_t>(b.step[1])));
    if (static_cast<uint32_t>(b.value[0]) >= 0x1000000u && uEnd >= 0x1000000) return false;
    if (static_cast<uint32_t>(b.value[1]) >= 0x1000000u && vEnd >= 0x1000000) return false;
    return true;
  }
};

// The texels one value's range can address: (value mod 2^24) >> (24 - log2
// size), as both decal spans index; one range, or two when it wraps.
struct TexelRanges {
  int count = 0;
  int first[2] = {};
  int last[2] = {};
};
bool AddressedTexels(const ValueRange& range, int32_t log2Size, TexelRanges& out) {
  constexpr int64_t kPeriod = int64_t{1} << 24;
  if (range.high - range.low >= kPeriod) return false;
  const int shift = 24 - log2Size;
  const int64_t low = range.low & (kPeriod - 1), high = range.high & (kPeriod - 1);
  const int first = static_cast<int>(low >> shift), last = static_cast<int>(high >> shift);
  if (low <= high)
    out = {1, {first, 0}, {last, 0}};
  else
    out = {2, {first, 0}, {(1 << log2Size) - 1, last}};
  return true;
}

// Whether no run of the triangle can sample a non-zero texel of the image
// the tiles describe: drawn by a subtracting span, it would change nothing.
bool OnlyZerosWithin(const ValueRange (&reach)[2], const CTexture& image, const NonZeroTiles& tiles) {
  TexelRanges columns, rows;
  if (!AddressedTexels(reach[0], image.log2W, columns) || !AddressedTexels(reach[1], image.log2H, rows)) return false;
  for (int c = 0; c < columns.count; ++c)
    for (int r = 0; r < rows.count; ++r)
      if (tiles.mayReadNonZero(columns.first[c], columns.last[c], rows.first[r], rows.last[r])) return false;
  return true;
}

// The vertices' own texels first: the runs reach at least those, and most
// triangles that sample the shadow are known from them alone.
bool SamplesOnlyZeros(const FixedVertex* tri, const CTexture& image, const NonZeroTiles& tiles) {
  ValueRange reach[2];
  for (int k = 0; k < 2; ++k)
    reach[k] = {std::min({tri[0].v[k + 1], tri[1].v[k + 1], tri[2].v[k + 1]}),
                std::max({tri[0].v[k + 1], tri[1].v[k + 1], tri[2].v[k + 1]})};
  if (!OnlyZerosWithin(reach, image, tiles)) return false;
  return StandardRunReach(tri, reach) && OnlyZerosWithin(reach, image, tiles);
}

// Whether the span in force is one the subtracting state selects (the
// filtered one without depth adds): under it, as under the decal span, a
// zero sample leaves the frame as it is.
bool LeavesZerosUnseen(SpanFn inside) {
  for (const DepthBuffer depth : {DepthBuffer::kTested, DepthBuffer::kIgnored})
    for (const Sampling sampling : {Sampling::kPoint, Sampling::kBilinear})
      if (inside == AffineSpan(kSub, depth, sampling)) return true;
  return false;
}

// A triangle not wholly past one side of the image: the span in force when
// every vertex lies on the image (anySide == 0), the decal span otherwise.
// With zeros (the image's tiles, when the spans leave zeros unseen), one
// that can only sample zero texels is dropped.
void DecalTriangle(SpanBatch& batch, const FixedVertex* tri, uint8_t anySide, SpanFn inside, SpanFn decal,
                   const NonZeroTiles* zeros) {
  if (zeros && SamplesOnlyZeros(tri, *batch.device().texture1, *zeros)) return;
  if (anySide == 0) {
    batch.Use(inside);
    SetupStandard<2>(batch, tri, 0);
  } else {
    batch.Use(decal);
    SetupStandard<2>(batch, tri, 0, DecalScanTest());
  }
}

}  // namespace

// ---- entry points -------------------------------------------------------------------------------

TriangleListFn FlatList(DepthBuffer depth) {
  return depth == DepthBuffer::kTested ? ListOf<Flat<kSlotFlat>> : ListOf<Flat<kSlotFlatNoDepth>>;
}
TriangleListFn GouraudList(DepthBuffer depth) {
  return depth == DepthBuffer::kTested ? ListOf<Gouraud<kSlotGouraud>> : ListOf<Gouraud<kSlotGouraudNoDepth>>;
}
TriangleListFn AffineList(int slot) {
  // The two depth-tested slots ask for rotated normals and the two without depth do not. A slot
  // not named here gets the depth-tested point version.
  switch (slot) {
    case kSlotAffineBilinear:
      return ListOf<Affine<kSlotAffineBilinear, Normals::kRotated>>;
    case kSlotAffinePointNoDepth:
      return ListOf<Affine<kSlotAffinePointNoDepth, Normals::kUnused>>;
    case kSlotAffineBilinearNoDepth:
      return ListOf<Affine<kSlotAffineBilinearNoDepth, Normals::kUnused>>;
    default:
      return ListOf<Affine<kSlotAffinePoint, Normals::kRotated>>;
  }
}
TriangleListFn PerspectiveIntList() { return ListOf<PerspectiveInt<Shading::kTextureOnly>>; }
TriangleListFn PerspectiveFloatList() { return ListOf<PerspectiveFloat>; }
TriangleListFn TextureFaceList() { return ListOf<TextureFace>; }
TriangleListFn TextureGouraudList() { return ListOf<TextureGouraud<VertexLevels::kFromLights>>; }
TriangleListFn BumpList() { return ListOf<EnvironmentFamily<kSlotBump>>; }
TriangleListFn EnvironmentList() { return ListOf<EnvironmentFamily<kSlotEnvironment>>; }

void SilhouetteList(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces, int faceCount,
                    uint32_t colour) {
  // The slot must be filled before the next line reads the span back from it. The colour widens to
  // a non-negative 64-bit value, so DrawList uses it for every face in place of lighting.
  d.setSpan(kSlotFlatNoDepth, FlatFillNoDepthSpan());
  DrawList<Flat<kSlotFlatNoDepth>>(d, vs, vertexCount, faces, faceCount, d.span(kSlotFlatNoDepth), colour);
}

void VertexColouredList(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces, int faceCount) {
  ListOf<TextureGouraud<VertexLevels::kAsGiven>>(d, vs, vertexCount, faces, faceCount);
}

void PerspectiveGouraudList(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces,
                            int faceCount) {
  ListOf<PerspectiveInt<Shading::kGouraud>>(d, vs, vertexCount, faces, faceCount);
}

void DecalList(CRenderDevice& d, RenderVertex* vs, int vertexCount, const RenderFace* faces, int faceCount,
               const NonZeroTiles* nonZero) {
  TransformVertices(d, vs, vertexCount, Normals::kUnused);
  const SpanFn inside = d.affineSpanInForce();
  const SpanFn decal = DecalSpan();
  if (!HasTexture(d.texture1) || !inside || vertexCount <= 0) return;
  const NonZeroTiles* zeros =
      nonZero && LeavesZerosUnseen(inside) && nonZero->describes(*d.texture1) ? nonZero : nullptr;

  // As in DrawList: a face with its three vertices inside every plane is
  // drawn from vertices projected once, and one wholly past the image on a
  // side is dropped before anything else is done for it.
  RasterScratch& scratch = d.rasterScratch();
  const size_t count = static_cast<size_t>(vertexCount);
  if (scratch.outcode.size() < count) scratch.outcode.resize(count);
  if (scratch.imageSide.size() < count) scratch.imageSide.resize(count);
  if (scratch.fixed.size() < count) scratch.fixed.resize(count);
  uint8_t* outcode = scratch.outcode.data();
  uint8_t* side = scratch.imageSide.data();
  FixedVertex* screenOf = scratch.fixed.data();
  for (int i = 0; i < vertexCount; ++i) {
    outcode[i] = Outcode(d, vs[i]);
    if (outcode[i] == 0) {
      RenderVertex copy = vs[i];  // z >= 2 here: the projection guard never changes it
      ProjectDecalVertex(d, copy, screenOf[i]);
      side[i] = ImageSide(screenOf[i]);
    }
  }

  RenderVertex work[2][20];
  FixedVertex screen[12];
  SpanBatch batch(d, inside);
  for (int f = 0; f < faceCount; ++f) {
    const RenderFace& face = faces[f];
    if (face.nx == 666.0f || !FaceInRange(face, vertexCount)) continue;
    if (ClippedAway(outcode[face.a], outcode[face.b], outcode[face.c])) continue;
    const bool unclipped = (outcode[face.a] | outcode[face.b] | outcode[face.c]) == 0;
    if (unclipped && (side[face.a] & side[face.b] & side[face.c]) != 0) continue;
    int ia = face.a, ib = face.b, ic = face.c;
    if (!FacesCamera(vs[ia], vs[ib], vs[ic])) {
      if (d.cullBackFaces) continue;
      const int s = ib;
      ib = ic;
      ic = s;
    }
    if (unclipped) {
      const FixedVertex tri[3] = {screenOf[ia], screenOf[ib], screenOf[ic]};
      DecalTriangle(batch, tri, side[ia] | side[ib] | side[ic], inside, decal, zeros);
      continue;
    }
    const RenderVertex* poly = nullptr;
    const int n = ClipTriangle<kFieldUV>(d, vs[ia], vs[ib], vs[ic], work, &poly);
    if (n < 3) continue;
    RenderVertex* clipped = const_cast<RenderVertex*>(poly);
    uint8_t sides[12];
    for (int i = 0; i < n; ++i) {
      ProjectDecalVertex(d, clipped[i], screen[i]);
      sides[i] = ImageSide(screen[i]);
    }
    for (int i = 2; i < n; ++i) {
      if ((sides[0] & sides[i - 1] & sides[i]) != 0) continue;
      const FixedVertex tri[3] = {screen[0], screen[i - 1], screen[i]};
      DecalTriangle(batch, tri, sides[0] | sides[i - 1] | sides[i], inside, decal, zeros);
    }
  }
}

}  // namespace raster
