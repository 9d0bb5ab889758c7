#pragma once

#include <memory>
#include <vector>

#include "demo/layer.h"
#include "demo/part_time.h"

class CRenderDevice;
class CRenderProfile;
class CStream;
class FileSaver;

// Child chunks of a part record: its timed element, one layer each.
enum PartChunkId { kPartTimeChunk = 0, kPartLayerChunk = 1 };

// A span of the timeline on one visual layer: a stack of layers drawn in
// order. Chunk body: id 0 the time chunk (name, span); id 1 (repeated) a layer.
class CPart : public CTimedElement {
 public:
  CPart();
  ~CPart() override;
  int Read(CStream& stream) override;
  int Save(FileSaver& saver) override;
  virtual int CreateLayer(std::unique_ptr<CLayer>* layer) = 0;

  int Init(CRenderDevice* device);
  int Attach(CRenderDevice* device);
  void Render();
  // Times every layer's drawing (and hands the profile to the layers); null: none.
  void SetProfile(CRenderProfile* profile);

  CRenderDevice* device = nullptr;  // the device it currently draws into
  std::vector<std::unique_ptr<CLayer>> layers;
  CRenderProfile* profile = nullptr;  // not owned
};

class CPartSoft : public CPart {
 public:
  int CreateLayer(std::unique_ptr<CLayer>* layer) override;
};
