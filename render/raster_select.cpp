// Choice of the triangle-list and span functions from the fill codes, once
// per state change, and the drawing entry points of the device.

#include "render/raster.h"

using namespace raster;

void CRenderDevice::installDefaultSpans() {
  // Every slot starts with its opaque member, so a family reached with a code
  // it has no span for still draws with something sound.
  spans_[kSlotFlat] = FlatSpan(0, true);
  spans_[kSlotFlatNoDepth] = FlatSpan(0, false);
  spans_[kSlotGouraud] = GouraudSpan(0, true);
  spans_[kSlotGouraudNoDepth] = GouraudSpan(0, false);
  spans_[kSlotAffinePoint] = AffineSpan(0, true, false);
  spans_[kSlotAffineBilinear] = AffineSpan(0, true, true);
  spans_[kSlotAffinePointNoDepth] = AffineSpan(0, false, false);
  spans_[kSlotAffineBilinearNoDepth] = AffineSpan(0, false, true);
  spans_[kSlotPerspectiveInt] = PerspectiveIntSpan(false);
  spans_[kSlotPerspectiveFloat] = PerspectiveFloatSpan(0, false);
  spans_[kSlotTextureFace] = TextureFaceSpan();
  spans_[kSlotTextureGouraud] = TextureGouraudSpan(false);
  spans_[kSlotBump] = BumpSpan(0, false);
  spans_[kSlotEnvironment] = EnvironmentSpan();
  triangleList_ = FlatList(true);
}

int CRenderDevice::selectRasterFunctions() {
  const bool depth = depthMode == 2;
  const bool filter = bilinear != 0;
  auto keep = [this](RasterSlot slot, SpanFn fn) {
    if (fn) spans_[slot] = fn;  // no span for the code: the earlier one stays
  };
  switch (renderMode) {
    case 2:
      triangleList_ = FlatList(depth);
      keep(depth ? kSlotFlat : kSlotFlatNoDepth, FlatSpan(blendMode, depth));
      break;
    case 3:
    case 4:
      triangleList_ = GouraudList(depth);
      keep(depth ? kSlotGouraud : kSlotGouraudNoDepth, GouraudSpan(blendMode, depth));
      break;
    case 5: {
      const RasterSlot slot = depth ? (filter ? kSlotAffineBilinear : kSlotAffinePoint)
                                    : (filter ? kSlotAffineBilinearNoDepth : kSlotAffinePointNoDepth);
      triangleList_ = AffineList(slot);
      keep(slot, AffineSpan(blendMode, depth, filter));
      affineSlot_ = slot;
      break;
    }
    case 6:
      triangleList_ = PerspectiveIntList();
      spans_[kSlotPerspectiveInt] = PerspectiveIntSpan(filter);
      break;
    case 7:
      triangleList_ = PerspectiveFloatList();
      spans_[kSlotPerspectiveFloat] = PerspectiveFloatSpan(blendMode, filter);
      break;
    case 8:
      triangleList_ = TextureFaceList();
      spans_[kSlotTextureFace] = TextureFaceSpan();
      break;
    case 9:
      if (bilinear != 0 && bilinear != 1) break;
      triangleList_ = TextureGouraudList();
      spans_[kSlotTextureGouraud] = TextureGouraudSpan(bilinear == 1);
      break;
    case 10:
      if (bilinear != 0 && bilinear != 1) break;
      triangleList_ = BumpList();
      spans_[kSlotBump] = BumpSpan(blendMode, bilinear == 1);
      break;
    case 14:
      triangleList_ = EnvironmentList();
      spans_[kSlotEnvironment] = EnvironmentSpan();
      break;
    default:
      break;  // not a fill code: everything stays
  }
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

void CRenderDevice::drawProjectedDecal(RenderVertex* vertices, int vertexCount, const RenderFace* faces,
                                       int faceCount) {
  if (drawable()) DecalList(*this, vertices, vertexCount, faces, faceCount);
}
