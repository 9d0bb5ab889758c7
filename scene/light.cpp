/*
 * Stores a light's values and moves them between memory and a chunked file. Load accepts the
 * chunks in whatever order they come, and a member whose chunk is absent keeps the value it had.
 * Save writes a fixed order and leaves out the target and cone for types that do not aim.
 * addToDevice passes qualifying lights to registerDeviceLight, which is empty here, so lighting
 * takes effect only through an override.
 */
#include "scene/light.h"

namespace {

// Spot and targeted lights aim at a target through a cone; files carry the
// target and the cone for them alone.
bool IsAimed(int32_t type) { return type == kLightShadowSpot || type == kLightTargeted; }

}  // namespace

CLight::~CLight() = default;

void CLight::setCone(float first, float second) {
  cone_[0] = first;
  cone_[1] = second;
}

void CLight::setRange(uint8_t flag, float first, float second) {
  rangeFlag_ = flag;
  range_[0] = first;
  range_[1] = second;
}

void CLight::setAttenuation(float a0, float a1, float a2) {
  attenuation_[0] = a0;
  attenuation_[1] = a1;
  attenuation_[2] = a2;
}

void CLight::readRange(CStream& stream) {
  ReadValue(stream, rangeFlag_);
  // A zero flag ends the chunk after its one byte, and range_ keeps its earlier values. Save
  // applies the same test, so the two must change together.
  if (rangeFlag_ != 0) stream.Read(range_, sizeof(float), 2);
}

int CLight::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kLightObjectChunk:
        CSceneObject::Load(stream);
        break;
      case kLightTypeChunk:
        ReadValue(stream, lightType_);
        break;
      // Accepted for every type, as files carry it.
      case kLightTargetChunk:
        // A repeated target chunk replaces the object read from the one before.
        target_ = std::make_unique<CSceneObject>();
        target_->Load(stream);
        break;
      case kLightColourChunk:
        ReadColour(stream, colour_);
        break;
      case kLightIntensityChunk:
        ReadValue(stream, intensity_);
        break;
      case kLightConeChunk:
        stream.Read(cone_, sizeof(float), 2);
        break;
      case kLightRangeChunk:
        readRange(stream);
        break;
      case kLightKeptByteChunk:
        ReadValue(stream, keptByte_);
        break;
      case kLightAttenuationChunk:
        stream.Read(attenuation_, sizeof(float), 3);
        break;
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

int CLight::Save(FileSaver& saver) {
  saver.FSBeginChunk(kLightObjectChunk);
  CSceneObject::Save(saver);
  saver.FSEndChunk();
  WriteValueChunk(saver, kLightTypeChunk, lightType_);
  // A point light can hold a target in memory, since Load and setTarget do not look at the type;
  // this test keeps it out of the file.
  if (target_ && IsAimed(lightType_)) {
    saver.FSBeginChunk(kLightTargetChunk);
    target_->Save(saver);
    saver.FSEndChunk();
  }
  saver.FSBeginChunk(kLightColourChunk);
  WriteColour(saver, colour_);
  saver.FSEndChunk();
  WriteValueChunk(saver, kLightIntensityChunk, intensity_);
  if (IsAimed(lightType_)) {
    saver.FSBeginChunk(kLightConeChunk);
    saver.Write(cone_, sizeof(float), 2);
    saver.FSEndChunk();
  }
  saver.FSBeginChunk(kLightRangeChunk);
  saver.WriteValue(rangeFlag_);
  if (rangeFlag_ != 0) saver.Write(range_, sizeof(float), 2);
  saver.FSEndChunk();
  WriteValueChunk(saver, kLightKeptByteChunk, keptByte_);
  saver.FSBeginChunk(kLightAttenuationChunk);
  saver.Write(attenuation_, sizeof(float), 3);
  saver.FSEndChunk();
  return 0;
}

int CLight::init(CRenderDevice*, CScene*) { return 0; }

uint8_t CLight::addToDevice(CRenderDevice* device, int index) {
  if (takesPartInLighting()) registerDeviceLight(device, index);
  return 1;
}

void CLight::registerDeviceLight(CRenderDevice*, int) {}
