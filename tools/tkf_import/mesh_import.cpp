#include "tools/tkf_import/mesh_import.h"

#include <assimp/mesh.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "scene/modifier_skin.h"
#include "scene/null_scene.h"
#include "tools/tkf_import/axis_frame.h"
#include "tools/tkf_import/import_report.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kChannelMax = 255.0f;
constexpr int kCorners = 3;

uint32_t PackColour(const aiColor4D& c) {
  auto channel = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * kChannelMax)); };
  return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

aiVector3D Normalised(const aiVector3D& v) {
  const float length = v.Length();
  return length > 0.0f ? v / length : v;
}

// The face normal of corners a, b, c, for models whose normals assimp could not make.
aiVector3D FaceNormal(const aiVector3D& a, const aiVector3D& b, const aiVector3D& c) {
  return Normalised((b - a) ^ (c - a));
}

struct Builder {
  std::vector<CVector3> positions;
  std::vector<MeshFace> faces;
  std::vector<float> normals;
  std::vector<float> uvs;
  std::vector<uint16_t> uvIndices;
  std::vector<uint32_t> colours;
  std::vector<uint16_t> colourIndices;
  std::vector<std::vector<CModifierSkin::Weight>> weights;
};

void ReportPartLosses(const aiMesh& part, const std::string& name, ImportReport& report) {
  if (part.GetNumUVChannels() > 1) report.dropped("more than one texture-coordinate set (mesh \"" + name + "\")");
  if (part.GetNumColorChannels() > 1) report.dropped("more than one vertex colour set (mesh \"" + name + "\")");
  if (part.mNumAnimMeshes > 0) report.dropped("morph targets (mesh \"" + name + "\")");
  if (part.mPrimitiveTypes & (aiPrimitiveType_POINT | aiPrimitiveType_LINE)) {
    report.dropped("points and lines (mesh \"" + name + "\")");
  }
}

void AddPart(const aiMesh& part, const AxisFrame& frame, bool withUV, bool withColour, Builder& b) {
  const auto base = static_cast<uint32_t>(b.positions.size());
  const auto uvBase = static_cast<uint32_t>(b.uvs.size() / 2);
  const auto colourBase = static_cast<uint32_t>(b.colours.size());
  const bool partUV = part.HasTextureCoords(0);
  const bool partColour = part.HasVertexColors(0);
  std::vector<aiVector3D> points(part.mNumVertices);
  for (unsigned i = 0; i < part.mNumVertices; ++i) {
    points[i] = frame.objectPoint(part.mVertices[i]);
    b.positions.push_back(ToEngineVector(points[i]));
    if (withUV && partUV) {
      // The player's v runs down the picture.
      b.uvs.push_back(part.mTextureCoords[0][i].x);
      b.uvs.push_back(1.0f - part.mTextureCoords[0][i].y);
    }
    if (withColour && partColour) b.colours.push_back(PackColour(part.mColors[0][i]));
  }
  // Parts without them point at one neutral entry.
  if (withUV && !partUV) b.uvs.insert(b.uvs.end(), {0.0f, 0.0f});
  if (withColour && !partColour) b.colours.push_back(kWhite);
  // The mirror into the player's space reverses the winding; corners 1 and 2
  // trade places to keep the front faces in front.
  const unsigned order[kCorners] = {0, frame.mirrors() ? 2u : 1u, frame.mirrors() ? 1u : 2u};
  for (unsigned f = 0; f < part.mNumFaces; ++f) {
    const aiFace& face = part.mFaces[f];
    if (face.mNumIndices != kCorners) continue;
    MeshFace out;
    const aiVector3D flat =
        FaceNormal(points[face.mIndices[order[0]]], points[face.mIndices[order[1]]], points[face.mIndices[order[2]]]);
    for (int c = 0; c < kCorners; ++c) {
      const unsigned v = face.mIndices[order[c]];
      out.index[c] = static_cast<uint16_t>(base + v);
      out.edge[c] = 1;
      const aiVector3D n = part.HasNormals() ? Normalised(frame.direction(part.mNormals[v])) : flat;
      b.normals.insert(b.normals.end(), {n.x, n.y, n.z});
      if (withUV) b.uvIndices.push_back(static_cast<uint16_t>(partUV ? uvBase + v : uvBase));
      if (withColour) b.colourIndices.push_back(static_cast<uint16_t>(partColour ? colourBase + v : colourBase));
    }
    out.material = static_cast<int32_t>(part.mMaterialIndex);
    b.faces.push_back(out);
  }
}

std::unique_ptr<CModifierSkin> BuildSkin(const MeshParts& mesh, const AxisFrame& frame, size_t positionCount) {
  auto skin = std::make_unique<CModifierSkin>();
  skin->setBindMatrix(ToEngineMatrix(frame.worldMatrix(mesh.restWorld)));
  std::map<std::string, int32_t> boneIndex;
  std::vector<std::vector<CModifierSkin::Weight>> weights(positionCount);
  size_t base = 0;
  for (const aiMesh* part : mesh.parts) {
    for (unsigned b = 0; b < part->mNumBones; ++b) {
      const aiBone& bone = *part->mBones[b];
      const std::string helper = mesh.boneHelper(bone.mName.C_Str());
      auto [found, added] = boneIndex.emplace(helper, static_cast<int32_t>(boneIndex.size()));
      if (added) {
        // The bone's world matrix at binding: the mesh's rest world matrix
        // times the inverse of the bone's offset (mesh space to bone space).
        aiMatrix4x4 inverseOffset = bone.mOffsetMatrix;
        inverseOffset.Inverse();
        skin->addBone(helper, ToEngineMatrix(frame.worldMatrix(mesh.restWorld * inverseOffset)));
      }
      for (unsigned w = 0; w < bone.mNumWeights; ++w) {
        const aiVertexWeight& vw = bone.mWeights[w];
        if (vw.mVertexId < part->mNumVertices && vw.mWeight > 0.0f) {
          weights[base + vw.mVertexId].push_back(CModifierSkin::Weight{vw.mWeight, found->second});
        }
      }
    }
    base += part->mNumVertices;
  }
  for (const auto& record : weights) skin->addVertex(record);
  return skin;
}

int32_t FormatFor(bool withUV, bool withColour) {
  if (withUV) return withColour ? kFormatNormalColourUV : kFormatNormalUV;
  return withColour ? kFormatNormalColour : kFormatNormal;
}

}  // namespace

std::unique_ptr<CMesh> ImportMesh(const MeshParts& mesh, const AxisFrame& frame, ImportReport& report) {
  bool withUV = false, withColour = false, skinned = false;
  for (const aiMesh* part : mesh.parts) {
    withUV = withUV || part->HasTextureCoords(0);
    withColour = withColour || part->HasVertexColors(0);
    skinned = skinned || part->HasBones();
    ReportPartLosses(*part, mesh.name, report);
  }
  Builder b;
  for (const aiMesh* part : mesh.parts) AddPart(*part, frame, withUV, withColour, b);

  auto out = std::make_unique<CNullMesh>();
  out->setName(mesh.name);
  out->setInitialMatrix(ToEngineMatrix(frame.worldMatrix(mesh.restWorld)));
  out->setVertexFormat(FormatFor(withUV, withColour));
  const size_t positionCount = b.positions.size();
  out->setFilePositions(std::move(b.positions));
  out->setFileFaces(std::move(b.faces));
  out->setCornerNormals(std::move(b.normals));
  if (withUV) out->setTexCoords(std::move(b.uvs), std::move(b.uvIndices));
  if (withColour) out->setColours(std::move(b.colours), std::move(b.colourIndices));
  if (skinned) out->addModifier(BuildSkin(mesh, frame, positionCount));
  return out;
}
