/*
 * Loads, saves, binds and draws a part as a time span plus an ordered stack of layers. Read fills
 * the span and the stack, Init or Attach then passes a render device down to the layers, and
 * Render draws them in stack order with the part's own time. Concrete parts choose the layer class
 * through CreateLayer.
 */
#include "demo/part.h"

#include "core/error_log.h"
#include "core/stream.h"
#include "demo/render_profile.h"

CPart::CPart() = default;
CPart::~CPart() = default;

int CPart::Read(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kPartTimeChunk: {
        // Qualified, so the base version runs on the children of this chunk; a virtual call would
        // re-enter this method.
        const int r = CTimedElement::Read(stream);
        if (r != 0) {
          AddError(r, "LibDemo : Cannot read Part Time");
          return r;
        }
        break;
      }
      case kPartLayerChunk: {
        std::unique_ptr<CLayer> layer;
        int r = CreateLayer(&layer);
        if (r != 0 || !layer) {
          if (r == 0) r = kFailed;
          AddError(r, "LibDemo : Cannot allocate layer");
          return r;
        }
        r = layer->Read(stream);
        if (r != 0) {
          AddError(r, "LibDemo : Cannot read Layer from Part");
          return r;
        }
        // Only a layer that was read without an error joins the stack; a failed one is freed on
        // return.
        layers.push_back(std::move(layer));
        break;
      }
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

int CPart::Save(FileSaver& saver) {
  saver.FSBeginChunk(kPartTimeChunk);
  CTimedElement::Save(saver);
  saver.FSEndChunk();
  for (const auto& layer : layers) {
    saver.FSBeginChunk(kPartLayerChunk);
    layer->Save(saver);
    saver.FSEndChunk();
  }
  return 0;
}

namespace {

// Takes the device and hands it to every layer through `step` (Init or
// Attach), stopping at the first failure.
int GiveDevice(CRenderDevice* partDevice, CRenderDevice*& device, const std::vector<std::unique_ptr<CLayer>>& layers,
               int (CLayer::*step)(CRenderDevice*)) {
  // A null device is refused before the stored one changes. When a layer fails, the new device
  // stays stored and the layers after it have not had the step.
  if (!partDevice) return 1;
  device = partDevice;
  for (const auto& layer : layers) {
    const int r = ((*layer).*step)(partDevice);
    if (r != 0) return r;
  }
  return 0;
}

}  // namespace

int CPart::Init(CRenderDevice* partDevice) { return GiveDevice(partDevice, device, layers, &CLayer::Init); }

int CPart::Attach(CRenderDevice* partDevice) { return GiveDevice(partDevice, device, layers, &CLayer::Attach); }

void CPart::Render() {
  for (const auto& layer : layers) {
    // Lives for one pass of the loop, so its destructor books the time of this layer alone.
    CProfileScope timing(profile, layer.get());
    layer->Render(time);
  }
}

void CPart::SetProfile(CRenderProfile* partProfile) {
  profile = partProfile;
  // Reaches only the layers present now, so call it after Read.
  for (const auto& layer : layers) layer->profile = partProfile;
}

int CPartSoft::CreateLayer(std::unique_ptr<CLayer>* layer) {
  *layer = std::make_unique<CLayerSoft>();
  return 0;
}
