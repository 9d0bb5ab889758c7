#pragma once

#include <memory>
#include <vector>

#include "demo/class_instance.h"
#include "demo/param_value.h"
#include "demo/part_time.h"

class CRenderDevice;
class CStream;
class FileSaver;

// Child chunks of a transition record, after its class name: the span holds
// start and end (float32), each parameter chunk one value; others are skipped.
enum TransitionChunkId { kTransitionSpanChunk = 1, kTransitionParamChunk = 2 };

// Blends the newer part (device 2) over the older one (device 1) while it
// is current.
class CTransition : public CClassInstance {
 public:
  CTransition();
  ~CTransition() override;

  // --- the class interface: the order of the virtual operations never changes,
  // so that every class built on it keeps the same table of operations ------
  // From the base, in this order: Init, Release (base: nothing), Render
  // (device 2 into device 1), the destructor, then the description:
  int ParamCount() override;              // base: 0
  int ParamKind(int i) override;          // base: -1
  const char* ParamName(int i) override;  // base: null
  // Then:
  virtual int AttachDevice1();  // device 1 = given device; 0
  virtual int AttachDevice2();  // device 2 = second device; 0

  // --- non-virtual -----------------------------------------------------------------
  // The loading step: 1 when either device is null, else Init().
  int InitDevices(CRenderDevice* visual1, CRenderDevice* visual2);
  // Reads the chunks after the class name. Never fails: 0.
  int ReadChunks(CStream& stream);
  // The class name, the span chunk, one parameter chunk per parameter.
  int Save(FileSaver& saver) const;
  // One frame while current: attach both devices, then Render(time).
  int Compose(CRenderDevice* visual1);

  // --- members (after the descriptor, given device and parameters) ---------------
  CRenderDevice* secondDevice = nullptr;
  CPartTime time;
  CRenderDevice* device1 = nullptr;  // base picture, receives the result
  CRenderDevice* device2 = nullptr;  // the picture that fades in
};

// Release, then delete; null does nothing.
void DestroyTransition(CTransition* transition);

struct TransitionDeleter {
  void operator()(CTransition* transition) const { DestroyTransition(transition); }
};
using TransitionPtr = std::unique_ptr<CTransition, TransitionDeleter>;

// The demo's default transition: Init 0, Render draws nothing.
class CDefaultTransition : public CTransition {
 public:
  int Init() override { return 0; }
  int Render(const CPartTime&) override { return 0; }
};

// "TRLinear": a linear cross-fade, factor int(progress * 255).
class TRLinear : public CTransition {
 public:
  int Init() override { return 0; }
  int Render(const CPartTime& time) override;
};

// The descriptor of "TRLinear" (a static object, built on first call).
ClassDesc* TRLinearClassDesc();
