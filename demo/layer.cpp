/*
 * Reads, saves, initialises and draws a layer: a list of effects whose common picture is blended
 * into the part's device. With kBlendNone the effects draw straight into that device; with other
 * kinds they draw into a device the layer owns, which Render then combines with the target. Init
 * must come first, as it creates the own device, and Attach must follow before a blending layer
 * can render, because only Attach sets ownDevice through UseOwnDevice.
 */
#include "demo/layer.h"

#include <climits>

#include "core/error_log.h"
#include "core/stream.h"
#include "demo/class_registry.h"
#include "demo/render_profile.h"
#include "maths/controller_record.h"
#include "render/render_device.h"

CLayer::CLayer() = default;
CLayer::~CLayer() = default;  // effects: Release, then delete (EffectPtr)

int CLayer::Read(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kLayerNameChunk:
        name = stream.ReadString();
        hasName = true;
        break;
      case kLayerEffectChunk: {
        EffectPtr effect;
        if (CreateEffect(stream, &effect) != 0) {
          AddError(0, "LibDemo : Cannot read layer-effect");
          return kReadFailure;
        }
        effects.push_back(std::move(effect));
        break;
      }
      case kLayerBlendChunk:
        stream.Read(&blendKind, 4, 1);
        stream.Read(&amount, 1, 1);
        break;
      case kLayerCurveChunk: {
        // A chunk without a controller record leaves the curve as it was.
        ReadFloatController(stream, curve);
        if (curve) curve->ComputeTangents();
        break;
      }
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

int CLayer::Save(FileSaver& saver) const {
  if (hasName) {
    saver.FSBeginChunk(kLayerNameChunk);
    saver.WriteString(name.c_str());
    saver.FSEndChunk();
  }
  for (const auto& effect : effects) {
    saver.FSBeginChunk(kLayerEffectChunk);
    effect->Save(saver);
    saver.FSEndChunk();
  }
  // Always written, even for kBlendNone, while the name and curve chunks appear only when the
  // layer has them.
  saver.FSBeginChunk(kLayerBlendChunk);
  saver.WriteValue(blendKind);
  saver.WriteValue(amount);
  saver.FSEndChunk();
  if (curve) {
    saver.FSBeginChunk(kLayerCurveChunk);
    WriteController(saver, curve.get());
    saver.FSEndChunk();
  }
  return 0;
}

int CLayer::Init(CRenderDevice* partDevice) {
  if (!partDevice) return 1;
  // From here on curve is not null, so a layer saved after Init writes a curve chunk even if its
  // record had none.
  if (!curve) curve = std::make_unique<CTCBFloatController>();
  givenDevice = partDevice;
  // Must precede CreateOwnDevice, which takes the size of the new device from targetDevice.
  int r = SetTarget();
  if (r != 0) return r;
  CRenderDevice* drawInto = givenDevice;
  if (blendKind != kBlendNone) {
    r = CreateOwnDevice();
    if (r != 0) return r;
    drawInto = OwnDeviceObject();
  }
  for (const auto& effect : effects) {
    r = effect->SetDeviceAndInit(drawInto);
    // The first failing effect ends the loop, so the effects after it stay uninitialised and are
    // still released with the layer.
    if (r != 0) {
      AddError(r, FormatText("LibDemo : Cannot init effect \"%s\", bad params ", effect->ClassNameText()));
      return r;
    }
  }
  return 0;
}

int CLayer::Attach(CRenderDevice* partDevice) {
  if (!partDevice) return 1;
  givenDevice = partDevice;
  const int r = SetTarget();
  if (r != 0) return r;
  // The same choice as in Init, so the effects keep drawing into the device they were initialised
  // with, or into the newly given one when the layer does not blend.
  CRenderDevice* drawInto = blendKind != kBlendNone ? OwnDeviceObject() : givenDevice;
  for (const auto& effect : effects) {
    effect->givenDevice = drawInto;
    effect->AttachDevice();
  }
  return blendKind != kBlendNone ? UseOwnDevice() : 0;
}

// Example: c = 0.5 gives 127.5, so v = 127 and the kind's own operation; c = 2 gives v = 510, and
// 127 - 510 = -383 becomes 129 modulo 256, used for a Mix.
uint32_t CurveBlendAmount(float c, bool* mix) {
  const float scaled = c * 255.0f;
  // Truncation toward zero; values beyond the int range (and NaN) are pinned
  // first, since converting them is undefined.
  int64_t v = 0;
  if (scaled >= 2147483647.0f) {
    v = INT_MAX;
  } else if (scaled <= -2147483648.0f) {
    v = INT_MIN;
  } else if (scaled == scaled) {
    v = static_cast<int32_t>(scaled);
  }
  if (v > 255) {
    *mix = true;
    return static_cast<uint32_t>((127 - v) & 255);  // (127 - v) mod 256
  }
  *mix = false;
  return v > 0 ? static_cast<uint32_t>(v) : 0u;
}

CLayerSoft::CLayerSoft() = default;

// Left to the language, the own device, a member of this class, would be destroyed before the
// effects, which belong to the base class.
CLayerSoft::~CLayerSoft() {
  // The effects go before the device they draw into, so that no Release
  // can reach a destroyed device; then the rest of the layer.
  effects.clear();
  ReleaseOwnDevice();
}

int CLayerSoft::SetTarget() {
  targetDevice = givenDevice;
  return targetDevice ? 0 : 1;
}

int CLayerSoft::UseOwnDevice() {
  ownDevice = ownDeviceObject_.get();
  return ownDevice ? 0 : 1;
}

int CLayerSoft::CreateOwnDevice() {
  // An existing own device is not replaced: a second Init of a blending layer fails here unless
  // ReleaseOwnDevice was called in between.
  if (!targetDevice || ownDeviceObject_) return kDeviceConflict;
  const CTexture& frame = targetDevice->frame();
  auto created = std::make_unique<CRenderDevice>(frame.width, frame.height);
  created->init();
  created->frame().BuildRadialTable();
  ownDeviceObject_ = std::move(created);
  return 0;
}

void CLayerSoft::ReleaseOwnDevice() {
  ownDeviceObject_.reset();
  ownDevice = nullptr;
}

int CLayerSoft::Render(const CPartTime& partTime) {
  // Nothing to draw into before the layer was initialised and attached.
  if (!targetDevice || (blendKind != kBlendNone && !ownDevice)) return 1;
  const float c = curve ? curve->Evaluate(partTime.progress) : 0.0f;
  // Returns before the effects run, so the own device keeps the picture of the last drawn frame.
  // The comparison also covers kinds of 20 and above.
  if (blendKind >= kBlendAddCurveSkip && c <= 0.0f) return 0;

  for (const auto& effect : effects) {
    CProfileScope timing(profile, effect.get());
    // Effects draw in list order into one shared device, so a later one works on what the earlier
    // ones left there. Their results do not stop the frame.
    effect->Render(partTime);
  }

  if (blendKind == kBlendNone) return 0;
  TKSurface& target = targetDevice->frame();
  const TKSurface& source = ownDevice->frame();
  switch (blendKind) {
    case kBlendAdd:
      target.Add(source);
      break;
    case kBlendSub:
      target.Sub(source);
      break;
    case kBlendMix120:
      target.Mix(source, 120);
      break;
    case kBlendMixAmount:
      target.Mix(source, amount);
      break;
    case kBlendAlpha:
      target.AlphaBlend(source);
      break;
    case kBlendAddAmount:
      target.AddScaled(source, amount);
      break;
    case kBlendAddCurve:
    case kBlendSubCurve:
    case kBlendMixCurve:
    case kBlendAddCurveSkip: {
      bool mix = false;
      const uint32_t value = CurveBlendAmount(c, &mix);
      // Tested before the kind, so a curve value past the 255 range turns even a subtracting layer
      // into a Mix.
      if (mix) {
        target.Mix(source, value);
      } else if (blendKind == kBlendSubCurve) {
        target.SubScaled(source, value);
      } else if (blendKind == kBlendMixCurve) {
        target.Mix(source, value);
      } else {
        target.AddScaled(source, value);
      }
      break;
    }
    default:
      break;  // 1..9, 20 and above: nothing extra
  }
  return 0;
}
