#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "maths/matrix4.h"
#include "maths/vector3.h"
#include "render/texture.h"

// The software renderer's drawing target and state: a frame texture, a depth
// buffer of 2^32 / z per pixel (0 = nothing drawn), projection, lighting and
// the fill codes that choose the raster functions.

// A mesh vertex as the renderer reads and writes it. The mesh owns the array;
// the fields after u, v are written in place while drawing.
struct RenderVertex {
  float x, y, z;     // object space
  float nx, ny, nz;  // object-space normal
  float u, v;
  float eu, ev;      // environment coordinates (kRenderBump and kRenderEnvironment)
  float cx, cy, cz;  // camera-space position
  float rx, ry, rz;  // normal times normalMatrix
  float level;       // light level, 0..255
};

struct RenderFace {
  uint16_t a, b, c;
  uint16_t flags;    // not read by the renderer
  float nx, ny, nz;  // object-space face normal
};

// The Direct3D light record layout; the renderer reads type, position,
// range and attenuation0 (the fall-off exponent).
struct DeviceLight {
  int32_t size = sizeof(DeviceLight);
  int32_t type = 1;  // 1 = point light
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  CVector3 position;
  CVector3 direction;
  float range = 0.0f;
  float falloff = 0.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
};

// Colours r, g, b, a in 0..255 (a unused), specular power and the 256-entry
// ramp the flat and Gouraud fills index, darkest first.
struct ShadeMaterial {
  float diffuse[4] = {120.0f, 120.0f, 120.0f, 0.0f};
  float ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float specular[4] = {255.0f, 255.0f, 255.0f, 0.0f};
  float power = 15.0f;
  uint32_t shadeTable[256] = {};  // 0x00RRGGBB

  void buildShadeTable();
};

// The fill codes of renderMode; any other code selects nothing and leaves
// the functions chosen before in force.
enum RenderModeCode : int32_t {
  kRenderWireframe = 1,         // selects nothing: the scene renderer draws the mesh's edges as lines
  kRenderFlat = 2,              // one shadeTable colour per face
  kRenderGouraud = 3,           // shadeTable entry of the interpolated level
  kRenderGouraudAlike = 4,      // draws as kRenderGouraud
  kRenderAffine = 5,            // texture 1, affine
  kRenderPerspectiveInt = 6,    // texture 1, integer division every 16 pixels
  kRenderPerspectiveFloat = 7,  // texture 1, floating-point division every 16 pixels
  kRenderTextureFace = 8,       // texture 1 times the face's shadeTable colour
  kRenderTextureGouraud = 9,    // texture 1 times the Gouraud shadeTable colour
  kRenderBump = 10,             // texture 1 lit by lightSpot through the bump deltas
  kRenderDirectList = 11,       // selects nothing: the caller calls a triangle list directly
  kRenderEnvironment = 14,      // average of texture 1 and the environment texture
};

// depthMode that tests and writes the depth buffer; any other value draws
// without it where the family allows.
constexpr int32_t kDepthModeTested = 2;

// The drawing state a draw needs, bound in one call (CRenderDevice::bind).
// A field left empty keeps what the device holds.
struct RasterState {
  const ShadeMaterial* material = nullptr;
  std::optional<CTexture*> texture;
  std::optional<CTexture*> environmentTexture;
  std::optional<CBumpTexture*> bumpTexture;
  std::optional<uint8_t> cullBackFaces;
  std::optional<int32_t> renderMode;
  std::optional<int32_t> blendMode;
  std::optional<int32_t> opacity;
  std::optional<int32_t> bilinear;
  std::optional<int32_t> depthMode;
};

class CRenderDevice;
class NonZeroTiles;
namespace raster {
struct RasterScratch;
struct BandedRuns;

// blendMode codes: how a span combines its colour s with the frame's d.
enum BlendOp {
  kOpaque = 0,
  kAdd = 1,
  kSub = 2,
  kHalf = 4,        // (s & 0x00FEFEFE) / 2 + (d & 0x00FEFEFE) / 2, alpha becomes 0
  kHalfAlpha = 5,   // (s & 0xFEFEFEFE) / 2 + (d & 0xFEFEFEFE) / 2, alpha averaged
  kMix = 8,         // by opacity
  kAddScaled = 16,  // d + s * opacity, saturating
  kAlphaMix = 64,   // by the source's alpha
};
}  // namespace raster

// Raster function shapes. A triangle-list function transforms, culls, clips,
// projects and fans a face list; a span function fills scanline runs, one
// per parameter block (a set-up hands over the runs of a triangle together,
// in row order).
struct SpanBlock;
using TriangleListFn = void (*)(CRenderDevice& device, RenderVertex* vertices, int vertexCount, const RenderFace* faces,
                                int faceCount);
using SpanFn = void (*)(const CRenderDevice& device, const SpanBlock* spans, int count);

// One span function slot per raster family; a selection that names no span
// for a code leaves the slot as it was.
enum RasterSlot {
  kSlotFlat,
  kSlotFlatNoDepth,
  kSlotGouraud,
  kSlotGouraudNoDepth,
  kSlotAffinePoint,
  kSlotAffineBilinear,
  kSlotAffinePointNoDepth,
  kSlotAffineBilinearNoDepth,
  kSlotPerspectiveInt,
  kSlotPerspectiveFloat,
  kSlotTextureFace,
  kSlotTextureGouraud,
  kSlotBump,
  kSlotEnvironment,
  kSlotCount
};

// A mesh edge as the edge drawing reads it: cleared by the caller before
// each mesh, set once the edge is drawn, so shared edges are drawn once.
struct RenderEdge {
  uint8_t drawn = 0;
};
// The edges a->b, b->c, c->a of one face; null means not drawn.
struct RenderFaceEdges {
  RenderEdge* edge[3];
};

// Screen-space end point of a line: pixels and 0.32 reciprocal depth.
struct LinePoint {
  float x, y;
  float w;  // 1 / z
};

class CRenderDevice {
 public:
  // Measured on a 512 x 256 device: its frame, the frame's copy and column
  // sums, depth buffer, radial table and light spot, rounded up.
  static constexpr uint64_t kBytesPerPixel = 17;
  // What a device of that size holds once initialised; 0 for no pixels.
  static uint64_t MemoryBytes(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * kBytesPerPixel;
  }

  CRenderDevice(int width, int height);
  ~CRenderDevice();
  CRenderDevice(const CRenderDevice&) = delete;
  CRenderDevice& operator=(const CRenderDevice&) = delete;

  void init();

  // The frame texture's pixels live elsewhere from now on (setPixels each frame).
  void useExternalPixels();
  void setPixels(uint32_t* pixels);

  void clear(uint32_t colour);
  int clearDepth();
  // Zeroes the first row, the last row and the first pixel of every row.
  int clearBorder();

  CTexture& frame() { return *frame_; }
  const CTexture& frame() const { return *frame_; }
  uint32_t* depth() { return depth_.data(); }
  const uint32_t* depth() const { return depth_.data(); }
  // The frame has pixels and the device's size (a size that is not a power
  // of two gives a 256 x 256 frame texture, which is never drawn into).
  bool drawable() const {
    return frame_ && frame_->pixels && frame_->width == width && frame_->height == height && !depth_.empty();
  }

  // The state's setters (material, textures, culling, render mode, blend,
  // opacity, filter, depth mode), then selectRasterFunctions.
  void bind(const RasterState& state);

  // --- state setters (fill codes take effect at selectRasterFunctions) ------
  void setRenderMode(const int32_t* mode) { renderMode = *mode; }
  void setBilinear(const int32_t* value) { bilinear = *value; }
  void setBlendMode(const int32_t* mode) { blendMode = *mode; }
  void setOpacity(const int32_t* value);
  void setDepthMode(int32_t mode) { depthMode = mode; }
  void setCullBackFaces(uint8_t cull) { cullBackFaces = cull; }
  void setTexture(CTexture* texture);
  void setEnvironmentTexture(CTexture* texture) { texture2 = texture; }
  void setBumpTexture(CBumpTexture* texture);
  void setMaterial(const ShadeMaterial& material);

  // --- lighting ----------------------------------------------------------------
  void setLightDirection(const CVector3& direction);
  void setLight(int index, const DeviceLight* light);
  int faceLevel(const CVector3& normal) const;
  void vertexLevels(RenderVertex* vertices, int count) const;
  void pointLightLevels(RenderVertex* vertices, int count);
  const std::vector<DeviceLight>& lights() const { return lights_; }

  // --- projection ----------------------------------------------------------------
  void setFieldOfView(float degrees);
  void projectToTexCoords(RenderVertex* vertices, int vertexCount, const RenderFace* faces, int faceCount);

  // --- drawing ---------------------------------------------------------------------
  int selectRasterFunctions();
  void drawTriangles(RenderVertex* vertices, int vertexCount, const RenderFace* faces, int faceCount);

  // Lists the scene renderer calls directly, outside the selection.
  // Silhouette pass: flat, no depth, every face in the given colour.
  void drawSilhouette(RenderVertex* vertices, int vertexCount, const RenderFace* faces, int faceCount, uint32_t colour);
  // Texture x Gouraud with the vertices' light levels as they are.
  void drawVertexColoured(RenderVertex* vertices, int vertexCount, const RenderFace* faces, int faceCount);
  // Perspective-correct texture x Gouraud, levels as they are.
  void drawPerspectiveVertexColoured(RenderVertex* vertices, int vertexCount, const RenderFace* faces, int faceCount);
  // Projected image subtracted from the frame (u, v from projectToTexCoords).
  // nonZero, built from the image as it is now, lets the list drop the
  // triangles that can only sample zero texels.
  void drawProjectedDecal(RenderVertex* vertices, int vertexCount, const RenderFace* faces, int faceCount,
                          const NonZeroTiles* nonZero = nullptr);

  // --- lines -------------------------------------------------------------------------
  // Clips to 1 <= x <= width - 2, 1 <= y <= height - 2; false when nothing is left
  // or an end is not a number (NaN, or infinite).
  bool clipSegment(LinePoint& a, LinePoint& b) const;
  // Anti-aliased line, depth-tested without writing depth; z in 0.32.
  void drawLine(float x0, float y0, float x1, float y1, uint32_t z0, uint32_t z1, uint32_t colour);
  // The colour of lines: diffuse of the current material, alpha from its fourth component.
  uint32_t lineColour() const;
  // Edges a->b, b->c, c->a of every face facing the camera (or every face when
  // culling is off), each shared edge once.
  void drawMeshEdges(RenderVertex* vertices, int vertexCount, const RenderFace* faces, const RenderFaceEdges* edges,
                     int faceCount);

  // --- raster state read by the raster functions ---------------------------------------
  SpanFn span(RasterSlot slot) const { return spans_[slot]; }
  void setSpan(RasterSlot slot, SpanFn fn) { spans_[slot] = fn; }
  TriangleListFn triangleList() const { return triangleList_; }
  // The affine span last chosen, used by the decal list for triangles wholly inside the image.
  SpanFn affineSpanInForce() const { return spans_[affineSlot_]; }
  // Per-vertex work space of the triangle lists, grown to the largest mesh
  // drawn and kept, so drawing allocates nothing once warmed up.
  raster::RasterScratch& rasterScratch();
  // The bands of rows the runs go to when frames are drawn on several
  // threads (made once for the height and thread count), or null on one.
  raster::BandedRuns* bandedRuns();

  int width;
  int height;
  int pixelCount;
  int centreX;
  int centreY;

  int32_t depthMode = kDepthModeTested;

  CMatrix4 viewMatrix;
  CMatrix4 normalMatrix;
  CMatrix4 lightMatrix;

  // (a, b, c, d): inside when a*x + b*y + c*z + d >= 0; near, right, top, bottom, left.
  float clipPlanes[5][4] = {};
  float focalX = 0.0f;
  float focalY = 0.0f;

  int32_t renderMode = kRenderFlat;
  int32_t blendMode = 0;
  uint8_t cullBackFaces = 1;
  int32_t bilinear = 0;

  ShadeMaterial material;

  int32_t opacity = 255;  // 0..255

  int32_t ambientLevel = 20;
  int32_t diffuseLevel = 190;
  float diffuseExtra = 20.8f;

  CTexture* texture1 = nullptr;
  int32_t maskU = 0;   // width - 1
  int32_t maskV = 0;   // (height - 1) << log2(width)
  int32_t shiftU = 0;  // 24 - log2(width)
  int32_t shiftV = 0;  // 56 - log2(height) - log2(width)
  CTexture* texture2 = nullptr;
  CBumpTexture* bumpTexture = nullptr;
  const BumpDelta* bumpDeltas = nullptr;

  std::vector<uint8_t> lightSpot;  // 256 x 256, index (j + 128) * 256 + (i + 128)

  CVector3 lightDirection;
  CVector3 lightPositions[8];  // the first eight lights in the current object's space

 private:
  void installDefaultSpans();
  // Fewer lines than this are drawn band after band on the calling thread.
  static constexpr size_t kThreadedLines = 1024;
  void drawBandedLines(raster::BandedRuns& runs, uint32_t colour);

  bool externalPixels_ = false;
  std::unique_ptr<CTexture> frame_;
  std::vector<uint32_t> depth_;  // 0.32 reciprocal depth, plus one guard row
  std::vector<DeviceLight> lights_;
  SpanFn spans_[kSlotCount] = {};
  RasterSlot affineSlot_ = kSlotAffinePoint;
  TriangleListFn triangleList_ = nullptr;
  std::unique_ptr<raster::RasterScratch> scratch_;
};

// Restores the device's view matrix when it goes out of scope, for the
// passes that place one object after another on it.
class ViewMatrixGuard {
 public:
  explicit ViewMatrixGuard(CRenderDevice& device) : device_(device), saved_(device.viewMatrix) {}
  ~ViewMatrixGuard() { device_.viewMatrix = saved_; }
  ViewMatrixGuard(const ViewMatrixGuard&) = delete;
  ViewMatrixGuard& operator=(const ViewMatrixGuard&) = delete;

  // The view matrix as it was when the guard was made.
  const CMatrix4& saved() const { return saved_; }

 private:
  CRenderDevice& device_;
  const CMatrix4 saved_;
};
