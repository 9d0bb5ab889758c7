// The parameter documentation of pldtool: complete for every registered
// class, with defaults the compiler accepts, and the committed CLASSES.md
// as the tool writes it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "demo/class_registry.h"
#include "demo/effect.h"
#include "demo/transition.h"
#include "tests/tools/tools_test_util.h"
#include "script/class_docs.h"
#include "script/pld_text.h"

namespace {

using tools_test::Pldtool;
using tools_test::ReadText;
using tools_test::Scratch;
using tools_test::Shell;

// Holds the parameter documentation against the classes that are really registered. Registered
// creates an object of each class to read its parameters, and the tests use that list in two ways:
// to look for missing or stale entries, and to build a script from the documented defaults for the
// compiler to judge. Two further tests compare the generated Markdown with the committed file and
// look into the tool's verbose listing. A new class or parameter is picked up without a change
// here, and fails until it is documented.
constexpr int kFileKind = 6;

// key is what pld::ParamKey makes of the parameter's name and index, the same key the
// documentation is looked up by.
struct Param {
  std::string key;
  int kind;
};

struct RegisteredClass {
  std::string name;
  bool effect;
  std::vector<Param> params;
};

// EnsureClasses has to come before the list is read. Parameters can only be asked of an object, so
// each class is instantiated for a moment, and the smart pointer releases it at the end of its
// block.
std::vector<RegisteredClass> Registered() {
  pld::EnsureClasses();
  std::vector<RegisteredClass> classes;
  CClassList* list = CClassList::Instance();
  for (int c = 0; c < list->Count(); ++c) {
    ClassDesc* desc = list->Get(c);
    RegisteredClass entry{desc->ClassName(), desc->ClassKind() == kEffectClass, {}};
    if (entry.effect) {
      EffectPtr e(static_cast<CEffect*>(desc->Create()));
      // A class whose Create gives null stays in the list with no parameters.
      for (int i = 0; e && i < e->ParamCount(); ++i)
        entry.params.push_back({pld::ParamKey(e->ParamName(i), i), e->ParamKind(i)});
    } else {
      TransitionPtr t(static_cast<CTransition*>(desc->Create()));
      for (int i = 0; t && i < t->ParamCount(); ++i)
        entry.params.push_back({pld::ParamKey(t->ParamName(i), i), t->ParamKind(i)});
    }
    classes.push_back(entry);
  }
  return classes;
}

TEST(ClassDocs, EveryParameterOfEveryRegisteredClassIsDocumented) {
  const auto classes = Registered();
  ASSERT_FALSE(classes.empty());
  // Collects each class and key pair seen, for the reverse check at the end of the test.
  std::set<std::pair<std::string, std::string>> registered;
  for (const RegisteredClass& c : classes) {
    EXPECT_NE(pld::FindClassDoc(c.name), nullptr) << c.name << " has no summary";
    for (const Param& p : c.params) {
      registered.insert({c.name, p.key});
      const pld::ParamDoc* doc = pld::FindParamDoc(c.name, p.key);
      // ASSERT and not EXPECT, because the next line reads through the pointer.
      ASSERT_NE(doc, nullptr) << c.name << " \"" << p.key << "\" is not documented";
      for (const char* field : {doc->meaning, doc->unit, doc->range, doc->defaultValue})
        EXPECT_NE(std::string(field), "") << c.name << " " << p.key;
    }
  }
  // Nothing documented that no class has (a renamed parameter, a removed class).
  for (const pld::ParamDoc* d = pld::AllParamDocs(); d->className; ++d)
    EXPECT_TRUE(registered.count({d->className, d->param})) << d->className << " \"" << d->param << "\" does not exist";
}

// One part with every effect class given its documented defaults (a picture
// for the files), and every transition: the compiler checks each value
// against the kind the class declares.
TEST(ClassDocs, DefaultsAreValuesOfTheDeclaredKind) {
  std::string effects, transitions;
  for (const RegisteredClass& c : Registered()) {
    std::string params = "[";
    for (size_t i = 0; i < c.params.size(); ++i) {
      const Param& p = c.params[i];
      const pld::ParamDoc* doc = pld::FindParamDoc(c.name, p.key);
      ASSERT_NE(doc, nullptr);
      // A file parameter gets a fixed picture name instead of its documented default.
      std::string value = p.kind == kFileKind ? "\"picture.tga\"" : std::string(doc->defaultValue);
      // A colour such as #FF8000 is not a JSON value until it is quoted; other defaults go in as
      // they are written.
      if (value.front() == '#') value = "\"" + value + "\"";
      params += std::string(i ? ", " : "") + "{\"kind\": \"" + pld::KindName(p.kind) + "\", \"value\": " + value + "}";
    }
    params += "]";
    std::string& list = c.effect ? effects : transitions;
    list += std::string(list.empty() ? "" : ",\n") + "{\"class\": \"" + c.name + "\", \"params\": " + params + "}";
    // A transition also needs its times. They go in just before the closing brace, turning ...]}
    // into ...], "start": 0, "end": 1}.
    if (!c.effect) list.insert(list.size() - 1, ", \"start\": 0, \"end\": 1");
  }
  const std::string text = "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"effects\": [\n" + effects +
                           "]}]}], \"transitions\": [" + transitions + "]}";
  std::vector<uint8_t> script;
  std::vector<std::string> problems, warnings;
  EXPECT_TRUE(pld::Compile(text, "defaults", &script, &problems, &warnings))
      << (problems.empty() ? text : problems[0] + "\n" + text);
}

TEST(ClassDocs, CommittedMarkdownIsCurrent) {
  // The comparison is exact, so any change to a documented text needs the file written again.
  EXPECT_EQ(ReadText(std::string(TK_SOURCE_DIR) + "/tools/CLASSES.md"), pld::ClassesMarkdown())
      << "refresh it with: cmake --build build --target class_docs";
}

TEST(ClassDocs, VerboseListingExplainsEachParameter) {
  Scratch dir;
  ASSERT_EQ(Shell(Pldtool() + " classes --verbose > '" + (dir / "classes.txt") + "'"), 0);
  const std::string out = ReadText(dir / "classes.txt");
  const size_t blit = out.find("PEBlurSyncHEffect  (effect)");
  ASSERT_NE(blit, std::string::npos);
  // The search starts at the class heading, so the same text under an earlier class cannot match;
  // the next search starts from here in turn.
  const size_t param = out.find("    0  curve (7)  \"Blur\"\n        meaning: horizontal radius", blit);
  ASSERT_NE(param, std::string::npos) << out.substr(blit, 600);
  EXPECT_NE(out.find("        curve time: the part's progress", param), std::string::npos);
  // This covers the whole listing, not only the class looked at above.
  EXPECT_EQ(out.find("(not documented)"), std::string::npos);
}

}  // namespace
