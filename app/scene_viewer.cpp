/*
 * Opens a scene file, or a model imported into one, and shows it under keyboard and pointer
 * control. Open builds the viewer in full or returns null, so the other methods can rely on the
 * controls being there. Input goes to the controls, which hold the orbit, the scene time and the
 * options; Draw advances them and passes their state to the view. The flag sceneCamera_ decides
 * whether Draw hands over the orbit, and input that moves the orbit clears it for good.
 */
#include "app/scene_viewer.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "core/error_log.h"
#include "render/render_device.h"
#include "tools/tkf_import/model_import.h"

namespace {

constexpr float kMillisecondsPerSecond = 1000.0f;
// The front view, raised a little, frames a model as one first sees it.
constexpr float kHomePitch = 0.35f;

// A folder of its own under the temporary directory, removed with the object.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::error_code ignored;
    std::string pattern = (std::filesystem::temp_directory_path(ignored) / "demoplayer_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern holds the real name only after it
    // succeeds. On failure path_ stays empty, which tells Open to give up and the destructor to
    // remove nothing.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  // A copy would delete the folder while the other object still used it.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The model as a TKF scene in `folder`, with its textures beside it.
bool ImportInto(const std::string& model, const std::string& folder, std::string* scenePath) {
  ImportReport report;
  std::string error;
  *scenePath = (std::filesystem::path(folder) / "imported.tkf").string();
  // Zero means success; otherwise the importer's error text goes to the log.
  if (ImportModel(model, *scenePath, ImportOptions{}, report, &error) != 0) {
    AddError(0, FormatText("demoplayer : cannot import %s: %s", model.c_str(), error.c_str()));
    return false;
  }
  std::cout << "imported " << model << "\n";
  report.print(std::cout);
  std::cout.flush();
  return true;
}

}  // namespace

float SceneSeconds(int32_t frameCount, int32_t frameRate) {
  if (frameCount <= 0 || frameRate <= 0) return kStillSceneSeconds;
  return static_cast<float>(frameCount) / static_cast<float>(frameRate);
}

bool IsTkfFile(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // Lower case makes "A.TKF" count as a scene too. The lambda takes unsigned char because tolower
  // is undefined for negative values other than EOF.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".tkf";
}

std::unique_ptr<CSceneViewer> CSceneViewer::Open(const std::string& path, CRenderDevice& device, float turntableSeconds,
                                                 bool sceneCamera) {
  // An imported model lives in a folder of its own until its textures are read.
  TemporaryFolder folder;
  // Changed by ImportInto for a model, so that the loading and the texture folder below both
  // follow the imported scene.
  std::string scenePath = path;
  if (!IsTkfFile(path)) {
    if (folder.path().empty()) {
      AddError(0, "demoplayer : cannot make a temporary folder for the imported model");
      return nullptr;
    }
    if (!ImportInto(path, folder.path(), &scenePath)) return nullptr;
  }
  std::unique_ptr<CSoftScene> scene = LoadViewScene(scenePath);
  if (!scene) return nullptr;
  // Read now, because the scene is moved into the view two lines on.
  const int32_t frameCount = scene->frameCount(), frameRate = scene->frameRate();
  std::unique_ptr<CSceneViewer> viewer(new CSceneViewer());
  // Comes before the controls are made, as their home orbit is framed from the attached scene.
  viewer->view_.attach(std::move(scene), device, FolderOf(scenePath));
  viewer->controls_ = std::make_unique<ViewerControls>(viewer->view_.framed(0.0f, kHomePitch), frameCount, frameRate);
  viewer->runSeconds_ = SceneSeconds(frameCount, frameRate);
  // A turntable turns the orbit, so it starts from the orbit.
  viewer->sceneCamera_ = sceneCamera && turntableSeconds <= 0.0f;
  if (turntableSeconds > 0.0f) {
    viewer->controls_->startTurntable(turntableSeconds);
    // One turn replaces the animation's length: with 8 seconds asked for, a 3-second scene runs
    // for 8.
    viewer->runSeconds_ = turntableSeconds;
  }
  return viewer;
}

bool CSceneViewer::HandleKey(AppKey key) {
  // Needs no initial value: each case sets it, and the default returns before it is used.
  ViewerCommand command;
  switch (key) {
    case AppKey::kLeft:
      command = ViewerCommand::kOrbitLeft;
      sceneCamera_ = false;
      break;
    case AppKey::kRight:
      command = ViewerCommand::kOrbitRight;
      sceneCamera_ = false;
      break;
    case AppKey::kUp:
      command = ViewerCommand::kOrbitUp;
      sceneCamera_ = false;
      break;
    case AppKey::kDown:
      command = ViewerCommand::kOrbitDown;
      sceneCamera_ = false;
      break;
    case AppKey::kHome:
      command = ViewerCommand::kHome;
      sceneCamera_ = false;
      break;
    case AppKey::kT:
      command = ViewerCommand::kTurntable;
      sceneCamera_ = false;
      break;
    case AppKey::kW:
      // From here on the keys leave sceneCamera_ alone, so wireframe, lights, pausing and stepping
      // work without leaving the scene's camera.
      command = ViewerCommand::kWireframe;
      break;
    case AppKey::kL:
      command = ViewerCommand::kKeyLight;
      break;
    case AppKey::kS:
      command = ViewerCommand::kShadows;
      break;
    case AppKey::kN:
      command = ViewerCommand::kNormals;
      break;
    case AppKey::kSpace:
      command = ViewerCommand::kPause;
      break;
    case AppKey::kPeriod:
      command = ViewerCommand::kStepForward;
      break;
    case AppKey::kComma:
      command = ViewerCommand::kStepBack;
      break;
    default:
      // Tells the caller that the key was not used here.
      return false;
  }
  controls_->command(command);
  return true;
}

void CSceneViewer::HandlePointer(int buttons, int dx, int dy) {
  // A move without either button changes nothing. With both held, the left one wins and the move
  // is a drag.
  if (buttons & (kPointerLeft | kPointerRight)) sceneCamera_ = false;
  if (buttons & kPointerLeft)
    controls_->drag(dx, dy);
  else if (buttons & kPointerRight)
    controls_->pan(dx, dy);
}

void CSceneViewer::HandleWheel(int steps) {
  sceneCamera_ = false;
  controls_->wheel(steps);
}

void CSceneViewer::Draw(CRenderDevice& device, uint32_t milliseconds) {
  // A still view may have waited long for its next frame (the window draws
  // nothing meanwhile): time moves on only from frames drawn while moving.
  if (clockStarted_ && wasMoving_)
    controls_->advance(static_cast<float>(milliseconds - lastMilliseconds_) / kMillisecondsPerSecond);
  clockStarted_ = true;
  // Stored for the next call, after the test above has used the previous value. The first frame
  // after a still spell therefore adds no time, and the one after it adds the gap between the two:
  // 1000 to 1016 ms gives 0.016 s.
  wasMoving_ = Moving();
  lastMilliseconds_ = milliseconds;
  // The measured span covers the clears, the scene and the border, but not the advance above.
  const auto started = std::chrono::steady_clock::now();
  device.clear(kSceneBackground);
  device.clearDepth();
  // The orbit is passed as null while sceneCamera_ holds.
  view_.draw(device, controls_->sceneTime(), sceneCamera_ ? nullptr : &controls_->orbit(), controls_->options());
  device.clearBorder();
  frameMilliseconds_ = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// A turntable keeps a paused scene moving, so time must go on for it.
bool CSceneViewer::Moving() const { return !controls_->paused() || controls_->turning(); }

// Shows the time of the last frame drawn, so a call made before Draw reports the frame before.
std::string CSceneViewer::InfoLine() const { return controls_->infoLine(view_.counts(), frameMilliseconds_); }

float CSceneViewer::AnimationSeconds() const { return controls_->seconds(); }

float CSceneViewer::RunSeconds() const { return runSeconds_; }
