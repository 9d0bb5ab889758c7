/*
 * Finds a named mesh, material or light in a scene's JSON tree and overwrites chosen values in
 * place, so the rest of the tree keeps its values and order. FindNamed yields a pointer into the
 * tree, Member makes sure an optional member exists at its place, and Set stores the new value and
 * logs the old one beside it. An edit whose own target is held as raw bytes returns false through
 * KeptAsBytes. A light's place is stored twice, in its matrix and in the position keys of its
 * nodes, and EditLight moves both.
 */
#include "tools/tkf_text/scene_edits.h"

#include <cstdio>
#include <cstdlib>

namespace tkf {

namespace {

constexpr float kChannelScale = 255.0f;
// The matrix row whose first three values are the position; its fourth value is carried over
// unchanged.
constexpr int kTranslationRow = 3;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The object of `list` whose `group`/"name" is `name`.
Json* FindNamed(Json& tree, const char* list, const char* group, const std::string& name) {
  if (!tree.is_object() || !tree.contains(list) || !tree[list].is_array()) return nullptr;
  for (Json& item : tree[list]) {
    // An item held whole as bytes has no `group` member, so it is passed over and its name counts
    // as not found.
    if (!item.is_object() || !item.contains(group)) continue;
    const Json& g = item[group];
    if (g.is_object() && g.contains("name") && g["name"] == name) return &item;
  }
  return nullptr;
}

// Sets member `key` of `object`, adding it after member `after` when missing.
Json& Member(Json& object, const std::string& key, const std::string& after, const Json& initial) {
  // An existing member is returned as it is, and `initial` is ignored.
  if (object.contains(key)) return object[key];
  // Member order decides the order in which chunks are written, and plain insertion would append
  // at the end, so the object is rebuilt. With `after` = "object", {"object", "x"} becomes
  // {"object", "shadows", "x"}. The rebuild invalidates references taken earlier to the object's
  // members.
  Json rebuilt = Json::object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    rebuilt[it.key()] = it.value();
    if (it.key() == after) rebuilt[key] = initial;
  }
  // Without an `after` member the new one goes last.
  if (!rebuilt.contains(key)) rebuilt[key] = initial;
  object = std::move(rebuilt);
  return object[key];
}

void Set(Json& slot, const Json& value, const std::string& what, std::vector<std::string>* changes) {
  // The line is built before the assignment because it shows the old value, as in: mesh "a" casts:
  // 0 -> 1.
  changes->push_back(what + ": " + slot.dump() + " -> " + value.dump());
  slot = value;
}

// A chunk kept as raw bytes is an object with a "bytes" member and has no named fields to change.
bool Editable(const Json& value) { return value.is_object() && !value.contains("bytes"); }

Json ColourValue(const Json& old, const Rgb& c) {
  // An Rgb has no fourth component, so the old one is kept: [0, 0, 0, 1] with a red of 1 becomes
  // [1, 0, 0, 1]. A value that is not an array of four gets 0 there.
  const Json alpha = old.is_array() && old.size() == 4 ? old[3] : Json(0);
  return Json::array({FloatToJson(c.r), FloatToJson(c.g), FloatToJson(c.b), alpha});
}

bool NotFound(const char* kind, const std::string& name, std::string* error) {
  *error = std::string("the scene has no ") + kind + " named " + Quoted(name);
  return false;
}

bool KeptAsBytes(const std::string& what, std::string* error) {
  *error = what + " is kept as bytes in this file and cannot be edited";
  return false;
}

// Nodes of `type` posing `name`, anywhere in the hierarchy.
void FindNodes(Json& nodes, const std::string& name, std::vector<Json*>* found) {
  if (!nodes.is_array()) return;
  for (Json& node : nodes) {
    if (!Editable(node)) continue;
    // An enum in the text may be a name or a number, so both spellings of the light type are
    // accepted.
    const bool light = node.contains("type") && (node["type"] == "light" || node["type"] == 2);
    // The pointers lead into the tree and hold while no node is added or removed; MoveKeys changes
    // just the values of keys.
    if (light && node.contains("object") && node["object"] == name) found->push_back(&node);
    if (node.contains("children")) FindNodes(node["children"], name, found);
  }
}

// Shifts the position keys so the first one lands on `p`.
void MoveKeys(Json& node, const Point3& p, const std::string& what, std::vector<std::string>* changes) {
  // A node without readable position keys is left alone and is no error, since the light's matrix
  // has been moved by then.
  if (!node.contains("position") || !Editable(node["position"]) || !node["position"].contains("points")) return;
  Json& keys = node["position"]["points"];
  if (!keys.is_array() || keys.empty() || !keys[0].contains("value")) return;
  float first[3];
  for (int i = 0; i < 3; ++i)
    if (!JsonToFloat(keys[0]["value"][static_cast<size_t>(i)], &first[i])) return;
  // One offset serves all the keys, so the shape of the movement is kept. With a first key of
  // 1,2,3 and a target of 4,2,0 the offset is 3,0,-3, and a later key at 5,5,5 goes to 8,5,2.
  const float delta[3] = {p.x - first[0], p.y - first[1], p.z - first[2]};
  for (Json& key : keys) {
    Json value = Json::array();
    for (int i = 0; i < 3; ++i) {
      float v = 0.0f;
      JsonToFloat(key["value"][static_cast<size_t>(i)], &v);
      value.push_back(FloatToJson(v + delta[i]));
    }
    key["value"] = value;
  }
  changes->push_back(what + ": " + std::to_string(keys.size()) + " position keys moved, the first to " +
                     keys[0]["value"].dump());
}

}  // namespace

bool ParseRgb(const std::string& text, Rgb* colour) {
  if (text.size() != 7 || text[0] != '#') return false;
  char* end = nullptr;
  // The six digits are read as one number and split by shifts: "#FF8000" gives 0xFF, 0x80 and
  // 0x00, so r is 1, g is 128/255 (about 0.502) and b is 0.
  const unsigned long value = std::strtoul(text.c_str() + 1, &end, 16);
  if (*end != '\0') return false;
  colour->r = static_cast<float>((value >> 16) & 0xFF) / kChannelScale;
  colour->g = static_cast<float>((value >> 8) & 0xFF) / kChannelScale;
  colour->b = static_cast<float>(value & 0xFF) / kChannelScale;
  return true;
}

bool ParsePoint(const std::string& text, Point3* point) {
  char tail = 0;
  // The trailing %c catches leftover text: "1,2,3" converts three items, while "1,2,3x" converts
  // four and is refused. On failure `point` may already hold some of the numbers.
  return std::sscanf(text.c_str(), "%f,%f,%f%c", &point->x, &point->y, &point->z, &tail) == 3;
}

bool EditMesh(Json& tree, const std::string& name, const MeshEdit& edit, std::vector<std::string>* changes,
              std::string* error) {
  Json* mesh = FindNamed(tree, "meshes", "object", name);
  if (!mesh) return NotFound("mesh", name, error);
  const std::string what = "mesh " + Quoted(name);
  // A mesh without shadow flags gets both as 0 first, so setting one of them leaves the other at
  // 0.
  Json& shadows = Member(*mesh, "shadows", "object", Json{{"casts", 0}, {"receives", 0}});
  if (!Editable(shadows)) return KeptAsBytes(what + "'s shadow flags", error);
  if (edit.casts) Set(shadows["casts"], *edit.casts, what + " casts", changes);
  if (edit.receives) Set(shadows["receives"], *edit.receives, what + " receives", changes);
  return true;
}

bool EditMaterial(Json& tree, const std::string& name, const MaterialEdit& edit, std::vector<std::string>* changes,
                  std::string* error) {
  Json* material = FindNamed(tree, "materials", "header", name);
  if (!material) return NotFound("material", name, error);
  Json& h = (*material)["header"];
  const std::string what = "material " + Quoted(name);
  if (!Editable(h)) return KeptAsBytes(what + "'s header", error);
  // An unset option leaves its member alone, and each one that is set adds its own line to
  // `changes`.
  if (edit.twoSided) Set(h["two-sided"], *edit.twoSided, what + " two-sided", changes);
  if (edit.wireframe) Set(h["wireframe"], *edit.wireframe, what + " wireframe", changes);
  if (edit.ambient) Set(h["ambient"], ColourValue(h["ambient"], *edit.ambient), what + " ambient", changes);
  if (edit.diffuse) Set(h["diffuse"], ColourValue(h["diffuse"], *edit.diffuse), what + " diffuse", changes);
  if (edit.specular) Set(h["specular"], ColourValue(h["specular"], *edit.specular), what + " specular", changes);
  if (edit.shininess) Set(h["shininess"], FloatToJson(*edit.shininess), what + " shininess", changes);
  if (edit.transparency) Set(h["transparency"], FloatToJson(*edit.transparency), what + " transparency", changes);
  return true;
}

bool EditLight(Json& tree, const std::string& name, const LightEdit& edit, std::vector<std::string>* changes,
               std::string* error) {
  Json* light = FindNamed(tree, "lights", "object", name);
  if (!light) return NotFound("light", name, error);
  const std::string what = "light " + Quoted(name);
  if (edit.density) {
    Json& intensity = Member(*light, "intensity", "colour", 0);
    // An intensity is a plain number, so an object here can just be the raw bytes form.
    if (intensity.is_object()) return KeptAsBytes(what + "'s intensity", error);
    Set(intensity, FloatToJson(*edit.density), what + " intensity", changes);
  }
  if (edit.colour) {
    Json& colour = Member(*light, "colour", "type", Json::array({0, 0, 0, 0}));
    if (colour.is_object()) return KeptAsBytes(what + "'s colour", error);
    Set(colour, ColourValue(colour, *edit.colour), what + " colour", changes);
  }
  if (edit.position) {
    // Taken after the intensity and colour steps, because Member may rebuild the light and would
    // leave an earlier reference dangling. `light` itself stays valid, since the rebuild replaces
    // the content of that element and not the element.
    Json& object = (*light)["object"];
    if (!Editable(object) || !object.contains("transform") || !Editable(object["transform"]))
      return KeptAsBytes(what + "'s matrix", error);
    Json& row = object["transform"]["matrix"][kTranslationRow];
    const Point3& p = *edit.position;
    Set(row, Json::array({FloatToJson(p.x), FloatToJson(p.y), FloatToJson(p.z), row[3]}), what + " matrix row 3",
        changes);
    std::vector<Json*> nodes;
    if (tree.contains("nodes")) FindNodes(tree["nodes"], name, &nodes);
    // More than one node may pose the same light; each is shifted by its own offset, so each one's
    // first key lands on `p`.
    for (Json* node : nodes) MoveKeys(*node, p, what, changes);
  }
  return true;
}

}  // namespace tkf
