#include "scene_view/scene_view.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "render_scene/soft_mesh.h"

namespace {

// The player's degrees from a camera's radians.
constexpr float kInversePi = 0.31831014f;
constexpr float kHalfTurnDegrees = 180.0f;
// The key light: above and to the left of the view, reaching well past the model.
constexpr float kKeyLightLeft = 0.6f;
constexpr float kKeyLightUp = 0.8f;
constexpr float kKeyLightReach = 4.0f;
constexpr float kKeyLightFalloff = 2.0f;
// Normals are drawn this fraction of the model's size long.
constexpr float kNormalLength = 0.06f;
constexpr float kDepthScale = 4294967296.0f;

CVector3 Normalised(const CVector3& v) {
  const float length = std::sqrt(v.LengthSquared());
  return length > 0.0f ? v / length : v;
}

// A point in camera space as the line drawing takes it; false behind the near plane.
bool Project(const CRenderDevice& device, const CVector3& world, LinePoint* out) {
  const CVector3 c = TransformPoint(world, device.viewMatrix);
  if (c.z <= 0.0f) return false;
  out->w = 1.0f / c.z;
  out->x = device.focalX * c.x * out->w + static_cast<float>(device.centreX);
  out->y = static_cast<float>(device.centreY) - device.focalY * c.y * out->w;
  return true;
}

// 1/z in the 0.32 format of the depth buffer.
uint32_t Depth(float w) {
  const long long z = std::llrint(w * kDepthScale);
  return z >= 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(z);
}

// Works in another folder while it lives.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) {
    if (folder.empty()) return;
    previous_ = std::filesystem::current_path(error_);
    if (!error_) std::filesystem::current_path(folder, error_);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder() {
    if (!previous_.empty()) std::filesystem::current_path(previous_, error_);
  }

 private:
  std::error_code error_;
  std::filesystem::path previous_;
};

}  // namespace

std::unique_ptr<CSoftScene> LoadViewScene(const std::string& path) {
  auto scene = std::make_unique<CSoftScene>();
  if (scene->load(path.c_str()) != 0) return nullptr;
  return scene;
}

std::string FolderOf(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).parent_path().string();
}

int SceneView::attach(std::unique_ptr<CSoftScene> scene, CRenderDevice& device, const std::string& folder) {
  scene_ = std::move(scene);
  counts_ = SceneCounts{};
  counts_.meshes = static_cast<int>(scene_->meshes().size());
  counts_.materials = static_cast<int>(scene_->materials().size());
  counts_.lights = static_cast<int>(scene_->lights().size());
  counts_.cameras = static_cast<int>(scene_->cameras().size());
  int result;
  {
    // Texture names are relative to where the scene's demo runs.
    InFolder in(folder);
    result = scene_->init(&device);
  }
  for (const auto& mesh : scene_->meshes()) {
    counts_.faces += mesh->faceCount();
    counts_.vertices += mesh->vertexCount();
  }
  for (const auto& material : scene_->materials()) fileWireframe_.push_back(material->header().wireframe);
  CCamera& camera = *scene_->cameras().front();
  // A camera without a target gets one, which no node can pose.
  if (!camera.target()) camera.setTarget(std::make_unique<CSceneObject>());
  cameraPose_ = Pose{camera.position(), camera.rotation()};
  targetPose_ = Pose{camera.target()->position(), camera.target()->rotation()};
  // Meshes deform as they draw: one frame, so that the bounds see them posed.
  draw(device, 0.0f, nullptr, ViewOptions{});
  return result;
}

std::vector<CVector3> SceneView::points() const {
  std::vector<CVector3> points;
  for (const auto& mesh : scene_->meshes()) {
    const auto& soft = static_cast<const CSoftMesh&>(*mesh);
    for (const RenderVertex& v : soft.renderVertices())
      points.push_back(TransformPoint(CVector3(v.x, v.y, v.z), mesh->worldMatrix()));
  }
  return points;
}

SceneBounds SceneView::bounds() const {
  SceneBounds box;
  for (const CVector3& p : points()) box.add(p);
  return box;
}

Orbit SceneView::framed(float yaw, float pitch) const {
  const std::vector<CVector3> all = points();
  SceneBounds box;
  for (const CVector3& p : all) box.add(p);
  return FramedOrbit(box, all, yaw, pitch, kViewFieldOfView);
}

void SceneView::draw(CRenderDevice& device, float t, const Orbit* orbit, const ViewOptions& options) {
  CCamera& camera = *scene_->cameras().front();
  // A camera no node poses keeps what the last orbit gave it otherwise.
  camera.setPosition(cameraPose_.position);
  camera.setRotation(cameraPose_.rotation);
  camera.target()->setPosition(targetPose_.position);
  camera.target()->setRotation(targetPose_.rotation);
  scene_->update(t);
  placeCamera(device, orbit);
  setWireframe(options.wireframe);
  placeKeyLight(device, options.keyLight, camera.position(), camera.target()->position());
  scene_->drawObjects(&device);
  if (options.shadows) scene_->drawShadows(&device);
  scene_->drawTransparent(&device);
  if (options.normals) drawNormals(device);
}

void SceneView::placeCamera(CRenderDevice& device, const Orbit* orbit) {
  CCamera& camera = *scene_->cameras().front();
  if (!orbit) {
    device.setFieldOfView(camera.fieldOfView() * kInversePi * kHalfTurnDegrees);
    return;
  }
  camera.setPosition(orbit->eye());
  // A w of 0 is no roll: the view is built upright.
  camera.setRotation(CQuaternion(0.0f, 0.0f, 0.0f, 0.0f));
  camera.target()->setPosition(orbit->target);
  device.setFieldOfView(kViewFieldOfView * kInversePi * kHalfTurnDegrees);
}

void SceneView::setWireframe(bool on) {
  if (on == wireframe_) return;
  wireframe_ = on;
  for (size_t i = 0; i < scene_->materials().size(); ++i) {
    CMaterial& material = *scene_->materials()[i];
    MaterialHeader header = material.header();
    header.wireframe = on ? 1 : fileWireframe_[i];
    material.setHeader(header);
  }
}

void SceneView::placeKeyLight(CRenderDevice& device, bool on, const CVector3& eye, const CVector3& target) {
  if (!on && !keyLight_) return;
  if (!keyLight_) {
    std::unique_ptr<CLight> light;
    if (scene_->createLight(light) != 0 || !light) return;
    light->setName("viewer key light");
    light->setLightType(kLightPoint);
    light->setColour(CColour4{1.0f, 1.0f, 1.0f, 1.0f});
    light->setIntensity(kKeyLightFalloff);
    keyLight_ = scene_->addLight(std::move(light));
  }
  const float distance = std::sqrt((target - eye).LengthSquared());
  const CVector3 forward = Normalised(target - eye);
  const CVector3 right = Normalised(Cross(CVector3(0.0f, 1.0f, 0.0f), forward));
  const CVector3 up = Cross(forward, right);
  keyLight_->setPosition(eye - right * (kKeyLightLeft * distance) + up * (kKeyLightUp * distance));
  // Only a point light with its range flag set lights the scene.
  keyLight_->setRange(on ? 1 : 0, 0.0f, kKeyLightReach * distance);
  // The light's device record takes the range when the light is initialised.
  keyLight_->init(&device, scene_.get());
}

void SceneView::drawNormals(CRenderDevice& device) const {
  const float length = bounds().radius() * kNormalLength;
  for (const auto& mesh : scene_->meshes()) {
    const auto& soft = static_cast<const CSoftMesh&>(*mesh);
    const std::vector<RenderVertex>& v = soft.renderVertices();
    for (const RenderFace& face : soft.renderFaces()) {
      if (face.a >= v.size() || face.b >= v.size() || face.c >= v.size()) continue;
      const CVector3 centre((v[face.a].x + v[face.b].x + v[face.c].x) * 0.33333334f,
                            (v[face.a].y + v[face.b].y + v[face.c].y) * 0.33333334f,
                            (v[face.a].z + v[face.b].z + v[face.c].z) * 0.33333334f);
      const CVector3 from = TransformPoint(centre, mesh->worldMatrix());
      const CVector3 tip =
          TransformPoint(centre + Normalised(CVector3(face.nx, face.ny, face.nz)), mesh->worldMatrix());
      const CVector3 to = from + Normalised(tip - from) * length;
      LinePoint a, b;
      if (!Project(device, from, &a) || !Project(device, to, &b) || !device.clipSegment(a, b)) continue;
      device.drawLine(a.x, a.y, b.x, b.y, Depth(a.w), Depth(b.w), kNormalColour);
    }
  }
}
