/*
 * Turns the model meshes of one node into one player mesh. ImportMesh looks over the parts to
 * settle which data the mesh carries, AddPart appends each part to one shared Builder, and
 * BuildSkin adds a skin when a part has bones. The node's rest matrix is split in two: the
 * vertices take on the baked scale, and the matrices handed to the mesh and skin keep what is
 * left. Both halves must use the same baked vector, and AddPart and BuildSkin must walk the parts
 * in the same order, because weights find their vertex by its running position.
 */
#include "tools/tkf_import/mesh_import.h"

#include <assimp/mesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "scene/modifier_skin.h"
#include "scene/null_scene.h"
#include "tools/tkf_import/axis_frame.h"
#include "tools/tkf_import/import_report.h"

namespace {

// Opaque white in PackColour's layout.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kChannelMax = 255.0f;
constexpr int kCorners = 3;
// A node scale this small is left in the node (it would not invert).
constexpr float kSmallestScale = 1.0e-12f;

// Packs alpha in the top byte, then red, green and blue. Channels are clamped before rounding so
// that none spills into its neighbour: (1, 0.5, 0, 1) gives 127.5 for green, rounded to 128, and
// so 0xFFFF8000.
uint32_t PackColour(const aiColor4D& c) {
  auto channel = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * kChannelMax)); };
  return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

// A zero or non-finite length gives the zero vector rather than a division by it. Callers test the
// result's square length to learn that there was no direction.
aiVector3D Normalised(const aiVector3D& v) {
  const float length = v.Length();
  return length > 0.0f && std::isfinite(length) ? v / length : aiVector3D();
}

// The arrays all parts append to. Normals hold three floats per face corner, texture coordinates
// two floats per entry; the two index arrays hold one entry per corner, in the order of the faces'
// corners.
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
  if (part.mNumAnimMeshes > 0) report.count("morph target", part.mNumAnimMeshes);
}

// Positions compared by their bits: corners at one place share their faces.
struct PointKey {
  uint32_t bits[3];
  bool operator==(const PointKey& o) const { return std::memcmp(bits, o.bits, sizeof(bits)) == 0; }
};
// Mixes the three coordinates' bits; points that collide are still told apart by PointKey's
// comparison.
struct PointHash {
  size_t operator()(const PointKey& k) const {
    return (static_cast<size_t>(k.bits[0]) * 73856093u) ^ (static_cast<size_t>(k.bits[1]) * 19349663u) ^
           (static_cast<size_t>(k.bits[2]) * 83492791u);
  }
};

PointKey KeyOf(const aiVector3D& p) {
  PointKey key;
  std::memcpy(&key.bits[0], &p.x, sizeof(float));
  std::memcpy(&key.bits[1], &p.y, sizeof(float));
  std::memcpy(&key.bits[2], &p.z, sizeof(float));
  return key;
}

// Per-corner normals for a part that has none: the area-weighted mean of the
// faces around the corner's position whose normals lie within the crease
// angle of its own face's, so that hard edges stay hard and smooth surfaces
// smooth, whether or not their corners share a vertex.
std::vector<aiVector3D> CreaseNormals(const std::vector<aiVector3D>& points, const std::vector<unsigned>& corners,
                                      float creaseDegrees) {
  // The points are already in the mesh's own space and the corners already in their final winding,
  // so the cross products below point out of the front faces.
  const size_t faces = corners.size() / kCorners;
  std::vector<aiVector3D> weighted(faces), unit(faces);
  for (size_t f = 0; f < faces; ++f) {
    const aiVector3D& a = points[corners[f * 3]];
    // The cross product is twice the triangle's area long, so summing these unnormalised gives the
    // area weighting.
    weighted[f] = (points[corners[f * 3 + 1]] - a) ^ (points[corners[f * 3 + 2]] - a);
    unit[f] = Normalised(weighted[f]);
  }
  std::unordered_map<PointKey, std::vector<uint32_t>, PointHash> around;
  for (size_t f = 0; f < faces; ++f) {
    for (int c = 0; c < kCorners; ++c) {
      std::vector<uint32_t>& list = around[KeyOf(points[corners[f * 3 + c]])];
      // Faces are visited in order, so looking at the last entry is enough to list a face once
      // even when two of its corners share a position.
      if (list.empty() || list.back() != f) list.push_back(static_cast<uint32_t>(f));
    }
  }
  // Two unit normals lie within the angle when their dot product is at least its cosine: for 60
  // degrees, at least 0.5.
  const float cosine = std::cos(std::clamp(creaseDegrees, 0.0f, 180.0f) * 0.017453292f);
  std::vector<aiVector3D> normals(corners.size());
  for (size_t f = 0; f < faces; ++f) {
    for (int c = 0; c < kCorners; ++c) {
      aiVector3D sum;
      for (uint32_t g : around[KeyOf(points[corners[f * 3 + c]])]) {
        // The face itself is let in without the test, since rounding can leave a unit vector's
        // product with itself just under 1, which would fail a crease angle of 0.
        if (g == f || unit[g] * unit[f] >= cosine) sum += weighted[g];
      }
      const aiVector3D n = Normalised(sum);
      // When the summed faces cancel out, the corner falls back to its own face's normal.
      normals[f * 3 + c] = n.SquareLength() > 0.0f ? n : unit[f];
    }
  }
  return normals;
}

// Appends one part's vertices, faces and corner data. The two flags speak for the whole mesh, not
// this part: once one part has texture coordinates or colours, each part must write an index for
// each corner, or the index arrays would fall out of step with the faces.
void AddPart(const aiMesh& part, const AxisFrame& frame, const MeshParts& mesh, bool withUV, bool withColour,
             Builder& b) {
  // Part indices start at 0, so they are shifted by what earlier parts left behind. With 100
  // positions already stored, the part's vertex 5 becomes 105. Texture coordinates are counted in
  // pairs of floats, hence the half.
  const auto base = static_cast<uint32_t>(b.positions.size());
  const auto uvBase = static_cast<uint32_t>(b.uvs.size() / 2);
  const auto colourBase = static_cast<uint32_t>(b.colours.size());
  const bool partUV = part.HasTextureCoords(0);
  const bool partColour = part.HasVertexColors(0);
  const aiVector3D& baked = mesh.baked;
  std::vector<aiVector3D> points(part.mNumVertices);
  for (unsigned i = 0; i < part.mNumVertices; ++i) {
    const aiVector3D& v = part.mVertices[i];
    // The scale applies along the mesh's own axes, so it must come before the change of axes.
    points[i] = frame.objectPoint(aiVector3D(v.x * baked.x, v.y * baked.y, v.z * baked.z));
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
  // White is the neutral colour here, and each corner of the part points at this one entry.
  if (withColour && !partColour) b.colours.push_back(kWhite);
  // Each mirror on the way into the player's space (the axes' and the
  // node's) reverses the winding; corners 1 and 2 trade places to keep the
  // front faces in front.
  const bool turn = frame.mirrors() != (baked.x * baked.y * baked.z < 0.0f);
  const unsigned order[kCorners] = {0, turn ? 2u : 1u, turn ? 1u : 2u};
  std::vector<unsigned> corners;
  for (unsigned f = 0; f < part.mNumFaces; ++f) {
    const aiFace& face = part.mFaces[f];
    // Lines and points are skipped here; TriangleCount applies the same test, so its count matches
    // the faces written.
    if (face.mNumIndices != kCorners) continue;
    for (int c = 0; c < kCorners; ++c) corners.push_back(face.mIndices[order[c]]);
  }
  // Normals of zero length (files that leave them out as zeros) are made too.
  bool usable = part.HasNormals();
  // One unusable normal is enough to have the whole part's normals made anew, so given and made
  // normals are not mixed within a part.
  for (unsigned i = 0; usable && i < part.mNumVertices; ++i)
    usable = Normalised(part.mNormals[i]).SquareLength() > 0.0f;
  const std::vector<aiVector3D> made =
      usable ? std::vector<aiVector3D>() : CreaseNormals(points, corners, mesh.creaseDegrees);
  for (size_t f = 0; f < corners.size() / kCorners; ++f) {
    MeshFace out;
    for (int c = 0; c < kCorners; ++c) {
      const unsigned v = corners[f * 3 + c];
      out.index[c] = static_cast<uint16_t>(base + v);
      out.edge[c] = 1;
      aiVector3D n = made.empty() ? part.mNormals[v] : made[f * 3 + c];
      // Normals take the inverse of the scale to stay perpendicular to the stretched surface. With
      // a baked scale of (2, 1, 1), the direction (1, 1, 0) becomes (0.5, 1, 0) before it is
      // normalised. BakedScale yields no zero component, so the divisions hold. Made normals skip
      // this step because they were computed from points already scaled and turned.
      if (made.empty()) n = Normalised(frame.direction(aiVector3D(n.x / baked.x, n.y / baked.y, n.z / baked.z)));
      b.normals.insert(b.normals.end(), {n.x, n.y, n.z});
      if (withUV) b.uvIndices.push_back(static_cast<uint16_t>(partUV ? uvBase + v : uvBase));
      if (withColour) b.colourIndices.push_back(static_cast<uint16_t>(partColour ? colourBase + v : colourBase));
    }
    out.material = static_cast<int32_t>(part.mMaterialIndex);
    b.faces.push_back(out);
  }
}

// Gathers the bones of all parts into one list and the weights into one record per position. The
// bind matrix is the same posed rest matrix that ImportMesh gives the mesh, so skin and mesh agree
// on where the vertices stood at binding.
std::unique_ptr<CModifierSkin> BuildSkin(const MeshParts& mesh, const AxisFrame& frame, size_t positionCount) {
  auto skin = std::make_unique<CModifierSkin>();
  const aiMatrix4x4 posed = PosedRestWorld(mesh);
  skin->setBindMatrix(ToEngineMatrix(frame.worldMatrix(posed)));
  std::map<std::string, int32_t> boneIndex;
  std::vector<std::vector<CModifierSkin::Weight>> weights(positionCount);
  size_t base = 0;
  for (const aiMesh* part : mesh.parts) {
    for (unsigned b = 0; b < part->mNumBones; ++b) {
      const aiBone& bone = *part->mBones[b];
      const std::string helper = mesh.boneHelper(bone.mName.C_Str());
      // The index is the map's size before the insertion, so new helpers are numbered 0, 1, 2 in
      // the order they are met, which is also the order of the addBone calls. A helper met again
      // in another part keeps its first index and matrix.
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
        // Weights of zero or less add nothing, and an id past the part's vertices would land in
        // another part's records or beyond the array.
        if (vw.mVertexId < part->mNumVertices && vw.mWeight > 0.0f) {
          weights[base + vw.mVertexId].push_back(CModifierSkin::Weight{vw.mWeight, found->second});
        }
      }
    }
    // Advances by all the part's vertices, boned or not, as AddPart does with its positions.
    base += part->mNumVertices;
  }
  // Positions without weights still get an empty record, so that record i belongs to position i.
  for (const auto& record : weights) skin->addVertex(record);
  return skin;
}

int32_t FormatFor(bool withUV, bool withColour) {
  if (withUV) return withColour ? kFormatNormalColourUV : kFormatNormalUV;
  return withColour ? kFormatNormalColour : kFormatNormal;
}

}  // namespace

std::unique_ptr<CMesh> ImportMesh(const MeshParts& mesh, const AxisFrame& frame, ImportReport& report) {
  // Settled over all parts before the first is added, because AddPart needs the final answer for
  // each of them.
  bool withUV = false, withColour = false, skinned = false;
  for (const aiMesh* part : mesh.parts) {
    withUV = withUV || part->HasTextureCoords(0);
    withColour = withColour || part->HasVertexColors(0);
    skinned = skinned || part->HasBones();
    ReportPartLosses(*part, mesh.name, report);
  }
  Builder b;
  for (const aiMesh* part : mesh.parts) AddPart(*part, frame, mesh, withUV, withColour, b);

  auto out = std::make_unique<CNullMesh>();
  out->setName(mesh.name);
  out->setInitialMatrix(ToEngineMatrix(frame.worldMatrix(PosedRestWorld(mesh))));
  out->setVertexFormat(FormatFor(withUV, withColour));
  // Taken before the positions are moved out, since the skin needs the count afterwards.
  const size_t positionCount = b.positions.size();
  out->setFilePositions(std::move(b.positions));
  out->setFileFaces(std::move(b.faces));
  out->setCornerNormals(std::move(b.normals));
  if (withUV) out->setTexCoords(std::move(b.uvs), std::move(b.uvIndices));
  if (withColour) out->setColours(std::move(b.colours), std::move(b.colourIndices));
  if (skinned) out->addModifier(BuildSkin(mesh, frame, positionCount));
  return out;
}

// Signs from the decomposition are dropped and a mirror is put on x alone, so the three factors
// multiply to a negative number just when the node mirrors. A scale too small or not finite counts
// as 1, which keeps the later divisions by it finite.
aiVector3D BakedScale(const aiMatrix4x4& restWorld) {
  aiVector3D scale, position;
  aiQuaternion rotation;
  restWorld.Decompose(scale, rotation, position);
  auto usable = [](float s) { return std::isfinite(s) && std::fabs(s) > kSmallestScale ? std::fabs(s) : 1.0f; };
  aiVector3D baked(usable(scale.x), usable(scale.y), usable(scale.z));
  if (Mirrors(restWorld)) baked.x = -baked.x;
  return baked;
}

// Multiplying on the right undoes the scale before the rest of the matrix applies. A vertex at x =
// 3 under a scale of 2 is stored at 6, and this matrix, scaling by one half first, brings it back
// to where the node placed it.
aiMatrix4x4 Unbaked(const aiMatrix4x4& world, const aiVector3D& baked) {
  aiMatrix4x4 inverse;
  inverse.a1 = 1.0f / baked.x;
  inverse.b2 = 1.0f / baked.y;
  inverse.c3 = 1.0f / baked.z;
  return world * inverse;
}

aiMatrix4x4 PosedRestWorld(const MeshParts& mesh) { return Unbaked(mesh.restWorld, mesh.baked); }

unsigned TriangleCount(const aiMesh& part) {
  unsigned count = 0;
  for (unsigned f = 0; f < part.mNumFaces; ++f) count += part.mFaces[f].mNumIndices == kCorners ? 1 : 0;
  return count;
}
