/*
 * Runs a transition that combines the pictures of two render devices, with a linear mix as the
 * built-in one. InitDevices stores both devices; Compose takes the first anew, attaches both and
 * renders with the transition's time. Neither updates that time, so its progress must be current
 * before Compose. Span and parameters travel through ReadChunks and Save, and the class descriptor
 * at the end creates TRLinear objects.
 */
#include "demo/transition.h"

#include "core/stream.h"
#include "render/render_device.h"

CTransition::CTransition() = default;
CTransition::~CTransition() = default;

int CTransition::ParamCount() { return 0; }
int CTransition::ParamKind(int) { return -1; }
const char* CTransition::ParamName(int) { return nullptr; }

int CTransition::AttachDevice1() {
  device1 = givenDevice;
  return 0;
}

int CTransition::AttachDevice2() {
  device2 = secondDevice;
  return 0;
}

int CTransition::InitDevices(CRenderDevice* visual1, CRenderDevice* visual2) {
  if (!visual1 || !visual2) return 1;
  givenDevice = visual1;
  secondDevice = visual2;
  return Init();
}

int CTransition::ReadChunks(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kTransitionSpanChunk:
        stream.Read(&time.start, 4, 1);
        stream.Read(&time.end, 4, 1);
        break;
      case kTransitionParamChunk:
        parameters.push_back(ReadParamValue(stream));
        break;
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

int CTransition::Save(FileSaver& saver) const {
  // The class name stands before the chunks and ReadChunks does not read it, so it has to be
  // consumed first.
  saver.WriteString(ClassNameText());
  saver.FSBeginChunk(kTransitionSpanChunk);
  saver.WriteValue(time.start);
  saver.WriteValue(time.end);
  saver.FSEndChunk();
  for (const auto& value : parameters) {
    saver.FSBeginChunk(kTransitionParamChunk);
    WriteParamValue(saver, *value);
    saver.FSEndChunk();
  }
  return 0;
}

int CTransition::Compose(CRenderDevice* visual1) {
  givenDevice = visual1;
  AttachDevice1();
  AttachDevice2();
  return Render(time);
}

void DestroyTransition(CTransition* transition) {
  if (!transition) return;
  // Release runs while the object is still whole, before its destructor.
  transition->Release();
  delete transition;
}

int TRLinear::Render(const CPartTime& partTime) {
  if (!device1 || !device2) return 1;
  // The transition is current only while start <= t < end, so the factor
  // stays in 0..254; clamp anyway so that no other caller leaves the range.
  const float scaled = partTime.progress * 255.0f;
  int factor = 0;
  if (scaled >= 255.0f) {
    factor = 255;
  } else if (scaled > 0.0f) {
    // Truncated: progress 0.5 gives 127.5 and so 127. A NaN progress passes neither test and keeps
    // 0.
    factor = static_cast<int>(scaled);
  }
  const CTexture& source = device2->frame();
  device1->frame().BlitMix(source.pixels, source.width, source.height, 0, 0, static_cast<uint32_t>(factor));
  return 0;
}

namespace {

class TRLinearDesc : public CBuiltinClassDesc {
 public:
  const char* ClassName() override { return "TRLinear"; }
  int ClassKind() override { return kTransitionClass; }
  const char* Description() override { return "No Description : ask the author!"; }
  // Cast to the base before it becomes void*, so that the pointer can be turned back into a
  // CTransition*, the type DestroyTransition takes.
  void* Create() override { return static_cast<CTransition*>(new TRLinear()); }
};

}  // namespace

ClassDesc* TRLinearClassDesc() {
  // One shared descriptor, made on the first call; callers must not delete it.
  static TRLinearDesc desc;
  return &desc;
}
