/*
 * Takes an effect from its stored record to a ready drawing step, and writes it back.
 * ReadParameters fills the parameter and link lists; SetDeviceAndInit then attaches the device,
 * binds the links to synchros by name and calls Init last, when all of these are in place. Save
 * writes the class name first, which ReadParameters does not consume, so the caller has to read it
 * before.
 */
#include "demo/effect.h"

#include "core/error_log.h"
#include "core/stream.h"
#include "demo/class_registry.h"
#include "demo/synchro.h"

CEffect::CEffect() = default;
CEffect::~CEffect() = default;

int CEffect::SynchroCount() { return 0; }

const char* CEffect::SynchroName(int) { return nullptr; }

int CEffect::AttachDevice() {
  device = givenDevice;
  return 0;
}

CSynchroLink* CEffect::GetSynchroLink(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= synchroLinks.size()) return nullptr;
  return synchroLinks[static_cast<size_t>(i)].get();
}

float CEffect::GetSynchroValue(int i) const {
  const CSynchroLink* link = GetSynchroLink(i);
  if (!link || !link->synchro) return 0.0f;
  return link->synchro->Value();
}

int CEffect::ReadParameters(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kEffectParamChunk:
        // The value readers have no failing path: a short chunk leaves defaults.
        parameters.push_back(ReadParamValue(stream));
        break;
      case kEffectLinkChunk: {
        auto link = std::make_unique<CSynchroLink>();
        link->name = stream.ReadString();
        synchroLinks.push_back(std::move(link));
        break;
      }
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

int CEffect::SetDeviceAndInit(CRenderDevice* target) {
  if (!target) return 1;
  givenDevice = target;
  // A failed attach returns here, before any link is bound and before Init runs.
  const int attached = AttachDevice();
  if (attached != 0) return attached;
  // SynchroCount sets the bound, not the number of links read: missing links come back null and
  // are skipped, and surplus links stay unbound.
  const int links = SynchroCount();
  for (int i = 0; i < links; ++i) {
    CSynchroLink* link = GetSynchroLink(i);
    if (!link) continue;
    // Exact names; of two synchros with one name the later one wins.
    for (const auto& synchro : CClassRegistry::Instance()->Synchros()) {
      if (synchro->name == link->name) link->synchro = synchro.get();
    }
  }
  return Init();
}

int CEffect::Save(FileSaver& saver) const {
  saver.WriteString(ClassNameText());
  // Written in list order, since links are addressed by index and reading appends them in the
  // order of their chunks.
  for (const auto& value : parameters) {
    saver.FSBeginChunk(kEffectParamChunk);
    WriteParamValue(saver, *value);
    saver.FSEndChunk();
  }
  for (const auto& link : synchroLinks) {
    saver.FSBeginChunk(kEffectLinkChunk);
    saver.WriteString(link->name.c_str());
    saver.FSEndChunk();
  }
  return 0;
}

void DestroyEffect(CEffect* effect) {
  if (!effect) return;
  effect->Release();
  delete effect;
}
