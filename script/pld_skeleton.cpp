/*
 * Builds the text of a small starter demo around a list of effect class names. SkeletonText first
 * resolves every name to a registered effect class and stops with problems if one fails; otherwise
 * it joins a fixed head, one block per effect and a fixed tail. EffectText creates an instance of
 * the class to learn its parameters and looks up their documentation for values and comments. The
 * result is assembled as plain text, not as a JSON tree, because it carries comments, so commas
 * and brackets have to be kept right by hand.
 */
#include "script/pld_skeleton.h"

#include <nlohmann/json.hpp>

#include "demo/class_registry.h"
#include "demo/effect.h"
#include "script/class_docs.h"
#include "script/name_suggestion.h"
#include "script/pld_text.h"

namespace pld {

// The list ends with nullptr, which is how a reader finds its end.
const char* const kSkeletonEffects[] = {"BufferClearEffect", "PEIntensEffect", nullptr};

namespace {

using Json = nlohmann::ordered_json;

constexpr int kFileKind = 6;

// The value of a documented default as the text form writes it.
std::string DefaultText(const ParamDoc* doc, int kind, const char* name) {
  // Files always get a placeholder, whatever their documented default; so does a parameter whose
  // default is "-".
  if (kind == kFileKind || !doc || std::string(doc->defaultValue) == "-") {
    const std::string key = name ? name : "";
    return key.find("TKF") != std::string::npos ? "\"scene.tkf\"" : "\"picture.png\"";
  }
  // Parsing with exceptions off gives a discarded value for text that is not JSON. So 0.5 and [[0,
  // 0], [1, 1]] are written as they are, while #FFFFFFFF becomes a quoted string.
  const Json value = Json::parse(doc->defaultValue, nullptr, false);
  return value.is_discarded() ? Json(std::string(doc->defaultValue)).dump() : value.dump();
}

std::string Comment(const ParamDoc* doc, int kind) {
  if (!doc) return "";
  std::string text = std::string("  // ") + doc->meaning + " (" + doc->unit + "; " + doc->range + ")";
  if (kind == kFileKind) text += ": put your file's name here";
  return text;
}

std::vector<std::string> EffectNames() {
  std::vector<std::string> names;
  CClassList* list = CClassList::Instance();
  for (int c = 0; c < list->Count(); ++c)
    if (list->Get(c)->ClassKind() == kEffectClass) names.push_back(list->Get(c)->ClassName());
  return names;
}

// One effect object, indented for its place in the layer's list.
std::string EffectText(ClassDesc* desc, bool last) {
  // The cast holds because SkeletonText lets only classes of kind kEffectClass through.
  EffectPtr effect(static_cast<CEffect*>(desc->Create()));
  const std::string className = desc->ClassName();
  const ClassDoc* classDoc = FindClassDoc(className);
  std::string text = "            // " + className + (classDoc ? std::string(": ") + classDoc->summary : "") + "\n";
  text += "            { \"class\": \"" + className + "\"";
  const int count = effect ? effect->ParamCount() : 0;
  bool named = true;
  // One nameless parameter puts the whole effect into the list form, as an object would need a key
  // for it.
  for (int i = 0; i < count; ++i) named = named && effect->ParamName(i) != nullptr;
  text += named ? ", \"params\": {" : ", \"params\": [";
  for (int i = 0; i < count; ++i) {
    const char* name = effect->ParamName(i);
    const int kind = effect->ParamKind(i);
    const ParamDoc* doc = FindParamDoc(className, ParamKey(name, i));
    const std::string value = DefaultText(doc, kind, name);
    const std::string item = named ? Json(std::string(name)).dump() + ": " + value
                                   : std::string("{ \"kind\": \"") + KindName(kind) + "\", \"value\": " + value + " }";
    // The comma must come before the comment, which runs to the end of the line and would swallow
    // it.
    text += "\n                " + item + (i + 1 < count ? "," : "") + Comment(doc, kind);
  }
  text += count ? "\n              " : "";
  text += named ? "}" : "]";
  // The name has to match the synchro defined in the fixed text of SkeletonText.
  if (effect && effect->SynchroCount() > 0) text += ", \"synchros\": [\"beat\"]";
  text += std::string(" }") + (last ? "" : ",") + "\n";
  return text;
}

}  // namespace

bool SkeletonText(const std::vector<std::string>& effects, std::string* text, std::vector<std::string>* problems) {
  EnsureClasses();
  std::vector<ClassDesc*> classes;
  for (const std::string& name : effects) {
    ClassDesc* desc = FindClassDesc(name.c_str());
    if (!desc || desc->ClassKind() != kEffectClass) {
      const std::string near = DidYouMean(name, EffectNames());
      problems->push_back("\"" + name + "\" is not an effect class" +
                          (near.empty() ? " (pldtool classes lists them)" : near));
      // Goes on to the next name, so one call reports all the unknown classes.
      continue;
    }
    classes.push_back(desc);
  }
  // Messages already in problems on entry also end the call here, so the caller should pass an
  // empty list.
  if (!problems->empty()) return false;
  // The times belong together: the beat runs from 0 to 10 like the part, and at 120 bpm beats are
  // 0.5 apart, so a pulse of period 0.25 ends before the next one.
  std::string out =
      "// A new demo: one part of ten seconds with one layer, every parameter at its default.\n"
      "// pldtool classes --verbose tells what each one does; pldtool compile demo.json -o vo.pld\n"
      "// writes the script, pldtool check vo.pld loads it as the player does.\n"
      "{\n"
      "  \"synchros\": [\n"
      "    // A pulse of 0.2 on every beat of 120 bpm over the part: effects with a synchro input follow it.\n"
      "    { \"name\": \"beat\", \"period\": 0.25, \"curve\": [[0, 0], [0.05, 0.2], [0.25, 0]],\n"
      "      \"bpm\": 120, \"from\": 0, \"to\": 10 }\n"
      "  ],\n"
      "  \"visual1\": [\n"
      "    { \"name\": \"intro\", \"start\": 0, \"end\": 10,\n"
      "      \"layers\": [\n"
      "        { \"name\": \"main\", \"blend\": \"none\",\n"
      "          \"effects\": [\n";
  for (size_t i = 0; i < classes.size(); ++i) out += EffectText(classes[i], i + 1 == classes.size());
  out +=
      "          ] }\n"
      "      ] }\n"
      "  ],\n"
      "  \"visual2\": [],\n"
      "  \"transitions\": [],\n"
      "  // { \"file\": \"music.ogg\", \"start\": 0, \"end\": 10 } plays a music file over the part.\n"
      "  \"music\": []\n"
      "}\n";
  *text = out;
  return true;
}

}  // namespace pld
