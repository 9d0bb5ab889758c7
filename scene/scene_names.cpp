/*
 * Fills the name tables once from the scene's lists. They hold plain pointers to objects the scene
 * owns, so they must not be used after those objects are gone, and a later rename or addition does
 * not reach them.
 */
#include "scene/scene_names.h"

#include "scene/scene.h"

namespace {

// emplace leaves an existing entry alone: the first object of a name stays.
template <typename T, typename Table>
void Enter(Table& table, T* object) {
  // Null is passed over, so callers need not test a target first.
  if (object && object->hasName()) table.emplace(object->name(), object);
}

template <typename T, typename Table>
void EnterAll(Table& table, const std::vector<std::unique_ptr<T>>& list) {
  table.reserve(list.size());
  for (const auto& object : list) Enter(table, object.get());
}

}  // namespace

CSceneNames::CSceneNames(const CScene& scene) {
  EnterAll(meshes_, scene.meshes());
  EnterAll(cameras_, scene.cameras());
  EnterAll(lights_, scene.lights());
  EnterAll(shapes_, scene.shapes());
  EnterAll(helpers_, scene.helpers());
  EnterAll(wsmObjects_, scene.wsmObjects());
  for (const auto& camera : scene.cameras()) Enter(targets_, camera->target());
  for (const auto& light : scene.lights()) Enter(targets_, light->target());
}
