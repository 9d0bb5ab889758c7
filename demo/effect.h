#pragma once

#include <memory>
#include <string>
#include <vector>

#include "demo/class_instance.h"
#include "demo/param_value.h"
#include "demo/part_time.h"

class CRenderDevice;
class CStream;
class FileSaver;
class CSynchro;

// Child chunks of an effect record, after its class name; others are skipped.
enum EffectChunkId { kEffectParamChunk = 1, kEffectLinkChunk = 2 };

// A named reference from an effect to a synchro track.
class CSynchroLink {
 public:
  std::string name = "NULL";
  CSynchro* synchro = nullptr;  // not owned; null until linked
};

// One drawing step inside a layer. Built in three phases: created by class
// name (the descriptor), read (ReadParameters), then SetDeviceAndInit; every
// frame the layer re-attaches it (givenDevice, AttachDevice) and renders it.
//
// Owners destroy an effect with DestroyEffect (Release, then delete), so
// Release must tolerate being called on an effect whose Init failed or never
// ran, and a second time.
class CEffect : public CClassInstance {
 public:
  CEffect();
  ~CEffect() override;

  // --- the class interface: the order of the virtual operations never changes,
  // so that every class built on it keeps the same table of operations ------
  // From the base, in this order:
  //   Init: once, after parameters, working device and synchro links are set;
  //     reads and checks the parameters (GetParam, kinds); 0, 5 bad or missing
  //     parameter, 11 resource not loadable (after releasing what it had created).
  //   Release: frees what Init loaded (base: nothing).
  //   Render: draws the current frame into the working device; time is the
  //     part's block: current - start are the seconds since the part began.
  //   the destructor, ParamCount, ParamKind, ParamName.
  // Then:
  virtual int SynchroCount();              // base: 0
  virtual const char* SynchroName(int i);  // base: null
  // Makes the given device the working device. The common behaviour
  // (here): copies the pointer, 0.
  virtual int AttachDevice();

  // --- non-virtual -----------------------------------------------------------------
  CSynchroLink* GetSynchroLink(int i) const;
  // Value of the synchro link i resolved to; 0 when the link or synchro is missing.
  float GetSynchroValue(int i) const;

  // Reads the parameter and link chunks of the open effect
  // chunk, after its class name. 0 or the failing result.
  int ReadParameters(CStream& stream);
  // The layer's loading step: attach, resolve links by name, Init.
  int SetDeviceAndInit(CRenderDevice* device);
  // The class name, then one parameter chunk per parameter and one link chunk per link.
  int Save(FileSaver& saver) const;

  // --- members (after the descriptor, given device and parameters) ---------------
  std::vector<std::unique_ptr<CSynchroLink>> synchroLinks;
  CRenderDevice* device = nullptr;  // the working device (AttachDevice)
};

// Release, then delete; null does nothing.
void DestroyEffect(CEffect* effect);

struct EffectDeleter {
  void operator()(CEffect* effect) const { DestroyEffect(effect); }
};
using EffectPtr = std::unique_ptr<CEffect, EffectDeleter>;
