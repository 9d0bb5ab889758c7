#include "demo_tools/pld_check.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/archive_stream.h"
#include "core/error_log.h"
#include "core/gcc_false_positives.h"
#include "core/message_box.h"
#include "demo/class_registry.h"
#include "demo/demo.h"
#include "demo/effect.h"
#include "demo/layer.h"
#include "demo/load_progress.h"
#include "demo/param_value.h"
#include "demo/part.h"
#include "demo/transition.h"
#include "platform/audio_output.h"
#include "render/render_device.h"
#include "demo_tools/demo_folder.h"
#include "demo_tools/pld_lint.h"
#include "script/pld_text.h"

#include "demo/music_part.h"
#include "engine/engine.h"

namespace pld {

namespace {

// The messages captured since the last call, joined; they leave the log.
std::string TakeLog(ErrorLogCapture& capture) {
  std::string text;
  for (std::string& m : capture.TakeMessages()) {
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    text += "\n    " + m;
  }
  return text;
}

TK_BEGIN_GCC_STRING_INSERT_RESTRICT
std::string Quoted(const char* name) { return name ? "\"" + std::string(name) + "\"" : "(unnamed)"; }
TK_END_GCC_STRING_INSERT_RESTRICT

std::string Seconds(float s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g s", static_cast<double>(s));
  return buf;
}

std::string Reason(int code) {
  switch (code) {
    case 1:
      return "no device (code 1)";
    case 3:
      return "its device cannot be created (code 3)";
    case 5:
      return "a parameter is missing or of the wrong kind (code 5)";
    case 11:
      return "a file it needs cannot be loaded (code 11)";
    default:
      return "failed with code " + std::to_string(code);
  }
}

void WarnIfOutside(const std::string& owner, const std::string& name, std::vector<std::string>* warnings) {
  if (LeavesTheFolder(name))
    warnings->push_back("warning: " + owner + ": the file \"" + name + "\" is outside the demo's folder");
}

void WarnAboutFilesOutside(const std::string& owner, const std::vector<std::unique_ptr<CParamValue>>& parameters,
                           std::vector<std::string>* warnings) {
  for (const auto& p : parameters)
    if (p && p->kind == kParamFile) WarnIfOutside(owner, static_cast<const CStringValue&>(*p).value, warnings);
}

// The first chunk of a TKF scene is its header: the chunk id, the chunk's
// size, then the signature "TKF". A file that cannot be opened is left to
// the effect, which reports it.
constexpr int32_t kTKFHeaderChunkId = 2;
constexpr char kTKFSignature[] = "TKF";
constexpr size_t kChunkHeadSize = 8;

bool IsTKFScene(const std::string& name) {
  std::unique_ptr<CStream> stream = OpenResourceStream(name.c_str());
  if (!stream) return true;
  unsigned char head[kChunkHeadSize + 3] = {};
  if (stream->Read(head, 1, sizeof(head)) != sizeof(head)) return false;
  const int32_t id = static_cast<int32_t>(head[0] | (head[1] << 8) | (head[2] << 16) | (uint32_t{head[3]} << 24));
  return id == kTKFHeaderChunkId && std::memcmp(head + kChunkHeadSize, kTKFSignature, 3) == 0;
}

// A scene player given a file that is no TKF scene (a model before its
// import, a picture) loads it as an empty scene and shows nothing.
void RefuseNonScenes(const std::string& owner, CEffect& effect, std::vector<std::string>* refused) {
  for (size_t i = 0; i < effect.parameters.size(); ++i) {
    const auto& p = effect.parameters[i];
    const char* name = effect.ParamName(static_cast<int>(i));
    if (!p || p->kind != kParamFile || !name || std::strcmp(name, "TKF File") != 0) continue;
    const std::string& file = static_cast<const CStringValue&>(*p).value;
    if (!IsTKFScene(file)) refused->push_back(owner + ": \"" + file + "\" is no TKF scene (it has no TKF header)");
  }
}

// Message boxes shown while the demo draws (a grid given a picture of the
// wrong size warns on every frame, for instance).
std::vector<std::string>* g_boxes = nullptr;
void CollectBox(const char* caption, const char* text, MessageBoxIcon) {
  if (g_boxes) g_boxes->push_back(std::string("[") + caption + "] " + text);
}

enum class PlayerRun { kPlays, kLoadFails, kFrameFails };

// A load that has not finished after this many steps is taken for a failure.
constexpr int kMostLoadSteps = 1000000;

// The player's own sequence: plug-in step, script, every initialisation
// step. A demo that loads then draws one frame at the start of every part,
// and what it shows in message boxes becomes warnings. failure receives
// what stopped the player.
PlayerRun RunsLikeThePlayer(const std::string& file, const std::vector<uint8_t>& bytes, std::string* failure,
                            std::vector<std::string>* warnings) {
  ErrorLogCapture capture;
  PlayerRun run = PlayerRun::kLoadFails;
  {
    CEngine engine;
    const CDemo& demo = engine.Demo();
    CRenderDevice device(512, 256);
    device.init();
    if (engine.OpenBytes(bytes, file.c_str()) == 0) {
      LoadProgress progress;
      if (engine.Load(&device, &progress, kMostLoadSteps) == 0 && progress.done) run = PlayerRun::kPlays;
    }
    *failure = "loading fails:" + TakeLog(capture);
    if (run == PlayerRun::kPlays) {
      std::vector<float> starts;
      for (const auto* list : {&demo.Visual1Parts(), &demo.Visual2Parts()})
        for (const auto& part : *list) starts.push_back(part->time.start);
      std::vector<std::string> boxes;
      g_boxes = &boxes;
      MessageBoxSink previous = SetMessageBoxSink(CollectBox);
      for (float t : starts) {
        boxes.clear();
        const int drawn = engine.RenderAt(t);
        for (size_t i = 0; i < boxes.size(); ++i) {
          bool seen = false;
          for (size_t j = 0; j < i; ++j) seen = seen || boxes[j] == boxes[i];
          if (!seen) warnings->push_back("warning: the frame at " + Seconds(t) + " shows " + boxes[i]);
        }
        if (drawn != 0) {
          *failure = "the frame at " + Seconds(t) + " cannot be drawn:" + TakeLog(capture);
          run = PlayerRun::kFrameFails;
          break;
        }
      }
      SetMessageBoxSink(previous);
      g_boxes = nullptr;
    }
  }
  return run;
}

// Every element initialised on its own, so that one failure does not hide
// the next.
void Diagnose(const std::string& file, const std::vector<uint8_t>& bytes, std::vector<std::string>* problems,
              std::vector<std::string>* warnings, std::vector<std::string>* refused) {
  ErrorLogCapture capture;
  CEngine engine;
  CDemoSoft& demo = engine.Demo();
  const int opened = engine.OpenBytes(bytes, file.c_str());
  if (opened != kOk) {
    problems->push_back(
        std::string(opened == kPluginStepFailed ? "the classes cannot be registered:" : "the script cannot be read:") +
        TakeLog(capture));
    return;
  }
  CRenderDevice visual1(512, 256);
  visual1.init();
  // The first step brings up the sound manager and the visual2 device.
  LoadProgress progress;
  if (engine.LoadStep(&visual1, &progress) != 0) {
    problems->push_back("the devices cannot be created:" + TakeLog(capture));
    return;
  }
  TakeLog(capture);
  CRenderDevice* visual2 = demo.Visual2Device();

  auto span = [&](const std::string& what, const CPartTime& t) {
    if (!(t.start < t.end))
      warnings->push_back("warning: " + what + ": the span " + Seconds(t.start) + " to " + Seconds(t.end) +
                          " is never current");
  };
  const char* lists[2] = {"visual1", "visual2"};
  for (int l = 0; l < 2; ++l) {
    const auto& parts = l == 0 ? demo.Visual1Parts() : demo.Visual2Parts();
    CRenderDevice* device = l == 0 ? &visual1 : visual2;
    for (size_t p = 0; p < parts.size(); ++p) {
      CPart& part = *parts[p];
      const std::string partName = std::string(lists[l]) + " part " + std::to_string(p) + " " + Quoted(part.Name()) +
                                   " (" + Seconds(part.time.start) + " to " + Seconds(part.time.end) + ")";
      span(partName, part.time);
      for (size_t y = 0; y < part.layers.size(); ++y) {
        CLayer& layer = *part.layers[y];
        const std::string layerName =
            partName + ", layer " + std::to_string(y) + " " + Quoted(layer.hasName ? layer.name.c_str() : nullptr);
        for (size_t k = 0; k < layer.effects.size(); ++k) {
          CEffect& effect = *layer.effects[k];
          const std::string effectName =
              layerName + ", effect " + std::to_string(k) + " \"" + effect.ClassNameText() + "\"";
          WarnAboutFilesOutside(effectName, effect.parameters, warnings);
          RefuseNonScenes(effectName, effect, refused);
          const int r = effect.SetDeviceAndInit(device);
          const std::string log = TakeLog(capture);
          if (r != 0) {
            problems->push_back(effectName + ": " + Reason(r) + log);
            continue;
          }
          for (int i = 0; i < effect.SynchroCount(); ++i) {
            CSynchroLink* link = effect.GetSynchroLink(i);
            if (link && !link->synchro)
              warnings->push_back("warning: " + effectName + ": no synchro is named \"" + link->name +
                                  "\": the link reads 0");
          }
        }
      }
    }
  }
  const auto& transitions = demo.Transitions();
  for (size_t i = 0; i < transitions.size(); ++i) {
    CTransition& t = *transitions[i];
    const std::string name = "transition " + std::to_string(i) + " \"" + t.ClassNameText() + "\" (" +
                             Seconds(t.time.start) + " to " + Seconds(t.time.end) + ")";
    span(name, t.time);
    WarnAboutFilesOutside(name, t.parameters, warnings);
    const int r = t.InitDevices(&visual1, visual2);
    const std::string log = TakeLog(capture);
    if (r != 0) problems->push_back(name + ": " + Reason(r) + log);
  }
  const auto& music = demo.MusicParts();
  for (size_t i = 0; i < music.size(); ++i) {
    CMusicPart& m = *music[i];
    const std::string name = "music part " + std::to_string(i) + " " + Quoted(m.Name()) + " (" + Seconds(m.time.start) +
                             " to " + Seconds(m.time.end) + ")";
    if (m.Name()) WarnIfOutside(name, m.Name(), warnings);
    const int r = m.Init(demo.SoundManager());
    const std::string log = TakeLog(capture);
    if (r != 0) {
      problems->push_back(name + ": " +
                          (demo.SoundManager() ? std::string("it names no file (code 5)")
                                               : std::string("there is no sound device to play it (code 5)")) +
                          log);
      continue;
    }
    if (m.SoundItem() < 0)
      warnings->push_back("warning: " + name + ": the file does not load: it never plays" + log);
    else
      span(name, m.time);
  }
  TakeLog(capture);
}

}  // namespace

bool CheckScript(const std::string& path, std::vector<std::string>* problems, std::vector<std::string>* warnings) {
  // The player opens its script in its working directory and finds every
  // file from there.
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  DirectoryScope scope(dir);
  if (!dir.empty() && !scope.ok()) {
    problems->push_back("cannot enter the folder " + dir);
    return false;
  }
  if (access(file.c_str(), R_OK) != 0) {
    problems->push_back("LibDemo : Cannot open pld file " + path);
    return false;
  }
  // The text form is compiled first, as the player does.
  std::vector<uint8_t> bytes;
  if (!LoadScriptBytes(file, &bytes, problems, warnings)) return false;
  if (!LintScript(file, bytes, problems, warnings)) return false;
  // Music is loaded and measured, never played.
  const AudioOutputKind audio = DefaultAudioOutputKind();
  SetDefaultAudioOutputKind(AudioOutputKind::Null);
  std::string failure;
  const PlayerRun run = RunsLikeThePlayer(file, bytes, &failure, warnings);
  std::vector<std::string> found, refused;
  Diagnose(file, bytes, &found, warnings, &refused);
  SetDefaultAudioOutputKind(audio);
  if (!refused.empty()) {
    problems->insert(problems->end(), refused.begin(), refused.end());
    return false;
  }
  if (run != PlayerRun::kLoadFails) {
    // Loading succeeded; anything the element-by-element pass disliked is
    // still worth a look.
    for (const std::string& f : found) warnings->push_back("warning: " + f);
    if (run == PlayerRun::kPlays) return true;
    problems->push_back(failure);
    return false;
  }
  if (found.empty()) found.push_back(failure);
  problems->insert(problems->end(), found.begin(), found.end());
  return false;
}

}  // namespace pld
