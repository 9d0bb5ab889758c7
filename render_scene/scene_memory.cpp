#include "render_scene/scene_memory.h"

#include <cinttypes>
#include <vector>

#include "core/error_log.h"
#include "render/render_device.h"
#include "render_scene/render_list.h"
#include "render_scene/soft_light.h"
#include "render/texture.h"
#include "scene/scene.h"
#include "scene/vertex_lookup.h"
#include "surface/image_format.h"
#include "surface/surface.h"

namespace {

constexpr uint64_t kMaxTexturePixels = kMaxSceneTextureSide * kMaxSceneTextureSide;
constexpr uint32_t kReplacementSide = 256;  // clouds or a flat bump map, and the power-of-two rule's size
constexpr uint64_t kCornersPerFace = 3;
constexpr uint64_t kLargestVertex = 36;
constexpr uint64_t kHashEntryBytes = 48;  // a node of the weld grid's table, with its bucket

// Every array a face's corner may add: the vertex buffer, the drawing and
// shadow vertices, the weld's candidate and table entry, the point map, the
// vertex's face list, its saved texture coordinates and its edges.
constexpr uint64_t kBytesPerCorner = kLargestVertex + 2 * sizeof(RenderVertex) + sizeof(WeldVertex) + kHashEntryBytes +
                                     3 * sizeof(int32_t) + sizeof(VertexFaceList) + 2 * sizeof(float) +
                                     sizeof(MeshEdge) + sizeof(RenderEdge);
// And the face itself: its record (and a copy when unwelded), initial
// indices, group, edge records, drawing face and transparent-face record.
constexpr uint64_t kBytesPerFace = 2 * sizeof(MeshFace) + 3 * sizeof(uint16_t) + sizeof(FaceGroup) + sizeof(FaceEdges) +
                                   sizeof(RenderFace) + sizeof(RenderFaceEdges) + sizeof(RenderListRecord);

struct Side {
  uint32_t width = kReplacementSide;
  uint32_t height = kReplacementSide;
};

bool IsPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The pixel block of a texture with its guard row and extra word.
uint64_t TextureBytes(const Side& side) { return ((uint64_t{side.height} + 1) * side.width + 1) * sizeof(uint32_t); }

bool LoadsPicture(int32_t kind) {
  return kind == kMapDiffuse || kind == kMapOpacity || kind == kMapEnvironment || kind == kMapBump;
}

// The size the map's texture will have; a file that cannot be read is
// replaced by 256 x 256. False, logged, for a texture past the pixel limit.
bool TextureSide(const CMaterialMap& map, const char* fileName, Side* side) {
  ImageSize size;
  *side = Side{};
  if (!ReadImageSize(map.fileName().c_str(), &size)) return true;
  if (uint64_t{size.width} * size.height > kMaxTexturePixels) {
    AddError(kFailed, FormatText("LibTKF : The texture %s of %s is %u x %u, more pixels than the %" PRIu64 " x %" PRIu64
                                 " a scene texture may have",
                                 map.fileName().c_str(), fileName, size.width, size.height, kMaxSceneTextureSide,
                                 kMaxSceneTextureSide));
    return false;
  }
  if (IsPowerOfTwo(size.width) && IsPowerOfTwo(size.height)) *side = Side{size.width, size.height};
  return true;
}

// The maps a material's build loads (those with their file flag set), the
// last diffuse map being the one the environment and bump maps are fitted to.
bool MeasureMaterial(const CMaterial& material, const char* fileName, uint64_t* bytes) {
  const CMaterialMap* diffuse = nullptr;
  for (const auto& map : material.maps())
    if (map->kind() == kMapDiffuse) diffuse = map.get();
  // The last diffuse map is the one the others are fitted to, when it loads.
  if (diffuse && !diffuse->hasFile()) diffuse = nullptr;
  Side diffuseSide;
  if (diffuse && !TextureSide(*diffuse, fileName, &diffuseSide)) return false;
  for (const auto& map : material.maps()) {
    if (!map->hasFile() || !LoadsPicture(map->kind())) continue;
    Side side;
    if (!TextureSide(*map, fileName, &side)) return false;
    const bool fitted = diffuse && (map->kind() == kMapEnvironment || map->kind() == kMapBump);
    // While a fitted picture is resized its old and new blocks both live.
    *bytes += TextureBytes(side) + (fitted ? TextureBytes(diffuseSide) : 0);
    if (map->kind() == kMapBump) *bytes += TextureBytes(fitted ? diffuseSide : side);  // the delta table
  }
  return true;
}

uint64_t MeshBytes(const CMesh& mesh) {
  const uint64_t faces = static_cast<uint64_t>(mesh.fileFaceCount());
  return faces * (kBytesPerFace + kCornersPerFace * kBytesPerCorner) +
         mesh.filePositions().size() * 2 * sizeof(CVector3);
}

}  // namespace

int MeasureScene(const CScene& scene, const char* fileName, SceneMemory* memory) {
  *memory = SceneMemory{};
  for (const auto& light : scene.lights())
    if (light->lightType() != kLightPoint) ++memory->projectorLights;
  if (memory->projectorLights > kMaxProjectorLights) {
    AddError(kFailed, FormatText("LibTKF : %s has %d lights with a shadow projector, more than the %d a scene may have",
                                 fileName, memory->projectorLights, kMaxProjectorLights));
    return 1;
  }
  const uint64_t projector = CRenderDevice::MemoryBytes(CSoftLight::kProjectorSize, CSoftLight::kProjectorSize) +
                             TextureBytes(Side{CSoftLight::kProjectorSize, CSoftLight::kProjectorSize});
  memory->projectorBytes = projector * static_cast<uint64_t>(memory->projectorLights);
  for (const auto& material : scene.materials())
    if (!MeasureMaterial(*material, fileName, &memory->textureBytes)) return 1;
  for (const auto& mesh : scene.meshes()) memory->meshBytes += MeshBytes(*mesh);
  return 0;
}
