#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "scene/camera.h"
#include "scene/helper.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/mesh.h"
#include "scene/node.h"
#include "scene/scene_names.h"
#include "scene/shape.h"
#include "scene/wsm_object.h"

// The scene model: everything read from one TKF file, its object lists and
// node hierarchy, posed at any time; a renderer derives from it and draws it.

class CRenderDevice;

// The renderer's list of the faces it draws after everything else (those of
// transparent materials); the scene owns it and deletes it last.
class CSceneRenderList {
 public:
  virtual ~CSceneRenderList() = default;
};

// The TKF version this reader understands.
inline constexpr int32_t kTKFVersion = 100;

// Everything read from one TKF file, posed at any time. The renderer derives
// from it: the factories make its object classes and the drawing operations
// are its own.
class CScene {
 public:
  CScene() = default;
  CScene(const CScene&) = delete;
  CScene& operator=(const CScene&) = delete;
  // Lists in declaration order, objects in list order, then the render list.
  virtual ~CScene();

  // Each stores a new object of the renderer's class and returns 0, or
  // returns non-zero on failure.
  virtual int createMaterial(std::unique_ptr<CMaterial>& material) = 0;
  virtual int createMesh(std::unique_ptr<CMesh>& mesh) = 0;
  virtual int createCamera(std::unique_ptr<CCamera>& camera) = 0;
  virtual int createLight(std::unique_ptr<CLight>& light) = 0;
  virtual int createShape(std::unique_ptr<CShape>& shape) = 0;
  virtual int createHelper(std::unique_ptr<CHelper>& helper) = 0;

  virtual int createRenderList() = 0;
  virtual void drawTransparent(CRenderDevice* device) = 0;
  virtual void drawShadows(CRenderDevice* device) = 0;
  virtual void drawObjects(CRenderDevice* device) = 0;
  virtual int init(CRenderDevice* device) = 0;

  // Where meshes with a wireframe or transparent material stand after the
  // preparation.
  enum class MeshOrder { kAsRead, kTransparentLast };

  // Reads a TKF file, plain or a member of "data.pac"; 0, or 1 with the
  // reasons in the error log.
  int load(const char* fileName);
  // Reads the chunks of an open stream; `fileName` names it in messages.
  int load(CStream& stream, const char* fileName);
  // Writes the whole scene in the reader's layout.
  int Save(FileSaver& saver);
  // Writes the scene to a file; 0, or 1 when the file cannot be written.
  int saveFile(const char* fileName);

  // Resolves the names of every node (roots first, children after). 0.
  int link();
  // Poses nodes, modifiers, space warps and material maps at scene time t (frames).
  void update(float t);

  // While one is alive, the scene's lookups answer from name tables built
  // once from the lists as they are when it is made (linking and binding the
  // meshes look up every node's and bone's name); the lists and the objects'
  // names must not change meanwhile. Nested holders share the first's tables.
  class NameTables {
   public:
    explicit NameTables(const CScene& scene);
    ~NameTables();
    NameTables(const NameTables&) = delete;
    NameTables& operator=(const NameTables&) = delete;

   private:
    const CScene& scene_;
    bool built_;
  };

  // Each returns the first object of its list with that exact name, or null.
  CMesh* findMesh(const std::string& name) const;
  CCamera* findCamera(const std::string& name) const;
  CLight* findLight(const std::string& name) const;
  CShape* findShape(const std::string& name) const;
  CHelper* findHelper(const std::string& name) const;
  CWSMObject* findWSMObject(const std::string& name) const;
  // The cameras' targets in camera order, then the lights' targets.
  CSceneObject* findTarget(const std::string& name) const;

  int32_t headerValue() const { return headerValue_; }
  int32_t firstSceneValue() const { return firstSceneValue_; }
  int32_t frameCount() const { return frameCount_; }
  int32_t frameRate() const { return frameRate_; }
  void setSceneValues(int32_t first, int32_t frameCount, int32_t frameRate);
  void setHeaderValue(int32_t value);
  bool hasHeader() const { return hasHeader_; }

  const std::vector<std::unique_ptr<CMaterial>>& materials() const { return materials_; }
  const std::vector<std::unique_ptr<CMesh>>& meshes() const { return meshes_; }
  std::vector<std::unique_ptr<CMesh>>& meshes() { return meshes_; }
  const std::vector<std::unique_ptr<CCamera>>& cameras() const { return cameras_; }
  const std::vector<std::unique_ptr<CLight>>& lights() const { return lights_; }
  const std::vector<std::unique_ptr<CShape>>& shapes() const { return shapes_; }
  const std::vector<std::unique_ptr<CHelper>>& helpers() const { return helpers_; }
  const std::vector<std::unique_ptr<CWSMObject>>& wsmObjects() const { return wsmObjects_; }
  const std::vector<std::unique_ptr<CNode>>& nodes() const { return nodes_; }

  CMaterial* addMaterial(std::unique_ptr<CMaterial> material);
  CMesh* addMesh(std::unique_ptr<CMesh> mesh);
  CCamera* addCamera(std::unique_ptr<CCamera> camera);
  CLight* addLight(std::unique_ptr<CLight> light);
  CShape* addShape(std::unique_ptr<CShape> shape);
  CHelper* addHelper(std::unique_ptr<CHelper> helper);
  CWSMObject* addWSMObject(std::unique_ptr<CWSMObject> object);
  CNode* addNode(std::unique_ptr<CNode> node);

  void setRenderList(std::unique_ptr<CSceneRenderList> list) { renderList_ = std::move(list); }

 protected:
  // The preparation every renderer's init shares, after its own materials:
  // the default camera, every light and shape, every mesh (vertex buffer,
  // material check, init), the mesh order, link and the pose at time 0. 0, or
  // 1 when a light, a shape or the link fails; a mesh whose init fails stays
  // undrawn and the others still play.
  int prepare(CRenderDevice* device, MeshOrder order);

 private:
  void addDefaultCamera();
  void prepareMeshes(CRenderDevice* device);
  void reportInvalidMaterials(const CMesh& mesh) const;
  void moveTransparentMeshesLast();
  int readHeader(CStream& stream, const char* fileName);
  int readChunk(CStream& stream, int32_t id, const char* fileName);
  template <typename T>
  int readObject(CStream& stream, int (CScene::*factory)(std::unique_ptr<T>&), std::vector<std::unique_ptr<T>>& list,
                 const char* message, const char* fileName);

  int32_t headerValue_ = 0;
  bool hasHeader_ = false;
  int32_t firstSceneValue_ = 0;
  int32_t frameCount_ = 0;
  int32_t frameRate_ = 0;
  bool hasSceneValues_ = false;
  std::vector<std::unique_ptr<CMaterial>> materials_;
  std::vector<std::unique_ptr<CMesh>> meshes_;
  std::vector<std::unique_ptr<CCamera>> cameras_;
  std::vector<std::unique_ptr<CLight>> lights_;
  std::vector<std::unique_ptr<CShape>> shapes_;
  std::vector<std::unique_ptr<CHelper>> helpers_;
  std::vector<std::unique_ptr<CWSMObject>> wsmObjects_;
  std::vector<std::unique_ptr<CNode>> nodes_;
  std::unique_ptr<CSceneRenderList> renderList_;
  mutable std::unique_ptr<CSceneNames> names_;  // while a NameTables holder lives
};
