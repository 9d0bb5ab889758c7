#pragma once

#include <string>
#include <unordered_map>

class CScene;
class CMesh;
class CCamera;
class CLight;
class CShape;
class CHelper;
class CWSMObject;
class CSceneObject;

// The scene's objects by name, one table per lookup, built in one pass over
// the lists so that linking many nodes to many objects stays linear. Each
// table keeps the first object of a name in list order (targets: the
// cameras' before the lights'), compares names byte for byte, and leaves out
// objects without a name, which no lookup finds.
class CSceneNames {
 public:
  explicit CSceneNames(const CScene& scene);

  CMesh* mesh(const std::string& name) const { return Find(meshes_, name); }
  CCamera* camera(const std::string& name) const { return Find(cameras_, name); }
  CLight* light(const std::string& name) const { return Find(lights_, name); }
  CShape* shape(const std::string& name) const { return Find(shapes_, name); }
  CHelper* helper(const std::string& name) const { return Find(helpers_, name); }
  CWSMObject* wsmObject(const std::string& name) const { return Find(wsmObjects_, name); }
  CSceneObject* target(const std::string& name) const { return Find(targets_, name); }

 private:
  template <typename T>
  using Table = std::unordered_map<std::string, T*>;

  template <typename T>
  static T* Find(const Table<T>& table, const std::string& name) {
    const auto found = table.find(name);
    return found == table.end() ? nullptr : found->second;
  }

  Table<CMesh> meshes_;
  Table<CCamera> cameras_;
  Table<CLight> lights_;
  Table<CShape> shapes_;
  Table<CHelper> helpers_;
  Table<CWSMObject> wsmObjects_;
  Table<CSceneObject> targets_;
};
