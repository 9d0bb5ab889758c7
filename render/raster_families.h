/*
 * Turns clipped camera vertices into span blocks, with each drawing style a stateless struct of
 * constants and static functions chosen at compile time. Ready checks the textures, Span fetches
 * the span function, Project writes a screen vertex, and Setup walks three of those into a
 * SpanBatch. Project and Setup are tied by the order of values in the vertex: the fixed-point ones
 * keep z in v[0] and the family's own values from v[1] on. Changing that order in one means
 * changing it in the other and in the span that reads the block.
 */
#pragma once

// The raster families as the triangle lists see them: which vertex work a
// family needs (rotated normals, light levels, environment coordinates, a
// face colour), which fields the clipper carries, when it can draw, how a
// clipped vertex becomes a screen vertex, and the set-up that turns a
// screen triangle into span blocks.

#include <cstddef>
#include <cstdint>

#include "render/raster.h"
#include "render/raster_setup.h"

namespace raster {

// Fields interpolated by the clipper besides the camera position.
enum ClipFields { kFieldLevel = 1, kFieldUV = 2, kFieldEnv = 4 };

// Screen x, y (16.16) and z (0.32) of a clipped vertex; returns w = 1/z.
inline float ProjectXYZ(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
  // Written back to the vertex, so later readers of cz see 1.1 too. Keeping w below 1 matters for
  // z: at cz = 1 the product w * 2^32 would be 2^32, one past what 32 bits hold.
  if (c.cz <= 1.0f) c.cz = 1.1f;
  const float w = 1.0f / c.cz;
  s.x = RoundNearestWrapped((d.focalX * c.cx * w + static_cast<float>(d.centreX)) * 65536.0f);
  // Camera y grows upwards and rows grow downwards, hence the subtraction from centreY.
  s.y = RoundNearestWrapped((static_cast<float>(d.centreY) - d.focalY * c.cy * w) * 65536.0f);
  // Nearer points get larger values: cz = 4 gives 0x40000000, cz = 2 gives 0x80000000. From there
  // up the signed field holds a negative number, which the set-ups cast back to uint32_t.
  s.v[0] = RoundNearestWrapped(w * 4294967296.0f);
  return w;
}

// Signed 8.24 fixed point: 0.5 becomes 8388608, and the whole part has room for -128 up to just
// under 128.
inline int32_t To824(float f) { return RoundNearestWrapped(f * 16777216.0f); }

inline bool HasTexture(const CTexture* t) { return t && t->pixels && t->width > 0 && t->height > 0; }

// ---- family descriptions ---------------------------------------------------------------

// Whether a family turns the vertex normals by normalMatrix (into rx, ry, rz).
enum class Normals { kUnused, kRotated };
// Where the vertex light levels of a texture x Gouraud list come from.
enum class VertexLevels { kAsGiven, kFromLights };

// Defaults that a family replaces by declaring the same name again. Nothing is virtual, so the
// members have to be read through the family's own type; through FamilyBase they give these
// defaults.
struct FamilyBase {
  static constexpr Normals kNormals = Normals::kUnused;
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
  // With no extra values only the z gradient is worked out, and the colour is copied into every
  // block.
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t colour) { SetupStandard<0>(b, t, colour); }
};

template <RasterSlot Slot>
struct Gouraud : FamilyBase {
  static constexpr Normals kNormals = Normals::kRotated;
  static constexpr bool kVertexLevels = true;
  static constexpr int kFields = kFieldLevel;
  static SpanFn Span(const CRenderDevice& d) { return d.span(Slot); }
  static void Project(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
    ProjectXYZ(d, c, s);
    s.v[1] = RoundNearestWrapped(c.level * 65536.0f);  // 8.16
  }
  // The level in v[1] reaches the span as value[0]; the colour argument is unused.
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t) { SetupStandard<1>(b, t, 0); }
};

// Shared by the families that interpolate only u and v. It has no Span, so each derived family
// supplies one.
struct TexturedBase : FamilyBase {
  static constexpr int kFields = kFieldUV;
  static bool Ready(const CRenderDevice& d) { return HasTexture(d.texture1); }
  static void Project(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
    ProjectXYZ(d, c, s);
    s.v[1] = To824(c.u);
    s.v[2] = To824(c.v);
  }
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t colour) { SetupStandard<2>(b, t, colour); }
};

template <RasterSlot Slot, Normals N>
struct Affine : TexturedBase {
  static constexpr Normals kNormals = N;
  static SpanFn Span(const CRenderDevice& d) { return d.span(Slot); }
};

// The inherited Setup passes the face colour on to the block, next to the texture coordinates.
struct TextureFace : TexturedBase {
  static constexpr bool kFaceNormal = true;
  static SpanFn Span(const CRenderDevice& d) { return d.span(kSlotTextureFace); }
};

template <VertexLevels Levels>
struct TextureGouraud : FamilyBase {
  // Levels made from lights need turned normals, so both constants follow from the one parameter;
  // with kAsGiven neither is asked for.
  static constexpr bool kVertexLevels = Levels == VertexLevels::kFromLights;
  static constexpr Normals kNormals = kVertexLevels ? Normals::kRotated : Normals::kUnused;
  static constexpr int kFields = kFieldLevel | kFieldUV;
  static bool Ready(const CRenderDevice& d) { return HasTexture(d.texture1); }
  static SpanFn Span(const CRenderDevice& d) { return d.span(kSlotTextureGouraud); }
  static void Project(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
    ProjectXYZ(d, c, s);
    // The level comes before u and v here, so the span finds it in value[0]. The integer
    // perspective set-up puts it last, in value[2].
    s.v[1] = RoundNearestWrapped(c.level * 65536.0f);  // 8.16
    s.v[2] = To824(c.u);
    s.v[3] = To824(c.v);
  }
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t) { SetupStandard<3>(b, t, 0); }
};

template <RasterSlot Slot>
struct EnvironmentFamily : FamilyBase {
  static constexpr bool kEnvCoords = true;
  static constexpr int kFields = kFieldUV | kFieldEnv;
  static bool Ready(const CRenderDevice& d) {
    if (!HasTexture(d.texture1)) return false;
    const CTexture& t = *d.texture1;
    // One row and one entry more than the image: a 64 x 64 texture needs 64 * 65 + 1 = 4161
    // deltas. The casts widen before multiplying.
    const size_t need = static_cast<size_t>(t.width) * static_cast<size_t>(t.height + 1) + 1;
    if constexpr (Slot == kSlotBump) {
      // The delta table is read with texture 1's index.
      return d.bumpTexture && d.bumpDeltas && d.bumpTexture->deltas.size() >= need;
    } else {
      // With equal widths and at least as many rows, an index row * width + column inside texture
      // 1 is also inside texture 2. For a 64 x 64 texture 1, 64 x 128 passes and 128 x 64 does
      // not.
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
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t) { SetupStandard<4>(b, t, 0); }
};

// ---- perspective set-ups -------------------------------------------------------------------

// Integer perspective: both edges carry z, u/z, v/z; each scanline steps by
// (right - left) / n from left + ((step * 0xFFFF) >> 16). Shading::kGouraud adds the
// level (v[3], 8.16) with a per-triangle gradient.
template <Shading Shade>
void SetupPerspectiveInt(SpanBatch& batch, const FixedVertex* t) {
  constexpr bool kShaded = Shade == Shading::kGouraud;
  const CRenderDevice& device = batch.device();
  if (!InsideFrame(device, t)) return;
  int32_t levelGradient = 0;
  if constexpr (kShaded) {
    // PlaneGradients<1> reads only v[0], so the level is moved there in copies that keep x and y.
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
  // The right edge never carries the level, because its step comes from the triangle's gradient,
  // not from the two edges.
  EdgeWalker<kShaded ? 4 : 3, 3> walker(t, device.width);
  batch.Write([&](auto& out) TK_INLINE_LAMBDA {
    walker.Walk([&](int32_t row, int32_t xl, int32_t count, const auto& left, const auto& right) {
      SpanBlock& block = out.Next(row);
      // Blocks are reused after a flush, so every field the span reads must be set before Keep;
      // hence the zeros here and in the unshaded case below.
      block.colour = 0;
      const size_t offset = static_cast<size_t>(row) * width + static_cast<size_t>(xl);
      block.frame = frame + offset;
      block.depth = depth + offset;
      block.count = count;
      int32_t start[3], step[3];
      TK_UNROLL for (int k = 0; k < 3; ++k) {
        // The walker calls this only with count > 0, so the division has a valid divisor. With
        // left 1000, right 1400 and count 4 the step is 100 and the start 1000 + (6553500 >> 16) =
        // 1099.
        step[k] = DivByCount(WrapSub(right.v[k], left.v[k]), count);
        start[k] = WrapAdd(left.v[k], static_cast<int32_t>((static_cast<int64_t>(step[k]) * 0xFFFF) >> 16));
      }
      block.z = static_cast<uint32_t>(start[0]);
      block.dz = step[0];
      block.value[0] = start[1];
      block.step[0] = step[1];
      block.value[1] = start[2];
      block.step[1] = step[2];
      if constexpr (kShaded) {
        block.value[2] = WrapAdd(left.v[3], static_cast<int32_t>((static_cast<int64_t>(levelGradient) * 0xFFFF) >> 16));
        block.step[2] = levelGradient;
      } else {
        block.value[2] = 0;
        block.step[2] = 0;
      }
      out.Keep();
    });
  });
}

template <Shading Shade>
struct PerspectiveInt : FamilyBase {
  static constexpr bool kShaded = Shade == Shading::kGouraud;
  static constexpr int kFields = kShaded ? (kFieldUV | kFieldLevel) : kFieldUV;
  static bool Ready(const CRenderDevice& d) { return HasTexture(d.texture1); }
  static SpanFn Span(const CRenderDevice& d) {
    // The shaded form does not go through the slots, so selectRasterFunctions has no effect on its
    // span; the plain form follows the slot.
    return kShaded ? PerspectiveGouraudSpan() : d.span(kSlotPerspectiveInt);
  }
  static void Project(const CRenderDevice& d, RenderVertex& c, FixedVertex& s) {
    const float w = ProjectXYZ(d, c, s);
    s.v[1] = RoundNearestWrapped(c.u * w * 4294967296.0f);                    // u/z x 2^32
    s.v[2] = RoundNearestWrapped(c.v * w * 4294967296.0f);                    // v/z x 2^32
    // Level 3 becomes 196605, whose whole part is 2.
    if constexpr (kShaded) s.v[3] = RoundNearestWrapped(c.level * 65535.0f);  // 8.16, a level L indexes L - 1
  }
  static void Setup(SpanBatch& b, const FixedVertex* t, uint32_t) { SetupPerspectiveInt<Shade>(b, t); }
};

// Floating-point set-up: one block per scanline of the float edge walk, the
// span's start values and steps taken from the two edges.
inline void SetupPerspectiveFloat(SpanBatch& batch, const FloatVertex* t) {
  const CRenderDevice& device = batch.device();
  // The float overload also drops a triangle with a NaN position, as its range test is written to
  // fail on one.
  if (!InsideFrame(device, t)) return;
  uint32_t* frame = device.frame().pixels;
  uint32_t* depth = const_cast<uint32_t*>(device.depth());
  const size_t width = static_cast<size_t>(device.width);
  FloatEdgeWalker walker(t, device.width);
  batch.Write([&](auto& out) TK_INLINE_LAMBDA {
    walker.Walk([&](int row, int xl, float firstCentre, int count, const FloatEdgeWalker::Edge& left,
                    const FloatEdgeWalker::Edge& right) {
      SpanBlock& block = out.Next(row);
      block.colour = 0;
      // Always positive here: a run with count > 0 means the right edge rounds up to a later pixel
      // than the left.
      const float span_dx = right.x - left.x;
      // Distance from the true edge to the first pixel: left.x = 10.25 starts at 11, so pre is
      // 0.75. It also covers the part cut off when the walker moves a negative start to 0.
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
    // u/z and v/z change linearly across the screen while u and v do not, so these are what the
    // edges and spans can step; dividing by w gives u and v back.
    s.uw = c.u * w;
    s.vw = c.v * w;
  }
  static void Setup(SpanBatch& b, const FloatVertex* t, uint32_t) { SetupPerspectiveFloat(b, t); }
};

// Names the screen vertex type that a family's Project and Setup take. Another family working in
// FloatVertex needs its own specialization, or it is paired with FixedVertex and its calls do not
// compile.
template <class F>
struct ScreenOf {
  using type = FixedVertex;
};
template <>
struct ScreenOf<PerspectiveFloat> {
  using type = FloatVertex;
};

}  // namespace raster
