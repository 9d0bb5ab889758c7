/*
 * ReadScene turns a run of bytes into a heap-built aiScene, and WriteScene turns an aiScene into
 * bytes of the same layout. Both work front to back through a cursor, Reader on one side and
 * Writer on the other, with no tags or offsets in between, so the order and width of the fields
 * are the whole format and a change to one side needs the same change to the other. Seven counts
 * come first, then textures, materials, meshes, nodes, lights, cameras and animations, because
 * later sections are decoded with counts or node names from earlier ones. The reader reduces
 * counts and indices by modulo, while the writer caps them beforehand so that they come back
 * unchanged.
 */
#pragma once

// A compact byte form of an assimp scene, for the importer's harness: read
// from any bytes into a scene that keeps the promises assimp's own readers
// keep (indices in range, parents set, names to look lights and cameras up
// by), and written from a scene assimp read, for the seeds. Counts are
// capped so that one input stays small; every value is taken as it comes.

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

namespace scene_bytes {

// The caps are part of the byte layout and not only limits: Reader::count takes a stored value
// modulo the cap plus one. With a cap of 8 a stored 8 reads as 8, but with a cap of 4 the same
// bytes read as 8 % 5 = 3, and everything after them shifts. Changing a cap therefore changes what
// existing seeds decode to.
inline constexpr unsigned kMaxMaterials = 8;
inline constexpr unsigned kMaxMeshes = 8;
inline constexpr unsigned kMaxNodes = 1100;  // past the importer's nesting limit
inline constexpr unsigned kMaxLights = 4;
inline constexpr unsigned kMaxCameras = 3;
inline constexpr unsigned kMaxAnimations = 2;
inline constexpr unsigned kMaxTextures = 2;
inline constexpr unsigned kMaxVertices = 512;
inline constexpr unsigned kMaxFaces = 1024;
inline constexpr unsigned kMaxBones = 4;
inline constexpr unsigned kMaxWeights = 64;
inline constexpr unsigned kMaxMeshRefs = 3;
inline constexpr unsigned kMaxMaps = 2;
inline constexpr unsigned kMaxChannels = 4;
inline constexpr unsigned kMaxKeys = 4;
inline constexpr unsigned kMaxTextureBytes = 4096;
inline constexpr unsigned kMaxName = 16;
// Animation times stay within this many seconds (and the rate fixed), so
// that an input samples a bounded number of frames.
inline constexpr float kMaxSeconds = 10.0f;
// ReadScene gives this rate to its animations, and WriteScene falls back on it when a source
// animation has no positive rate of its own.
inline constexpr double kTicksPerSecond = 25.0;

// The bytes store a position in this table, not the assimp value, so reordering or extending it
// changes the meaning of existing bytes. The order also decides which maps WriteMaterial keeps
// when a material has more than kMaxMaps.
const aiTextureType kMapTypes[] = {aiTextureType_DIFFUSE,    aiTextureType_OPACITY, aiTextureType_HEIGHT,
                                   aiTextureType_REFLECTION, aiTextureType_NORMALS, aiTextureType_BASE_COLOR};
// Stored by position, like kMapTypes. The first entry is also what WriteScene falls back on for a
// type it does not find here.
const aiLightSourceType kLightTypes[] = {aiLightSource_POINT,   aiLightSource_SPOT, aiLightSource_DIRECTIONAL,
                                         aiLightSource_AMBIENT, aiLightSource_AREA, aiLightSource_UNDEFINED};

// Reads values from the front; past the end every value is zero.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <typename T>
  T get() {
    // A value that is only partly there is not pieced together: with 3 bytes left, a float reads
    // as 0 and the cursor still moves to the end. memcpy is used because the fields are packed and
    // at_ may not be aligned for T. The bytes are in the host's order, as Writer::put leaves them.
    T value{};
    if (at_ + sizeof(T) <= size_) std::memcpy(&value, data_ + at_, sizeof(T));
    at_ = std::min(size_, at_ + sizeof(T));
    return value;
  }
  // Takes two bytes and yields 0 to max inclusive. With max 4, a stored 7 gives 7 % 5 = 2. Past
  // the end it gives 0, so exhausted input ends in empty lists.
  unsigned count(unsigned max) { return get<uint16_t>() % (max + 1); }
  float number() { return get<float>(); }
  aiVector3D vector() {
    // x and y are read in statements of their own because the order in which call arguments are
    // evaluated is not fixed; z can stay in the call as the one read left.
    const float x = number(), y = number();
    return aiVector3D(x, y, number());
  }
  std::string text() {
    std::string out;
    // One length byte, then that many characters. A length byte of 20 gives 20 % 17 = 3
    // characters. The length is read once, in the loop's initialiser.
    for (unsigned n = get<uint8_t>() % (kMaxName + 1); n > 0; --n) out += static_cast<char>(get<uint8_t>());
    return out;
  }
  // Folds any float into 0 up to, but not including, kMaxSeconds: -12.5 becomes 2.5, and
  // infinities and NaN become 0. Without the finite test, fmod would return NaN for them, which
  // the sort in ReadKeys could not order.
  float seconds() {
    const float t = number();
    return std::isfinite(t) ? std::fmod(std::fabs(t), kMaxSeconds) : 0.0f;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The counterpart of Reader: each call appends exactly the bytes that the Reader method of the
// matching name takes. It does no capping except in text, so callers limit counts and indices
// first.
class Writer {
 public:
  template <typename T>
  void put(T value) {
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
  }
  // The value is cut to 16 bits, so n must already be within the cap that the reader passes to its
  // own count.
  void count(unsigned n) { put(static_cast<uint16_t>(n)); }
  void number(float v) { put(v); }
  void vector(const aiVector3D& v) {
    number(v.x);
    number(v.y);
    number(v.z);
  }
  void text(const std::string& s) {
    // Longer names lose their tail. Nodes and bones are cut alike, so a bone still carries its
    // node's name; lights, cameras and channels store a node's position instead and pick up the
    // cut name when read.
    const size_t n = std::min<size_t>(s.size(), kMaxName);
    put(static_cast<uint8_t>(n));
    bytes.insert(bytes.end(), s.begin(), s.begin() + static_cast<long>(n));
  }
  std::vector<uint8_t> bytes;
};

// Gives null for an empty list. Arrays of pointers start with unset elements, so the caller has to
// fill each slot before the scene is used or deleted. The assimp object that receives the array
// owns it.
template <typename T>
T* NewArray(unsigned n) {
  return n ? new T[n] : nullptr;
}

// Sixteen floats, row by row, in the order WriteMatrix puts them. The values are not checked, so a
// matrix may be singular or hold NaN.
inline aiMatrix4x4 ReadMatrix(Reader& in) {
  aiMatrix4x4 m;
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) m[r][c] = in.number();
  }
  return m;
}

inline void WriteMatrix(Writer& out, const aiMatrix4x4& m) {
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) out.number(m[r][c]);
  }
}

// textures is the number of embedded textures in the scene, and it affects the layout: when it is
// 0, the byte that chooses between an embedded and a named map is not present at all.
// WriteMaterial has to be given the same number.
inline aiMaterial* ReadMaterial(Reader& in, unsigned textures) {
  auto* material = new aiMaterial();
  const aiString name(in.text());
  material->AddProperty(&name, AI_MATKEY_NAME);
  aiColor4D diffuse(in.number(), in.number(), in.number(), in.number());
  material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
  const float opacity = in.number();
  // Opacity is in the bytes whatever the flags say; the bits decide under which keys it is stored.
  // Bit 2, the transparency factor, is not set by WriteMaterial, so it comes only from other
  // input.
  const uint8_t flags = in.get<uint8_t>();
  if (flags & 1) material->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
  if (flags & 2) material->AddProperty(&opacity, 1, AI_MATKEY_TRANSPARENCYFACTOR);
  const int twoSided = flags & 4 ? 1 : 0;
  material->AddProperty(&twoSided, 1, AI_MATKEY_TWOSIDED);
  for (unsigned m = in.count(kMaxMaps); m > 0; --m) {
    const aiTextureType type = kMapTypes[in.get<uint8_t>() % std::size(kMapTypes)];
    // The test for textures comes first, so no byte is consumed without them and textures - 1
    // below cannot wrap round. An embedded map is named by a star and an index: with 2 textures, a
    // stored 3 gives "*1".
    const bool embedded = textures > 0 && (in.get<uint8_t>() & 1);
    const aiString path(embedded ? "*" + std::to_string(in.count(textures - 1)) : in.text());
    // The number of maps already held for this type is the next free slot, so a second diffuse map
    // gets index 1 and does not replace the first.
    material->AddProperty(&path, AI_MATKEY_TEXTURE(type, material->GetTextureCount(type)));
  }
  return material;
}

inline aiMesh* ReadMesh(Reader& in, unsigned materials) {
  auto* mesh = new aiMesh();
  // At least one vertex, since face corners and bone weights below are reduced modulo this number.
  // materials must likewise be above 0, which ReadScene ensures.
  mesh->mNumVertices = std::max(1u, in.count(kMaxVertices));
  const uint8_t flags = in.get<uint8_t>();
  mesh->mMaterialIndex = in.get<uint8_t>() % materials;
  mesh->mVertices = new aiVector3D[mesh->mNumVertices];
  for (unsigned v = 0; v < mesh->mNumVertices; ++v) mesh->mVertices[v] = in.vector();
  if (flags & 1) {
    mesh->mNormals = new aiVector3D[mesh->mNumVertices];
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) mesh->mNormals[v] = in.vector();
  }
  if (flags & 2) {
    mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
    // Declared as two components, although three floats per vertex are stored; WriteMesh writes
    // all three too.
    mesh->mNumUVComponents[0] = 2;
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) mesh->mTextureCoords[0][v] = in.vector();
  }
  if (flags & 4) {
    mesh->mColors[0] = new aiColor4D[mesh->mNumVertices];
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      mesh->mColors[0][v] = aiColor4D(in.number(), in.number(), in.number(), in.number());
    }
  }
  mesh->mNumFaces = in.count(kMaxFaces);
  mesh->mFaces = NewArray<aiFace>(mesh->mNumFaces);
  for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
    aiFace& face = mesh->mFaces[f];
    // The byte gives 1 to 3 corners: 0 is a point, 1 a line, 2 a triangle. The kinds met are
    // combined in mPrimitiveTypes, so one mesh may mix them.
    face.mNumIndices = 1 + in.get<uint8_t>() % 3;
    face.mIndices = new unsigned[face.mNumIndices];
    for (unsigned i = 0; i < face.mNumIndices; ++i) face.mIndices[i] = in.get<uint16_t>() % mesh->mNumVertices;
    mesh->mPrimitiveTypes |= face.mNumIndices == 3   ? aiPrimitiveType_TRIANGLE
                             : face.mNumIndices == 2 ? aiPrimitiveType_LINE
                                                     : aiPrimitiveType_POINT;
  }
  mesh->mNumBones = in.count(kMaxBones);
  mesh->mBones = NewArray<aiBone*>(mesh->mNumBones);
  for (unsigned b = 0; b < mesh->mNumBones; ++b) {
    auto* bone = new aiBone();
    // Stored as text and not as a node position, because meshes are read before nodes exist. In
    // arbitrary input a bone may therefore name no node.
    bone->mName = aiString(in.text());
    bone->mOffsetMatrix = ReadMatrix(in);
    bone->mNumWeights = in.count(kMaxWeights);
    bone->mWeights = NewArray<aiVertexWeight>(bone->mNumWeights);
    for (unsigned w = 0; w < bone->mNumWeights; ++w) {
      bone->mWeights[w].mVertexId = in.get<uint16_t>() % mesh->mNumVertices;
      bone->mWeights[w].mWeight = in.number();
    }
    mesh->mBones[b] = bone;
  }
  // Records only whether there is a morph target: at most one is made, and it is left empty.
  mesh->mNumAnimMeshes = in.get<uint8_t>() % 2;
  mesh->mAnimMeshes = NewArray<aiAnimMesh*>(mesh->mNumAnimMeshes);
  for (unsigned a = 0; a < mesh->mNumAnimMeshes; ++a) mesh->mAnimMeshes[a] = new aiAnimMesh();
  return mesh;
}

// Builds the tree from a flat list; count must be at least 1, as entry 0 becomes the root.
// scene.mNumMeshes must already be set, because it decides whether mesh references are in the
// bytes.
inline void ReadNodes(Reader& in, aiScene& scene, unsigned count) {
  std::vector<aiNode*> nodes(count);
  std::vector<std::vector<aiNode*>> children(count);
  for (unsigned i = 0; i < count; ++i) {
    nodes[i] = new aiNode(in.text());
    if (i > 0) {
      // A parent is one of the nodes already read, so cycles cannot form and each node hangs from
      // the root. For node 3, a stored 7 gives parent 7 % 3 = 1. The root has no parent field.
      const unsigned parent = in.get<uint16_t>() % i;
      nodes[i]->mParent = nodes[parent];
      children[parent].push_back(nodes[i]);
    }
    nodes[i]->mTransformation = ReadMatrix(in);
    nodes[i]->mNumMeshes = scene.mNumMeshes ? in.count(kMaxMeshRefs) : 0;
    nodes[i]->mMeshes = NewArray<unsigned>(nodes[i]->mNumMeshes);
    for (unsigned m = 0; m < nodes[i]->mNumMeshes; ++m) nodes[i]->mMeshes[m] = in.get<uint8_t>() % scene.mNumMeshes;
  }
  // A second pass, because a node's number of children is known only once the last node has been
  // read.
  for (unsigned i = 0; i < count; ++i) {
    nodes[i]->mNumChildren = static_cast<unsigned>(children[i].size());
    nodes[i]->mChildren = NewArray<aiNode*>(nodes[i]->mNumChildren);
    std::copy(children[i].begin(), children[i].end(), nodes[i]->mChildren);
  }
  scene.mRootNode = nodes[0];
}

// Every node, parents first, in the order the bytes list them.
inline std::vector<const aiNode*> NodeOrder(const aiScene& scene) {
  std::vector<const aiNode*> order;
  // An explicit stack keeps a long chain of nodes from using up the call stack. The root must not
  // be null.
  std::vector<const aiNode*> stack{scene.mRootNode};
  while (!stack.empty()) {
    const aiNode* node = stack.back();
    stack.pop_back();
    order.push_back(node);
    // Pushed last to first, so the first child is popped first and its whole subtree comes before
    // its next sibling.
    for (unsigned c = node->mNumChildren; c > 0; --c) stack.push_back(node->mChildren[c - 1]);
  }
  return order;
}

// A name of one of the nodes, for lights, cameras and channels.
inline aiString NodeName(Reader& in, const std::vector<const aiNode*>& order) {
  return order[in.get<uint16_t>() % order.size()]->mName;
}

// Reads the number of keys, then all the times, then all the values, the order WriteKeys uses. The
// function pointer lets vector and quaternion tracks share the code.
template <typename Key, typename Value>
Key* ReadKeys(Reader& in, unsigned* count, Value (*read)(Reader&)) {
  *count = in.count(kMaxKeys);
  Key* keys = NewArray<Key>(*count);
  std::vector<double> times;
  for (unsigned k = 0; k < *count; ++k) times.push_back(in.seconds() * kTicksPerSecond);
  // Sorting makes the times ascend, which folding can undo: 4 s and 12 s arrive as 4 and 2. Values
  // are then matched to the sorted times by position. Equal times may remain.
  std::sort(times.begin(), times.end());
  for (unsigned k = 0; k < *count; ++k) {
    keys[k].mTime = times[k];
    keys[k].mValue = read(in);
  }
  return keys;
}

inline aiVector3D ReadVectorValue(Reader& in) { return in.vector(); }
inline aiQuaternion ReadQuaternionValue(Reader& in) {
  const float w = in.number(), x = in.number(), y = in.number();
  return aiQuaternion(w, x, y, in.number());
}

// The scene the bytes describe; the caller deletes it.
inline aiScene* ReadScene(const uint8_t* data, size_t size) {
  Reader in(data, size);
  auto* scene = new aiScene();
  // Materials and nodes are stored less one, so at least one of each exists. Empty input gives one
  // material, a lone root node and nothing else.
  scene->mNumMaterials = 1 + in.count(kMaxMaterials - 1);
  scene->mNumMeshes = in.count(kMaxMeshes);
  const unsigned nodes = 1 + in.count(kMaxNodes - 1);
  scene->mNumLights = in.count(kMaxLights);
  scene->mNumCameras = in.count(kMaxCameras);
  scene->mNumAnimations = in.count(kMaxAnimations);
  scene->mNumTextures = in.count(kMaxTextures);
  scene->mTextures = NewArray<aiTexture*>(scene->mNumTextures);
  for (unsigned t = 0; t < scene->mNumTextures; ++t) {
    auto* texture = new aiTexture();
    // mHeight stays 0, which in assimp marks a compressed image whose size in bytes is mWidth. The
    // format hint is not in the bytes, so each texture is labelled png whatever its source was.
    texture->mWidth = in.count(kMaxTextureBytes);
    std::strcpy(texture->achFormatHint, "png");
    auto* bytes = new uint8_t[std::max(1u, texture->mWidth)];
    for (unsigned b = 0; b < texture->mWidth; ++b) bytes[b] = in.get<uint8_t>();
    texture->pcData = reinterpret_cast<aiTexel*>(bytes);
    scene->mTextures[t] = texture;
  }
  scene->mMaterials = new aiMaterial*[scene->mNumMaterials];
  for (unsigned m = 0; m < scene->mNumMaterials; ++m) scene->mMaterials[m] = ReadMaterial(in, scene->mNumTextures);
  scene->mMeshes = NewArray<aiMesh*>(scene->mNumMeshes);
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) scene->mMeshes[m] = ReadMesh(in, scene->mNumMaterials);
  ReadNodes(in, *scene, nodes);
  // Needs the finished tree. Lights, cameras and channels choose from this list by position, so it
  // has to agree with the list WriteScene looked names up in; for bytes from WriteScene it does,
  // since they list the nodes in this same order.
  const std::vector<const aiNode*> order = NodeOrder(*scene);
  scene->mLights = NewArray<aiLight*>(scene->mNumLights);
  for (unsigned l = 0; l < scene->mNumLights; ++l) {
    auto* light = new aiLight();
    light->mName = NodeName(in, order);
    light->mType = kLightTypes[in.get<uint8_t>() % std::size(kLightTypes)];
    light->mPosition = in.vector();
    light->mDirection = in.vector();
    light->mUp = in.vector();
    const aiVector3D colour = in.vector();
    light->mColorDiffuse = aiColor3D(colour.x, colour.y, colour.z);
    light->mAngleInnerCone = in.number();
    light->mAngleOuterCone = in.number();
    scene->mLights[l] = light;
  }
  scene->mCameras = NewArray<aiCamera*>(scene->mNumCameras);
  for (unsigned c = 0; c < scene->mNumCameras; ++c) {
    auto* camera = new aiCamera();
    camera->mName = NodeName(in, order);
    camera->mPosition = in.vector();
    camera->mLookAt = in.vector();
    camera->mUp = in.vector();
    camera->mHorizontalFOV = in.number();
    camera->mAspect = in.number();
    scene->mCameras[c] = camera;
  }
  scene->mAnimations = NewArray<aiAnimation*>(scene->mNumAnimations);
  for (unsigned a = 0; a < scene->mNumAnimations; ++a) {
    auto* animation = new aiAnimation();
    animation->mTicksPerSecond = kTicksPerSecond;
    animation->mDuration = in.seconds() * kTicksPerSecond;
    animation->mNumChannels = in.count(kMaxChannels);
    animation->mChannels = NewArray<aiNodeAnim*>(animation->mNumChannels);
    for (unsigned c = 0; c < animation->mNumChannels; ++c) {
      auto* channel = new aiNodeAnim();
      channel->mNodeName = NodeName(in, order);
      channel->mPositionKeys = ReadKeys<aiVectorKey>(in, &channel->mNumPositionKeys, ReadVectorValue);
      channel->mRotationKeys = ReadKeys<aiQuatKey>(in, &channel->mNumRotationKeys, ReadQuaternionValue);
      channel->mScalingKeys = ReadKeys<aiVectorKey>(in, &channel->mNumScalingKeys, ReadVectorValue);
      animation->mChannels[c] = channel;
    }
    scene->mAnimations[a] = animation;
  }
  return scene;
}

// textures must be the number written in the header, after capping, not the source scene's own
// count. Properties that the material lacks keep the defaults set here, so the layout stays the
// same.
inline void WriteMaterial(Writer& out, const aiMaterial& material, unsigned textures) {
  aiString name;
  material.Get(AI_MATKEY_NAME, name);
  out.text(name.C_Str());
  aiColor4D diffuse(0.8f, 0.8f, 0.8f, 1.0f);
  material.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
  for (float v : {diffuse.r, diffuse.g, diffuse.b, diffuse.a}) out.number(v);
  float opacity = 1.0f;
  const bool hasOpacity = material.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS;
  out.number(opacity);
  int twoSided = 0;
  material.Get(AI_MATKEY_TWOSIDED, twoSided);
  out.put(static_cast<uint8_t>((hasOpacity ? 1 : 0) | (twoSided ? 4 : 0)));
  std::vector<std::pair<unsigned, std::string>> maps;
  for (unsigned t = 0; t < std::size(kMapTypes); ++t) {
    for (unsigned i = 0; i < material.GetTextureCount(kMapTypes[t]) && maps.size() < kMaxMaps; ++i) {
      aiString path;
      material.GetTexture(kMapTypes[t], i, &path);
      maps.emplace_back(t, path.C_Str());
    }
  }
  out.count(static_cast<unsigned>(maps.size()));
  for (const auto& [type, path] : maps) {
    out.put(static_cast<uint8_t>(type));
    const bool embedded = textures > 0 && !path.empty() && path[0] == '*';
    if (textures > 0) out.put(static_cast<uint8_t>(embedded ? 1 : 0));
    if (embedded) {
      // The index is brought within the textures kept: "*5" with 2 kept becomes 1.
      out.count(static_cast<unsigned>(std::atoi(path.c_str() + 1)) % textures);
    } else {
      out.text(path);
    }
  }
}

inline void WriteMesh(Writer& out, const aiMesh& mesh) {
  // More than the mesh has only when it has none; the at helper then supplies a zero position for
  // the single vertex written.
  const unsigned vertices = std::min(std::max(1u, mesh.mNumVertices), kMaxVertices);
  out.count(vertices);
  out.put(static_cast<uint8_t>((mesh.HasNormals() ? 1 : 0) | (mesh.HasTextureCoords(0) ? 2 : 0) |
                               (mesh.HasVertexColors(0) ? 4 : 0)));
  // Not limited here: ReadMesh takes it modulo the number of materials kept, so index 9 with 8
  // kept becomes 1.
  out.put(static_cast<uint8_t>(mesh.mMaterialIndex));
  auto at = [&mesh](const aiVector3D* values, unsigned v) { return v < mesh.mNumVertices ? values[v] : aiVector3D(); };
  for (unsigned v = 0; v < vertices; ++v) out.vector(at(mesh.mVertices, v));
  if (mesh.HasNormals()) {
    for (unsigned v = 0; v < vertices; ++v) out.vector(at(mesh.mNormals, v));
  }
  if (mesh.HasTextureCoords(0)) {
    for (unsigned v = 0; v < vertices; ++v) out.vector(at(mesh.mTextureCoords[0], v));
  }
  if (mesh.HasVertexColors(0)) {
    for (unsigned v = 0; v < vertices; ++v) {
      const aiColor4D c = v < mesh.mNumVertices ? mesh.mColors[0][v] : aiColor4D();
      for (float x : {c.r, c.g, c.b, c.a}) out.number(x);
    }
  }
  const unsigned faces = std::min(mesh.mNumFaces, kMaxFaces);
  out.count(faces);
  for (unsigned f = 0; f < faces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    // A larger polygon keeps its first three corners, and a face with no indices becomes a point
    // on vertex 0.
    const unsigned corners = std::clamp(face.mNumIndices, 1u, 3u);
    out.put(static_cast<uint8_t>(corners - 1));
    for (unsigned i = 0; i < corners; ++i) {
      // Corners on vertices that were cut off wrap round: with 512 kept, index 700 becomes 188.
      // Bone weights below do the same.
      out.put(static_cast<uint16_t>(i < face.mNumIndices ? face.mIndices[i] % vertices : 0));
    }
  }
  const unsigned bones = std::min(mesh.mNumBones, kMaxBones);
  out.count(bones);
  for (unsigned b = 0; b < bones; ++b) {
    const aiBone& bone = *mesh.mBones[b];
    out.text(bone.mName.C_Str());
    WriteMatrix(out, bone.mOffsetMatrix);
    const unsigned weights = std::min(bone.mNumWeights, kMaxWeights);
    out.count(weights);
    for (unsigned w = 0; w < weights; ++w) {
      out.put(static_cast<uint16_t>(bone.mWeights[w].mVertexId % vertices));
      out.number(bone.mWeights[w].mWeight);
    }
  }
  out.put(static_cast<uint8_t>(mesh.mNumAnimMeshes > 0 ? 1 : 0));
}

// The position of the first node with this name, or 0, the root, when none matches, such as when
// the node fell past the cap.
inline unsigned Pick(const std::vector<const aiNode*>& order, const aiString& name) {
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i]->mName == name) return static_cast<unsigned>(i);
  }
  return 0;
}

template <typename Key, typename Put>
void WriteKeys(Writer& out, const Key* keys, unsigned count, double ticksPerSecond, Put put) {
  const unsigned n = std::min(count, kMaxKeys);
  out.count(n);
  // Times go out in seconds, so the source's own rate disappears: key 60 at 30 ticks per second is
  // stored as 2 s and read back as tick 50.
  for (unsigned k = 0; k < n; ++k) out.number(static_cast<float>(keys[k].mTime / ticksPerSecond));
  for (unsigned k = 0; k < n; ++k) put(keys[k].mValue);
}

// The bytes ReadScene reads back as (a capped copy of) the scene.
inline std::vector<uint8_t> WriteScene(const aiScene& scene) {
  Writer out;
  std::vector<const aiNode*> order = NodeOrder(scene);
  // Cutting the end off a parents-first list leaves no kept node without its parent. The list
  // holds at least the root, so size() - 1 below does not wrap.
  if (order.size() > kMaxNodes) order.resize(kMaxNodes);
  const unsigned materials = std::clamp(scene.mNumMaterials, 1u, kMaxMaterials);
  const unsigned meshes = std::min(scene.mNumMeshes, kMaxMeshes);
  std::vector<const aiTexture*> textures;
  for (unsigned t = 0; t < scene.mNumTextures && textures.size() < kMaxTextures; ++t) {
    textures.push_back(scene.mTextures[t]);
  }
  out.count(materials - 1);
  out.count(meshes);
  out.count(static_cast<unsigned>(order.size()) - 1);
  out.count(std::min(scene.mNumLights, kMaxLights));
  out.count(std::min(scene.mNumCameras, kMaxCameras));
  out.count(std::min(scene.mNumAnimations, kMaxAnimations));
  out.count(static_cast<unsigned>(textures.size()));
  for (const aiTexture* texture : textures) {
    // An uncompressed texture is written with no bytes but keeps its place, so "*N" paths still
    // point at the right entry.
    const unsigned size = texture->mHeight == 0 ? std::min(texture->mWidth, kMaxTextureBytes) : 0;
    out.count(size);
    const auto* bytes = reinterpret_cast<const uint8_t*>(texture->pcData);
    for (unsigned b = 0; b < size; ++b) out.put(bytes[b]);
  }
  for (unsigned m = 0; m < materials; ++m) {
    if (m < scene.mNumMaterials) {
      WriteMaterial(out, *scene.mMaterials[m], static_cast<unsigned>(textures.size()));
    } else {
      // ReadScene expects at least one material, so a scene without any gets a default one.
      aiMaterial plain;
      WriteMaterial(out, plain, static_cast<unsigned>(textures.size()));
    }
  }
  for (unsigned m = 0; m < meshes; ++m) WriteMesh(out, *scene.mMeshes[m]);
  for (size_t i = 0; i < order.size(); ++i) {
    const aiNode& node = *order[i];
    out.text(node.mName.C_Str());
    if (i > 0) {
      size_t parent = 0;
      // The parent is among the earlier entries, so only those are searched. The root has no
      // parent field, matching ReadNodes.
      for (size_t j = 0; j < i; ++j) parent = order[j] == node.mParent ? j : parent;
      out.put(static_cast<uint16_t>(parent));
    }
    WriteMatrix(out, node.mTransformation);
    // With no meshes even the count is left out, as ReadNodes then reads none. Otherwise
    // references wrap to the meshes kept: mesh 10 with 8 kept becomes 2.
    if (meshes > 0) {
      const unsigned refs = std::min(node.mNumMeshes, kMaxMeshRefs);
      out.count(refs);
      for (unsigned r = 0; r < refs; ++r) out.put(static_cast<uint8_t>(node.mMeshes[r] % meshes));
    }
  }
  for (unsigned l = 0; l < std::min(scene.mNumLights, kMaxLights); ++l) {
    const aiLight& light = *scene.mLights[l];
    out.put(static_cast<uint16_t>(Pick(order, light.mName)));
    unsigned type = 0;
    for (unsigned t = 0; t < std::size(kLightTypes); ++t) type = kLightTypes[t] == light.mType ? t : type;
    out.put(static_cast<uint8_t>(type));
    out.vector(light.mPosition);
    out.vector(light.mDirection);
    out.vector(light.mUp);
    out.vector(aiVector3D(light.mColorDiffuse.r, light.mColorDiffuse.g, light.mColorDiffuse.b));
    out.number(light.mAngleInnerCone);
    out.number(light.mAngleOuterCone);
  }
  for (unsigned c = 0; c < std::min(scene.mNumCameras, kMaxCameras); ++c) {
    const aiCamera& camera = *scene.mCameras[c];
    out.put(static_cast<uint16_t>(Pick(order, camera.mName)));
    out.vector(camera.mPosition);
    out.vector(camera.mLookAt);
    out.vector(camera.mUp);
    out.number(camera.mHorizontalFOV);
    out.number(camera.mAspect);
  }
  for (unsigned a = 0; a < std::min(scene.mNumAnimations, kMaxAnimations); ++a) {
    const aiAnimation& animation = *scene.mAnimations[a];
    // A rate of 0 means unspecified in assimp; replacing it also keeps the divisions below from
    // dividing by zero.
    const double tps = animation.mTicksPerSecond > 0.0 ? animation.mTicksPerSecond : kTicksPerSecond;
    out.number(static_cast<float>(animation.mDuration / tps));
    const unsigned channels = std::min(animation.mNumChannels, kMaxChannels);
    out.count(channels);
    for (unsigned c = 0; c < channels; ++c) {
      const aiNodeAnim& channel = *animation.mChannels[c];
      out.put(static_cast<uint16_t>(Pick(order, channel.mNodeName)));
      auto putVector = [&out](const aiVector3D& v) { out.vector(v); };
      WriteKeys(out, channel.mPositionKeys, channel.mNumPositionKeys, tps, putVector);
      // w goes first, as ReadQuaternionValue reads it.
      WriteKeys(out, channel.mRotationKeys, channel.mNumRotationKeys, tps, [&out](const aiQuaternion& q) {
        for (float v : {q.w, q.x, q.y, q.z}) out.number(v);
      });
      WriteKeys(out, channel.mScalingKeys, channel.mNumScalingKeys, tps, putVector);
    }
  }
  return out.bytes;
}

}  // namespace scene_bytes
