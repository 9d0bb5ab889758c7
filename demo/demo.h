#pragma once

#include <cstdint>

#include "demo/load_progress.h"

class CRenderDevice;

// The demo: what the script names, its clock, and the frame composition.
// The application drives it through the operations below.
class CDemo {
 public:
  virtual ~CDemo() = default;

  // The plug-in step: registers the built-in classes; 0 or 14.
  int RegisterClasses();
  // Reads the whole script; 0 or the failing result (logged).
  int ReadScript(const char* path);
  // One initialisation step; 0 until done (progress.done), else the failing result.
  int InitStep(CRenderDevice* device, LoadProgress* progress);
  // Elements of a list: 0 visual1 parts, 1 visual2 parts, 2 transitions, 3 music parts; -1 otherwise.
  int Count(int selector) const;

  void Stop();
  void Start();
  // Reads the clock, updates every timed element and renders one frame.
  int UpdateAndRender();
  float CurrentTime() const;
};

class CDemoSoft : public CDemo {
 public:
  CDemoSoft();
  ~CDemoSoft() override;
};
