/*
 * Loads, saves and animates materials and the trees of texture maps below them. A material reads
 * its header and shading block itself and gives each map chunk to a map from createMap, which then
 * reads its whole subtree. Loading a subtree follows an explicit path instead of recursing, while
 * saving and destruction use the shared tree helpers. Presence flags, set by the readers and the
 * setters, decide which optional chunks Save writes.
 */
#include "scene/material.h"

#include "maths/controller_record.h"
#include "scene/tree_walk.h"

namespace {

const std::vector<std::unique_ptr<CMaterialMap>>& SubMapsOf(const CMaterialMap& map) { return map.subMaps(); }

}  // namespace

std::vector<std::unique_ptr<CMaterialMap>>& CMaterialMap::MutableSubMapsOf(CMaterialMap& map) { return map.subMaps_; }

// Left to itself, the vector would nest one destructor call for each level of sub-maps. The
// accessor gives the helper the list of every map below this one.
CMaterialMap::~CMaterialMap() { DeleteSubtrees(subMaps_, MutableSubMapsOf); }

std::unique_ptr<CMaterialMap> CMaterialMap::createSubMap() { return std::make_unique<CMaterialMap>(); }

void CMaterialMap::setFileName(const std::string& name) {
  fileName_ = name;
  // At flag 1 the header also carries the second name, so saveHeader writes that string even when
  // it is empty.
  fileFlag_ = name.empty() ? 0 : 1;
}

void CMaterialMap::setSecondFileName(const std::string& name) {
  secondFileName_ = name;
  // The value has to be exactly 1, because saveHeader writes the second name for no other flag.
  // Unlike setFileName, an empty name does not clear it.
  fileFlag_ = 1;
}

CMaterialMap* CMaterialMap::addSubMap(std::unique_ptr<CMaterialMap> map) {
  subMaps_.push_back(std::move(map));
  // The vector owns the map, but the map itself stays put when the vector grows, so the returned
  // pointer remains valid for as long as the map is owned here.
  return subMaps_.back().get();
}

void CMaterialMap::setOffsets(float first, float second) {
  offsets_[0] = first;
  offsets_[1] = second;
  hasConstantOffsets_ = true;
}

// i is 0 or 1. A null controller empties the slot but still sets the flag, so Save then writes the
// animated chunk without that offset inside.
void CMaterialMap::setOffsetController(int i, std::unique_ptr<CFloatController> controller) {
  offsetControllers_[i] = std::move(controller);
  hasAnimatedOffsets_ = true;
}

void CMaterialMap::readHeader(CStream& stream) {
  // These fields carry no tags in the chunk, so their order must match saveHeader.
  ReadValue(stream, keptValue_);
  fileName_ = stream.ReadString();
  ReadValue(stream, kind_);
  ReadValue(stream, fileFlag_);
  if (fileFlag_ == 1) secondFileName_ = stream.ReadString();
}

void CMaterialMap::readAnimatedOffsets(CStream& stream) {
  // The presence of the chunk sets the flag, even when neither offset is inside, so an empty chunk
  // is written back as an empty chunk.
  hasAnimatedOffsets_ = true;
  while (stream.OpenChunk() == 0) {
    if (stream.ChunkId() == kMapFirstOffsetChunk) ReadFloatController(stream, offsetControllers_[0]);
    if (stream.ChunkId() == kMapSecondOffsetChunk) ReadFloatController(stream, offsetControllers_[1]);
    stream.CloseChunk();
  }
}

// As for nodes, the open sub-map chunks are kept in `path`, not on the stack.
int CMaterialMap::Load(CStream& stream) {
  // The last entry is the map whose chunks are being read. The first is this map, whose own chunk
  // belongs to the caller.
  std::vector<CMaterialMap*> path{this};
  while (!path.empty()) {
    if (stream.OpenChunk() != 0) {
      path.pop_back();
      // Every map except the first had its chunk opened in this loop, so only those are closed on
      // the way up.
      if (!path.empty()) stream.CloseChunk();
      continue;
    }
    if (stream.ChunkId() != kMapSubMapChunk) {
      path.back()->readChunk(stream);
      stream.CloseChunk();
      continue;
    }
    if (path.size() >= static_cast<size_t>(kMaxSubMapDepth)) {
      // A path of n maps has n - 1 sub-map chunks open, plus the one just opened. With this map, a
      // child and a grandchild on the path, that makes 3 to close, which brings the stream back to
      // the caller's level. The maps read so far stay in the tree.
      for (size_t open = path.size(); open > 0; --open) stream.CloseChunk();
      return kNestedTooDeep;
    }
    CMaterialMap& parent = *path.back();
    // The chunk stays open, so the next OpenChunk looks inside it. Attaching the map before it is
    // read means it already has an owner if the load stops early.
    path.push_back(parent.addSubMap(parent.createSubMap()));
  }
  return 0;
}

void CMaterialMap::readChunk(CStream& stream) {
  switch (stream.ChunkId()) {
    case kMapHeaderChunk:
      readHeader(stream);
      break;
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
}

int CMaterialMap::Save(FileSaver& saver) {
  // The first callback starts a map and the second finishes it, with the sub-maps written in
  // between. Both test depth the same way so that begins and ends pair up; the top map gets no
  // chunk here.
  WalkTree(
      *this, SubMapsOf,
      [&](CMaterialMap& map, size_t depth) {
        if (depth > 0) saver.FSBeginChunk(kMapSubMapChunk);
        map.saveHeader(saver);
      },
      [&](CMaterialMap& map, size_t depth) {
        map.saveOffsets(saver);
        if (depth > 0) saver.FSEndChunk();
      });
  return 0;
}

void CMaterialMap::saveHeader(FileSaver& saver) const {
  saver.FSBeginChunk(kMapHeaderChunk);
  saver.WriteValue(keptValue_);
  WriteString(saver, fileName_);
  saver.WriteValue(kind_);
  saver.WriteValue(fileFlag_);
  if (fileFlag_ == 1) WriteString(saver, secondFileName_);
  saver.FSEndChunk();
}

// After the sub-maps, as the layout has them.
void CMaterialMap::saveOffsets(FileSaver& saver) const {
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
}

void CMaterialMap::animate(float t) {
  for (int i = 0; i < 2; ++i) {
    // Overwrites the offset in place; one without a controller keeps its value. Sub-maps are not
    // visited.
    if (offsetControllers_[i]) offsets_[i] = offsetControllers_[i]->Evaluate(t);
  }
}

CMaterial::~CMaterial() = default;

std::unique_ptr<CMaterialMap> CMaterial::createMap() { return std::make_unique<CMaterialMap>(); }

void CMaterial::setHeader(const MaterialHeader& header) {
  header_ = header;
  // Save skips the header without this flag. Edits through the mutable header() do not set it, so
  // a newly made material needs this call.
  hasHeader_ = true;
}

CMaterialMap* CMaterial::addMap(std::unique_ptr<CMaterialMap> map) {
  maps_.push_back(std::move(map));
  return maps_.back().get();
}

void CMaterial::readHeader(CStream& stream) {
  hasHeader_ = true;
  // Untagged fields again: the order here and in Save must stay the same.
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
        const int result = map->Load(stream);
        // The map is stored before its result is checked, so a map that nests too deep keeps what
        // it read. Closing the chunk then leaves the stream at the material's level.
        maps_.push_back(std::move(map));
        if (result != 0) {
          stream.CloseChunk();
          return result;
        }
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
