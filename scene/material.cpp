#include "scene/material.h"

#include "maths/controller_record.h"

CMaterialMap::~CMaterialMap() = default;

std::unique_ptr<CMaterialMap> CMaterialMap::createSubMap() { return std::make_unique<CMaterialMap>(); }

void CMaterialMap::setFileName(const std::string& name) {
  fileName_ = name;
  fileFlag_ = name.empty() ? 0 : 1;
}

void CMaterialMap::setSecondFileName(const std::string& name) {
  secondFileName_ = name;
  fileFlag_ = 1;
}

CMaterialMap* CMaterialMap::addSubMap(std::unique_ptr<CMaterialMap> map) {
  subMaps_.push_back(std::move(map));
  return subMaps_.back().get();
}

void CMaterialMap::setOffsets(float first, float second) {
  offsets_[0] = first;
  offsets_[1] = second;
  hasConstantOffsets_ = true;
}

void CMaterialMap::setOffsetController(int i, std::unique_ptr<CFloatController> controller) {
  offsetControllers_[i] = std::move(controller);
  hasAnimatedOffsets_ = true;
}

void CMaterialMap::readHeader(CStream& stream) {
  ReadValue(stream, keptValue_);
  fileName_ = stream.ReadString();
  ReadValue(stream, kind_);
  ReadValue(stream, fileFlag_);
  if (fileFlag_ == 1) secondFileName_ = stream.ReadString();
}

void CMaterialMap::readAnimatedOffsets(CStream& stream) {
  hasAnimatedOffsets_ = true;
  while (stream.OpenChunk() == 0) {
    if (stream.ChunkId() == kMapFirstOffsetChunk) ReadFloatController(stream, offsetControllers_[0]);
    if (stream.ChunkId() == kMapSecondOffsetChunk) ReadFloatController(stream, offsetControllers_[1]);
    stream.CloseChunk();
  }
}

int CMaterialMap::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kMapHeaderChunk:
        readHeader(stream);
        break;
      case kMapSubMapChunk: {
        std::unique_ptr<CMaterialMap> sub = createSubMap();
        sub->Load(stream);
        subMaps_.push_back(std::move(sub));
        break;
      }
      case kMapOffsetsChunk:
        stream.Read(offsets_, sizeof(float), 2);
        hasConstantOffsets_ = true;
        break;
      case kMapAnimatedOffsetsChunk:
        readAnimatedOffsets(stream);
        break;
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

int CMaterialMap::Save(FileSaver& saver) {
  saver.FSBeginChunk(kMapHeaderChunk);
  saver.WriteValue(keptValue_);
  WriteString(saver, fileName_);
  saver.WriteValue(kind_);
  saver.WriteValue(fileFlag_);
  if (fileFlag_ == 1) WriteString(saver, secondFileName_);
  saver.FSEndChunk();
  for (const auto& sub : subMaps_) {
    saver.FSBeginChunk(kMapSubMapChunk);
    sub->Save(saver);
    saver.FSEndChunk();
  }
  if (hasConstantOffsets_) {
    saver.FSBeginChunk(kMapOffsetsChunk);
    saver.Write(offsets_, sizeof(float), 2);
    saver.FSEndChunk();
  }
  if (hasAnimatedOffsets_) {
    saver.FSBeginChunk(kMapAnimatedOffsetsChunk);
    const int32_t ids[2] = {kMapFirstOffsetChunk, kMapSecondOffsetChunk};
    for (int i = 0; i < 2; ++i) {
      if (!offsetControllers_[i]) continue;
      saver.FSBeginChunk(ids[i]);
      WriteController(saver, offsetControllers_[i].get());
      saver.FSEndChunk();
    }
    saver.FSEndChunk();
  }
  return 0;
}

void CMaterialMap::animate(float t) {
  for (int i = 0; i < 2; ++i) {
    if (offsetControllers_[i]) offsets_[i] = offsetControllers_[i]->Evaluate(t);
  }
}

CMaterial::~CMaterial() = default;

std::unique_ptr<CMaterialMap> CMaterial::createMap() { return std::make_unique<CMaterialMap>(); }

void CMaterial::setHeader(const MaterialHeader& header) {
  header_ = header;
  hasHeader_ = true;
}

CMaterialMap* CMaterial::addMap(std::unique_ptr<CMaterialMap> map) {
  maps_.push_back(std::move(map));
  return maps_.back().get();
}

void CMaterial::readHeader(CStream& stream) {
  hasHeader_ = true;
  ReadValue(stream, header_.identifier);
  header_.name = stream.ReadString();
  ReadColour(stream, header_.ambient);
  ReadColour(stream, header_.diffuse);
  ReadColour(stream, header_.specular);
  ReadValue(stream, header_.keptBeforeShininess);
  ReadValue(stream, header_.shininess);
  ReadValue(stream, header_.transparency);
  stream.Read(header_.keptAfterTransparency, sizeof(float), 2);
  ReadValue(stream, header_.twoSided);
  ReadValue(stream, header_.wireframe);
  ReadValue(stream, header_.transparencyKind);
}

int CMaterial::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kMaterialHeaderChunk:
        readHeader(stream);
        break;
      case kMaterialMapChunk: {
        std::unique_ptr<CMaterialMap> map = createMap();
        map->Load(stream);
        maps_.push_back(std::move(map));
        break;
      }
      case kMaterialShadingChunk: {
        ShadingBlock block;
        ReadValue(stream, block.filter);
        ReadValue(stream, block.perspective);
        ReadValue(stream, block.shading);
        shading_ = block;
        break;
      }
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

int CMaterial::Save(FileSaver& saver) {
  if (hasHeader_) {
    saver.FSBeginChunk(kMaterialHeaderChunk);
    saver.WriteValue(header_.identifier);
    WriteString(saver, header_.name);
    WriteColour(saver, header_.ambient);
    WriteColour(saver, header_.diffuse);
    WriteColour(saver, header_.specular);
    saver.WriteValue(header_.keptBeforeShininess);
    saver.WriteValue(header_.shininess);
    saver.WriteValue(header_.transparency);
    saver.Write(header_.keptAfterTransparency, sizeof(float), 2);
    saver.WriteValue(header_.twoSided);
    saver.WriteValue(header_.wireframe);
    saver.WriteValue(header_.transparencyKind);
    saver.FSEndChunk();
  }
  for (const auto& map : maps_) {
    saver.FSBeginChunk(kMaterialMapChunk);
    map->Save(saver);
    saver.FSEndChunk();
  }
  if (shading_) {
    saver.FSBeginChunk(kMaterialShadingChunk);
    saver.WriteValue(shading_->filter);
    saver.WriteValue(shading_->perspective);
    saver.WriteValue(shading_->shading);
    saver.FSEndChunk();
  }
  return 0;
}

void CMaterial::animateMaps(float t) {
  for (const auto& map : maps_) map->animate(t);
}
