/*
 * Turns a loaded mesh into the vertex, face and edge arrays the rasterizer draws, and draws them
 * one face group at a time. buildRenderData fills the arrays from the mesh base class; afterDeform
 * later rewrites positions and normals in place, so array sizes and the pointers between them stay
 * valid. draw deforms first, then sets the matrices, lights the vertices and goes through the
 * groups. Materials are looked up by group index in a list that init fills in the same order as
 * the face groups.
 */
#include "render_scene/soft_mesh.h"

#include <algorithm>
#include <cmath>

#include "maths/quaternion.h"
#include "render_scene/soft_material.h"

namespace {

// Texture coordinates are pulled a thousandth towards the texture centre.
constexpr float kTexCentre = 0.5f;
// Coordinate 0 becomes 0.0005 and 1 becomes 0.9995, so a coordinate exactly on the border lands
// just inside the image.
constexpr float kTexPull = 0.999f;
// The three weights add up to 255 and the sum is shifted right by 8, so white gives 65025 >> 8 =
// 254 and pure red gives 19635 >> 8 = 76.
constexpr int32_t kRedWeight = 77;
constexpr int32_t kGreenWeight = 150;
constexpr int32_t kBlueWeight = 28;
constexpr int32_t kLowestColourLevel = 2;
constexpr float kVertexColourPower = 15.0f;

// (p1 - p0) x (p2 - p0), normalised; a face without area keeps a zero normal.
CVector3 FaceNormal(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c) {
  const CVector3 p0(a.x, a.y, a.z);
  const CVector3 n = Cross(CVector3(b.x, b.y, b.z) - p0, CVector3(c.x, c.y, c.z) - p0);
  const float length = sqrtf(n.LengthSquared());
  // The negated test also catches a NaN length, which a plain comparison with zero would let
  // through to the division.
  if (!(length > 0.0f)) return CVector3();
  return n / length;
}

// Splits a 0xRRGGBB colour into floats from 0 to 255: 0xFF8000 gives 255, 128, 0. The top byte is
// ignored and the fourth component is set to 0.
void SetColour(float* target, uint32_t colour) {
  target[0] = static_cast<float>((colour >> 16) & 0xFF);
  target[1] = static_cast<float>((colour >> 8) & 0xFF);
  target[2] = static_cast<float>(colour & 0xFF);
  target[3] = 0.0f;
}

}  // namespace

// --- drawing data -------------------------------------------------------------------

int CSoftMesh::init(CRenderDevice* device, CScene* scene) {
  const int result = CMesh::init(device, scene);
  groupMaterials_.clear();
  // A group without a material, or with one of another class, still gets a null entry; skipping it
  // would shift the materials of all later groups.
  for (const FaceGroup& group : faceGroups()) groupMaterials_.push_back(dynamic_cast<CSoftMaterial*>(group.material));
  return result;
}

int CSoftMesh::buildRenderData(CRenderDevice*) {
  fillVertices();
  // The copy must come before buildVertexColours, which writes each level into both arrays by the
  // same index.
  shadowVertices_ = vertices_;
  vertexColoured_ = vertexFormat() == kFormatNormalColour || vertexFormat() == kFormatNormalColourUV;
  if (vertexColoured_) buildVertexColours();
  // Faces need the filled vertices for their normals, and buildEdges sizes its table by the faces.
  buildFaces();
  buildDrawingSupport();
  buildEdges();
  return 0;
}

void CSoftMesh::fillVertices() {
  vertices_.assign(static_cast<size_t>(std::max(vertexCount(), 0)), RenderVertex{});
  for (size_t i = 0; i < vertices_.size(); ++i) {
    RenderVertex& r = vertices_[i];
    const int index = static_cast<int>(i);
    const CVector3 p = vertexPosition(index), n = vertexNormal(index);
    r.x = p.x;
    r.y = p.y;
    r.z = p.z;
    r.nx = n.x;
    r.ny = n.y;
    r.nz = n.z;
    float u = 0.0f, v = 0.0f;
    vertexUV(index, u, v);
    r.u = (u - kTexCentre) * kTexPull + kTexCentre;
    r.v = (v - kTexCentre) * kTexPull + kTexCentre;
  }
}

// Stores a brightness level per vertex and builds one ramp for the whole mesh, from the darkest
// vertex colour as ambient to the brightest as diffuse and specular. Hues between those two are
// therefore not kept per vertex.
void CSoftMesh::buildVertexColours() {
  uint32_t brightest = 0, darkest = 0;
  // These start values let the first vertex set both extremes. Among equal levels the last vertex
  // wins, and a mesh without vertices keeps black for both.
  int32_t highest = -1, lowest = 0x7FFFFFFF;
  for (size_t i = 0; i < vertices_.size(); ++i) {
    const uint32_t c = vertexColour(static_cast<int>(i));
    const int32_t red = static_cast<int32_t>((c >> 16) & 0xFF), green = static_cast<int32_t>((c >> 8) & 0xFF),
                  blue = static_cast<int32_t>(c & 0xFF);
    const int32_t level =
        std::max((kRedWeight * red + kGreenWeight * green + kBlueWeight * blue) >> 8, kLowestColourLevel);
    vertices_[i].level = static_cast<float>(level);
    shadowVertices_[i].level = vertices_[i].level;
    if (level >= highest) {
      highest = level;
      brightest = c;
    }
    if (level <= lowest) {
      lowest = level;
      darkest = c;
    }
  }
  ownMaterial_ = ShadeMaterial{};
  SetColour(ownMaterial_.diffuse, brightest);
  SetColour(ownMaterial_.ambient, darkest);
  SetColour(ownMaterial_.specular, brightest);
  ownMaterial_.power = kVertexColourPower;
  ownMaterial_.buildShadeTable();
}

void CSoftMesh::buildFaces() {
  const std::vector<MeshFace>& source = faces();
  renderFaces_.assign(source.size(), RenderFace{});
  for (size_t j = 0; j < source.size(); ++j) {
    renderFaces_[j].a = source[j].index[0];
    renderFaces_[j].b = source[j].index[1];
    renderFaces_[j].c = source[j].index[2];
  }
  // The file's face normals are 0: light flat faces by their geometry from
  // the start, not only after a first deformation.
  computeFaceNormals();
}

void CSoftMesh::buildEdges() {
  renderEdges_.assign(edges().size(), RenderEdge{});
  // Each face holds pointers into renderEdges_, so that vector must not be resized afterwards
  // without filling this table again. Faces that share an edge point to the same record; a slot
  // with an invalid edge index stays null.
  renderFaceEdges_.assign(renderFaces_.size(), RenderFaceEdges{{nullptr, nullptr, nullptr}});
  for (const FaceEdges& face : faceEdges()) {
    if (face.face < 0 || static_cast<size_t>(face.face) >= renderFaceEdges_.size()) continue;
    for (int k = 0; k < 3; ++k) {
      const int32_t e = face.edge[k];
      if (e >= 0 && static_cast<size_t>(e) < renderEdges_.size())
        renderFaceEdges_[static_cast<size_t>(face.face)].edge[k] = &renderEdges_[static_cast<size_t>(e)];
    }
  }
}

// Works from the current positions, so it has to run after they change and before
// computeVertexNormals. A face with an index out of range keeps the normal it had.
void CSoftMesh::computeFaceNormals() {
  const size_t count = vertices_.size();
  for (RenderFace& f : renderFaces_) {
    if (f.a >= count || f.b >= count || f.c >= count) continue;
    const CVector3 n = FaceNormal(vertices_[f.a], vertices_[f.b], vertices_[f.c]);
    f.nx = n.x;
    f.ny = n.y;
    f.nz = n.z;
  }
}

void CSoftMesh::computeVertexNormals() {
  for (const VertexFaceList& list : vertexFaceLists()) {
    if (list.faces.empty() || list.vertex < 0 || static_cast<size_t>(list.vertex) >= vertices_.size()) continue;
    CVector3 sum;
    for (int32_t f : list.faces) {
      if (f < 0 || static_cast<size_t>(f) >= renderFaces_.size()) continue;
      const RenderFace& face = renderFaces_[static_cast<size_t>(f)];
      sum = sum + CVector3(face.nx, face.ny, face.nz);
    }
    // The mean is not normalised again: two faces with normals (1,0,0) and (0,1,0) give
    // (0.5,0.5,0), whose length is about 0.71.
    const CVector3 mean = sum / static_cast<float>(list.faces.size());
    RenderVertex& v = vertices_[static_cast<size_t>(list.vertex)];
    v.nx = mean.x;
    v.ny = mean.y;
    v.nz = mean.z;
  }
}

void CSoftMesh::afterDeform() {
  const std::vector<CVector3>& points = deformedPoints();
  const std::vector<int32_t>& map = pointMap();
  // The map gives the deformed point for each render vertex, and several vertices may name the
  // same point. If its size does not match, positions stay as they are and only the normals are
  // computed again.
  if (map.size() == vertices_.size()) {
    for (size_t i = 0; i < vertices_.size(); ++i) {
      const int32_t p = map[i];
      if (p < 0 || static_cast<size_t>(p) >= points.size()) continue;
      vertices_[i].x = points[static_cast<size_t>(p)].x;
      vertices_[i].y = points[static_cast<size_t>(p)].y;
      vertices_[i].z = points[static_cast<size_t>(p)].z;
    }
  }
  computeFaceNormals();
  computeVertexNormals();
}

// --- drawing --------------------------------------------------------------------------

CMatrix4 CSoftMesh::rotationMatrix() const { return QuatToMatrix(rotation()); }

void CSoftMesh::placeOnDevice(CRenderDevice* device, const CMatrix4& view) const {
  // The view comes in as a parameter because the device's own viewMatrix is overwritten here;
  // reading it back for a second mesh would stack one world matrix on another.
  Multiply(device->viewMatrix, worldMatrix(), view);
  device->lightMatrix = worldMatrix();
  device->normalMatrix = rotationMatrix();
}

void CSoftMesh::draw(CRenderDevice* device) {
  if (!visible() || !drawable() || vertices_.empty()) return;
  deform();
  const ViewMatrixGuard view(*device);
  placeOnDevice(device, view.saved());
  // Vertex-coloured meshes keep the levels stored by buildVertexColours instead of taking them
  // from the point lights.
  if (!vertexColoured_) device->pointLightLevels(vertices_.data(), renderVertexCount());
  const std::vector<FaceGroup>& groups = faceGroups();
  for (size_t g = 0; g < groups.size(); ++g) drawGroup(device, groups[g], groupMaterial(g));
}

// Moves the group's texture coordinates by the first map that has both offset controllers; later
// maps are not looked at. Offsets are added to the saved file coordinates, not to the current
// ones, so they do not pile up from frame to frame.
void CSoftMesh::shiftTexCoords(const FaceGroup& group, const CSoftMaterial& material) {
  for (const auto& map : material.maps()) {
    if (!map->hasBothOffsetControllers()) continue;
    const float du = map->offset(0), dv = map->offset(1);
    const std::vector<float>& fileUV = savedTexCoords();
    const size_t first = static_cast<size_t>(std::max(group.firstIndex, 0));
    // The saved coordinates are u, v pairs, so vertex 3 reads entries 6 and 7, and half their
    // number limits the range.
    const size_t end = std::min(first + static_cast<size_t>(std::max(group.vertexCount, 0)),
                                std::min(vertices_.size(), fileUV.size() / 2));
    for (size_t i = first; i < end; ++i) {
      vertices_[i].u = du + fileUV[2 * i];
      vertices_[i].v = dv + fileUV[2 * i + 1];
    }
    return;
  }
}

void CSoftMesh::drawGroup(CRenderDevice* device, const FaceGroup& group, CSoftMaterial* soft) {
  if (!soft) return;
  CSoftMaterial& material = *soft;
  // Done before the transparency test so that transparent groups get their shifted coordinates as
  // well.
  shiftTexCoords(group, material);
  if (material.isTransparent()) return;  // drawn back to front afterwards
  // firstIndex counts indices, three to a face: 12 means the group starts at face 4.
  const int firstFace = group.firstIndex / 3;
  if (firstFace < 0 || group.faceCount <= 0 || static_cast<size_t>(firstFace + group.faceCount) > renderFaces_.size())
    return;
  material.apply(device);
  // Every edge of the mesh, whichever group its faces belong to.
  if (material.wireframe()) {
    drawEdges(device);
    return;
  }
  RenderVertex* vertices = vertices_.data();
  const int vertexCount = std::min(group.vertexCount, renderVertexCount());
  const RenderFace* faces = renderFaces_.data() + firstFace;
  if (vertexColoured_ && material.shading() && material.shading()->perspective) {
    // A code that selects nothing: the list is called directly.
    RasterState direct;
    direct.renderMode = kRenderDirectList;
    device->bind(direct);
    device->drawPerspectiveVertexColoured(vertices, vertexCount, faces, group.faceCount);
    return;
  }
  // apply has just set renderMode, so this test sees the material's choice. In flat and Gouraud
  // modes a vertex-coloured group goes on to drawTriangles with the material's own state.
  if (vertexColoured_ && device->renderMode != kRenderFlat && device->renderMode != kRenderGouraud) {
    RasterState ownColours;
    ownColours.material = &ownMaterial_;
    ownColours.renderMode = kRenderTextureGouraud;
    device->bind(ownColours);
    device->drawVertexColoured(vertices, vertexCount, faces, group.faceCount);
    return;
  }
  device->drawTriangles(vertices, vertexCount, faces, group.faceCount);
}

void CSoftMesh::drawEdges(CRenderDevice* device) {
  // The marks belong to the mesh, not to a device, and the shadow projector draws from the same
  // records, so each pass has to start with them cleared.
  for (RenderEdge& edge : renderEdges_) edge.drawn = 0;
  device->drawMeshEdges(vertices_.data(), renderVertexCount(), renderFaces_.data(), renderFaceEdges_.data(),
                        static_cast<int>(renderFaces_.size()));
}
