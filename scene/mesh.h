#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/modifier.h"
#include "scene/scene_object.h"

class CMaterial;
class CWeldGrid;
struct MeshCornerSources;
struct WeldVertex;

// Vertex formats: position and normal always, then colour and/or one pair
// of texture coordinates.
enum MeshVertexFormat : int32_t {
  kFormatNormal = 18,           // 24 bytes
  kFormatNormalColour = 82,     // 28 bytes
  kFormatNormalUV = 274,        // 32 bytes
  kFormatNormalColourUV = 338,  // 36 bytes
};

enum MeshFormatBit : int32_t {
  kFormatColourBit = 0x040,
  kFormatUVBit = 0x100,
};

// 32 bytes, the layout of chunk 1121.
struct MeshFace {
  uint16_t index[3] = {0, 0, 0};
  uint16_t unused = 0;
  float normal[3] = {0.0f, 0.0f, 0.0f};
  uint8_t edge[3] = {0, 0, 0};
  uint8_t unused2 = 0;
  int32_t kept = 0;
  int32_t material = 0;  // index into the scene's materials, -1 for none
};
static_assert(sizeof(MeshFace) == 32);

// A run of faces drawn with one material: the one place a face's material
// index is resolved.
struct FaceGroup {
  CMaterial* material = nullptr;  // null for index -1 (or an index outside the list)
  int32_t lowestIndex = 0;
  int32_t vertexCount = 0;
  int32_t firstIndex = 0;  // 3 × the first face
  int32_t faceCount = 0;
};

// A space warp acting on the mesh, named in chunk 75; the modifier belongs
// to the WSM object and is resolved by init.
struct WSMBinding {
  std::string name;
  CModifier* modifier = nullptr;
};

// The faces that use one vertex, in face order.
struct VertexFaceList {
  int32_t vertex = 0;
  std::vector<int32_t> faces;
};

// A visible edge between two vertices; the renderer clears the mark every frame.
struct MeshEdge {
  int32_t vertex0 = 0;
  int32_t vertex1 = 0;
  uint8_t mark = 0;
};

// The edges of one face: (0, 1), (1, 2), (0, 2); -1 where the edge flag is 0.
struct FaceEdges {
  int32_t edge[3] = {-1, -1, -1};
  int32_t face = 0;
};

// The mesh data of a TKF file turned into one indexed triangle list with an
// interleaved vertex buffer, faces grouped by material, bound modifiers and
// space warps, and the deformation they apply. The renderer's mesh class
// implements draw and the three hooks.
class CMesh : public CSceneObject {
 public:
  CMesh();
  ~CMesh() override;

  // Binds and initialises; 0, or 1 when a bone, a space warp or the render data fails.
  int init(CRenderDevice* device, CScene* scene) override;
  void draw(CRenderDevice* device) override = 0;
  int Load(CStream& stream) override;
  // Faces are always written as one block (chunk 1121).
  int Save(FileSaver& saver) override;

  // Once, after the modifiers are initialised.
  virtual void afterModifiersBound() = 0;
  // After every deformation.
  virtual void afterDeform() = 0;
  // Once during init; non-zero makes init fail.
  virtual int buildRenderData(CRenderDevice* device) = 0;

  // Builds the welded vertex buffer and the faces from the file data, then
  // groups the faces by material.
  void buildVertexBuffer();
  // Applies the modifiers or space warps to the rest points, refreshes the box
  // and calls afterDeform.
  void deform();
  // The three structures the renderer draws edges and shifted texture
  // coordinates with.
  void buildDrawingSupport();

  // --- the file data ---
  int32_t vertexFormat() const { return vertexFormat_; }
  void setVertexFormat(int32_t format);
  int32_t vertexSize() const { return vertexSize_; }
  uint8_t castsShadow() const { return castsShadow_; }
  uint8_t receivesShadow() const { return receivesShadow_; }
  void setShadowBytes(uint8_t casts, uint8_t receives);

  const std::vector<CVector3>& filePositions() const { return filePositions_; }
  void setFilePositions(std::vector<CVector3> positions) { filePositions_ = std::move(positions); }
  const std::vector<MeshFace>& fileFaces() const { return fileFaces_; }
  // Resizes the per-face arrays (normals, texture and colour indices) to match.
  void setFileFaces(std::vector<MeshFace> faces);
  int32_t fileFaceCount() const { return static_cast<int32_t>(fileFaces_.size()); }
  // 9 floats per face: corner 0, 1, 2; x, y, z each.
  const std::vector<float>& cornerNormals() const { return cornerNormals_; }
  void setCornerNormals(std::vector<float> normals);
  // (u, v) pairs and 3 indices per face.
  const std::vector<float>& texCoords() const { return texCoords_; }
  void setTexCoords(std::vector<float> pairs, std::vector<uint16_t> indices);
  const std::vector<uint32_t>& colours() const { return colours_; }
  const std::vector<uint16_t>& colourIndices() const { return colourIndices_; }
  void setColours(std::vector<uint32_t> colours, std::vector<uint16_t> indices);

  const std::vector<std::unique_ptr<CModifier>>& modifiers() const { return modifiers_; }
  void addModifier(std::unique_ptr<CModifier> modifier);
  const std::vector<WSMBinding>& wsmBindings() const { return wsmBindings_; }
  void addWSMBinding(const std::string& name);

  // --- built data ---
  int32_t vertexCount() const { return vertexCount_; }
  const std::vector<uint8_t>& vertexBuffer() const { return vertexBuffer_; }
  int32_t faceCount() const { return static_cast<int32_t>(faces_.size()); }
  const std::vector<MeshFace>& faces() const { return faces_; }
  const std::vector<uint16_t>& initialIndices() const { return initialIndices_; }
  const std::vector<FaceGroup>& faceGroups() const { return faceGroups_; }
  uint8_t transparent() const { return transparent_; }

  // Vertex access by the format's layout.
  CVector3 vertexPosition(int i) const;
  CVector3 vertexNormal(int i) const;
  // 0, 0 when the format has no texture coordinates.
  void vertexUV(int i, float& u, float& v) const;
  // -1 (0xFFFFFFFF) when the format has no colour.
  uint32_t vertexColour(int i) const;

  int32_t modifierPointCount() const { return static_cast<int32_t>(restPoints_.size()); }
  const std::vector<CVector3>& restPoints() const { return restPoints_; }
  const std::vector<CVector3>& deformedPoints() const { return deformedPoints_; }
  const std::vector<int32_t>& pointMap() const { return pointMap_; }

  const std::vector<VertexFaceList>& vertexFaceLists() const { return vertexFaceLists_; }
  // The file (u, v) of every vertex, in vertex order.
  const std::vector<float>& savedTexCoords() const { return savedTexCoords_; }
  const std::vector<MeshEdge>& edges() const { return edges_; }
  std::vector<MeshEdge>& edges() { return edges_; }
  const std::vector<FaceEdges>& faceEdges() const { return faceEdges_; }

 protected:
  bool hasUV() const;
  bool hasColour() const;

 private:
  void readFaceChunks(CStream& stream);
  void readFaceBlock(CStream& stream);
  void readNormals(CStream& stream);
  void readTexCoords(CStream& stream);
  void readColours(CStream& stream);
  void readModifier(CStream& stream);
  void readWSMNames(CStream& stream);
  void facesChanged();

  MeshCornerSources cornerSources() const;
  void gatherCorners(size_t face, const MeshCornerSources& sources, WeldVertex* corners) const;
  void weldFace(size_t face, const WeldVertex* corners, const MeshCornerSources& sources, CWeldGrid& grid);
  void groupFacesByMaterial();
  void computeBox();
  int bindSkins(CScene& scene);
  int bindWSMObjects(CScene& scene);
  void initModifiers();
  void prepareModifierPoints();
  void unweld();
  void buildFaceGroups(CScene& scene);
  void findTransparency();
  void buildVertexFaceLists();
  void buildVisibleEdges();

  int32_t vertexFormat_ = kFormatNormal;
  int32_t vertexSize_ = 24;
  int32_t vertexCount_ = 0;
  std::vector<uint8_t> vertexBuffer_;
  std::vector<MeshFace> faces_;
  std::vector<uint16_t> initialIndices_;
  std::vector<FaceGroup> faceGroups_;

  std::vector<CVector3> filePositions_;
  std::vector<MeshFace> fileFaces_;
  bool hasFaces_ = false;
  std::vector<float> cornerNormals_;
  bool hasNormals_ = false;
  std::vector<float> texCoords_;
  std::vector<uint16_t> texIndices_;
  bool hasTexCoords_ = false;
  std::vector<uint32_t> colours_;
  std::vector<uint16_t> colourIndices_;
  bool hasColours_ = false;
  std::vector<std::unique_ptr<CModifier>> modifiers_;
  std::vector<WSMBinding> wsmBindings_;

  uint8_t keptFlag_ = 0;
  uint8_t castsShadow_ = 0;
  uint8_t receivesShadow_ = 0;
  uint8_t transparent_ = 0;

  std::vector<CVector3> restPoints_;
  std::vector<CVector3> deformedPoints_;
  std::vector<int32_t> pointMap_;

  std::vector<VertexFaceList> vertexFaceLists_;
  std::vector<float> savedTexCoords_;
  std::vector<MeshEdge> edges_;
  std::vector<FaceEdges> faceEdges_;
};
