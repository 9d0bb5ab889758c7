// Choice of the triangle-list and span functions from the fill codes, once
// per state change, and the drawing entry points of the device.

#include "render/raster.h"

using namespace raster;

void CRenderDevice::installDefaultSpans() {
  // Every slot starts with its opaque member, so a family reached with a code
  // it has no span for still draws with something sound.
  constexpr DepthBuffer kTested = DepthBuffer::kTested, kIgnored = DepthBuffer::kIgnored;
  constexpr Sampling kPoint = Sampling::kPoint, kBilinear = Sampling::kBilinear;
  spans_[kSlotFlat] = FlatSpan(kOpaque, kTested);
  spans_[kSlotFlatNoDepth] = FlatSpan(kOpaque, kIgnored);
  spans_[kSlotGouraud] = GouraudSpan(kOpaque, kTested);
  spans_[kSlotGouraudNoDepth] = GouraudSpan(kOpaque, kIgnored);
  spans_[kSlotAffinePoint] = AffineSpan(kOpaque, kTested, kPoint);
  spans_[kSlotAffineBilinear] = AffineSpan(kOpaque, kTested, kBilinear);
  spans_[kSlotAffinePointNoDepth] = AffineSpan(kOpaque, kIgnored, kPoint);
  spans_[kSlotAffineBilinearNoDepth] = AffineSpan(kOpaque, kIgnored, kBilinear);
  spans_[kSlotPerspectiveInt] = PerspectiveIntSpan(kPoint);
  spans_[kSlotPerspectiveFloat] = PerspectiveFloatSpan(kOpaque, kPoint);
  spans_[kSlotTextureFace] = TextureFaceSpan();
  spans_[kSlotTextureGouraud] = TextureGouraudSpan(kPoint);
  spans_[kSlotBump] = BumpSpan(kOpaque, kPoint);
  spans_[kSlotEnvironment] = EnvironmentSpan();
  triangleList_ = FlatList(kTested);
}

namespace {

// The state a fill code is chosen from.
struct FillState {
  int blendMode;
  DepthBuffer depth;  // tested when depthMode is kDepthModeTested
  int filter;         // the bilinear value as set
};

// The filter value of the families that take any value: zero is point sampling.
inline Sampling Filtered(const FillState& s) { return s.filter != 0 ? Sampling::kBilinear : Sampling::kPoint; }
// The families that take only 0 and 1.
inline Sampling ZeroOrOne(const FillState& s) { return s.filter == 1 ? Sampling::kBilinear : Sampling::kPoint; }
inline bool Tested(const FillState& s) { return s.depth == DepthBuffer::kTested; }

RasterSlot FlatSlot(const FillState& s) { return Tested(s) ? kSlotFlat : kSlotFlatNoDepth; }
RasterSlot GouraudSlot(const FillState& s) { return Tested(s) ? kSlotGouraud : kSlotGouraudNoDepth; }
RasterSlot AffineSlot(const FillState& s) {
  const bool bilinear = Filtered(s) == Sampling::kBilinear;
  return Tested(s) ? (bilinear ? kSlotAffineBilinear : kSlotAffinePoint)
                   : (bilinear ? kSlotAffineBilinearNoDepth : kSlotAffinePointNoDepth);
}
template <RasterSlot Slot>
RasterSlot FixedSlot(const FillState&) {
  return Slot;
}

// What a family does when its span function has no member for the code.
enum class Missing {
  kKeepEarlier,  // the slot keeps the span it had
  kNotPossible,  // the family has a member for every code
};

// What the family accepts as a filter value.
enum class FilterValues {
  kAny,        // zero is point sampling, anything else bilinear
  kZeroOrOne,  // other values leave every choice as it was
};

// One row per fill code (render mode): slot, list and span, the family's
// quirks side by side.
struct FillRow {
  int renderMode;
  FilterValues filterValues;
  Missing missing;
  RasterSlot (*slot)(const FillState&);
  TriangleListFn (*list)(const FillState&, RasterSlot);
  SpanFn (*span)(const FillState&);
};

const FillRow kFillRows[] = {
    {kRenderFlat, FilterValues::kAny, Missing::kKeepEarlier, FlatSlot,
     [](const FillState& s, RasterSlot) { return FlatList(s.depth); },
     [](const FillState& s) { return FlatSpan(s.blendMode, s.depth); }},
    {kRenderGouraud, FilterValues::kAny, Missing::kKeepEarlier, GouraudSlot,
     [](const FillState& s, RasterSlot) { return GouraudList(s.depth); },
     [](const FillState& s) { return GouraudSpan(s.blendMode, s.depth); }},
    {kRenderGouraudAlike, FilterValues::kAny, Missing::kKeepEarlier, GouraudSlot,
     [](const FillState& s, RasterSlot) { return GouraudList(s.depth); },
     [](const FillState& s) { return GouraudSpan(s.blendMode, s.depth); }},
    {kRenderAffine, FilterValues::kAny, Missing::kKeepEarlier, AffineSlot,
     [](const FillState&, RasterSlot slot) { return AffineList(slot); },
     [](const FillState& s) { return AffineSpan(s.blendMode, s.depth, Filtered(s)); }},
    {kRenderPerspectiveInt, FilterValues::kAny, Missing::kNotPossible, FixedSlot<kSlotPerspectiveInt>,
     [](const FillState&, RasterSlot) { return PerspectiveIntList(); },
     [](const FillState& s) { return PerspectiveIntSpan(Filtered(s)); }},
    {kRenderPerspectiveFloat, FilterValues::kAny, Missing::kNotPossible, FixedSlot<kSlotPerspectiveFloat>,
     [](const FillState&, RasterSlot) { return PerspectiveFloatList(); },
     [](const FillState& s) { return PerspectiveFloatSpan(s.blendMode, Filtered(s)); }},
    {kRenderTextureFace, FilterValues::kAny, Missing::kNotPossible, FixedSlot<kSlotTextureFace>,
     [](const FillState&, RasterSlot) { return TextureFaceList(); },
     [](const FillState&) { return TextureFaceSpan(); }},
    {kRenderTextureGouraud, FilterValues::kZeroOrOne, Missing::kNotPossible, FixedSlot<kSlotTextureGouraud>,
     [](const FillState&, RasterSlot) { return TextureGouraudList(); },
     [](const FillState& s) { return TextureGouraudSpan(ZeroOrOne(s)); }},
    {kRenderBump, FilterValues::kZeroOrOne, Missing::kNotPossible, FixedSlot<kSlotBump>,
     [](const FillState&, RasterSlot) { return BumpList(); },
     [](const FillState& s) { return BumpSpan(s.blendMode, ZeroOrOne(s)); }},
    {kRenderEnvironment, FilterValues::kAny, Missing::kNotPossible, FixedSlot<kSlotEnvironment>,
     [](const FillState&, RasterSlot) { return EnvironmentList(); },
     [](const FillState&) { return EnvironmentSpan(); }},
};

const FillRow* RowFor(int renderMode) {
  for (const FillRow& row : kFillRows)
    if (row.renderMode == renderMode) return &row;
  return nullptr;  // not a fill code: everything stays
}

}  // namespace

int CRenderDevice::selectRasterFunctions() {
  const FillRow* row = RowFor(renderMode);
  if (!row) return 0;
  const FillState state{blendMode, depthMode == kDepthModeTested ? DepthBuffer::kTested : DepthBuffer::kIgnored,
                        bilinear};
  if (row->filterValues == FilterValues::kZeroOrOne && bilinear != 0 && bilinear != 1) return 0;
  const RasterSlot slot = row->slot(state);
  triangleList_ = row->list(state, slot);
  const SpanFn span = row->span(state);
  if (span || row->missing == Missing::kNotPossible) spans_[slot] = span;
  if (renderMode == kRenderAffine) affineSlot_ = slot;  // the decal pass draws inside the image with it
  return 0;
}

void CRenderDevice::drawTriangles(RenderVertex* vertices, int vertexCount, const RenderFace* faces, int faceCount) {
  if (triangleList_ && drawable()) triangleList_(*this, vertices, vertexCount, faces, faceCount);
}

void CRenderDevice::drawSilhouette(RenderVertex* vertices, int vertexCount, const RenderFace* faces, int faceCount,
                                   uint32_t colour) {
  if (drawable()) SilhouetteList(*this, vertices, vertexCount, faces, faceCount, colour);
}

void CRenderDevice::drawVertexColoured(RenderVertex* vertices, int vertexCount, const RenderFace* faces,
                                       int faceCount) {
  if (drawable()) VertexColouredList(*this, vertices, vertexCount, faces, faceCount);
}

void CRenderDevice::drawPerspectiveVertexColoured(RenderVertex* vertices, int vertexCount, const RenderFace* faces,
                                                  int faceCount) {
  if (drawable()) PerspectiveGouraudList(*this, vertices, vertexCount, faces, faceCount);
}

void CRenderDevice::drawProjectedDecal(RenderVertex* vertices, int vertexCount, const RenderFace* faces, int faceCount,
                                       const NonZeroTiles* nonZero) {
  if (drawable()) DecalList(*this, vertices, vertexCount, faces, faceCount, nonZero);
}
