/*
 * Prepares the frame, depth buffer, light spot and projection that drawing works on, and keeps the
 * state the raster functions read. The constructor only records the size and installs default
 * spans, so init must run before anything is drawn. Setters store state, and bind applies a group
 * of them and then selects the raster functions to match. Two lighting passes share the vertex
 * level field and divide the work by whether the light list is empty. projectToTexCoords reuses
 * that field for 1 / z, so levels needed later must be computed after it.
 */
#include "render/render_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "maths/angles.h"
#include "maths/exact_functions.h"
#include "render/raster.h"

CRenderDevice::CRenderDevice(int w, int h) : width(w), height(h), pixelCount(w * h), centreX(w / 2), centreY(h / 2) {
  installDefaultSpans();
}

CRenderDevice::~CRenderDevice() {
  if (externalPixels_ && frame_) {
    // Give the texture a block of its own again so the external memory is left alone.
    const size_t count = static_cast<size_t>(frame_->width) * static_cast<size_t>(frame_->height + 1) + 1;
    frame_->AdoptPixels(std::vector<uint32_t>(count, 0), frame_->width, frame_->height);
  }
}

raster::RasterScratch& CRenderDevice::rasterScratch() {
  if (!scratch_) scratch_ = std::make_unique<raster::RasterScratch>();
  return *scratch_;
}

void CRenderDevice::init() {
  ambientLevel = 20;
  diffuseLevel = 190;
  diffuseExtra = 20.8f;
  setLightDirection(CVector3(-30.0f, -100.0f, -100.0f));

  // One spare row past the image: an edge that ends exactly on the right
  // border may reach one word beyond its row.
  depth_.assign(static_cast<size_t>(std::max(pixelCount, 0)) + static_cast<size_t>(std::max(width, 0)) + 1, 0);
  frame_ = std::make_unique<CTexture>(width, height);

  lightSpot.assign(256 * 256, 0);
  for (int j = -128; j < 128; ++j) {
    for (int i = -128; i < 128; ++i) {
      const float d = sqrtf(static_cast<float>(i * i + j * j));
      // The factor is pi / 135, so the cosine bump falls smoothly to 0 at radius 135, where the
      // cut-off below takes over. The centre gives (1 + 1) * 135 = 270, clamped to 255; radius
      // 67.5 gives about 135.
      float value = (exact::cosf(d * 0.023271058f) + 1.0f) * 135.0f;
      if (value > 255.0f) value = 255.0f;
      if (d > 135.0f) value = 0.0f;
      lightSpot[static_cast<size_t>((j + 128) * 256 + (i + 128))] = static_cast<uint8_t>(static_cast<int>(value));
    }
  }

  clearDepth();
  renderMode = kRenderFlat;
  blendMode = raster::kOpaque;
  cullBackFaces = 1;
  bilinear = 0;
  depthMode = kDepthModeTested;
  selectRasterFunctions();
  setFieldOfView(256.0f);
}

void CRenderDevice::useExternalPixels() {
  externalPixels_ = true;
  if (frame_) frame_->AdoptPixels(std::vector<uint32_t>(), frame_->width, frame_->height);
}

void CRenderDevice::setPixels(uint32_t* pixels) {
  if (frame_) frame_->SetExternalPixels(pixels);
}

void CRenderDevice::clear(uint32_t colour) {
  if (frame_) frame_->Fill(colour);
}

int CRenderDevice::clearDepth() {
  // Depth is reciprocal, so 0 is the farthest value and anything drawn is nearer.
  std::fill(depth_.begin(), depth_.end(), 0u);
  return 0;
}

int CRenderDevice::clearBorder() {
  if (!drawable() || width <= 0 || height <= 0) return 0;
  uint32_t* p = frame_->pixels;
  std::fill_n(p, width, 0u);
  for (int y = 0; y < height; ++y) p[static_cast<size_t>(y) * static_cast<size_t>(width)] = 0;
  std::fill_n(p + static_cast<size_t>(height - 1) * static_cast<size_t>(width), width, 0u);
  return 0;
}

void CRenderDevice::setOpacity(const int32_t* value) { opacity = std::clamp(*value, 0, 255); }

// The masks wrap texel coordinates, which works only for power-of-two sizes. A 256 x 256 texture
// gives maskU 255, maskV 65280, shiftU 16 and shiftV 40. With null the old masks and shifts stay,
// as there is no size to derive them from.
void CRenderDevice::setTexture(CTexture* texture) {
  texture1 = texture;
  if (!texture) return;
  maskU = texture->width - 1;
  maskV = (texture->height - 1) << texture->log2W;
  shiftU = 24 - texture->log2W;
  shiftV = 56 - texture->log2H - texture->log2W;
}

// bumpDeltas points into the texture's own vector, so call this again if that vector is resized or
// replaced.
void CRenderDevice::setBumpTexture(CBumpTexture* texture) {
  bumpTexture = texture;
  bumpDeltas = (texture && !texture->deltas.empty()) ? texture->deltas.data() : nullptr;
}

void CRenderDevice::setMaterial(const ShadeMaterial& m) { material = m; }

// An optional that holds a null pointer still counts as set and unbinds that texture; only an
// empty optional keeps the old one. The selection comes last because the fill codes take effect
// there.
void CRenderDevice::bind(const RasterState& state) {
  if (state.material) setMaterial(*state.material);
  if (state.texture) setTexture(*state.texture);
  if (state.environmentTexture) setEnvironmentTexture(*state.environmentTexture);
  if (state.bumpTexture) setBumpTexture(*state.bumpTexture);
  if (state.cullBackFaces) setCullBackFaces(*state.cullBackFaces);
  if (state.renderMode) setRenderMode(&*state.renderMode);
  if (state.blendMode) setBlendMode(&*state.blendMode);
  if (state.opacity) setOpacity(&*state.opacity);
  if (state.bilinear) setBilinear(&*state.bilinear);
  if (state.depthMode) setDepthMode(*state.depthMode);
  selectRasterFunctions();
}

// The angle runs from a right angle at entry 0 to about 0 at entry 255, so the index follows the
// light level. With the default colours the last entry sums to 255 + 120 + 0 and is clamped to
// 255. setMaterial copies the finished table, so build it before handing the material over.
void ShadeMaterial::buildShadeTable() {
  float angle = kHalfPi;
  for (int i = 0; i < 256; ++i) {
    const float c = exact::cosf(angle);
    const float s = powf(c, power);
    uint32_t channel[3];
    for (int k = 0; k < 3; ++k) {
      float value = specular[k] * s + diffuse[k] * c + ambient[k];
      if (value > 255.0f) value = 255.0f;
      // The first entry's cosine is a hair below 0; a negative or undefined
      // value is black.
      channel[k] = value > 0.0f ? static_cast<uint32_t>(value) : 0u;
    }
    shadeTable[i] = (channel[0] << 16) + (channel[1] << 8) + channel[2];
    angle -= 0.006159986f;
  }
}

// The stored vector must have unit length, since the level functions use its dot product with a
// normal as a cosine; d must not be zero.
void CRenderDevice::setLightDirection(const CVector3& d) {
  const float length = sqrtf(d.LengthSquared());
  lightDirection = d / length;
}

// The list stays dense: an index past the end appends at the next free place, and removing a light
// moves the later ones down by one.
void CRenderDevice::setLight(int index, const DeviceLight* light) {
  if (index < 0 || index > 7) return;
  const size_t i = static_cast<size_t>(index);
  if (light) {
    if (lights_.size() < i + 1)
      lights_.push_back(*light);
    else
      lights_[i] = *light;
  } else if (i < lights_.size()) {
    lights_.erase(lights_.begin() + index);
  }
}

// With the levels from init, a normal at d = 0.5 gets 20 + 210.8 * 0.5 = 125.4, returned as 125.
// NaN falls back to the ambient level.
int CRenderDevice::faceLevel(const CVector3& n) const {
  const float d = Dot(n, lightDirection);
  if (d < 0.0f) return ambientLevel;
  const float level = static_cast<float>(ambientLevel) + (static_cast<float>(diffuseLevel) + diffuseExtra) * d;
  // A degenerate normal (NaN, huge) must not reach the conversion.
  if (!(level < 2147483520.0f)) return level > 0.0f ? 2147483520 : ambientLevel;
  return static_cast<int>(level);
}

// Needs rx, ry, rz filled in beforehand. When lights are present it leaves the levels to
// pointLightLevels.
void CRenderDevice::vertexLevels(RenderVertex* v, int count) const {
  if (!lights_.empty()) return;
  const float ambient = static_cast<float>(ambientLevel);
  const float diffuse = static_cast<float>(diffuseLevel) + diffuseExtra;
  for (int i = 0; i < count; ++i) {
    const float d = v[i].rx * lightDirection.x + v[i].ry * lightDirection.y + v[i].rz * lightDirection.z;
    v[i].level = d < 0.0f ? ambient : ambient + diffuse * d;
  }
}

void CRenderDevice::pointLightLevels(RenderVertex* v, int count) {
  if (lights_.empty()) return;
  CMatrix4 inverse;
  // Moving the few lights into object space spares transforming each vertex and normal;
  // lightMatrix must be affine and invertible.
  InverseAffine(inverse, lightMatrix);
  const size_t used = std::min<size_t>(lights_.size(), 8);
  for (size_t l = 0; l < used; ++l) lightPositions[l] = TransformPoint(lights_[l].position, inverse);

  for (int i = 0; i < count; ++i) {
    float sum = 0.0f;
    for (size_t l = 0; l < used; ++l) {
      const DeviceLight& light = lights_[l];
      if (light.type != 1) continue;
      const CVector3 d(lightPositions[l].x - v[i].x, lightPositions[l].y - v[i].y, lightPositions[l].z - v[i].z);
      const float dist = sqrtf(d.LengthSquared());
      if (dist < light.range && light.range != 0.0f) {
        const CVector3 L = d / dist;
        const float c = L.x * v[i].nx + L.y * v[i].ny + L.z * v[i].nz;
        // A light at half its range, straight above the surface with exponent 1, adds 0.5, which
        // becomes level 129.5. A vertex no light reaches gets 2.
        if (c >= 0.0f) sum += (1.0f - powf(dist / light.range, light.attenuation0)) * c;
      }
    }
    float level = sum * 255.0f + 2.0f;
    if (level > 255.0f) level = 255.0f;
    v[i].level = level;
  }
}

void CRenderDevice::setFieldOfView(float degrees) {
  const float t = exact::tanf(degrees * 0.5f * kDegreesToRadians);
  const int halfW = width / 2;
  const int halfH = height / 2;
  // On a 512 x 256 device at 90 degrees both focal lengths are 256, so pixels are square at that
  // 2:1 shape.
  focalX = static_cast<float>(halfW) / t;
  focalY = static_cast<float>(2 * halfH) / t;
  // Taking 0.001 radians off tilts the side planes slightly inward, so clipped vertices project
  // just inside the image border.
  const float ax = exact::atanf(static_cast<float>(centreX) / focalX) - 0.001f;
  const float ay = exact::atanf(static_cast<float>(centreY) / focalY) - 0.001f;
  const float planes[5][4] = {
      {0.0f, 0.0f, 1.0f, -2.0f},
      {-exact::cosf(ax), 0.0f, exact::sinf(ax), 0.0f},
      {0.0f, exact::cosf(ay), exact::sinf(ay), 0.0f},
      {0.0f, -exact::cosf(ay), exact::sinf(ay), 0.0f},
      {exact::cosf(ax), 0.0f, exact::sinf(ax), 0.0f},
  };
  std::memcpy(clipPlanes, planes, sizeof(planes));
}

void CRenderDevice::projectToTexCoords(RenderVertex* v, int count, const RenderFace*, int) {
  const float cx = static_cast<float>(centreX);
  const float cy = static_cast<float>(centreY);
  const float w0 = static_cast<float>(width);
  const float h0 = static_cast<float>(height);
  for (int i = 0; i < count; ++i) {
    const CVector3 c = TransformPoint(CVector3(v[i].x, v[i].y, v[i].z), viewMatrix);
    v[i].cx = c.x;
    v[i].cy = c.y;
    // Points at or behind the camera cannot be divided by z; they get fixed coordinates and a tiny
    // positive depth.
    if (c.z <= 0.0f) {
      v[i].cz = 0.0001f;
      v[i].u = 0.0f;
      v[i].v = 0.0f;
      v[i].level = 0.0f;
      continue;
    }
    v[i].cz = c.z;
    const float w = 1.0f / c.z;
    // Coordinates run 0..1 across the frame, with v growing downwards; a point on the view axis of
    // a 512 x 256 device gets 0.5, 0.5. The mesh's own u, v are overwritten.
    v[i].u = (focalX * c.x * w + cx) / w0;
    v[i].v = (cy - focalY * c.y * w) / h0;
    v[i].level = w;
  }
}
