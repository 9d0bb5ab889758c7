#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "demo/effect.h"
#include "demo/part_time.h"

class CRenderDevice;
class CRenderProfile;
class CStream;
class FileSaver;
class CFloatController;

// How a layer's own picture joins the part's picture.
enum LayerBlendKind : int32_t {
  kBlendNone = 0,  // effects draw straight into the part's device
  kBlendAdd = 10,
  kBlendSub = 11,
  kBlendMix120 = 12,
  kBlendMixAmount = 13,
  kBlendAlpha = 14,
  kBlendAddAmount = 15,
  kBlendAddCurve = 16,
  kBlendSubCurve = 17,
  kBlendMixCurve = 18,
  kBlendAddCurveSkip = 19,  // as 16, and the layer is skipped while the curve is <= 0
};

// Child chunks of a layer record: its name, one effect each, the blend kind
// with its amount, the blend curve; others are skipped.
enum LayerChunkId { kLayerNameChunk = 0, kLayerEffectChunk = 1, kLayerBlendChunk = 2, kLayerCurveChunk = 3 };

// An ordered list of effects and the way their picture is combined.
//
// Chunk body: id 0 name; id 1 (repeated) an effect; id 2 blend kind (int32)
// then amount (1 byte); id 3 the blend curve (a float controller record).
class CLayer {
 public:
  CLayer();
  CLayer(const CLayer&) = delete;
  CLayer& operator=(const CLayer&) = delete;

  // --- the class interface: the order of the virtual operations never changes,
  // so that every class built on it keeps the same table of operations ------
  virtual ~CLayer();
  virtual int Render(const CPartTime& partTime) = 0;
  virtual int SetTarget() = 0;
  virtual int UseOwnDevice() = 0;
  virtual int CreateOwnDevice() = 0;
  virtual void ReleaseOwnDevice() = 0;

  // --- non-virtual -----------------------------------------------------------------
  int Read(CStream& stream);
  int Save(FileSaver& saver) const;
  int Init(CRenderDevice* device);
  int Attach(CRenderDevice* device);

  // --- members ---------------------------------------------------------------------
  CRenderDevice* givenDevice = nullptr;  // the part's device
  CRenderDevice* ownDevice = nullptr;    // the layer's device used for drawing
  std::string name;
  bool hasName = false;
  std::vector<EffectPtr> effects;
  int32_t blendKind = kBlendNone;
  uint8_t amount = 0;                       // kinds 13 and 15
  std::unique_ptr<CFloatController> curve;  // kinds 16..19, over the part's progress
  CRenderProfile* profile = nullptr;        // times every effect's drawing; null: none (not owned)

 protected:
  // The device the effects draw into at Init and Attach: own or given.
  virtual CRenderDevice* OwnDeviceObject() const = 0;
};

class CLayerSoft : public CLayer {
 public:
  CLayerSoft();
  ~CLayerSoft() override;
  int Render(const CPartTime& partTime) override;
  int SetTarget() override;
  int UseOwnDevice() override;
  int CreateOwnDevice() override;
  void ReleaseOwnDevice() override;

  CRenderDevice* targetDevice = nullptr;  // blended into: the given device

 protected:
  CRenderDevice* OwnDeviceObject() const override { return ownDeviceObject_.get(); }

 private:
  // Kept between frames: the layer never clears it.
  std::unique_ptr<CRenderDevice> ownDeviceObject_;
};

// The amount for blend kinds 16..19 from the curve value c (at the part's
// progress): v = int(c * 255) truncated; v <= 255 gives max(v, 0) with the
// kind's operation, v > 255 a Mix with (127 - v) mod 256 (*mix set).
uint32_t CurveBlendAmount(float c, bool* mix);
