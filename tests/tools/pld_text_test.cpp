// The text form of demo scripts: scripts written by the engine's own Save
// operations must come back byte for byte through decompile and compile,
// and every kind of mistake in a text must be reported with its line, its
// path and what is wrong, without writing anything.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "demo/class_registry.h"
#include "demo/effect.h"
#include "demo/layer.h"
#include "demo/music_part.h"
#include "demo/param_value.h"
#include "demo/part.h"
#include "demo/part_time.h"
#include "demo/synchro.h"
#include "demo/transition.h"
#include "maths/float_controller.h"
#include "tests/tools/tools_test_util.h"
#include "script/pld_text.h"

namespace {

using tools_test::Bytes;
using tools_test::Saved;

// Builds an effect the way a registry lookup would, but without parameters: the callers push those
// in index order. EnsureClasses has to come first so that the lookup finds the descriptors. The
// name must be that of a registered effect class, since the descriptor is used right after the
// check and the cast takes the created object for a CEffect.
EffectPtr MakeEffect(const char* className) {
  pld::EnsureClasses();
  ClassDesc* desc = FindClassDesc(className);
  EXPECT_NE(desc, nullptr) << className;
  EffectPtr e(static_cast<CEffect*>(desc->Create()));
  // Set by hand, because the object Create returns is used here without a reader having filled it
  // in.
  e->classDesc = desc;
  return e;
}

// The kind is an argument because one value class serves several kinds: the fixtures also pass
// kParamPosition with the same 32-bit payload.
std::unique_ptr<CParamValue> IntValue(int32_t v, uint8_t kind = kParamInt) {
  auto p = std::make_unique<CIntValue>(kind);
  p->value = v;
  return p;
}
// Takes a raw byte and not a bool, so that a fixture can store 7; a bool argument would turn it
// into 1.
std::unique_ptr<CParamValue> BoolValue(uint8_t v) {
  auto p = std::make_unique<CBoolValue>();
  p->value = v;
  return p;
}
std::unique_ptr<CParamValue> FloatValue(float v) {
  auto p = std::make_unique<CFloatValue>();
  p->value = v;
  return p;
}
// The packed value has alpha in its top byte: 0x80FF0010 is expected in the text as "#80FF0010".
std::unique_ptr<CParamValue> ColorValue(uint32_t v) {
  auto p = std::make_unique<CColorValue>();
  p->value = v;
  return p;
}
std::unique_ptr<CParamValue> StringValue(const std::string& v, uint8_t kind = kParamFile) {
  auto p = std::make_unique<CStringValue>(kind);
  p->value = v;
  return p;
}
// An empty list is allowed and leaves the curve present but without keys. The curve object itself
// comes with the value, so only keys are added.
std::unique_ptr<CParamValue> CurveValue(const std::vector<std::pair<float, float>>& keys) {
  auto p = std::make_unique<CCurveValue>();
  for (auto [t, v] : keys) p->curve->AddKey(t, v);
  return p;
}
// The two curves are filled independently, so they may differ in length and either may stay empty,
// as in the fixtures that pass {} for one of them.
std::unique_ptr<CParamValue> Curve2Value(const std::vector<std::pair<float, float>>& x,
                                         const std::vector<std::pair<float, float>>& y) {
  auto p = std::make_unique<CCurve2Value>();
  for (auto [t, v] : x) p->first->AddKey(t, v);
  for (auto [t, v] : y) p->second->AddKey(t, v);
  return p;
}

// The chunk id, not the part, decides which section the record belongs to: id 0 comes back as
// "visual1". The part is only written, so a caller can save the same one several times.
void SavePart(FileSaver& s, int id, CPart& part) {
  s.FSBeginChunk(id);
  part.Save(s);
  s.FSEndChunk();
}

// A null file skips SetName, which leaves a music part that never got a name; "" sets an empty
// one. The two are kept apart because both have to survive the round trip.
void SaveMusic(FileSaver& s, const char* file, float start, float end) {
  CMusicPart music;
  if (file) music.SetName(file);
  music.time.start = start;
  music.time.end = end;
  s.FSBeginChunk(3);
  music.Save(s);
  s.FSEndChunk();
}

void SaveSynchro(FileSaver& s, CSynchro& synchro) {
  s.FSBeginChunk(4);
  synchro.Save(s);
  s.FSEndChunk();
}

// A part holding one layer with the given effects.
std::unique_ptr<CPartSoft> PartWith(const char* name, float start, float end, std::vector<EffectPtr> effects,
                                    int32_t blend = kBlendNone) {
  auto part = std::make_unique<CPartSoft>();
  // As with music, null means no name was ever set, while "" is a name of length zero.
  if (name) part->SetName(name);
  part->time.start = start;
  part->time.end = end;
  auto layer = std::make_unique<CLayerSoft>();
  // The flag and the string go together. A caller that wants a layer without a name has to reset
  // both, as OddFloatsAndNames does.
  layer->hasName = true;
  layer->name = "layer";
  layer->blendKind = blend;
  // The effects are moved into the layer, so the vector is used up. With an empty vector the part
  // still has its one layer, which is how the fixtures get bare parts to hang other data on.
  for (auto& e : effects) layer->effects.push_back(std::move(e));
  part->layers.push_back(std::move(layer));
  return part;
}

// ---- fixtures: scripts the engine's writers produce --------------------------

Bytes EmptyScript() { return {}; }

// The values follow the parameter order of their classes and must pass the compiler's checks,
// because ReadsAsItIsDocumented expects no "unchecked" in this text. That test also looks for
// several of these values by name, for instance the 3 as "Blending Mode" and the first true as
// "Use Scale", so a change here has to be made there too.
Bytes EveryBuiltinParameterKind() {
  return Saved([](FileSaver& s) {
    std::vector<EffectPtr> effects;
    auto blit = MakeEffect("ImageBlitEffect");
    blit->parameters.push_back(StringValue("logo.tga"));
    blit->parameters.push_back(Curve2Value({{0, 0.25f}, {1, 0.75f}}, {{0, 0.5f}}));
    blit->parameters.push_back(BoolValue(1));
    blit->parameters.push_back(Curve2Value({{0, 1}, {0.5f, 2}, {1, 1}}, {}));
    blit->parameters.push_back(BoolValue(0));
    blit->parameters.push_back(IntValue(3));
    blit->parameters.push_back(CurveValue({{0, 0}, {1, 1}}));
    effects.push_back(std::move(blit));
    auto radial = MakeEffect("PERadialBlurEffect");
    radial->parameters.push_back(IntValue(200));
    radial->parameters.push_back(IntValue(-7));
    radial->parameters.push_back(IntValue(256, kParamPosition));
    // The lowest int32 value. It is written as a subtraction because 2147483648 does not fit an
    // int, so negating that literal would give a wider type.
    radial->parameters.push_back(IntValue(-2147483647 - 1, kParamPosition));
    effects.push_back(std::move(radial));
    auto clear = MakeEffect("BufferClearEffect");
    clear->parameters.push_back(ColorValue(0x80FF0010u));
    effects.push_back(std::move(clear));
    auto loop = MakeEffect("ImageLoopEffect");
    loop->parameters.push_back(StringValue("stripes.tga"));
    // -60.5 is exact in binary and 0.1 is not, so the pair covers a plain decimal and one that has
    // to be shortened without losing the float.
    loop->parameters.push_back(FloatValue(-60.5f));
    loop->parameters.push_back(FloatValue(0.1f));
    effects.push_back(std::move(loop));
    auto dark = MakeEffect("PEDarkEffect");
    dark->parameters.push_back(CurveValue({}));
    // The script holds no synchro called "beat". Compile only warns about such a link, and the
    // round trip looks at the warnings before it compiles.
    auto link = std::make_unique<CSynchroLink>();
    link->name = "beat";
    dark->synchroLinks.push_back(std::move(link));
    effects.push_back(std::move(dark));
    auto part = PartWith("kinds", 0, 10, std::move(effects), kBlendMix120);
    SavePart(s, 0, *part);
  });
}

// Values the checks refuse: every kind (and an unknown one) in a class that
// takes a single colour, a bool byte that is neither 0 nor 1, missing and
// surplus links, text that is not UTF-8, empty strings.
Bytes ValuesTheChecksRefuse() {
  return Saved([](FileSaver& s) {
    std::vector<EffectPtr> effects;
    auto clear = MakeEffect("BufferClearEffect");
    clear->parameters.push_back(IntValue(1, kParamPosition));
    clear->parameters.push_back(IntValue(2));
    clear->parameters.push_back(BoolValue(7));
    clear->parameters.push_back(FloatValue(2.5f));
    clear->parameters.push_back(ColorValue(0));
    clear->parameters.push_back(StringValue("", kParamString));
    // The escape ends at the dot, so the name is the bytes 63 61 66 e9 2e 74 67 61, which the text
    // has to show in its byte form.
    clear->parameters.push_back(StringValue("caf\xe9.tga", kParamFile));
    clear->parameters.push_back(CurveValue({{0.5f, 1}}));
    clear->parameters.push_back(Curve2Value({}, {{2, 3}}));
    // A kind number without a value class of its own; it is expected to come out as a bare
    // {"kind": 42}.
    clear->parameters.push_back(std::make_unique<CUnknownValue>(uint8_t(42)));
    for (const char* name : {"a", "b"}) {
      auto link = std::make_unique<CSynchroLink>();
      link->name = name;
      clear->synchroLinks.push_back(std::move(link));
    }
    effects.push_back(std::move(clear));
    effects.push_back(MakeEffect("ImageEffect"));                // no parameters at all
    auto part = PartWith("na\xefve", 5, 2, std::move(effects));  // ends before it starts
    SavePart(s, 1, *part);
  });
}

// Floats at the edges of the type, and names that are absent, empty or present. The round trip
// compares bytes, which is what makes NaN usable here: compared as a float it would differ from
// itself. It also catches a lost sign on -0.0, which a float comparison would accept as equal to
// 0.
Bytes OddFloatsAndNames() {
  return Saved([](FileSaver& s) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<EffectPtr> effects;
    auto intens = MakeEffect("PEIntensEffect");
    // The keys hold the smallest subnormal (1e-45f), the largest finite float, neighbours of short
    // decimals that need up to nine digits, and infinity and NaN, for which JSON has no number.
    // 16777217 is 2^24 + 1, which a float cannot hold, so the literal itself becomes 16777216.
    intens->parameters.push_back(CurveValue({{-0.0f, 1e-45f},
                                             {0.1f, 3.4028235e38f},
                                             {0.30000001f, -1e-7f},
                                             {16777217.0f, 0.333333343f},
                                             {inf, std::nanf("")}}));
    effects.push_back(std::move(intens));
    auto part = PartWith(nullptr, -0.0f, 1e30f, std::move(effects));
    // PartWith gives its layer a name in all cases, so the nameless layer has to be made
    // afterwards.
    part->layers[0]->hasName = false;
    part->layers[0]->name.clear();
    SavePart(s, 0, *part);
    auto unnamed = PartWith("", 1, 2, {});
    SavePart(s, 1, *unnamed);
    // Three states of the file name in a row: never set, empty and given. The last one also
    // carries a NaN start.
    SaveMusic(s, nullptr, 0, 5);
    SaveMusic(s, "", 0, 0);
    SaveMusic(s, "song.ogg", std::nanf(""), 1);
  });
}

// Layer and synchro curves are whole key records: TCB fields, eases, spins,
// tangent elements the track never recomputes, sampled tracks, no track.
Bytes KeyTracks() {
  return Saved([](FileSaver& s) {
    auto part = PartWith("tracks", 0, 4, {}, kBlendMixCurve);
    {
      auto tcb = std::make_unique<CTCBFloatController>();
      // Columns are tension, continuity, bias, ease in, ease out and spin, in the order of the
      // assignments below. The rows set them in groups, so a field that is dropped or swapped
      // shows up in some key.
      const float fields[4][6] = {
          {0.5f, 0, 0, 0, 0, 0}, {0, -0.5f, 0.25f, 0, 0, 0}, {0, 0, 0, 1, 0.5f, 2}, {1, 1, 1, 0, 0, 0}};
      for (int i = 0; i < 4; ++i) {
        TCBFloatKey k;
        // i = 0 to 3 gives times 3, 2, 1, 0 with values 0, 0.25, 1, 2.25, so the first row of
        // fields belongs to the key at time 3.
        k.time = float(3 - i);  // added in falling order
        k.value = float(i * i) * 0.25f;
        k.tension = fields[i][0];
        k.continuity = fields[i][1];
        k.bias = fields[i][2];
        k.easeIn = fields[i][3];
        k.easeOut = fields[i][4];
        k.spin = fields[i][5];
        k.inTangent[2] = 9.5f;  // never recomputed: float tracks use element 0
        tcb->AddKey(k);
      }
      part->layers[0]->curve = std::move(tcb);
    }
    auto second = std::make_unique<CLayerSoft>();
    second->blendKind = 23;  // draws nothing extra
    second->amount = 255;
    {
      auto one = std::make_unique<CTCBFloatController>();
      TCBFloatKey k;
      k.time = 0.5f;
      k.value = 1;
      k.inTangent[0] = 4;  // a single key: no tangent is recomputed
      k.outTangent[0] = -4;
      k.outTangent[3] = 0;
      one->AddKey(k);
      second->curve = std::move(one);
    }
    part->layers.push_back(std::move(second));
    auto third = std::make_unique<CLayerSoft>();
    third->blendKind = kBlendAddCurve;
    {
      // The other controller type; its keys are plain time and value pairs, and the gap from 1 to
      // 7 makes the spacing uneven.
      auto sampled = std::make_unique<CSampledFloatController>();
      sampled->AddKey(0, 0.25f);
      sampled->AddKey(1, 0.75f);
      sampled->AddKey(7, 0.5f);
      third->curve = std::move(sampled);
    }
    part->layers.push_back(std::move(third));
    auto empty = std::make_unique<CLayerSoft>();
    // Has to stay distinct from a layer whose curve pointer is null; both forms occur in these
    // fixtures.
    empty->curve = std::make_unique<CTCBFloatController>();  // present but without keys
    part->layers.push_back(std::move(empty));
    SavePart(s, 0, *part);

    CSynchro beat;
    beat.name = "beat";
    {
      auto curve = std::make_unique<CTCBFloatController>();
      curve->AddKey(0, 0);
      curve->AddKey(0.25f, 1);
      beat.curve = std::move(curve);
    }
    // Equal to the span of the curve above, from 0 to 0.25. A period that differs from the span
    // draws a warning from Compile.
    beat.period = 0.25f;
    beat.positions = {0.5f, 1, 1.5f};
    SaveSynchro(s, beat);
    CSynchro bare;  // no curve, no positions
    bare.name = "bare";
    bare.period = 2;
    SaveSynchro(s, bare);
    CSynchro sampled;
    sampled.name = "sampled";
    {
      // One key only, so this curve has no span to derive a period from.
      auto curve = std::make_unique<CSampledFloatController>();
      curve->AddKey(0, 1);
      sampled.curve = std::move(curve);
    }
    sampled.period = 0.125f;
    sampled.positions = {3};
    SaveSynchro(s, sampled);
  });
}

// Kinds of records that come back after one another: the text keeps the
// order with its list-of-sections form.
Bytes InterleavedRecords() {
  // The top-level ids run 0, 3, 0, 4, 1, 2, 0. Id 0 returns twice after other records, and an
  // object with one key per section could not keep that order.
  return Saved([](FileSaver& s) {
    auto a = PartWith("a", 0, 1, {});
    auto b = PartWith("b", 1, 2, {});
    SavePart(s, 0, *a);
    SaveMusic(s, "x.ogg", 0, 2);
    SavePart(s, 0, *b);
    CSynchro sync;
    sync.name = "s";
    SaveSynchro(s, sync);
    SavePart(s, 1, *a);
    // The same steps as MakeEffect, with the cast to CTransition instead, so that helper cannot be
    // used here.
    pld::EnsureClasses();
    ClassDesc* desc = FindClassDesc("TRLinear");
    TransitionPtr t(static_cast<CTransition*>(desc->Create()));
    t->classDesc = desc;
    t->time.start = 0.5f;
    t->time.end = 1;
    t->parameters.push_back(FloatValue(1));  // TRLinear takes none
    s.FSBeginChunk(2);
    t->Save(s);
    s.FSEndChunk();
    SavePart(s, 0, *a);
  });
}

// Names of every shape of byte sequence: well-formed UTF-8 stays text, the
// rest (overlong forms, surrogates, past U+10FFFF, cut sequences, lone
// bytes of Windows code pages) keeps its bytes.
struct NameCase {
  // A C string, so a case cannot contain a zero byte.
  const char* bytes;
  bool text;  // written as a JSON string; else in the byte form
};
// The cases sit on the borders of UTF-8. F4 8F BF BF is U+10FFFF, the last code point, and F4 90
// 80 80 would be the next one. ED A0 80 would be the surrogate U+D800. C1 BF and E0 80 AF are
// longer spellings of single-byte characters, E2 82 lacks its third byte and 80 is a continuation
// byte without a lead.
const NameCase kNameCases[] = {
    {"plain.tga", true},         {"caf\xC3\xA9.tga", true},   {"\xE2\x82\xAC", true},
    {"\xF0\x9F\x98\x80", true},  {"\xF4\x8F\xBF\xBF", true},  {"caf\xE9.tga", false},
    {"\xC0\x80", false},         {"\xC1\xBF", false},         {"\xE0\x80\xAF", false},
    {"\xED\xA0\x80", false},     {"\xF0\x80\x80\xAF", false}, {"\xF4\x90\x80\x80", false},
    {"\xF5\x80\x80\x80", false}, {"\xE2\x82", false},         {"\x80", false},
};

Bytes NamesOfEveryShape() {
  return Saved([](FileSaver& s) {
    // Both a part name and a music file name carry the bytes, so the two places where names are
    // written are covered. The records alternate between two ids, which also calls for the list
    // form of the text.
    for (const NameCase& c : kNameCases) {
      auto part = PartWith(c.bytes, 0, 1, {});
      SavePart(s, 0, *part);
      SaveMusic(s, c.bytes, 0, 1);
    }
  });
}

// Holds a function and not its bytes, so a fixture is built while its test runs. The suite is
// registered at start-up, too early for the class registry and the EXPECT inside MakeEffect.
struct RoundTripCase {
  const char* name;
  Bytes (*script)();
};

// Googletest finds this overload through the type's namespace and prints the case by name;
// otherwise it would dump the raw bytes of the struct, pointers included.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, CompileOfDecompileIsByteIdentical) {
  const Bytes script = GetParam().script();
  std::string text;
  std::vector<std::string> problems, warnings;
  ASSERT_TRUE(pld::Decompile(script, &text, &problems, &warnings)) << (problems.empty() ? "" : problems[0]);
  EXPECT_TRUE(warnings.empty());
  Bytes again;
  // The message, including problems[0], is evaluated only when the check fails. Warnings are not
  // checked after this step, because a fixture may contain things Compile remarks on, such as a
  // link to a synchro it does not have.
  ASSERT_TRUE(pld::Compile(text, "text", &again, &problems, &warnings)) << problems[0] << "\n" << text;
  EXPECT_EQ(again, script) << text;
  // And the text is a fixed point.
  std::string text2;
  // Catches a text that compiles to the right bytes but would be written differently the next
  // time.
  ASSERT_TRUE(pld::Decompile(again, &text2, &problems, &warnings));
  EXPECT_EQ(text2, text);
}

// The lambda makes the case name part of the test name, so the names must be unique and consist of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Scripts, RoundTrip,
                         ::testing::Values(RoundTripCase{"Empty", EmptyScript},
                                           RoundTripCase{"EveryBuiltinParameterKind", EveryBuiltinParameterKind},
                                           RoundTripCase{"ValuesTheChecksRefuse", ValuesTheChecksRefuse},
                                           RoundTripCase{"OddFloatsAndNames", OddFloatsAndNames},
                                           RoundTripCase{"KeyTracks", KeyTracks},
                                           RoundTripCase{"InterleavedRecords", InterleavedRecords},
                                           RoundTripCase{"NamesOfEveryShape", NamesOfEveryShape}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextForm, OnlyWellFormedUtf8StaysText) {
  for (const NameCase& c : kNameCases) {
    const std::string name = c.bytes;
    // One script per name, so a match in the text can only come from that name.
    const Bytes script = Saved([&](FileSaver& s) { SaveMusic(s, name.c_str(), 0, 1); });
    std::string text;
    std::vector<std::string> problems, warnings;
    ASSERT_TRUE(pld::Decompile(script, &text, &problems, &warnings)) << name;
    std::string hex;
    // Unsigned, because a plain char may be negative: 0xE9 would then be widened with its sign and
    // print as ffffffe9 instead of e9.
    for (unsigned char b : name) {
      // Two digits and the terminating zero.
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", b);
      hex += digits;
    }
    // The name is pasted between quotes without escaping. That holds only while no text case
    // contains a quote, a backslash or a control character.
    const std::string expected = c.text ? "\"" + name + "\"" : "{\"bytes\": \"" + hex + "\"}";
    EXPECT_NE(text.find("\"file\": " + expected), std::string::npos) << hex << "\n" << text;
  }
}

// Inputs that once stopped the decompiler: each now gives text, which the
// compiler reads without stopping either.
TEST(TextForm, InputsThatOnceFailedDecompile) {
  const char* kInputs[] = {
      // A synchro named with an overlong two-byte form, which the JSON writer refuses.
      "04000000e10200000000000005000000626561740001000000910000009a000000009100000000000000100000000100"
      "0000080000000000004845666665637400010000000500000073696300010000000000803e000099993e02000000d400"
      "0000d2000000cc0000006a000000c4000000030000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000003d00000000000000000000c0bf504b030400000000"
      "000000000200803f0000000000000000000000000000803f0000000003000000e401000078000000000000",
  };
  for (const char* hex : kInputs) {
    Bytes script;
    // Two digits make one byte. The test of hex[i + 1] stops the loop at the end of the string
    // without reading past its terminator.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
      script.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    std::string text;
    std::vector<std::string> problems, warnings;
    bool decompiled = false;
    // The result is stored outside the macro, so that an exception and a plain false are told
    // apart: the first fails here, the second on the next line with the reported problem.
    ASSERT_NO_THROW(decompiled = pld::Decompile(script, &text, &problems, &warnings));
    ASSERT_TRUE(decompiled) << (problems.empty() ? "" : problems[0]);
    EXPECT_NE(text.find("{\"bytes\": \"c0bf"), std::string::npos) << text;
    Bytes again;
    problems.clear();
    // Only an exception fails this step. Compile may well answer false for such a text, so its
    // result is not looked at.
    EXPECT_NO_THROW(pld::Compile(text, "text", &again, &problems, &warnings));
  }
}

TEST(TextForm, ReadsAsItIsDocumented) {
  std::string text;
  std::vector<std::string> problems, warnings;
  ASSERT_TRUE(pld::Decompile(EveryBuiltinParameterKind(), &text, &problems, &warnings));
  // Parameters by name with values in their kinds' forms.
  EXPECT_NE(text.find("\"Blending Mode\": 3"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Use Scale\": true"), std::string::npos);
  // A pair of curves is a list of two key lists, here the two keys of the first curve and the
  // single key of the second.
  EXPECT_NE(text.find("\"Position\": [[[0, 0.25], [1, 0.75]], [[0, 0.5]]]"), std::string::npos);
  const size_t speed = text.find("\"Speed Y\": 0.1");  // the shortest decimal of 0.1f
  ASSERT_NE(speed, std::string::npos);
  // The text searched for is 14 characters long, so this is the character right after 0.1. A digit
  // there would mean a longer decimal such as 0.10000000149. The ASSERT before it keeps the index
  // valid.
  EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(text[speed + 14])));
  // The unnamed colour of BufferClearEffect in the list form.
  EXPECT_NE(text.find("{\"kind\": \"color\", \"value\": \"#80FF0010\"}"), std::string::npos);
  EXPECT_NE(text.find("\"blend\": \"mix\""), std::string::npos);
  EXPECT_NE(text.find("\"synchros\": [\"beat\"]"), std::string::npos);
  // Shows that the checks accept the whole fixture; the mark is expected only where they refuse
  // something, as in the next script.
  EXPECT_EQ(text.find("unchecked"), std::string::npos);

  ASSERT_TRUE(pld::Decompile(ValuesTheChecksRefuse(), &text, &problems, &warnings));
  EXPECT_NE(text.find("\"unchecked\": true"), std::string::npos);
  EXPECT_NE(text.find("{\"bytes\": \"636166e92e746761\"}"), std::string::npos) << text;
  EXPECT_NE(text.find("{\"kind\": 42}"), std::string::npos);

  ASSERT_TRUE(pld::Decompile(InterleavedRecords(), &text, &problems, &warnings));
  // rfind with position 0 can match only at the start, so this means "begins with". The opening
  // bracket is the list form, used because the same section comes up again later in the script.
  EXPECT_EQ(text.rfind("[\n  {\n    \"visual1\": [", 0), 0u) << text;
}

TEST(TextForm, SkippedRecordsAreReported) {
  const Bytes script = Saved([](FileSaver& s) {
    s.FSBeginChunk(9);
    s.WriteValue(int32_t(1));
    s.FSEndChunk();
  });
  std::string text;
  std::vector<std::string> problems, warnings;
  ASSERT_TRUE(pld::Decompile(script, &text, &problems, &warnings));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("record id 9 at byte 0 is skipped"), std::string::npos);
}

TEST(TextForm, AReadFailureIsAProblem) {
  const Bytes script = Saved([](FileSaver& s) {
    // Ids are read relative to the enclosing chunk: 0 is a part at the top level, while 1 means a
    // layer inside a part and an effect inside a layer.
    s.FSBeginChunk(0);
    s.FSBeginChunk(1);  // a layer
    s.FSBeginChunk(1);  // an effect of a class nobody registered
    s.WriteString("NoSuchEffect");
    s.FSEndChunk();
    s.FSEndChunk();
    s.FSEndChunk();
  });
  std::string text;
  std::vector<std::string> problems, warnings;
  EXPECT_FALSE(pld::Decompile(script, &text, &problems, &warnings));
  ASSERT_FALSE(problems.empty());
  // Compared in full, including the space at the end, so the engine's message has to be passed on
  // unchanged.
  EXPECT_EQ(problems[0], "LibDemo : Cannot retrieve ClassDesc of effect \"NoSuchEffect\" ");
}

// Damaged scripts (cut short, bytes changed) are read as the engine reads
// them: either decompiling fails with the engine's message, or the text it
// gives compiles again. Fixed seed.
TEST(TextForm, DamagedScriptsGiveTextThatCompiles) {
  const Bytes showcase = tools_test::ReadFile(tools_test::ShowcaseDir() + "/vo.pld");
  // Besides showing that the file was read, this keeps the size from being zero, by which the loop
  // below would divide.
  ASSERT_GT(showcase.size(), 1000u);
  uint32_t seed = 12345;
  auto next = [&seed] {
    // A linear congruential generator on unsigned arithmetic, whose wrap-around is well defined.
    // The low bits of such a generator repeat after short periods, hence the shift before the
    // value is reduced with %.
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int decompiled = 0;
  for (int i = 0; i < 400; ++i) {
    Bytes damaged = showcase;
    if (i % 2 == 0) {
      // Even rounds cut the script to a length from 0 to one less than its size, so at least one
      // byte is always lost.
      damaged.resize(next() % showcase.size());
    } else {
      // The right side of an assignment is evaluated first since C++17, so a change draws its byte
      // and then its index, which keeps the sequence the same across compilers. Draws may hit the
      // same index twice or write the value already there.
      for (int k = 0; k < 3; ++k) damaged[next() % damaged.size()] = static_cast<uint8_t>(next());
    }
    std::string text;
    std::vector<std::string> problems, warnings;
    if (!pld::Decompile(damaged, &text, &problems, &warnings)) {
      // Failing is a valid outcome for a damaged script, but not without a stated problem.
      EXPECT_FALSE(problems.empty()) << i;
      continue;
    }
    ++decompiled;
    Bytes again;
    EXPECT_TRUE(pld::Compile(text, "t", &again, &problems, &warnings)) << i << ": " << problems[0];
  }
  EXPECT_GT(decompiled, 200);
}

// ---- compile errors ----------------------------------------------------------------

struct ErrorCase {
  const char* name;
  const char* text;
  // Compared as a prefix right after the source name and its colon. It may therefore stop early,
  // as the syntax case does, which gives a line but no path.
  const char* where;    // "LINE: PATH"
  const char* message;  // part of the message
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

const ErrorCase kErrorCases[] = {
    {"UnknownClass",
     "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"effects\": [\n"
     "  {\"class\": \"ImageEfect\"}]}]}]}",
     "2: /visual1/0/layers/0/effects/0/class", "unknown class \"ImageEfect\""},
    {"ValueOfTheWrongKind",
     "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"effects\": [\n"
     "  {\"class\": \"PEBlurHEffect\",\n"
     "   \"params\": {\"Blur\": 1.5}}]}]}]}",
     "3: /visual1/0/layers/0/effects/0/params/Blur", "expected an integer (kind 1 \"integer\"), got a number"},
    {"KindTheClassRejects",
     "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"effects\": [\n"
     "  {\"class\": \"BufferClearEffect\", \"params\": [{\"kind\": \"float\", \"value\": 1}]}]}]}]}",
     "2: /visual1/0/layers/0/effects/0/params/0/kind",
     "parameter (index 0, color) of \"BufferClearEffect\" cannot be of kind 3 \"float\": Init would reject it"},
    // A file has no default: leaving it out is a problem.
    {"MissingFileParameter",
     "{\"visual2\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"effects\": [\n"
     "  {\"class\": \"ImageLoopEffect\",\n"
     "   \"params\": {\"Speed X\": 2, \"Speed Y\": 1}}]}]}]}",
     "3: /visual2/0/layers/0/effects/0/params",
     "missing parameter \"Image File\" (index 0, file) of \"ImageLoopEffect\", which has no default"},
    {"MisspeltParameter",
     "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"effects\": [\n"
     "  {\"class\": \"PEFadeToEffect\", \"params\": {\"Color\": \"#FF000000\", \"fade Splin\": [[0, 1]]}}]}]}]}",
     "2: /visual1/0/layers/0/effects/0/params/fade Splin",
     "\"PEFadeToEffect\" has no parameter \"fade Splin\" (did you mean \"Fade spline\"?)"},
    {"ExtraParameter",
     "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"effects\": [\n"
     "  {\"class\": \"PEInvertEffect\", \"params\": [{\"kind\": \"integer\", \"value\": 1}]}]}]}]}",
     "2: /visual1/0/layers/0/effects/0/params/0", "extra parameter: \"PEInvertEffect\" takes 0 parameters"},
    {"UnknownParameterName",
     "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"effects\": [\n"
     "  {\"class\": \"PEBlurHEffect\", \"params\": {\"Radius\": 2}}]}]}]}",
     "2: /visual1/0/layers/0/effects/0/params/Radius",
     "\"PEBlurHEffect\" has no parameter \"Radius\" (parameters: \"Blur\")"},
    {"EndBeforeStart",
     "{\"visual1\": [\n"
     "  {\"name\": \"x\",\n"
     "   \"start\": 4,\n"
     "   \"end\": 2.5}]}",
     "4: /visual1/0/end", "end 2.5 is before start 4"},
    {"TransitionEndBeforeStart", "{\"transitions\": [{\"class\": \"TRLinear\", \"start\": 1, \"end\": 0}]}",
     "1: /transitions/0/end", "end 0 is before start 1"},
    {"TransitionWhereAnEffectGoes",
     "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"effects\": [{\"class\": \"TRLinear\"}]}]}]}",
     "1: /visual1/0/layers/0/effects/0/class", "\"TRLinear\" is a transition, not an effect"},
    {"EffectWhereATransitionGoes", "{\"transitions\": [{\"class\": \"PEInvertEffect\", \"start\": 0, \"end\": 1}]}",
     "1: /transitions/0/class", "\"PEInvertEffect\" is an effect, not a transition"},
    {"BadColour",
     "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"effects\": [\n"
     "  {\"class\": \"PEFadeToEffect\", \"params\": {\"Color\": \"#FFF\", \"Fade spline\": []}}]}]}]}",
     "2: /visual1/0/layers/0/effects/0/params/Color",
     "expected a colour \"#AARRGGBB\" (kind 4 \"color\"), got \"#FFF\""},
    {"BadCurveKey",
     "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"effects\": [\n"
     "  {\"class\": \"PEDarkEffect\", \"params\": {\"Darkness spline\": [[0, 1],\n"
     "    [0.5]]}}]}]}]}",
     "3: /visual1/0/layers/0/effects/0/params/Darkness spline/1", "a curve key is [time, value]"},
    {"UnknownBlend", "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"blend\": \"screen\"}]}]}",
     "1: /visual1/0/layers/0/blend", "unknown blend \"screen\""},
    {"AmountOutOfRange", "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layers\": [{\"amount\": 256}]}]}",
     "1: /visual1/0/layers/0/amount", "integer 256 out of range 0..255"},
    {"MusicWithoutFile", "{\"music\": [{\"start\": 0, \"end\": 1}]}", "1: /music/0",
     "a music part needs its \"file\": loading would fail"},
    {"MissingSpan", "{\"visual1\": [{\"name\": \"x\", \"end\": 1}]}", "1: /visual1/0", "missing \"start\""},
    {"UnknownKey", "{\"visual1\": [{\"start\": 0, \"end\": 1, \"layer\": []}]}", "1: /visual1/0/layer",
     "unknown key \"layer\""},
    {"UnknownSection", "{\"visual3\": []}", "1: /visual3", "unknown section \"visual3\""},
    {"UncheckedIsAFlag", "{\"visual1\": [{\"start\": 0, \"end\": 1, \"unchecked\": 1}]}", "1: /visual1/0/unchecked",
     "expected true or false, got an integer"},
    {"Syntax", "{\n  \"visual1\": [\n    {\"start\": 0 \"end\": 1}\n  ]\n}", "3: ", "syntax error"},
};

class CompileError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CompileError, NamesLinePathAndFault) {
  const ErrorCase& c = GetParam();
  // Filled beforehand, so that finding it empty afterwards proves that a failed Compile clears the
  // output and does not merely leave it alone.
  Bytes script = {1, 2, 3};
  std::vector<std::string> problems, warnings;
  EXPECT_FALSE(pld::Compile(c.text, "src.json", &script, &problems, &warnings));
  EXPECT_TRUE(script.empty());
  // A second problem would mean that one fault is reported twice or sets off another, so the
  // message shows the first and the last.
  ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0] + " | " + problems.back());
  EXPECT_EQ(problems[0].rfind(std::string("src.json:") + c.where, 0), 0u) << problems[0];
  EXPECT_NE(problems[0].find(c.message), std::string::npos) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(Texts, CompileError, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Compile, ReportsEveryProblemAtOnce) {
  const char* text = R"({
    "visual1": [
      {"start": 3, "end": 1, "layers": [{"effects": [{"class": "Nope"}]}]},
      {"start": 0, "end": 1, "layers": [{"effects": [{"class": "PEBlurVEffect", "params": {"Blur": "2"}}]}]}
    ]
  })";
  Bytes script;
  std::vector<std::string> problems, warnings;
  EXPECT_FALSE(pld::Compile(text, "t", &script, &problems, &warnings));
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("t:3: /visual1/0/end: end 1 is before start 3"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("unknown class \"Nope\""), std::string::npos);
  EXPECT_NE(problems[2].find("t:4: /visual1/1/layers/0/effects/0/params/Blur"), std::string::npos);
}

TEST(Compile, LeftOutParametersTakeTheirDefaultsWithANote) {
  // Every parameter of the grid but its picture left out, by name and in the list form.
  const char* text = R"({"visual1": [{"start": 0, "end": 1, "layers": [{"effects": [
      {"class": "FXGridNoise", "params": {"File Name": "a.tga", "Seed": 3}},
      {"class": "BufferClearEffect", "params": []}]}]}]})";
  Bytes script;
  std::vector<std::string> problems, warnings;
  ASSERT_TRUE(pld::Compile(text, "t", &script, &problems, &warnings)) << problems[0];
  // The grid takes nine parameters, of which two are given, so it yields seven notes at indices 0
  // to 6. The colour of BufferClearEffect adds the eighth, at index 7.
  ASSERT_EQ(warnings.size(), 8u);
  EXPECT_EQ(warnings[0],
            "t:2: /visual1/0/layers/0/effects/0/params: note: missing parameter \"Precision\" "
            "(index 1, integer) takes its default 8");
  EXPECT_NE(warnings[6].find("\"Additive curve\" (index 8, curve) takes its default [[0, 0]]"), std::string::npos)
      << warnings[6];
  EXPECT_NE(warnings[7].find("/effects/1/params: note: missing parameter (index 0, color) takes its default "
                             "#FF000000"),
            std::string::npos)
      << warnings[7];
  // The script holds them, as written out in full.
  const char* full = R"({"visual1": [{"start": 0, "end": 1, "layers": [{"effects": [
      {"class": "FXGridNoise", "params": {"File Name": "a.tga", "Precision": 8, "Seed": 3, "Frequency": [[0, 1]],
       "Scale": [[0, 0.05]], "Bilinear": true, "Tile": true, "Use Additive blending": false,
       "Additive curve": [[0, 0]]}},
      {"class": "BufferClearEffect", "params": [{"value": "#FF000000"}]}]}]}]})";
  // Comparing with the script of the full text shows that the defaults are really written, and
  // with the values the notes name. The colour entry has no "kind" there, so the kind comes from
  // the class.
  Bytes expected;
  ASSERT_TRUE(pld::Compile(full, "t", &expected, &problems, &warnings)) << problems[0];
  EXPECT_EQ(script, expected);
}

TEST(Compile, EveryDocumentedDefaultIsAValueOfItsKind) {
  // A class with every parameter left out compiles unless it names a file.
  pld::EnsureClasses();
  CClassList* list = CClassList::Instance();
  // Walks the registry instead of a fixed list, so a newly registered class is covered without a
  // change here.
  for (int c = 0; c < list->Count(); ++c) {
    const std::string name = list->Get(c)->ClassName();
    const bool effect = list->Get(c)->ClassKind() == kEffectClass;
    // Effects have to sit in a layer of a part, transitions stand in a section of their own. Start
    // and end are given because a missing one would be a problem unrelated to defaults.
    const std::string text =
        effect ? R"({"visual1": [{"start": 0, "end": 1, "layers": [{"effects": [{"class": ")" + name + R"("}]}]}]})"
               : R"({"transitions": [{"class": ")" + name + R"(", "start": 0, "end": 1}]})";
    Bytes script;
    std::vector<std::string> problems, warnings;
    if (pld::Compile(text, "t", &script, &problems, &warnings)) continue;
    // The only accepted excuse is a file as the first parameter. A class with its file at another
    // index, or with a default that does not fit its kind, fails here.
    for (const std::string& p : problems) EXPECT_NE(p.find("(index 0, file)"), std::string::npos) << name << ": " << p;
  }
}

TEST(Compile, UnknownClassesGetTheNearestName) {
  Bytes script;
  std::vector<std::string> problems, warnings;
  EXPECT_FALSE(pld::Compile(R"({"visual1": [{"start": 0, "end": 1, "layers": [{"effects": [
      {"class": "PEBlurHEfect"}, {"class": "Unheard"}]}]}]})",
                            "t", &script, &problems, &warnings));
  // The first name is one letter short of a real class and gets a suggestion; the second is close
  // to none and gets a pointer to the class list instead.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("unknown class \"PEBlurHEfect\" (did you mean \"PEBlurHEffect\"?)"), std::string::npos)
      << problems[0];
  EXPECT_NE(problems[1].find("unknown class \"Unheard\" (pldtool classes lists them)"), std::string::npos)
      << problems[1];
}

TEST(Compile, UncheckedWritesWhatTheChecksRefuse) {
  // The flag stands on the part and reaches down to the effects in its layers: it covers the
  // reversed span, the left-out speeds, a float where a colour belongs and a kind given by number
  // only.
  const char* text = R"({"visual1": [{"start": 2, "end": 1, "unchecked": true, "layers": [{"effects": [
      {"class": "ImageLoopEffect", "params": {"Image File": "a.tga"}},
      {"class": "BufferClearEffect", "params": [{"kind": "float", "value": 1}, {"kind": 12}]}]}]}]})";
  Bytes script;
  std::vector<std::string> problems, warnings;
  ASSERT_TRUE(pld::Compile(text, "t", &script, &problems, &warnings)) << problems[0];
  std::string back;
  // The script is checked by turning it back into text, where the refused values must appear as
  // they were given.
  ASSERT_TRUE(pld::Decompile(script, &back, &problems, &warnings));
  EXPECT_NE(back.find("\"start\": 2,\n      \"end\": 1,"), std::string::npos) << back;
  EXPECT_NE(back.find("{\"kind\": \"float\", \"value\": 1}, {\"kind\": 12}"), std::string::npos) << back;
}

TEST(Compile, WarnsAboutWhatLoadsButNeverShows) {
  const char* text = R"({
    "synchros": [{"name": "beat", "positions": [1], "period": 2, "curve": [[0, 0], [0.5, 1]]}],
    "visual1": [{"start": 1, "end": 1, "layers": [{"effects": [
      {"class": "PEInvertEffect", "synchros": ["beta"]}]}]}],
    "music": [{"file": "song.wav", "start": 0, "end": 1}]
  })";
  Bytes script;
  std::vector<std::string> problems, warnings;
  ASSERT_TRUE(pld::Compile(text, "t", &script, &problems, &warnings));
  ASSERT_EQ(warnings.size(), 4u);
  // The curve runs from 0 to 0.5, so its span of 0.5 wins over the stated period of 2.
  EXPECT_NE(warnings[0].find("t:2: /synchros/0/period: warning: the period 2 is replaced by the curve's span 0.5"),
            std::string::npos)
      << warnings[0];
  // Start equal to end only warns, while an end before the start is a problem that stops the
  // compile.
  EXPECT_NE(warnings[1].find("t:3: /visual1/0: warning: the span is empty"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[2].find("not a music format the player knows"), std::string::npos) << warnings[2];
  EXPECT_NE(warnings[3].find("t:4: /visual1/0/layers/0/effects/0/synchros/0: warning: no synchro is named \"beta\""),
            std::string::npos)
      << warnings[3];
}

TEST(Compile, CommentsAndTheByteFormOfStrings) {
  const char* text = R"(// a comment
  {
    /* sections */
    "music": [{"file": {"bytes": "e92e6f6767"}, "start": 0, "end": 1}]  // trailing
  })";
  Bytes script;
  std::vector<std::string> problems, warnings;
  ASSERT_TRUE(pld::Compile(text, "t", &script, &problems, &warnings));
  // The copy is made from the whole range, so zero bytes in the script do not cut it short and the
  // search covers the full script.
  const std::string bytes(script.begin(), script.end());
  // The hex digits stand for E9 followed by ".ogg", and that single byte must reach the script as
  // it is, not as the two bytes UTF-8 would use for the character.
  EXPECT_NE(bytes.find("\xe9.ogg"), std::string::npos);
}

}  // namespace
