#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "demo/class_registry.h"
#include "demo/load_progress.h"
#include "demo/transition.h"

class CRenderDevice;
class CPart;
class CMusicPart;
class CRenderProfile;
class CSoundManager;
class CStream;
class CTimer;

// The lists CDemo::Count reports, in the order of the progress totals.
enum DemoList { kListVisual1Parts = 0, kListVisual2Parts = 1, kListTransitions = 2, kListMusicParts = 3 };

// Play states: the music of a newly current part plays only while playing.
enum DemoPlayState { kPlayStopped = 0, kPlayPlaying = 2 };

// The demo: what the script names, its clock, and the frame composition.
// The application drives it through the public operations below.
class CDemo {
 public:
  CDemo();
  CDemo(const CDemo&) = delete;
  CDemo& operator=(const CDemo&) = delete;

  // --- the class interface: the order of the virtual operations never changes,
  // so that every class built on it keeps the same table of operations ------
  virtual ~CDemo();
  // The last loading step: radial tables of the existing devices.
  virtual int FinishInit() = 0;
  // Composes the current parts and transition into the visual1 device.
  virtual int Render() = 0;
  virtual int SetVisual1Device() = 0;
  virtual int AdoptVisual2Device() = 0;
  virtual int CreatePart(std::unique_ptr<CPart>* part) = 0;
  virtual int CreateDefaultTransition(TransitionPtr* transition) = 0;
  virtual int CreateVisual2Device() = 0;

  // --- application-facing ---------------------------------------------------------
  // The plug-in step: registers the classes the registrar names (the
  // built-in table, RegisterBuiltinClasses of the effects) and makes this
  // demo the owner of the registry; 0 or 14.
  int RegisterClasses(ClassRegistrar registrar);
  // Reads the whole script; 0 or the failing result (logged).
  int ReadScript(const char* path);
  // The same from script bytes held in memory; name stands for the file in messages.
  int ReadScriptData(std::vector<uint8_t> data, const char* name);
  // One initialisation step; 0 until done (progress.done), else the failing result.
  int InitStep(CRenderDevice* device, LoadProgress* progress);
  // Elements of a list (a DemoList); -1 for any other selector.
  int Count(int selector) const;

  void Stop();
  void Start();
  // Reads the clock, updates every timed element and renders one frame; 0,
  // or the failing result (logged; kFailed when memory ran out).
  int UpdateAndRender();
  float CurrentTime() const { return currentTime_; }
  // Times every frame (UpdateAndRender, under the demo's own address), part,
  // transition, layer and effect into profile from now on (null: nothing is
  // timed). Parts read later do not get it.
  void SetProfile(CRenderProfile* profile);

  // --- queries ----------------------------------------------------------------------
  const std::vector<std::unique_ptr<CPart>>& Visual1Parts() const { return visual1_; }
  const std::vector<std::unique_ptr<CPart>>& Visual2Parts() const { return visual2_; }
  const std::vector<TransitionPtr>& Transitions() const { return transitions_; }
  const std::vector<std::unique_ptr<CMusicPart>>& MusicParts() const { return musicParts_; }
  int CurrentVisual1() const { return currentVisual1_; }
  int CurrentVisual2() const { return currentVisual2_; }
  int CurrentTransition() const { return currentTransition_; }
  int CurrentMusic() const { return currentMusic_; }
  CRenderDevice* Visual1Device() const { return visual1Device_; }
  CRenderDevice* Visual2Device() const { return visual2Device_; }
  CSoundManager* SoundManager() const { return soundManager_.get(); }
  CTimer* Clock() const { return clock_.get(); }
  int PlayState() const { return playState_; }

  // The frame at time t (seconds) instead of the clock's: every timed
  // element, the selection, the music and the synchros, then Render. The
  // result as UpdateAndRender's.
  int UpdateAndRenderAt(float t);

 protected:
  CRenderDevice* visual1Device_ = nullptr;
  CRenderDevice* visual2Device_ = nullptr;
  std::unique_ptr<CSoundManager> soundManager_;
  bool registryOwner_ = false;
  std::vector<std::unique_ptr<CPart>> visual1_;
  std::vector<TransitionPtr> transitions_;
  std::vector<std::unique_ptr<CPart>> visual2_;
  std::vector<std::unique_ptr<CMusicPart>> musicParts_;
  float currentTime_ = 0.0f;
  std::unique_ptr<CTimer> clock_;
  int playState_ = kPlayStopped;
  int currentVisual1_ = -1;
  int currentTransition_ = -1;
  int currentVisual2_ = -1;
  int currentMusic_ = -1;
  CRenderProfile* profile_ = nullptr;  // not owned

 private:
  int ReadRecords(CStream& stream, const char* path);
  void UpdateMusic(int previousMusic);
};

class CDemoSoft : public CDemo {
 public:
  CDemoSoft();
  ~CDemoSoft() override;

  int FinishInit() override;
  int Render() override;
  int SetVisual1Device() override;
  int AdoptVisual2Device() override;
  int CreatePart(std::unique_ptr<CPart>* part) override;
  int CreateDefaultTransition(TransitionPtr* transition) override;
  int CreateVisual2Device() override;

 private:
  CRenderDevice* visual1Ref_ = nullptr;          // the application's device
  CRenderDevice* visual2Ref_ = nullptr;          // the visual2 device in use
  std::unique_ptr<CRenderDevice> ownedVisual2_;  // created by CreateVisual2Device
};
