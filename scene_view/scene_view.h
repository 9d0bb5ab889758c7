#pragma once

// A scene of the player's own classes as a viewer shows it: posed at any
// time, seen from an orbit about it or from its own first camera, with the
// viewer's additions (a key light that follows the view, every material as
// wireframe, shadows left out, face normals as short lines). Nothing here
// draws by itself: the scene's passes do, on the caller's device.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/render_device.h"
#include "render_scene/soft_scene.h"
#include "scene_view/orbit.h"

struct ViewOptions {
  bool keyLight = false;
  bool wireframe = false;
  bool shadows = true;
  bool normals = false;
};

struct SceneCounts {
  int meshes = 0;
  int faces = 0;
  int vertices = 0;
  int materials = 0;
  int lights = 0;   // the file's own
  int cameras = 0;  // the file's own
};

class SceneView {
 public:
  // Colour of the face normals' lines.
  static constexpr uint32_t kNormalColour = 0xFFFFD040u;

  SceneView() = default;
  SceneView(const SceneView&) = delete;
  SceneView& operator=(const SceneView&) = delete;

  // Initialises a loaded scene with the device as the player does, its
  // texture names read from `folder` (none: the working directory); the
  // result of the scene's init. Draws one frame from the scene's camera
  // into the device, so that deformed meshes are posed for the bounds.
  int attach(std::unique_ptr<CSoftScene> scene, CRenderDevice& device, const std::string& folder = "");

  CSoftScene& scene() { return *scene_; }
  const SceneCounts& counts() const { return counts_; }
  bool hasOwnCamera() const { return counts_.cameras > 0; }
  // The meshes' points in world space as last posed, and their box.
  std::vector<CVector3> points() const;
  SceneBounds bounds() const;
  // The orbit at these angles that frames the meshes as last posed.
  Orbit framed(float yaw, float pitch) const;

  // Poses the scene at time t (frames) and draws it from the orbit, or from
  // the scene's first camera when orbit is null. The caller clears the device.
  void draw(CRenderDevice& device, float t, const Orbit* orbit, const ViewOptions& options);

 private:
  struct Pose {
    CVector3 position;
    CQuaternion rotation;
  };
  void placeCamera(CRenderDevice& device, const Orbit* orbit);
  void setWireframe(bool on);
  void placeKeyLight(CRenderDevice& device, bool on, const CVector3& eye, const CVector3& target);
  void drawNormals(CRenderDevice& device) const;

  std::unique_ptr<CSoftScene> scene_;
  SceneCounts counts_;
  std::vector<uint8_t> fileWireframe_;  // each material's own flag
  bool wireframe_ = false;
  CLight* keyLight_ = nullptr;    // owned by the scene
  Pose cameraPose_, targetPose_;  // as the scene left them after init
};

// Loads a TKF file into a scene of the player's classes. Null, with the
// reasons in the error log, when it does not load.
std::unique_ptr<CSoftScene> LoadViewScene(const std::string& path);

// The folder of a file, where its scene's texture names are read from.
std::string FolderOf(const std::string& path);
