#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "demo/load_progress.h"

class CDemoSoft;
class CRenderDevice;

// What compiling a script's text form found: problems stop it, warnings do not.
struct ScriptDiagnostics {
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
};

// One timed record of a script: a part, a transition, a music part or a
// synchro (from its first event to the end of its last).
struct TimelineEntry {
  std::string lane;   // "visual1", "visual2", "transition", "music", "synchro"
  int index = 0;      // position among the records of its lane
  std::string label;  // part name, transition class, music file or synchro name; "(unnamed)" for none
  float start = 0.0f;
  float end = 0.0f;
  std::vector<float> events;  // a synchro's positions
};

// The one way into the engine: everything that loads a demo goes through
// here. Opening runs the plug-in step with the built-in classes and reads the
// script; loading runs the initialisation steps (one at a time for a progress
// screen); then frames are drawn at any time. Failures return the engine's
// result code with the reasons in the process-wide error log.
class CEngine {
 public:
  // No limit to the steps of Load.
  static constexpr int kEveryStep = 1 << 30;

  CEngine();
  // Over a demo of the caller's making (a test's, that reaches inside it).
  explicit CEngine(std::unique_ptr<CDemoSoft> demo);
  ~CEngine();
  CEngine(const CEngine&) = delete;
  CEngine& operator=(const CEngine&) = delete;

  // --- opening: 0 or the failing result ------------------------------------------
  // The plug-in step with the built-in classes, which every opening runs
  // first, once; a script built in memory from those classes (a scene played
  // alone) needs it before it is built.
  int RegisterClasses();
  int OpenFile(const char* path);
  // Script bytes held in memory; name stands for the file in messages.
  int OpenBytes(std::vector<uint8_t> script, const char* name);
  // The text form, compiled in memory after the plug-in step; the compiler's
  // findings go to *diagnostics, and a problem fails the opening (kFailed)
  // with nothing read.
  int OpenText(const std::string& text, const char* name, ScriptDiagnostics* diagnostics);

  // --- loading: 0 until progress->done, else the failing result --------------------
  int LoadStep(CRenderDevice* device, LoadProgress* progress);
  // Steps until done, a failure or maxSteps steps (then 0 with progress->done unset).
  int Load(CRenderDevice* device, LoadProgress* progress, int maxSteps = kEveryStep);

  // --- playing ---------------------------------------------------------------------
  // The frame at t seconds, whatever the clock says; 0 or the failing result.
  int RenderAt(float t);
  // The frame at the clock's time.
  int RenderNow();

  // Every part, transition, music part and synchro read, lane by lane in script order.
  std::vector<TimelineEntry> Timeline() const;

  CDemoSoft& Demo() const { return *demo_; }

 private:
  std::unique_ptr<CDemoSoft> demo_;
  bool registered_ = false;
};
