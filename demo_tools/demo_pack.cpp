#include "demo_tools/demo_pack.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/archive_stream.h"
#include "core/error_log.h"
#include "core/path_resolve.h"
#include "demo/demo.h"
#include "demo/load_progress.h"
#include "demo/part.h"
#include "engine/engine.h"
#include "demo_tools/demo_folder.h"
#include "demo_tools/zip_writer.h"
#include "platform/audio_output.h"
#include "render/render_device.h"

namespace pld {

namespace {

// A load that has not finished after this many steps is taken for a failure.
constexpr int kMostLoadSteps = 1000000;

std::string JoinLog(ErrorLogCapture& capture) {
  std::string text;
  for (std::string& m : capture.TakeMessages()) {
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    text += "\n    " + m;
  }
  return text;
}

// Hears every name asked for while it lives, each once, in order.
class RequestRecorder {
 public:
  RequestRecorder()
      : previous_(SetPathRequestObserver([this](const std::string& name) {
          if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
        })) {}
  ~RequestRecorder() { SetPathRequestObserver(std::move(previous_)); }
  RequestRecorder(const RequestRecorder&) = delete;
  RequestRecorder& operator=(const RequestRecorder&) = delete;

  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<std::string> names_;
  PathRequestObserver previous_;
};

// The player's sequence in the current folder: the script, every
// initialisation step, then a frame at the start of every part, since a
// frame may read what loading did not. The names asked for go to *names.
bool LoadAsThePlayer(const PackScript& script, std::vector<std::string>* names, std::vector<std::string>* problems) {
  const AudioOutputKind audio = DefaultAudioOutputKind();
  SetDefaultAudioOutputKind(AudioOutputKind::Null);  // music is loaded, never played
  ErrorLogCapture capture;
  bool loaded = false;
  {
    RequestRecorder recorder;
    CEngine engine;
    CRenderDevice device(512, 256);
    device.init();
    if (engine.OpenBytes(script.bytes, script.name.c_str()) == 0) {
      LoadProgress progress;
      loaded = engine.Load(&device, &progress, kMostLoadSteps) == 0 && progress.done;
    }
    if (!loaded) problems->push_back("the demo does not load:" + JoinLog(capture));
    for (const auto* list : {&engine.Demo().Visual1Parts(), &engine.Demo().Visual2Parts()})
      for (const auto& part : *list)
        if (loaded && engine.RenderAt(part->time.start) != 0) {
          problems->push_back("the demo cannot draw its frame at " + std::to_string(part->time.start) +
                              " s:" + JoinLog(capture));
          loaded = false;
        }
    *names = recorder.Names();
  }
  SetDefaultAudioOutputKind(audio);
  return loaded;
}

// The name as an archive lookup sees it: separators as `/`, ASCII letters
// of either case alike.
std::string LookupKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::string MemberName(const std::string& name) {
  std::string member = name;
  std::replace(member.begin(), member.end(), '\\', '/');
  return member;
}

std::time_t Modified(const std::string& name) {
  struct stat info {};
  return stat(ResolvePath(name.c_str()).c_str(), &info) == 0 ? info.st_mtime : 0;
}

// The files to pack, from the names loading asked for: the archive's own
// name is not a file of the demo; one name per archive lookup.
bool ChooseFiles(const std::vector<std::string>& asked, std::vector<std::string>* files,
                 std::vector<std::string>* problems, std::vector<std::string>* warnings) {
  std::map<std::string, std::string> byKey = {{LookupKey(kPackScriptMember), kPackScriptMember}};
  for (const std::string& name : asked) {
    const std::string key = LookupKey(name);
    if (key == LookupKey(kResourceArchive)) continue;
    if (LeavesTheFolder(name)) {
      problems->push_back("the file \"" + name + "\" is outside the demo's folder: a pack holds the folder's files");
      continue;
    }
    const auto seen = byKey.find(key);
    if (seen != byKey.end()) {
      if (seen->second != kPackScriptMember && ResolvePath(seen->second.c_str()) != ResolvePath(name.c_str()))
        problems->push_back("the files \"" + seen->second + "\" and \"" + name +
                            "\" differ, but an archive cannot tell their names apart");
      continue;
    }
    byKey.emplace(key, name);
    if (!OpenResourceFile(name.c_str())) {
      warnings->push_back("warning: the demo asks for \"" + name + "\", which is neither in the folder nor in its " +
                          kResourceArchive + ": left out");
      continue;
    }
    files->push_back(name);
  }
  return problems->empty();
}

bool WritePack(const PackScript& script, const std::vector<std::string>& files, const std::string& output,
               std::vector<std::string>* members, std::vector<std::string>* problems) {
  CZipWriter zip;
  std::string error;
  if (!zip.Open(output, &error) || !zip.Add(kPackScriptMember, script.bytes, script.modified, &error)) {
    problems->push_back(error);
    return false;
  }
  members->push_back(kPackScriptMember);
  for (const std::string& name : files) {
    ResourceFile source = OpenResourceFile(name.c_str());
    if (!source) {
      problems->push_back("\"" + name + "\" was there when the demo loaded and is gone now");
      return false;
    }
    if (!zip.Add(MemberName(name), source.get(), Modified(name), kMaxArchiveMemberSize, &error)) {
      problems->push_back(error);
      return false;
    }
    members->push_back(MemberName(name));
  }
  if (!zip.Commit(&error)) {
    problems->push_back(error);
    return false;
  }
  return true;
}

}  // namespace

bool PackDemo(const std::string& folder, const PackScript& script, const std::string& output,
              std::vector<std::string>* members, std::vector<std::string>* problems,
              std::vector<std::string>* warnings) {
  // The player finds every file from its working directory: the output is
  // named from where the caller stands.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(output, ec);
  const std::string target = ec ? output : absolute.string();
  DirectoryScope scope(folder);
  if (!scope.ok()) {
    problems->push_back("cannot enter the folder " + folder);
    return false;
  }
  std::vector<std::string> asked, files;
  if (!LoadAsThePlayer(script, &asked, problems)) return false;
  if (!ChooseFiles(asked, &files, problems, warnings)) return false;
  return WritePack(script, files, target, members, problems);
}

}  // namespace pld
