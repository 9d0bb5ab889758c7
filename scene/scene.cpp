/*
 * Turns a TKF chunk stream into the scene's object lists, writes them back, and poses the result
 * over time. Loading hands each top-level chunk to the object it describes and appends that object
 * to its list. prepare then initialises the objects and links nodes to them by name, after which
 * update can be called for any time. Lookups by name scan the lists, or use tables while a
 * NameTables holder is alive.
 */
#include "scene/scene.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/archive_stream.h"
#include "core/error_log.h"
#include "scene/tkf_format.h"

namespace {

// Three characters without a terminating zero, so sizeof gives exactly the length that is compared
// and written.
constexpr char kTKFSignature[3] = {'T', 'K', 'F'};

// Scans from the front, so of two objects with the same name the later one is not found.
template <typename T>
T* FindNamed(const std::vector<std::unique_ptr<T>>& list, const std::string& name) {
  for (const auto& object : list) {
    if (object->isNamed(name)) return object.get();
  }
  return nullptr;
}

// A reader's kNestedTooDeep becomes the message and a failed load.
int NestingChecked(int result, const char* message, int limit, const char* fileName) {
  // Other results pass through unchanged. The message must take the limit as %d first and the file
  // name as %s second.
  if (result != kNestedTooDeep) return result;
  AddError(kFailed, FormatText(message, limit, fileName));
  return 1;
}

template <typename T>
T* Append(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> object) {
  list.push_back(std::move(object));
  // The object itself stays where it is when the list grows or is reordered, so callers may keep
  // this pointer while the scene owns the object.
  return list.back().get();
}

template <typename T>
void SaveList(FileSaver& saver, int32_t id, const std::vector<std::unique_ptr<T>>& list) {
  // One chunk per object, in list order. Reading appends in the same order, which keeps the
  // material numbers stored in mesh faces pointing at the same materials. An empty list writes
  // nothing.
  for (const auto& object : list) {
    saver.FSBeginChunk(id);
    object->Save(saver);
    saver.FSEndChunk();
  }
}

}  // namespace

// Spelled out because members would otherwise be destroyed in reverse order of declaration, with
// the render list going before the nodes and the materials after all the other lists.
CScene::~CScene() {
  materials_.clear();
  meshes_.clear();
  cameras_.clear();
  lights_.clear();
  shapes_.clear();
  helpers_.clear();
  wsmObjects_.clear();
  nodes_.clear();
  renderList_.reset();
}

int CScene::load(const char* fileName) {
  std::unique_ptr<CStream> stream = std::make_unique<CStream>();
  // The plain file is tried first, so it takes precedence over an archive member of the same name.
  if (stream->Open(fileName, kResourceArchive) != 0) {
    stream = std::make_unique<CArchiveStream>();
    // A member the archive does not hold leaves the stream empty: that is
    // no scene either.
    if (stream->Open(fileName, kResourceArchive) != 0 || stream->Length() == 0) {
      AddError(kFailed, FormatText("LibTKF : Cannot open %s", fileName));
      return 1;
    }
  }
  return load(*stream, fileName);
}

int CScene::load(CStream& stream, const char* fileName) {
  while (stream.OpenChunk() == 0) {
    const int result = readChunk(stream, stream.ChunkId(), fileName);
    // Closed whatever the result, before the stream itself is closed. The first failure ends the
    // load, and the objects read up to then stay in their lists.
    stream.CloseChunk();
    if (result != 0) {
      stream.Close();
      return 1;
    }
  }
  stream.Close();
  return 0;
}

int CScene::readHeader(CStream& stream, const char* fileName) {
  // Preset to zeros so that a read which stores nothing fails the comparison below.
  char signature[3] = {0, 0, 0};
  stream.Read(signature, 1, 3);
  if (std::memcmp(signature, kTKFSignature, sizeof(signature)) != 0) {
    AddError(kFailed, "LibTKF : Bad file : not a TKF");
  } else {
    int32_t version = 0;
    ReadValue(stream, version);
    if (version == kTKFVersion) {
      ReadValue(stream, headerValue_);
      // Set only once the signature and version have matched, so hasHeader() tells whether a valid
      // header was read.
      hasHeader_ = true;
      return 0;
    }
    AddError(kFailed,
             FormatText("LibTKF : Version file is : %d \nPleaze update to version : %d", version, kTKFVersion));
  }
  // Reached for a bad signature and for a wrong version, so either one logs two messages: its own
  // reason, then this line with the file name.
  AddError(kFailed, FormatText("LibTKF : Cannot read global information from file %s", fileName));
  return 1;
}

template <typename T>
int CScene::readObject(CStream& stream, int (CScene::*factory)(std::unique_ptr<T>&),
                       std::vector<std::unique_ptr<T>>& list, const char* message, const char* fileName) {
  std::unique_ptr<T> object;
  // The factory is virtual, and calling it through the member pointer still picks the derived
  // scene's version. A factory that reports success but stores nothing also counts as a failure.
  if ((this->*factory)(object) != 0 || !object) {
    AddError(kFailed, FormatText(message, fileName));
    return 1;
  }
  const int result = object->Load(stream);
  // The object is kept even when its Load failed; the result returned below is what stops the
  // loading.
  list.push_back(std::move(object));
  return result;
}

int CScene::readChunk(CStream& stream, int32_t id, const char* fileName) {
  switch (id) {
    case kTKFHeaderChunk:
      return readHeader(stream, fileName);
    case kTKFSceneValuesChunk:
      ReadValue(stream, firstSceneValue_);
      ReadValue(stream, frameCount_);
      ReadValue(stream, frameRate_);
      return 0;
    case kTKFMaterialChunk:
      return NestingChecked(
          readObject(stream, &CScene::createMaterial, materials_, "LibTKF : Material Allocation from %s", fileName),
          "LibTKF : texture maps nested deeper than %d in %s", kMaxSubMapDepth, fileName);
    case kTKFMeshChunk:
      return readObject(stream, &CScene::createMesh, meshes_, "LibTKF : Mesh Allocation from %s", fileName);
    case kTKFCameraChunk:
      return readObject(stream, &CScene::createCamera, cameras_, "LibTKF : Camera Allocation from %s", fileName);
    case kTKFLightChunk:
      return readObject(stream, &CScene::createLight, lights_, "LibTKF : Light Allocation from %s", fileName);
    case kTKFShapeChunk:
      return readObject(stream, &CScene::createShape, shapes_, "LibTKF : Shape Allocation from %s", fileName);
    case kTKFHelperChunk:
      return readObject(stream, &CScene::createHelper, helpers_, "LibTKF : Helper Allocation from %s", fileName);
    case kTKFWSMObjectChunk: {
      // Space-warp objects and nodes have one class for all renderers, so they are made directly
      // instead of through a factory.
      auto object = std::make_unique<CWSMObject>();
      object->Load(stream);
      wsmObjects_.push_back(std::move(object));
      return 0;
    }
    case kTKFNodeChunk: {
      auto node = std::make_unique<CNode>();
      const int result = node->Load(stream);
      nodes_.push_back(std::move(node));
      return NestingChecked(result, "LibTKF : nodes nested deeper than %d in %s", kMaxNodeDepth, fileName);
    }
    // An unknown chunk is not an error; load closes it and goes on with the next one.
    default:
      return 0;
  }
}

// The header carries kTKFVersion, the one version readHeader accepts. The order of the lists is
// not critical to reading, since names are resolved only later, in link.
int CScene::Save(FileSaver& saver) {
  saver.FSBeginChunk(kTKFHeaderChunk);
  saver.Write(kTKFSignature, 1, sizeof(kTKFSignature));
  saver.WriteValue(kTKFVersion);
  saver.WriteValue(headerValue_);
  saver.FSEndChunk();
  saver.FSBeginChunk(kTKFSceneValuesChunk);
  saver.WriteValue(firstSceneValue_);
  saver.WriteValue(frameCount_);
  saver.WriteValue(frameRate_);
  saver.FSEndChunk();
  SaveList(saver, kTKFMaterialChunk, materials_);
  SaveList(saver, kTKFMeshChunk, meshes_);
  SaveList(saver, kTKFCameraChunk, cameras_);
  SaveList(saver, kTKFLightChunk, lights_);
  SaveList(saver, kTKFShapeChunk, shapes_);
  SaveList(saver, kTKFHelperChunk, helpers_);
  SaveList(saver, kTKFWSMObjectChunk, wsmObjects_);
  SaveList(saver, kTKFNodeChunk, nodes_);
  return 0;
}

int CScene::saveFile(const char* fileName) {
  FILE* file = std::fopen(fileName, "wb");
  if (!file) return 1;
  {
    // The inner block ends the saver's life before the file is closed, so its destructor cannot
    // meet a closed file.
    FileSaver saver(file);
    Save(saver);
  }
  // The error flag has to be read before fclose, which ends the use of the file. fclose is tested
  // as well because it flushes the last buffered data and can fail on its own; standing first in
  // the condition, it runs even when an earlier write failed.
  const bool failed = std::ferror(file) != 0;
  return (std::fclose(file) != 0 || failed) ? 1 : 0;
}

// Must not be called while a NameTables holder is alive, because the default camera and the mesh
// reordering change the lists those tables were built from.
int CScene::prepare(CRenderDevice* device, MeshOrder order) {
  if (cameras_.empty()) addDefaultCamera();
  for (const auto& light : lights_)
    if (light->init(device, this) != 0) return 1;
  for (const auto& shape : shapes_)
    if (shape->init(device, this) != 0) return 1;
  prepareMeshes(device);
  // Falls between two sets of name tables: the one in prepareMeshes is gone by now, and link
  // builds its own from the new order.
  if (order == MeshOrder::kTransparentLast) moveTransparentMeshesLast();
  if (link() != 0) return 1;
  // Needs link first, since posing uses the parents and objects found there.
  update(0.0f);
  return 0;
}

void CScene::addDefaultCamera() {
  std::unique_ptr<CCamera> camera;
  // A failing factory is tolerated here; the scene then goes on without a camera.
  if (createCamera(camera) != 0 || !camera) return;
  const CVector3 eye(0.0f, 0.0f, kDefaultCameraZ);
  CMatrix4 placed;
  placed.m[3][0] = eye.x;
  placed.m[3][1] = eye.y;
  placed.m[3][2] = eye.z;
  // No node poses this camera, so its matrix and position are both set here, from the same point,
  // to agree with each other.
  camera->setInitialMatrix(placed);
  camera->setPosition(eye);
  // Like every camera no node poses, it keeps the identity rotation, whose w
  // of 1 is read as a roll of one radian: scenes without a camera were seen
  // that way.
  camera->setFieldOfView(kDefaultCameraFieldOfView);
  camera->setTarget(std::make_unique<CSceneObject>());
  addCamera(std::move(camera));
}

void CScene::prepareMeshes(CRenderDevice* device) {
  const NameTables names(*this);  // bones and space warps are looked up by name
  for (const auto& mesh : meshes_) {
    mesh->buildVertexBuffer();
    reportInvalidMaterials(*mesh);
    mesh->init(device, this);
  }
}

void CScene::reportInvalidMaterials(const CMesh& mesh) const {
  const int32_t count = static_cast<int32_t>(materials_.size());
  // With 3 materials, 0 to 2 are valid and -1 is accepted too, while 3 or -2 is reported. There is
  // one message per face, and the face keeps its number.
  for (const MeshFace& face : mesh.faces())
    if (face.material != -1 && (face.material < 0 || face.material >= count))
      ShowError("Materiaux non valide ID:%d/%d", face.material, count);
}

// Meshes with a wireframe or transparent material go after the others: at
// each flagged position every later unflagged mesh is exchanged in turn.
void CScene::moveTransparentMeshesLast() {
  // With T transparent and A, B not, T A B becomes A T B and then B T A at position 0, and
  // position 1 turns it into B A T. The transparent meshes end up last, but the others may change
  // their order.
  for (size_t i = 0; i < meshes_.size(); ++i) {
    if (!meshes_[i]->transparent()) continue;
    for (size_t j = i + 1; j < meshes_.size(); ++j)
      if (!meshes_[j]->transparent()) std::swap(meshes_[i], meshes_[j]);
  }
}

// Only the holder that finds no tables builds them and later removes them. A nested holder does
// neither, so its end leaves the tables in place for the outer one, which has to outlive it.
CScene::NameTables::NameTables(const CScene& scene) : scene_(scene), built_(!scene.names_) {
  if (built_) scene_.names_ = std::make_unique<CSceneNames>(scene);
}

CScene::NameTables::~NameTables() {
  if (built_) scene_.names_.reset();
}

// Nodes keep the pointers found here, so it has to run again after objects are added or renamed
// for the nodes to notice. Roots are passed no parent; their descendants get theirs during the
// walk.
int CScene::link() {
  const NameTables names(*this);
  for (const auto& node : nodes_) node->link(*this, nullptr);
  return 0;
}

void CScene::update(float t) {
  // Nodes come first because they set the poses of the space-warp objects, which are passed on to
  // the modifiers further down.
  for (const auto& node : nodes_) node->evaluate(t);
  for (const auto& mesh : meshes_) {
    for (const auto& modifier : mesh->modifiers()) {
      // The box goes in before updateAt and refresh, so that both find the mesh's current one.
      if (modifier->followsMeshBox()) {
        modifier->setBoxMin(mesh->boxMin());
        modifier->setBoxMax(mesh->boxMax());
      }
      modifier->updateAt(t);
      modifier->refresh();
    }
  }
  // Has to stand between the nodes and the bindings: the modifiers refreshed below then work with
  // this frame's pose and not the previous one's.
  for (const auto& object : wsmObjects_) object->passPoseToModifier();
  for (const auto& mesh : meshes_) {
    for (const WSMBinding& binding : mesh->wsmBindings()) {
      // A binding may have no modifier, and is then skipped. A modifier bound to several meshes is
      // refreshed once for each binding, with the same time.
      if (!binding.modifier) continue;
      binding.modifier->updateAt(t);
      binding.modifier->refresh();
    }
  }
  for (const auto& material : materials_) material->animateMaps(t);
}

// Like the lookups below, it answers from the tables while a NameTables holder lives and otherwise
// scans the list.
CMesh* CScene::findMesh(const std::string& name) const {
  return names_ ? names_->mesh(name) : FindNamed(meshes_, name);
}
CCamera* CScene::findCamera(const std::string& name) const {
  return names_ ? names_->camera(name) : FindNamed(cameras_, name);
}
CLight* CScene::findLight(const std::string& name) const {
  return names_ ? names_->light(name) : FindNamed(lights_, name);
}
CShape* CScene::findShape(const std::string& name) const {
  return names_ ? names_->shape(name) : FindNamed(shapes_, name);
}
CHelper* CScene::findHelper(const std::string& name) const {
  return names_ ? names_->helper(name) : FindNamed(helpers_, name);
}
CWSMObject* CScene::findWSMObject(const std::string& name) const {
  return names_ ? names_->wsmObject(name) : FindNamed(wsmObjects_, name);
}

CSceneObject* CScene::findTarget(const std::string& name) const {
  if (names_) return names_->target(name);
  for (const auto& camera : cameras_) {
    // Targets have no list of their own and are reached through the camera or light that holds
    // them; one without a target is passed over.
    if (camera->target() && camera->target()->isNamed(name)) return camera->target();
  }
  for (const auto& light : lights_) {
    if (light->target() && light->target()->isNamed(name)) return light->target();
  }
  return nullptr;
}

void CScene::setSceneValues(int32_t first, int32_t frameCount, int32_t frameRate) {
  firstSceneValue_ = first;
  frameCount_ = frameCount;
  frameRate_ = frameRate;
  hasSceneValues_ = true;
}

void CScene::setHeaderValue(int32_t value) {
  headerValue_ = value;
  // Marks the header as present, just as a successful read does.
  hasHeader_ = true;
}

// Each add function takes ownership and appends at the end. For materials the position counts,
// because mesh faces refer to them by index.
CMaterial* CScene::addMaterial(std::unique_ptr<CMaterial> material) { return Append(materials_, std::move(material)); }
CMesh* CScene::addMesh(std::unique_ptr<CMesh> mesh) { return Append(meshes_, std::move(mesh)); }
CCamera* CScene::addCamera(std::unique_ptr<CCamera> camera) { return Append(cameras_, std::move(camera)); }
CLight* CScene::addLight(std::unique_ptr<CLight> light) { return Append(lights_, std::move(light)); }
CShape* CScene::addShape(std::unique_ptr<CShape> shape) { return Append(shapes_, std::move(shape)); }
CHelper* CScene::addHelper(std::unique_ptr<CHelper> helper) { return Append(helpers_, std::move(helper)); }
CWSMObject* CScene::addWSMObject(std::unique_ptr<CWSMObject> object) { return Append(wsmObjects_, std::move(object)); }
CNode* CScene::addNode(std::unique_ptr<CNode> node) { return Append(nodes_, std::move(node)); }
