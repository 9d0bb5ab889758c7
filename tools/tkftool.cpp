// tkftool: reads, checks and rewrites TKF scene files.
//
//   tkftool dump FILE.tkf      the scene as readable text
//   tkftool check FILE.tkf     loads and initialises it as the player does, lists every problem
//   tkftool resave IN OUT      loads and writes it back (faces as one block)
//   tkftool import MODEL -o F  converts a model that assimp reads, with its textures (options: --help)
//   tkftool decompile F.tkf -o F.json   the scene as editable text (tkf_text/)
//   tkftool compile F.json -o F.tkf     the text back to the very same bytes
//   tkftool set F.tkf --light NAME --density D ...   small edits, every other byte kept
//   tkftool preview F.tkf -o sheet.png  labelled views of the scene as the player draws it
//
// Exit status 0 on success, 1 when the input has problems, 2 for usage errors.

#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/archive_stream.h"
#include "core/error_log.h"
#include "core/message_box.h"
#include "maths/float_controller.h"
#include "scene/modifier_deform.h"
#include "scene/modifier_explode.h"
#include "scene/modifier_skin.h"
#include "scene/modifier_wave.h"
#include "scene/null_scene.h"
#include "scene/tree_walk.h"
#include "tools/file_replace.h"
#include "tools/tkf_import/model_import.h"
#include "tools/tkf_preview/preview_sheet.h"
#include "tools/tkf_text/scene_edits.h"
#include "tools/tkf_text/tkf_text.h"

namespace {

// Message boxes shown while loading and initialising, kept in order.
std::vector<std::string>& Boxes() {
  // Built on the first call and kept until the process ends. CollectBox fills it and Check reads
  // it after the scene is done; nothing empties it, which suits a tool that checks one file a run.
  static std::vector<std::string> boxes;
  return boxes;
}

// The sink is a plain function and carries no state, so the text goes to the list behind Boxes().
// The first argument is dropped, and an icon other than Error is filed as a warning.
void CollectBox(const char*, const char* text, MessageBoxIcon icon) {
  Boxes().push_back(std::string(icon == MessageBoxIcon::Error ? "error box: " : "warning box: ") + text);
}

// Returns literals, so the pointer stays valid for good. The number comes from the scene, and one
// that is not listed here still gets a printable name.
const char* ObjectTypeName(int32_t type) {
  switch (type) {
    case kNodeMesh:
      return "mesh";
    case kNodeCamera:
      return "camera";
    case kNodeLight:
      return "light";
    case kNodeShape:
      return "shape";
    case kNodeHelper:
      return "helper";
    case kNodeCameraTarget:
      return "camera target";
    case kNodeLightTarget:
      return "light target";
    case kNodeWSMObject:
      return "WSM object";
    default:
      return "unknown type";
  }
}

// A missing controller reads "none", one of type TCB with five keys reads "TCB (5 keys)", and a
// type other than TCB is told as "sampled".
std::string TrackText(const CController* controller) {
  if (!controller) return "none";
  std::string kind = controller->Type() == kControllerTCB ? "TCB" : "sampled";
  int keys = controller->KeyCount();
  // A rotation driven by floats has its keys in the controller it wraps, so kind and key count are
  // taken again from there. A wrapper with nothing inside counts 0 keys.
  if (const auto* wrapper = dynamic_cast<const CFloatRotationController*>(controller)) {
    kind = "float-driven " + std::string(wrapper->Type() == kControllerTCB ? "TCB" : "sampled");
    keys = wrapper->Inner() ? wrapper->Inner()->KeyCount() : 0;
  }
  return kind + " (" + std::to_string(keys) + " keys)";
}

// The quotes keep an empty name visible in the output, as a pair of quotes with nothing between.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Tells an object without a name from one whose name is empty: the first prints (no name), the
// second an empty pair of quotes.
std::string NameOf(const CSceneObject& object) { return object.hasName() ? Quoted(object.name()) : "(no name)"; }

// %g keeps six significant digits, so 0.5 stays 0.5 and 1234567 becomes 1.23457e+06. That is meant
// for reading; the text would not give back the exact float.
std::string NumberText(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%g", value);
  return buffer;
}

// Four %g numbers of at most 12 characters each, with brackets and separators, come to 56
// characters, well within the buffer.
std::string ColourText(const CColour4& c) {
  char buffer[96];
  std::snprintf(buffer, sizeof(buffer), "(%g, %g, %g, %g)", c.r, c.g, c.b, c.a);
  return buffer;
}

// ChildrenOf and SubMapsOf tell WalkTree where the next level of a tree is. They return references
// because a vector of unique_ptr cannot be copied.
const std::vector<std::unique_ptr<CNode>>& ChildrenOf(const CNode& node) { return node.children(); }
const std::vector<std::unique_ptr<CMaterialMap>>& SubMapsOf(const CMaterialMap& map) { return map.subMaps(); }

// Deeper levels are indented as this one and say their depth: a file may
// nest 100,000 levels, and full indentation would print gigabytes.
constexpr size_t kMaxIndentedDepth = 32;

// Two spaces a level past `base`, at most kMaxIndentedDepth levels.
std::string Indent(size_t depth, size_t base) {
  // Depth 3 with base 2 gives 8 spaces. Depth 40 with base 2 stops at 2 * 32 + 2 = 66 spaces and
  // adds "[depth 40] ". Depth 32 itself still goes without the tag.
  std::string indent(2 * std::min(depth, kMaxIndentedDepth) + base, ' ');
  if (depth > kMaxIndentedDepth) indent += "[depth " + std::to_string(depth) + "] ";
  return indent;
}

// Every node of the tree, indented by its depth (the walk does not recurse).
void DumpNode(const CNode& root) {
  WalkTree(root, ChildrenOf, [](const CNode& node, size_t depth) {
    const std::string indent = Indent(depth, 2);
    // The two lines of a node share one indent, so a deep node shows its depth tag on both. Dump
    // calls link() before it comes here, and a node still without an object is marked as
    // unresolved.
    std::cout << indent << (node.hasObjectName() ? Quoted(node.objectName()) : "(no object name)") << "  "
              << ObjectTypeName(node.objectType()) << (node.object() ? "" : "  [unresolved]") << "\n"
              << indent << "  position " << TrackText(node.positionController()) << ", rotation "
              << TrackText(node.rotationController()) << ", scale " << TrackText(node.scaleController()) << "\n";
  });
}

// The base of 4 sets a material's top maps two spaces deeper than the material's own line;
// sub-maps follow two spaces a level.
void DumpMap(const CMaterialMap& root) {
  WalkTree(root, SubMapsOf, [](const CMaterialMap& map, size_t depth) {
    const std::string indent = Indent(depth, 4);
    std::cout << indent << "map kind " << map.kind() << "  " << Quoted(map.fileName());
    if (map.hasSecondFile()) std::cout << " and " << Quoted(map.secondFileName());
    std::cout << "  offsets (" << map.offset(0) << ", " << map.offset(1) << ")";
    // One animated offset is enough to print both tracks, so the reader can tell which axis moves:
    // "animated: TCB (3 keys), none" moves the first alone.
    if (map.offsetController(0) || map.offsetController(1)) {
      std::cout << " animated: " << TrackText(map.offsetController(0)) << ", " << TrackText(map.offsetController(1));
    }
    std::cout << "\n";
  });
}

void DumpMaterials(const CScene& scene) {
  std::cout << "materials: " << scene.materials().size() << "\n";
  // The index in brackets is the number that faces refer to, so it can be matched with the
  // "materials used" list of DumpMeshes.
  for (size_t i = 0; i < scene.materials().size(); ++i) {
    const CMaterial& m = *scene.materials()[i];
    const MaterialHeader& h = m.header();
    // int{} makes the stream print the flags as numbers; a field one byte wide would otherwise
    // come out as a character.
    std::cout << "  [" << i << "] " << Quoted(h.name) << "  diffuse " << ColourText(h.diffuse) << " ambient "
              << ColourText(h.ambient) << " specular " << ColourText(h.specular) << "\n"
              << "      shininess " << h.shininess << ", transparency " << h.transparency << " (kind "
              << h.transparencyKind << "), two-sided " << int{h.twoSided} << ", wireframe " << int{h.wireframe} << "\n";
    // The shading block is optional, and its pointer is null when the material has none.
    if (m.shading()) {
      std::cout << "      shading block: filter " << m.shading()->filter << ", perspective " << m.shading()->perspective
                << ", shading " << m.shading()->shading << "\n";
    } else {
      std::cout << "      no shading block\n";
    }
    for (const auto& map : m.maps()) DumpMap(*map);
  }
}

// One parameter: its file constant and, when it has one, its track.
std::string ParameterText(const CModifierParameter& p) {
  // The constant is printed even when a track exists. The name is turned into a std::string first,
  // because adding two character pointers would not compile.
  std::string text = std::string(p.name) + " " + NumberText(p.constant);
  if (p.controller) text += ", track " + TrackText(p.controller.get());
  return text;
}

void DumpParameters(const CModifier& modifier, const std::string& indent) {
  // Expects parameter(i) to be non-null for each index below parameterCount(), as the result is
  // dereferenced unchecked.
  for (int i = 0; i < modifier.parameterCount(); ++i) {
    std::cout << indent << ParameterText(*modifier.parameter(i)) << "\n";
  }
}

// The animated deformation frame; only the tracks the file holds are named.
void DumpFrame(const CModifier& modifier, const std::string& indent) {
  std::cout << indent << "frame:";
  const std::pair<const char*, const CController*> tracks[] = {{"centre", modifier.centreController()},
                                                               {"position", modifier.positionController()},
                                                               {"rotation", modifier.rotationController()},
                                                               {"scale", modifier.scaleController()}};
  // Remembers whether a track has been printed. It picks the separator, a space before the first
  // and a comma before later ones, and after the loop decides whether "no tracks" is needed.
  bool any = false;
  for (const auto& [name, controller] : tracks) {
    if (!controller) continue;
    std::cout << (any ? ", " : " ") << name << " " << TrackText(controller);
    any = true;
  }
  std::cout << (any ? "" : " no tracks") << "\n";
}

// Bones with how many weights use each, and how many vertices carry how many weights.
void DumpSkin(const CModifierSkin& skin, const std::string& indent) {
  // One pass over the weights fills all the totals. Vertices with 1, 2 and 2 weights give 5
  // weights in all and the line "1:1 2:2", that is one vertex with one weight and two vertices
  // with two.
  std::vector<int> usesPerBone(static_cast<size_t>(skin.boneCount()), 0);
  // An ordered map, so the counts print from the smallest up, and a count that no vertex has is
  // left out.
  std::map<int, int> verticesByWeightCount;
  int weights = 0, missingBoneWeights = 0;
  for (int v = 0; v < skin.vertexCount(); ++v) {
    const int count = skin.weightCount(v);
    ++verticesByWeightCount[count];
    weights += count;
    for (int k = 0; k < count; ++k) {
      const int32_t bone = skin.weight(v, k).bone;
      // A weight may name a bone outside the list. The range is tested before the number is used
      // as an index, and such weights are counted apart, so the uses per bone and this count add
      // up to all weights.
      if (bone >= 0 && bone < skin.boneCount())
        ++usesPerBone[static_cast<size_t>(bone)];
      else
        ++missingBoneWeights;
    }
  }
  std::cout << indent << "bones: " << skin.boneCount() << "\n";
  for (int b = 0; b < skin.boneCount(); ++b) {
    std::cout << indent << "  " << Quoted(skin.bone(b).name) << "  weights " << usesPerBone[static_cast<size_t>(b)]
              << "\n";
  }
  std::cout << indent << "weighted vertices " << skin.vertexCount() << ", weights " << weights
            << ", to bones not in the list " << missingBoneWeights << "\n"
            << indent << "vertices by weight count:";
  for (const auto& [count, vertices] : verticesByWeightCount) std::cout << " " << count << ":" << vertices;
  std::cout << "\n";
}

// Prints the heading that all kinds share, then the details that fit the kind, found by
// dynamic_cast from the base class.
void DumpModifier(const CModifier& modifier, size_t index) {
  const std::string indent(10, ' ');
  std::cout << "        [" << index << "] " << modifier.kindName() << " (type " << modifier.type() << ")";
  if (const auto* deform = dynamic_cast<const CDeformModifier*>(&modifier)) {
    // The wave is itself a deform modifier but is described by its code, so it has to be told
    // apart before the axis is printed for the other deform kinds.
    if (dynamic_cast<const CModifierWave*>(deform))
      std::cout << "  code " << deform->code();
    else
      std::cout << "  axis " << deform->axis();
  }
  std::cout << "\n";
  // A skin is described by its bones and weights, and the early return leaves out the frame and
  // parameter lines that the other kinds get.
  if (const auto* skin = dynamic_cast<const CModifierSkin*>(&modifier)) {
    DumpSkin(*skin, indent);
    return;
  }
  DumpFrame(modifier, indent);
  DumpParameters(modifier, indent);
}

// Belongs to a WSM object, not to a mesh's modifier list, so DumpObjects calls it directly. The
// parameters are printed by the same helper as for mesh modifiers.
void DumpExplosion(const CModifierExplode& explosion) {
  const std::string indent(6, ' ');
  std::cout << indent << "seed " << explosion.seed() << ", falloff " << (explosion.falloffEnabled() ? "on" : "off")
            << ", kept values " << NumberText(explosion.keptValue(0)) << ", " << NumberText(explosion.keptValue(1))
            << "\n";
  DumpParameters(explosion, indent);
}

// The scene is not const here because building a vertex buffer changes the mesh.
void DumpMeshes(CScene& scene) {
  std::cout << "meshes: " << scene.meshes().size() << "\n";
  for (const auto& mesh : scene.meshes()) {
    // Has to come before the counts are printed: the number of vertices after welding is a result
    // of this build.
    mesh->buildVertexBuffer();
    // A set lists each material number once and in rising order: faces with 2, 0, 2 print "0 2".
    // Numbers outside the material list are printed as they stand.
    std::set<int32_t> used;
    for (const MeshFace& face : mesh->fileFaces()) used.insert(face.material);
    // texCoords() is a flat array with two numbers a coordinate, hence the division: 48 numbers
    // are 24 coordinates.
    std::cout << "  " << NameOf(*mesh) << "  format " << mesh->vertexFormat() << " (" << mesh->vertexSize()
              << " bytes)\n"
              << "      positions " << mesh->filePositions().size() << ", faces " << mesh->fileFaceCount()
              << ", vertices after welding " << mesh->vertexCount() << ", texture coordinates "
              << mesh->texCoords().size() / 2 << ", colours " << mesh->colours().size() << "\n"
              << "      materials used:";
    for (int32_t m : used) std::cout << " " << m;
    std::cout << "\n      modifiers: " << mesh->modifiers().size() << "\n";
    for (size_t i = 0; i < mesh->modifiers().size(); ++i) DumpModifier(*mesh->modifiers()[i], i);
    std::cout << "      space warps:";
    for (const WSMBinding& binding : mesh->wsmBindings()) std::cout << " " << Quoted(binding.name);
    std::cout << "\n      shadows: casts " << int{mesh->castsShadow()} << ", receives " << int{mesh->receivesShadow()}
              << "\n";
  }
}

// Like ColourText, prints six significant digits a number; three of them fit the buffer with room
// to spare.
std::string PointText(const CVector3& p) {
  char buffer[96];
  std::snprintf(buffer, sizeof(buffer), "(%g, %g, %g)", p.x, p.y, p.z);
  return buffer;
}

// Where an object stands at the scene's first frame, and where its target does.
std::string PlaceText(const CSceneObject& object, const CSceneObject* target) {
  // Reads the positions as they are now, so the nodes must have been evaluated before; Dump does
  // that for time 0.
  std::string text = "at " + PointText(object.position());
  // An object without a target gets the first half of the text alone.
  if (target) text += ", looking at " + NameOf(*target) + " " + PointText(target->position());
  return text;
}

std::string ConeText(const float* cone) {
  // 180 divided by pi.
  constexpr float kDegreesPerRadian = 57.29578f;
  char buffer[128];
  std::snprintf(buffer, sizeof(buffer), "cone %g, %g rad (%.1f, %.1f degrees)", cone[0], cone[1],
                cone[0] * kDegreesPerRadian, cone[1] * kDegreesPerRadian);
  return buffer;
}

// Needs the scene linked and posed: the targets and the places printed here are what Dump set up
// before the call.
void DumpObjects(const CScene& scene) {
  std::cout << "cameras: " << scene.cameras().size() << "\n";
  for (const auto& camera : scene.cameras()) {
    std::cout << "  " << NameOf(*camera) << "  field of view " << camera->fieldOfView() << " rad, target "
              << (camera->target() ? NameOf(*camera->target()) : "none") << "\n"
              << "      " << PlaceText(*camera, camera->target()) << "\n";
  }
  std::cout << "lights: " << scene.lights().size() << "\n";
  for (const auto& light : scene.lights()) {
    std::cout << "  " << NameOf(*light) << "  type " << light->lightType() << ", colour " << ColourText(light->colour())
              << ", intensity " << light->intensity() << ", range flag " << int{light->rangeFlag()} << " ("
              << light->range()[0] << ", " << light->range()[1] << "), target "
              << (light->target() ? NameOf(*light->target()) : "none") << "\n"
              << "      " << PlaceText(*light, light->target()) << ", " << ConeText(light->cone()) << "\n";
  }
  std::cout << "shapes: " << scene.shapes().size() << "\n";
  for (const auto& shape : scene.shapes()) {
    std::cout << "  " << NameOf(*shape) << "  lines " << shape->lineCount() << ", points:";
    // One number for each line of the shape, so a shape with two lines of 4 and 7 points prints
    // "points: 4 7".
    for (const auto& line : shape->lines()) std::cout << " " << line->points().size();
    std::cout << "\n";
  }
  std::cout << "helpers: " << scene.helpers().size() << "\n";
  for (const auto& helper : scene.helpers()) std::cout << "  " << NameOf(*helper) << "\n";
  std::cout << "WSM objects: " << scene.wsmObjects().size() << "\n";
  for (const auto& object : scene.wsmObjects()) {
    std::cout << "  " << NameOf(*object) << (object->modifier() ? "  explosion" : "  no modifier") << "\n";
    // A WSM object may come without a modifier; then the line above has said so and there are no
    // details to print.
    if (object->modifier()) DumpExplosion(*object->modifier());
  }
}

// The entries go to the error stream, which keeps standard output free for the dump itself. Check
// reads the same log but puts the file's name before each entry.
void PrintLog() {
  for (const CErrorEntry& entry : TKError::Instance()->Entries()) std::cerr << entry.Message() << "\n";
}

int Dump(const std::string& path) {
  CNullScene scene;
  // A result other than 0 means that loading failed, and the reasons are then in the error log.
  if (scene.load(path.c_str()) != 0) {
    PrintLog();
    return 1;
  }
  // Ties the nodes to their objects. It must come before evaluate(), which could not move the
  // cameras, lights and targets of nodes that are not tied yet.
  scene.link();
  // Posed at the first frame, for the places of cameras and lights.
  for (const auto& node : scene.nodes()) node->evaluate(0.0f);
  std::cout << "file " << path << "\n"
            << "header value " << scene.headerValue() << (scene.hasHeader() ? "" : " (no header chunk)") << "\n"
            << "scene values " << scene.firstSceneValue() << ", frames " << scene.frameCount() << ", rate "
            << scene.frameRate() << " fps\n";
  DumpMaterials(scene);
  DumpMeshes(scene);
  DumpObjects(scene);
  // The number counts the roots alone, while DumpNode prints each root with everything below it.
  std::cout << "nodes: " << scene.nodes().size() << " roots\n";
  for (const auto& node : scene.nodes()) DumpNode(*node);
  return 0;
}

// Appends to the caller's list, so the findings of all roots end up in one list in the order of
// the walk.
void CheckNodes(const CNode& root, std::vector<std::string>& problems) {
  WalkTree(root, ChildrenOf, [&](const CNode& node, size_t) {
    if (!node.object()) {
      problems.push_back("node " + (node.hasObjectName() ? Quoted(node.objectName()) : std::string("(no name)")) +
                         " (" + ObjectTypeName(node.objectType()) + ") poses no object");
    }
    // One message covers the node even when two or three of its controllers are missing.
    if (!node.positionController() || !node.rotationController() || !node.scaleController()) {
      problems.push_back("node " + Quoted(node.objectName()) + " lacks a controller (a constant one is used)");
    }
  });
}

// Opens the texture through the resource layer instead of testing for a plain file, so a name
// counts as found wherever OpenResourceStream can find it.
bool TextureFound(const std::string& name) {
  if (name.empty()) return false;
  std::unique_ptr<CStream> stream = OpenResourceStream(name.c_str());
  // A stream may be null or have no bytes; both count as not found.
  return stream && stream->Length() > 0;
}

// Looks at the map and all its sub-maps. The name of the material is passed in because a map
// reached by the walk does not tell which material it belongs to.
void CheckMap(const CMaterialMap& root, const std::string& material, std::vector<std::string>& problems) {
  WalkTree(root, SubMapsOf, [&](const CMaterialMap& map, size_t) {
    if (!TextureFound(map.fileName())) {
      problems.push_back("material " + Quoted(material) + ": texture " + Quoted(map.fileName()) + " not found");
    }
    if (map.hasSecondFile() && !TextureFound(map.secondFileName())) {
      problems.push_back("material " + Quoted(material) + ": texture " + Quoted(map.secondFileName()) + " not found");
    }
  });
}

// The player loads a map's file when its file flag says so, named or not.
void CheckFileFlag(const CMaterialMap& map, const std::string& material, std::vector<std::string>& problems) {
  // Flag and name agree when both are there or both are missing. Past this line just two cases are
  // left, a flag without a name and a name without a flag, and the two branches below report one
  // each.
  if (map.hasFile() == !map.fileName().empty()) return;
  const std::string where = "material " + Quoted(material) + ": map kind " + std::to_string(map.kind());
  if (map.hasFile()) {
    problems.push_back(where + " has its file flag set and no file name: the player tries to load a nameless file");
  } else {
    problems.push_back(where + " names " + Quoted(map.fileName()) +
                       " with its file flag clear: the player does not load it");
  }
}

// The player's frame: 2:1, clipped at this depth.
constexpr float kFrameAspect = 2.0f;
constexpr float kNearPlane = 2.0f;

// Whether any face of a shown mesh has a corner inside the first camera's
// view as the scene stands at its first frame.
bool AnyFaceInView(CScene& scene) {
  // Without a camera there is no view to test, and NothingShows reports that no face is in front
  // of the camera.
  if (scene.cameras().empty()) return false;
  CCamera& camera = *scene.cameras()[0];
  // Brings the view matrix up to date with the camera's present place; it has to run before
  // viewMatrix() is read in the loop.
  camera.computeView();
  // The field of view is the full horizontal angle in radians. At 1.5708 the tangent of its half
  // is 1, so at depth 10 a corner is in view up to 10 to each side and, with the 2:1 frame, up to
  // 5 above and below.
  const float tanHalf = std::tan(camera.fieldOfView() * 0.5f);
  for (const auto& mesh : scene.meshes()) {
    if (!mesh->visible()) continue;
    for (const MeshFace& face : mesh->fileFaces()) {
      for (uint16_t index : face.index) {
        // A corner that points past the position list has no place to test, and reading it would
        // run out of the array.
        if (index >= mesh->filePositions().size()) continue;
        // Two steps, from the mesh's own space to the world and from there to the camera, where z
        // is the depth in front of it.
        const CVector3 world = TransformPoint(mesh->filePositions()[index], mesh->worldMatrix());
        const CVector3 v = TransformPoint(world, camera.viewMatrix());
        // The depth test comes first and also keeps v.z positive, so the two limits after it are
        // those of a pyramid opening in front of the camera. One corner that passes settles the
        // answer for the whole scene.
        if (v.z >= kNearPlane && std::fabs(v.x) <= v.z * tanHalf && std::fabs(v.y) <= v.z * tanHalf / kFrameAspect) {
          return true;
        }
      }
    }
  }
  return false;
}

// What keeps every face of a scene that loads from showing.
std::string NothingShows(CScene& scene) {
  // The two flags are gathered over all meshes before anything is decided, since one opaque face
  // in one mesh is enough to rule out the transparency reason.
  bool anyShown = false, anyOpaque = false;
  for (const auto& mesh : scene.meshes()) {
    // A hidden mesh and one without faces add nothing, so neither its materials nor its faces are
    // looked at.
    if (!mesh->visible() || mesh->fileFaceCount() == 0) continue;
    anyShown = true;
    for (const MeshFace& face : mesh->fileFaces()) {
      // A material number may be negative or past the end of the list. Such a face counts as
      // opaque, and the test below stops at !known, before the number is used as an index.
      const bool known = face.material >= 0 && static_cast<size_t>(face.material) < scene.materials().size();
      if (!known || scene.materials()[static_cast<size_t>(face.material)]->header().transparency < 1.0f) {
        anyOpaque = true;
      }
    }
  }
  // The reasons are tried from the most basic on and the first that holds is returned. Each later
  // one makes sense only when the earlier ones do not hold: faces must exist before their
  // materials matter, and be opaque before the view matters.
  if (!anyShown) return "nothing can show: the scene has no mesh with faces that is drawn";
  if (!anyOpaque) return "nothing can show: every material of the faces is fully transparent";
  if (!AnyFaceInView(scene)) return "nothing can show: no face is in front of the camera at the first frame";
  // An empty text means that none of the reasons holds; Check adds a problem only for a text that
  // is not empty.
  return std::string();
}

int Check(const std::string& path) {
  // Set before the scene is loaded, so that boxes raised while loading are collected as well. The
  // previous sink is put back once the checks are through.
  const MessageBoxSink previous = SetMessageBoxSink(&CollectBox);
  CNullScene scene;
  std::vector<std::string> errors, problems;
  if (scene.load(path.c_str()) != 0) {
    // After a failed load the log says why. Nothing further is looked at, because the scene may be
    // filled in part only.
    for (const CErrorEntry& entry : TKError::Instance()->Entries()) errors.push_back(entry.Message());
  } else if (!scene.hasHeader()) {
    // The player takes any chunk file for an empty scene; a file without the
    // TKF header is none (a text file, a picture, a model not imported yet).
    errors.push_back("no TKF scene: the file has no TKF header");
  } else {
    // A failed initialisation is noted and the checks go on, so that one run lists as much as it
    // can find.
    if (scene.init(nullptr) != 0) errors.push_back("the scene's initialisation fails");
    for (const auto& node : scene.nodes()) CheckNodes(*node, problems);
    for (const auto& material : scene.materials()) {
      // Both checks get the material's top maps; CheckMap goes on into the sub-maps by itself.
      for (const auto& map : material->maps()) {
        CheckFileFlag(*map, material->name(), problems);
        CheckMap(*map, material->name(), problems);
      }
    }
    // Runs after init(), since it reads each mesh's visibility and world matrix and the camera's
    // place.
    if (const std::string nothing = NothingShows(scene); !nothing.empty()) problems.push_back(nothing);
  }
  SetMessageBoxSink(previous);
  // Errors first, then message boxes, then problems, each line led by the file's path so that the
  // output of several runs can be told apart.
  for (const std::string& e : errors) std::cout << path << ": error: " << e << "\n";
  for (const std::string& box : Boxes()) std::cout << path << ": " << box << "\n";
  for (const std::string& p : problems) std::cout << path << ": problem: " << p << "\n";
  // The closing words depend on the errors alone. With errors, a scene that has its header reads
  // "the player fails" and one without it "not a TKF scene".
  std::cout << path << ": " << errors.size() << " errors, " << Boxes().size() << " message boxes, " << problems.size()
            << " problems; "
            << (errors.empty()      ? "the player loads it"
                : scene.hasHeader() ? "the player fails"
                                    : "not a TKF scene")
            << "\n";
  // Message boxes and problems are listed and counted but do not change the exit status; errors
  // do.
  return errors.empty() ? 0 : 1;
}

int Resave(const std::string& input, const std::string& output) {
  CNullScene scene;
  if (scene.load(input.c_str()) != 0) {
    PrintLog();
    return 1;
  }
  // Written next to the output, so that the rename stays within one file system and replaces the
  // old file in one step.
  const std::string temp = output + ".tmp";
  // The rename is tried only when the save went well. Whichever of the two fails, the temporary
  // file is removed and an existing output stays as it was.
  if (scene.saveFile(temp.c_str()) != 0 || std::rename(temp.c_str(), output.c_str()) != 0) {
    std::remove(temp.c_str());
    std::cerr << "tkftool: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

// The scene is written beside its final name and renamed when whole.
int ImportHere(const std::string& model, const std::string& output, const std::string& partial,
               const ImportOptions& options) {
  // Runs in the child process as a rule and in the tool itself when no child could be made, so it
  // returns an exit status and does not end the process.
  ImportReport report;
  std::string error;
  if (ImportModel(model, partial, options, report, &error) != 0) {
    // A failed import may have written part of the scene; the partial file must not stay behind.
    std::remove(partial.c_str());
    std::cerr << "tkftool: " << error << "\n";
    return 1;
  }
  if (std::rename(partial.c_str(), output.c_str()) != 0) {
    std::remove(partial.c_str());
    std::cerr << "tkftool: cannot write " << output << "\n";
    return 1;
  }
  // Told after the rename, when the file really stands under its final name.
  std::cout << "wrote " << output << "\n";
  report.print(std::cout);
  return 0;
}

// Replaces what the vector held. An empty file is no failure: it gives true and an empty vector,
// and the caller's parser has to judge it.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  // Binary mode hands over the bytes unchanged, which the exact round trip between scene and text
  // depends on.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Decompile(const std::string& input, const std::string& output) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(input, &bytes)) {
    std::cerr << "tkftool: cannot read " << input << "\n";
    return 1;
  }
  std::string text, error;
  std::vector<std::string> warnings;
  // The tkf:: is needed: the plain name would find this tool's own function, which takes two
  // paths.
  if (!tkf::Decompile(bytes, &text, &error, &warnings)) {
    std::cerr << input << ": " << error << "\n";
    return 1;
  }
  // Warnings do not stop the run. The text is still written and the exit status stays 0.
  for (const std::string& w : warnings) std::cerr << input << ": warning: " << w << "\n";
  // Reached only with complete text, so a scene that cannot be decoded leaves an existing output
  // untouched.
  if (!ReplaceFile(output, text.data(), text.size())) {
    std::cerr << "tkftool: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

int Compile(const std::string& input, const std::string& output) {
  std::vector<uint8_t> text;
  if (!ReadWholeFile(input, &text)) {
    std::cerr << "tkftool: cannot read " << input << "\n";
    return 1;
  }
  std::vector<uint8_t> bytes;
  std::vector<std::string> problems;
  // The input's name goes along because each problem already starts with it and a line number;
  // that is why the loop below prints the problems without a prefix.
  if (!tkf::Compile(std::string(text.begin(), text.end()), input, &bytes, &problems)) {
    for (const std::string& p : problems) std::cerr << p << "\n";
    return 1;
  }
  // The output is touched only after the whole text has compiled.
  if (!ReplaceFile(output, bytes.data(), bytes.size())) {
    std::cerr << "tkftool: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

// What `tkftool set` was asked to change.
struct SetRequest {
  // An empty name means that nothing of that kind is edited; the matching edit below is then not
  // looked at.
  std::string mesh, material, light;
  tkf::MeshEdit meshEdit;
  tkf::MaterialEdit materialEdit;
  tkf::LightEdit lightEdit;
};

int Set(const std::string& input, const std::string& output, const SetRequest& request) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(input, &bytes)) {
    std::cerr << "tkftool: cannot read " << input << "\n";
    return 1;
  }
  tkf::Json tree;
  std::string error;
  std::vector<std::string> warnings, changes;
  // Each step runs only while ok holds, so the first failure skips the rest and leaves its own
  // message in error. One call may edit a mesh, a material and a light together.
  bool ok = tkf::DecodeScene(bytes, &tree, &error, &warnings);
  if (ok && !request.mesh.empty()) ok = tkf::EditMesh(tree, request.mesh, request.meshEdit, &changes, &error);
  if (ok && !request.material.empty())
    ok = tkf::EditMaterial(tree, request.material, request.materialEdit, &changes, &error);
  if (ok && !request.light.empty()) ok = tkf::EditLight(tree, request.light, request.lightEdit, &changes, &error);
  if (!ok) {
    std::cerr << input << ": " << error << "\n";
    return 1;
  }
  std::vector<tkf::EncodeProblem> problems;
  // Encodes into the vector that held the input; the tree is all that is needed by now. On a
  // problem the function returns before any file is touched, so either all edits reach the file or
  // none.
  if (!tkf::EncodeScene(tree, &bytes, &problems)) {
    for (const tkf::EncodeProblem& p : problems) std::cerr << input << ": " << p.path << ": " << p.message << "\n";
    return 1;
  }
  // Without -o the input itself is replaced.
  const std::string target = output.empty() ? input : output;
  if (!ReplaceFile(target, bytes.data(), bytes.size())) {
    std::cerr << "tkftool: cannot write " << target << "\n";
    return 1;
  }
  // Printed after the write, so the listed changes are those that the file now holds.
  for (const std::string& change : changes) std::cout << change << "\n";
  return 0;
}

// --diffuse #RRGGBB and the like.
std::function<std::string(const std::string&)> RgbCheck() {
  // A CLI11 validator answers with an empty string for good input and with the error message
  // otherwise. The colour parsed here is thrown away; the option's own callback parses it again.
  return [](const std::string& text) {
    tkf::Rgb colour;
    return tkf::ParseRgb(text, &colour) ? std::string() : "expected a colour #RRGGBB, not " + text;
  };
}

void AddRgbOption(CLI::App* command, const char* name, std::optional<tkf::Rgb>* target, const char* help) {
  // The target is set only when the option is given, so an empty optional means that the colour
  // stays as it is. The pointer is kept until parsing, so what it points to must live that long.
  command
      ->add_option_function<std::string>(
          name,
          [target](const std::string& text) {
            // The result of ParseRgb needs no test here: CLI11 runs the check below before this
            // callback, so the text is known to parse.
            tkf::Rgb colour{};
            tkf::ParseRgb(text, &colour);
            *target = colour;
          },
          help)
      ->check(CLI::Validator(RgbCheck(), "#RRGGBB"));
}

// The options keep references into r and write to them while parsing, so the request must outlive
// app.parse(); main holds it beside the app.
void AddSetOptions(CLI::App* set, SetRequest& r) {
  const auto flag = CLI::IsMember({0, 1});
  // needs() looks up the other option by name at once and throws when it does not exist yet. So
  // --mesh, --material and --light each have to be added before the options that need them.
  set->add_option("--mesh", r.mesh, "the mesh to edit");
  set->add_option("--cast", r.meshEdit.casts, "the mesh casts shadows (0 or 1)")->check(flag)->needs("--mesh");
  set->add_option("--receive", r.meshEdit.receives, "the mesh receives shadows (0 or 1)")->check(flag)->needs("--mesh");
  set->add_option("--material", r.material, "the material to edit");
  set->add_option("--two-sided", r.materialEdit.twoSided, "draw both sides (0 or 1)")->check(flag)->needs("--material");
  set->add_option("--wireframe", r.materialEdit.wireframe, "wireframe flag (0 or 1)")->check(flag)->needs("--material");
  AddRgbOption(set, "--ambient", &r.materialEdit.ambient, "ambient colour #RRGGBB");
  AddRgbOption(set, "--diffuse", &r.materialEdit.diffuse, "diffuse colour #RRGGBB");
  AddRgbOption(set, "--specular", &r.materialEdit.specular, "specular colour #RRGGBB");
  set->add_option("--shininess", r.materialEdit.shininess, "shininess")->needs("--material");
  set->add_option("--transparency", r.materialEdit.transparency, "transparency (0 is opaque)")
      ->check(CLI::Range(0.0f, 1.0f))
      ->needs("--material");
  set->add_option("--light", r.light, "the light to edit");
  set->add_option("--density", r.lightEdit.density, "intensity, the shadow density of a shadow light")
      ->check(CLI::Range(0.0f, 1.0f))
      ->needs("--light");
  AddRgbOption(set, "--colour", &r.lightEdit.colour, "light colour #RRGGBB");
  // Done by a callback because the text X,Y,Z has to be turned into a point. As with the colours,
  // the check has passed by the time it runs, and the position stays unset when the option is not
  // given.
  set->add_option_function<std::string>(
         "--position",
         [&r](const std::string& text) {
           tkf::Point3 p{};
           tkf::ParsePoint(text, &p);
           r.lightEdit.position = p;
         },
         "where the light stands, X,Y,Z")
      ->check(CLI::Validator(
          [](const std::string& text) {
            tkf::Point3 p;
            return tkf::ParsePoint(text, &p) ? std::string() : "expected X,Y,Z, not " + text;
          },
          "X,Y,Z"))
      ->needs("--light");
  // AddRgbOption returns nothing to chain on, so the dependencies of the colour options are added
  // here by name. get_option throws for an unknown name, so these must match the names used above.
  for (const char* name : {"--ambient", "--diffuse", "--specular"}) set->get_option(name)->needs("--material");
  set->get_option("--colour")->needs("--light");
}

int Preview(const std::string& input, const std::string& output, const PreviewOptions& options) {
  std::vector<std::string> caption;
  std::string error;
  if (!WritePreviewSheet(input, output, options, &caption, &error)) {
    std::cerr << "tkftool: " << error << "\n";
    return 1;
  }
  std::cout << "wrote " << output << "\n";
  // The caption lines are indented to stand under the line that names the written file.
  for (const std::string& line : caption) std::cout << "  " << line << "\n";
  return 0;
}

// "WxH" for a view's size.
bool ParseSize(const std::string& text, int* width, int* height) {
  // The %c catches anything after the height. "512x256" fills two fields and passes, "512x256px"
  // fills three and "512" one, and both fail. The numbers may be written even on failure, so
  // callers must not use them then.
  char tail = 0;
  return std::sscanf(text.c_str(), "%dx%d%c", width, height, &tail) == 2;
}

// Width, then height, as in the --size text. The limits apply to each side by itself, so 64x1024
// is accepted.
constexpr int kSmallestView[2] = {64, 32};
constexpr int kLargestView[2] = {2048, 1024};

// How often the tool looks whether the import has ended.
constexpr int kWaitStepMilliseconds = 10;

// Waits for the child; false when it is still running after `seconds` (it
// is then killed).
bool WaitWithin(pid_t child, int seconds, int* status) {
  // A limit of 600 s makes 600 * 100 = 60000 steps. The cast comes before the multiplication so
  // that a large limit is not computed in int.
  const long steps = static_cast<long>(seconds) * (1000 / kWaitStepMilliseconds);
  // The first look comes before any sleep, so a quick import ends at once. Time is counted in
  // sleeps, not read from a clock, so the real limit is a little longer than asked.
  for (long step = 0; step <= steps; ++step) {
    // With WNOHANG the call returns 0 while the child still runs, and the loop goes on to the
    // sleep.
    const pid_t done = waitpid(child, status, WNOHANG);
    if (done == child) return true;
    // An interrupted call is tried again; with any other error there is no child left to wait for.
    if (done < 0 && errno != EINTR) return true;
    usleep(kWaitStepMilliseconds * 1000);
  }
  // SIGKILL cannot be caught or ignored, so the blocking wait after it comes to an end. That wait
  // also collects the child, which would otherwise remain as a zombie until the tool exits.
  kill(child, SIGKILL);
  waitpid(child, status, 0);
  return false;
}

// assimp's readers are not all safe on broken files: the import runs in a
// child process, so that a crash inside one is told with the model's name
// and the partial scene removed instead of ending the tool by a signal, and
// a reader caught in a loop is stopped after the time limit.
int Import(const std::string& model, const std::string& output, const ImportOptions& options, int timeLimit) {
  // Named before the fork so that both processes know it: the child writes the file, and the
  // parent can remove it when the child did not get to do so.
  const std::string partial = output + ".part";
  // Text still in the buffers would be copied into the child and printed twice, once by each
  // process.
  std::cout.flush();
  std::cerr.flush();
  const pid_t child = fork();
  // Without a child the import still runs, but in this process and therefore without the time
  // limit.
  if (child < 0) return ImportHere(model, output, partial, options);
  if (child == 0) {
    const int status = ImportHere(model, output, partial, options);
    std::cout.flush();
    std::cerr.flush();
    // _exit leaves out the exit handlers and static destructors that belong to the parent. It does
    // not flush C++ streams either, hence the two flushes before it.
    _exit(status);
  }
  int status = 0;
  // The status is not looked at after a timeout; it would merely show the kill from WaitWithin.
  if (!WaitWithin(child, timeLimit, &status)) {
    std::remove(partial.c_str());
    std::cerr << "tkftool: reading " << model << " took longer than " << timeLimit
              << " s (--time-limit): stopped, nothing written\n";
    return 1;
  }
  // A child ended by a signal could not tidy up after itself, so the message and the removal of
  // the partial file are done here.
  if (WIFSIGNALED(status)) {
    std::remove(partial.c_str());
    std::cerr << "tkftool: reading " << model << " crashed inside the model reader (" << strsignal(WTERMSIG(status))
              << "); nothing written\n";
    return 1;
  }
  // Passes on the child's own exit status, 0 or 1 from ImportHere, whose messages have been
  // printed already.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

// All options are declared first, then the line is parsed once, then the one subcommand found is
// run. The variables bound to options live in main because CLI11 writes to them during the parse.
int main(int argc, char** argv) {
  CLI::App app{"Reads, checks and rewrites TKF scene files."};
  // Exactly one subcommand must be given. The last line of main relies on this: when no other was
  // parsed, it must be resave.
  app.require_subcommand(1);
  // Shared by all subcommands, which works because only one of them is parsed in a run.
  std::string input, output;
  CLI::App* dump = app.add_subcommand("dump", "print the scene readably");
  dump->add_option("FILE", input, "TKF file (plain or in data.pac)")->required();
  CLI::App* check = app.add_subcommand("check", "load and initialise as the player does, list every problem");
  check->add_option("FILE", input, "TKF file (plain or in data.pac)")->required();
  CLI::App* resave = app.add_subcommand("resave", "load and write back");
  resave->add_option("IN", input, "TKF file to read")->required();
  resave->add_option("OUT", output, "TKF file to write")->required();
  CLI::App* import = app.add_subcommand("import", "convert a model (glTF, OBJ, 3DS, FBX, Collada, ...) to a TKF scene");
  ImportOptions options;
  // scale and frames are plain locals that are copied to the options only when given, so that the
  // importer can tell "not given" from a number.
  float scale = 0.0f;
  int frames = 0;
  import->add_option("MODEL", input, "model file in any format assimp reads")->required();
  import->add_option("-o,--output", output, "TKF file to write")->required();
  import->add_option("--fps", options.framesPerSecond, "frame rate of the scene (default 25)")
      ->check(CLI::PositiveNumber);
  // The pointer is kept to ask after parsing whether the option was on the command line.
  CLI::Option* framesOption =
      import->add_option("--frames", frames, "scene length in frames (default: the longest animation)")
          ->check(CLI::PositiveNumber);
  CLI::Option* scaleOption =
      import->add_option("--scale", scale, "scene units per metre (default: framed for the default camera)")
          ->check(CLI::PositiveNumber);
  import->add_option("--textures", options.textureDir, "folder for the textures, relative to the output's");
  CLI::App* decompile = app.add_subcommand("decompile", "write the scene as editable text (JSON)");
  decompile->add_option("FILE", input, "TKF file to read")->required();
  decompile->add_option("-o,--output", output, "text file to write")->required();
  CLI::App* compile = app.add_subcommand("compile", "write the scene a text form describes");
  compile->add_option("FILE", input, "text file to read")->required();
  compile->add_option("-o,--output", output, "TKF file to write")->required();
  CLI::App* set =
      app.add_subcommand("set", "change a mesh's shadow flags, a material or a light; every other byte kept");
  set->add_option("FILE", input, "TKF file to edit")->required();
  set->add_option("-o,--output", output, "write the result here instead of over FILE");
  SetRequest request;
  // request is declared before this call and lives to the end of main, as the references kept by
  // the options require.
  AddSetOptions(set, request);
  CLI::App* preview = app.add_subcommand("preview", "draw labelled views of the scene into one PNG");
  PreviewOptions previewOptions;
  std::string size;
  preview->add_option("FILE", input, "TKF file to draw")->required();
  preview->add_option("-o,--output", output, "PNG file to write")->required();
  preview
      ->add_option("--views", previewOptions.views,
                   "how many views: front, side, top, three-quarter and the file's camera (default all)")
      ->check(CLI::Range(1, 5));
  preview
      ->add_option("--size", size, "size of each view, WxH, sides powers of two (default 512x256, the player's frame)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            int w = 0, h = 0;
            // A power of two has a single bit, so w & (w - 1) is 0: 512 & 511 gives 0, while 768 &
            // 767 gives 512 and is refused. Zero would pass that test too, but the lower limits
            // have ruled out zero and negative sizes before.
            if (!ParseSize(text, &w, &h) || w < kSmallestView[0] || h < kSmallestView[1] || w > kLargestView[0] ||
                h > kLargestView[1] || (w & (w - 1)) != 0 || (h & (h - 1)) != 0)
              return "expected WxH, powers of two from " + std::to_string(kSmallestView[0]) + "x" +
                     std::to_string(kSmallestView[1]) + " to " + std::to_string(kLargestView[0]) + "x" +
                     std::to_string(kLargestView[1]) + ", not " + text;
            return std::string();
          },
          "WxH"));
  // Empty up and front mean that the option was not given. The word "default" is not among those
  // --camera accepts, so it marks the same thing for the camera.
  std::string up, front, camera = "default";
  std::vector<float> turn;
  // Starts from the importer's own limit, so that copying it back after the parse changes nothing
  // when --max-faces is not given.
  uint64_t maxFaces = options.maxFaces;
  import->add_option("--up", up, "the model's up axis: x, y, z, -x, -y or -z (default: the format's)")
      ->check(CLI::IsMember({"x", "y", "z", "+x", "+y", "+z", "-x", "-y", "-z"}));
  import->add_option("--front", front, "the model's axis that faces the viewer (default: the format's)")
      ->check(CLI::IsMember({"x", "y", "z", "+x", "+y", "+z", "-x", "-y", "-z"}));
  import->add_option("--rotate", turn, "then turn the upright model by X,Y,Z degrees about x, y and z")
      ->delimiter(',')
      ->expected(3);
  import
      ->add_option("--camera", camera,
                   "file: the model's camera; auto: framed from the front, three-quarter above (default: the "
                   "model's camera when it shows the whole model)")
      ->check(CLI::IsMember({"file", "auto"}));
  import->add_option("--crease", options.creaseDegrees, "made normals are hard across sharper edges (default 60)")
      ->check(CLI::Range(0.0f, 180.0f));
  import->add_flag("--shadow", options.shadow, "a spot light above casts the model's shadow");
  import->add_flag("--floor", options.floor, "a floor under the model receives shadows");
  import->add_flag("--self-shadow", options.selfShadow, "the model's meshes receive shadows too");
  int timeLimit = 600;
  import->add_option("--time-limit", timeLimit, "stop an import that takes longer, in seconds (default 600)")
      ->check(CLI::PositiveNumber);
  import->add_option("--max-faces", maxFaces, "refuse models of more faces (default 4000000; vertices 3 per face)")
      ->check(CLI::PositiveNumber);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports a request for help as a ParseError as well; exit() prints the text and returns
    // 0 for it. All real usage errors become 2, because 1 stands for bad input.
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (dump->parsed()) return Dump(input);
  if (check->parsed()) return Check(input);
  if (decompile->parsed()) return Decompile(input, output);
  if (compile->parsed()) return Compile(input, output);
  if (preview->parsed()) {
    // The text has passed the option's check, so the result needs no test. Without --size the
    // options keep their own width and height.
    if (!size.empty()) ParseSize(size, &previewOptions.width, &previewOptions.height);
    return Preview(input, output, previewOptions);
  }
  if (set->parsed()) {
    // The needs() rules catch an edit without its name, but a call with no name and no edit gets
    // past the parser. It is a usage error, hence the 2.
    if (request.mesh.empty() && request.material.empty() && request.light.empty()) {
      std::cerr << "tkftool set: name a --mesh, a --material or a --light to edit\n";
      return 2;
    }
    return Set(input, output, request);
  }
  if (import->parsed()) {
    // An Option is true in a condition when it was given on the command line.
    if (*framesOption) options.frameCount = frames;
    if (*scaleOption) options.scale = scale;
    if (!up.empty()) options.up = ParseModelAxis(up);
    if (!front.empty()) options.front = ParseModelAxis(front);
    // Compared only when both are given; with one of them left out the other axis is still the
    // format's choice and not known here.
    if (options.up && options.front && options.up->index == options.front->index) {
      std::cerr << "tkftool: --front must name another axis than --up\n";
      return 2;
    }
    // The option takes exactly three numbers, so turn holds none or three. The second bound keeps
    // the index within the three angles in any case.
    for (size_t i = 0; i < turn.size() && i < 3; ++i) options.turnDegrees[i] = turn[i];
    // With neither word given, the model's camera is used when it shows the whole model, as the
    // option's help says.
    options.camera = camera == "file"   ? CameraChoice::kFile
                     : camera == "auto" ? CameraChoice::kAuto
                                        : CameraChoice::kFileOrAuto;
    options.maxFaces = maxFaces;
    // Three corners a face is the most that separate triangles can need: 4000000 faces allow
    // 12000000 vertices.
    options.maxVertices = maxFaces * 3;
    return Import(input, output, options, timeLimit);
  }
  return Resave(input, output);
}
