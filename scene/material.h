#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/stream.h"
#include "maths/float_controller.h"
#include "scene/tkf_format.h"

// Map kinds of a material's texture maps.
enum MaterialMapKind : int32_t {
  kMapDiffuse = 2,
  kMapOpacity = 0x40,
  kMapBump = 0x100,
  kMapEnvironment = 0x200,
};

// One texture map of a material, with its sub-maps and two offsets that may
// be animated. The renderer's map class loads the texture.
class CMaterialMap {
 public:
  CMaterialMap() = default;
  CMaterialMap(const CMaterialMap&) = delete;
  CMaterialMap& operator=(const CMaterialMap&) = delete;
  virtual ~CMaterialMap();

  // Makes an empty sub-map of the class the renderer uses.
  virtual std::unique_ptr<CMaterialMap> createSubMap();
  // Reads the map's chunks at the current level and its sub-maps'. 0, or
  // kNestedTooDeep when sub-maps nest deeper than kMaxSubMapDepth levels.
  virtual int Load(CStream& stream);
  // Writes the map's content (the caller wraps it in chunk 35 or 21).
  virtual int Save(FileSaver& saver);

  // The offsets from their controllers at scene time t, when animated.
  void animate(float t);

  int32_t keptValue() const { return keptValue_; }
  const std::string& fileName() const { return fileName_; }
  // A name sets the file flag, an empty one clears it.
  void setFileName(const std::string& name);
  int32_t kind() const { return kind_; }
  void setKind(int32_t kind) { kind_ = kind; }
  // The flag of the map's header: set (non-zero) when the map has a picture
  // for the renderer to load; at 1 a second file name follows it in files.
  uint8_t fileFlag() const { return fileFlag_; }
  void setFileFlag(uint8_t flag) { fileFlag_ = flag; }
  bool hasFile() const { return fileFlag_ != 0; }
  bool hasSecondFile() const { return fileFlag_ == 1 && !secondFileName_.empty(); }
  const std::string& secondFileName() const { return secondFileName_; }
  void setSecondFileName(const std::string& name);

  const std::vector<std::unique_ptr<CMaterialMap>>& subMaps() const { return subMaps_; }
  CMaterialMap* addSubMap(std::unique_ptr<CMaterialMap> map);

  float offset(int i) const { return offsets_[i]; }
  void setOffsets(float first, float second);
  CFloatController* offsetController(int i) const { return offsetControllers_[i].get(); }
  // Both offsets have a controller (the renderer shifts texture coordinates then).
  bool hasBothOffsetControllers() const { return offsetControllers_[0] && offsetControllers_[1]; }
  void setOffsetController(int i, std::unique_ptr<CFloatController> controller);

 private:
  static std::vector<std::unique_ptr<CMaterialMap>>& MutableSubMapsOf(CMaterialMap& map);

  void readChunk(CStream& stream);
  void readHeader(CStream& stream);
  void readAnimatedOffsets(CStream& stream);
  void saveHeader(FileSaver& saver) const;
  void saveOffsets(FileSaver& saver) const;

  int32_t keptValue_ = 0;
  std::string fileName_;
  int32_t kind_ = kMapDiffuse;
  uint8_t fileFlag_ = 0;
  std::string secondFileName_;
  std::vector<std::unique_ptr<CMaterialMap>> subMaps_;
  float offsets_[2] = {0.0f, 0.0f};
  bool hasConstantOffsets_ = false;  // chunk 305
  bool hasAnimatedOffsets_ = false;  // chunk 306
  std::unique_ptr<CFloatController> offsetControllers_[2];
};

// The optional shading block of a material (chunk 36).
struct ShadingBlock {
  int32_t filter = 0;
  int32_t perspective = 0;
  int32_t shading = 0;
  bool operator==(const ShadingBlock&) const = default;
};

// The values of chunk 34, in file order.
struct MaterialHeader {
  int32_t identifier = 0;
  std::string name;
  CColour4 ambient;
  CColour4 diffuse;
  CColour4 specular;
  float keptBeforeShininess = 0.0f;
  float shininess = 0.0f;
  float transparency = 0.0f;  // 0 is opaque
  float keptAfterTransparency[2] = {0.0f, 0.0f};
  uint8_t twoSided = 0;
  uint8_t wireframe = 0;
  int32_t transparencyKind = 0;
};

// A material: its header values, texture maps and shading block. Faces name
// materials by their position in the scene's list.
class CMaterial {
 public:
  CMaterial() = default;
  CMaterial(const CMaterial&) = delete;
  CMaterial& operator=(const CMaterial&) = delete;
  virtual ~CMaterial();

  // Makes an empty map of the class the renderer uses.
  virtual std::unique_ptr<CMaterialMap> createMap();
  // Reads the material's chunks at the current level. 0, or kNestedTooDeep
  // from a map (the material stops reading there).
  virtual int Load(CStream& stream);
  // Writes the material's content (the caller wraps it in chunk 3).
  virtual int Save(FileSaver& saver);

  // Animates the offsets of the maps of the material's own list.
  void animateMaps(float t);

  const MaterialHeader& header() const { return header_; }
  MaterialHeader& header() { return header_; }
  bool hasHeader() const { return hasHeader_; }
  void setHeader(const MaterialHeader& header);
  const std::string& name() const { return header_.name; }
  float transparency() const { return header_.transparency; }
  bool wireframe() const { return header_.wireframe != 0; }

  const std::vector<std::unique_ptr<CMaterialMap>>& maps() const { return maps_; }
  CMaterialMap* addMap(std::unique_ptr<CMaterialMap> map);

  const std::optional<ShadingBlock>& shading() const { return shading_; }
  void setShading(const ShadingBlock& block) { shading_ = block; }

 private:
  void readHeader(CStream& stream);

  MaterialHeader header_;
  bool hasHeader_ = false;
  std::vector<std::unique_ptr<CMaterialMap>> maps_;
  std::optional<ShadingBlock> shading_;
};
