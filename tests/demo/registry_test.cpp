/*
 * Checks the registry of effect and transition classes: the order in which the built-in ones are
 * added, how long the registry lives, and how a class name read from a stream becomes an object or
 * an error. The class list and the registry are singletons shared between demos. They go away with
 * the demo that called RegisterClasses, so that demo must outlive the lookups that depend on it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/error_log.h"
#include "effects/builtin_classes.h"
#include "demo/class_registry.h"
#include "demo/demo.h"
#include "script_builder.h"
#include "test_support.h"

namespace {

using RegistryTest = DemoTest;

// The order matters, not the presence: a class may be missing from the list, but those that are
// there must follow this sequence.
const char* const kBuiltinTable[] = {
    "BufferClearEffect",
    "BufferClearZEffect",
    "FXGrid",
    "FXGridNoiseLayer",
    "FXGridFractalNoiseLayer",
    "FXGridNoise",
    "FXGridFractalNoise",
    "ImageEffect",
    "ImageLoopEffect",
    "ImageBlitEffect",
    "PERadialBlurEffect",
    "PEBoxBlurEffect",
    "PEBlurHEffect",
    "PEBlurVEffect",
    "PEDepthOfField",
    "PERadialBlurSplineEffect",
    "PEBlurSyncHEffect",
    "PEBlurSyncVEffect",
    "PEFogEffect",
    "PEIntensEffect",
    "PEDarkEffect",
    "PEInvertEffect",
    "PEFadeToEffect",
    "TKFPlayerEffect",
    "TKFTimeEffect",
    "TRLinear",
};

TEST_F(RegistryTest, BuiltinClassesFollowTheTableOrder) {
  CDemoSoft demo;
  ASSERT_EQ(demo.RegisterClasses(RegisterBuiltinClasses), 0);
  CClassList* list = CClassList::Instance();
  ASSERT_GE(list->Count(), 1);
  // Whatever classes exist are registered in table order, TRLinear last.
  size_t next = 0;
  // next only moves forward through the table. If the list held FXGrid and then ImageEffect, it
  // would go from 0 to 2, past the match to 3, then on to 7 and 8. A name that is unknown,
  // repeated or too early runs it to the end and fails the check.
  for (int i = 0; i < list->Count(); ++i) {
    const char* name = list->Get(i)->ClassName();
    while (next < std::size(kBuiltinTable) && std::strcmp(kBuiltinTable[next], name) != 0) ++next;
    ASSERT_LT(next, std::size(kBuiltinTable)) << name << " is out of table order";
    ++next;
    EXPECT_STREQ(list->Get(i)->Author(), "tavik / pellin");
    EXPECT_STREQ(list->Get(i)->SecondAuthor(), "tavik / pellin");
    EXPECT_EQ(list->Get(i)->ExtraQuery1(), 0);
    EXPECT_EQ(list->Get(i)->ExtraQuery2(), 0);
  }
  ClassDesc* last = list->Get(list->Count() - 1);
  EXPECT_STREQ(last->ClassName(), "TRLinear");
  EXPECT_EQ(last->ClassKind(), 1);
  EXPECT_STREQ(last->Description(), "No Description : ask the author!");

  // Every call appends the whole table again.
  const int once = list->Count();
  RegisterBuiltinClasses(*CClassList::Instance());
  EXPECT_EQ(list->Count(), 2 * once);
}

TEST_F(RegistryTest, RegistryDiesWithTheDemoThatRegistered) {
  {
    CDemoSoft demo;
    ASSERT_EQ(demo.RegisterClasses(RegisterBuiltinClasses), 0);
    // Gives the registry some content, so that finding it empty later shows the old one was
    // destroyed.
    CClassRegistry::Instance()->Synchros().push_back(std::make_unique<CSynchro>());
    EXPECT_NE(FindClassDesc("TRLinear"), nullptr);
  }
  // Exists has to be asked first, because Instance supplies a new, empty object when there is
  // none.
  EXPECT_FALSE(CClassRegistry::Exists());
  EXPECT_FALSE(CClassList::Exists());
  EXPECT_EQ(CClassList::Instance()->Count(), 0);
  EXPECT_TRUE(CClassRegistry::Instance()->Synchros().empty());
  EXPECT_EQ(FindClassDesc("TRLinear"), nullptr);
}

TEST_F(RegistryTest, ADemoThatDidNotRegisterLeavesTheRegistry) {
  CDemoSoft owner;
  ASSERT_EQ(owner.RegisterClasses(RegisterBuiltinClasses), 0);
  { CDemoSoft other; }
  EXPECT_NE(FindClassDesc("TRLinear"), nullptr);
}

struct CreationCase {
  const char* label;
  bool transition;  // read as a transition record, else as an effect
  const char* className;
  int result;
  // Null when nothing may be logged; otherwise the whole text of the single message.
  const char* message;
};

// GoogleTest finds this overload by argument type and prints the label instead of the struct's raw
// bytes.
void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.label; }

class CreationByName : public RegistryTest, public testing::WithParamInterface<CreationCase> {};

TEST_P(CreationByName, ResultAndExactMessage) {
  const CreationCase& c = GetParam();
  CDemoSoft demo;
  ASSERT_EQ(demo.RegisterClasses(RegisterBuiltinClasses), 0);
  RegisterTestClasses();
  CStream stream;
  // Writes chunk 1 holding the class name and then a nested colour chunk, also with id 1. An
  // effect reads that nested chunk as a parameter, a transition as its span, hence the differing
  // parameter counts below.
  script::Load(stream, script::Saved([&](FileSaver& s) {
                 script::Chunk(s, 1, [&](FileSaver& body) {
                   body.WriteString(c.className);
                   script::ColourParam(body, 0xFF00FF00u);
                 });
               }));
  // Enters the outer chunk, so that the creating function starts at the class name.
  ASSERT_EQ(stream.OpenChunk(), 0);
  int r;
  if (c.transition) {
    TransitionPtr transition;
    r = CreateTransition(stream, &transition);
    if (r == 0) {
      ASSERT_NE(transition, nullptr);
      EXPECT_STREQ(transition->classDesc->ClassName(), c.className);
      EXPECT_EQ(transition->parameters.size(), 0u);  // id 1 is the span there
    }
  } else {
    EffectPtr effect;
    r = CreateEffect(stream, &effect);
    if (r == 0) {
      ASSERT_NE(effect, nullptr);
      EXPECT_STREQ(effect->ClassNameText(), c.className);
      ASSERT_EQ(effect->parameters.size(), 1u);
    }
  }
  EXPECT_EQ(r, c.result);
  const auto messages = Messages();
  if (c.message) {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    // The log entry carries code 0 even though the function returned 10 or 13.
    EXPECT_EQ(TKError::Instance()->Entries()[0].Code(), 0);
  } else {
    EXPECT_TRUE(messages.empty());
  }
}

// The labels become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreationByName,
    testing::Values(
        CreationCase{"transition", true, "TRLinear", 0, nullptr}, CreationCase{"effect", false, "TestFill", 0, nullptr},
        CreationCase{"lowerCaseName", true, "trlinear", 10,
                     "LibDemo : Cannot retrieve ClassDesc of transition \"trlinear\" "},
        CreationCase{"unknownEffect", false, "NoSuchEffect", 10,
                     "LibDemo : Cannot retrieve ClassDesc of effect \"NoSuchEffect\" "},
        CreationCase{"transitionAsEffect", false, "TRLinear", 13, "LibDemo : \"TRLinear\" is not an effect"},
        CreationCase{"effectAsTransition", true, "TestFill", 13, "LibDemo : \"TestFill\" is not an transition"},
        CreationCase{"nullCreate", false, "TestNull", 10, "LibDemo : Cannot create effect \"TestNull\" "}),
    [](const testing::TestParamInfo<CreationCase>& info) { return std::string(info.param.label); });

}  // namespace
