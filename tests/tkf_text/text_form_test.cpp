// The scene text form: every scene the engine writes reads back byte for
// byte and is readable throughout; files the engine would not write still
// round-trip, with what cannot be read kept as bytes; edits compile to what
// the scene classes would have written; mistakes are named by line and path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "tests/app/card_scene.h"
#include "tests/scene/full_scene.h"
#include "tests/scene/modified_scene.h"
#include "tests/scene/modifier_fixture.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "tools/tkf_text/tkf_text.h"

using modifier_test::Bytes;
using modifier_test::Chunk;
using modifier_test::Concat;
using modifier_test::Put;

namespace {

struct Decompiled {
  bool ok = false;
  std::string text, error;
  std::vector<std::string> warnings;
};

Decompiled DecompileBytes(const Bytes& bytes) {
  Decompiled d;
  d.ok = tkf::Decompile(bytes, &d.text, &d.error, &d.warnings);
  return d;
}

// The result of tkf::Compile is not passed on: a failure shows as empty bytes with at least one
// entry in `problems`. The text comes from memory, and "scene.json" is the name the problem
// messages start with.
Bytes CompileText(const std::string& text, std::vector<std::string>* problems) {
  Bytes bytes;
  tkf::Compile(text, "scene.json", &bytes, problems);
  return bytes;
}

// ASSERT_TRUE leaves only this helper and not the calling test, so a loop over scenes goes on to
// the next one. The comparison is with the input bytes themselves, so a part lost on the way to
// text cannot go unnoticed.
void ExpectRoundTrip(const Bytes& bytes, const std::string& what) {
  const Decompiled d = DecompileBytes(bytes);
  ASSERT_TRUE(d.ok) << what << ": " << d.error;
  std::vector<std::string> problems;
  EXPECT_EQ(CompileText(d.text, &problems), bytes) << what << (problems.empty() ? "" : ": " + problems[0]);
}

// Strings are stored with a closing zero byte.
Bytes StringBytes(const std::string& text) {
  Bytes b(text.begin(), text.end());
  b.push_back(0);
  return b;
}

// The payload is 11 bytes: three magic letters and two 32-bit integers, which the text shows as
// "version": 100 and "value": 0. The lambda is needed because Put appends to an existing buffer
// and so cannot stand directly in the Concat list.
Bytes Header() {
  return Chunk(2, Concat({Bytes{'T', 'K', 'F'}, [] {
                            Bytes b;
                            Put(b, int32_t{100});
                            Put(b, int32_t{0});
                            return b;
                          }()}));
}

// ---- scenes the engine writes -------------------------------------------------------

std::vector<std::pair<std::string, Bytes>> SavedScenes() {
  std::vector<std::pair<std::string, Bytes>> scenes;
  scenes.emplace_back("full scene", scene_test::SceneBytes(*scene_test::FullScene()));
  scenes.emplace_back("every modifier", scene_test::SceneBytes(*scene_test::ModifiedScene()));
  test_support::ScratchDir dir;
  app_test::WriteSlidingCardScene(dir / "card.tkf");
  scenes.emplace_back("sliding card", test_support::ReadBytes(dir / "card.tkf"));
  // These files come from the build of the examples, which must have run before this test; the
  // caller reports empty bytes as a scene that was not made.
  const std::string showcase = std::string(TK_BINARY_DIR) + "/examples/showcase/";
  for (const char* name : {"lights", "shadow", "maps", "modifiers", "waves", "explosion"})
    scenes.emplace_back(name, test_support::ReadBytes(showcase + name + ".tkf"));
  scenes.emplace_back("orrery", test_support::ReadBytes(std::string(TK_BINARY_DIR) + "/examples/imported/orrery.tkf"));
  // The importer's scenes: a skin, spot and point lights, textures, animation.
  for (const char* model :
       {"glTF2/simple_skin/simple_skin.gltf", "Collada/lights.dae", "Collada/duck.dae", "3DS/TargetCameraAnim.3ds"}) {
    const std::string command = "'" TK_BIN_DIR "/tkftool' import '/usr/share/assimp/models/" + std::string(model) +
                                "' -o '" + (dir / "imported.tkf") + "' >/dev/null 2>&1";
    // Every model is written to the same imported.tkf, so its bytes are taken before the next pass
    // overwrites them. The status matters too: after a failed import the file of the model before
    // it could still be there and be tested under the wrong name.
    EXPECT_EQ(std::system(command.c_str()), 0) << model;
    scenes.emplace_back(model, test_support::ReadBytes(dir / "imported.tkf"));
  }
  return scenes;
}

TEST(SceneText, EverySavedSceneRoundTripsAndReadsWithoutBytes) {
  for (const auto& [name, bytes] : SavedScenes()) {
    ASSERT_FALSE(bytes.empty()) << name << " was not made";
    ExpectRoundTrip(bytes, name);
    const Decompiled d = DecompileBytes(bytes);
    // A round trip would also succeed with everything kept as raw bytes. No warning, no "bytes"
    // member and no "chunk N" key together show that the parts were really read.
    EXPECT_TRUE(d.warnings.empty()) << name << ": " << (d.warnings.empty() ? "" : d.warnings[0]);
    EXPECT_EQ(d.text.find("\"bytes\""), std::string::npos) << name;
    EXPECT_EQ(d.text.find("\"chunk "), std::string::npos) << name;
  }
}

TEST(SceneText, FullSceneNamesEveryPart) {
  const Decompiled d = DecompileBytes(scene_test::SceneBytes(*scene_test::FullScene()));
  ASSERT_TRUE(d.ok) << d.error;
  // The strings hold the writer's exact spacing and number format, so a change of layout fails
  // here just as a missing part does.
  for (const char* part :
       {"\"header\": {\"version\": 100, \"value\": 7}", "\"name\": \"steel\"", "\"second name\": \"steel_alpha.tga\"",
        "\"kind\": \"bump\"", "\"animated offsets\"",
        "\"shading\": {\"filter\": 1, \"perspective\": 1, \"shading\": 2}", "\"format\": \"normal colour uv\"",
        "\"shadows\": {\"casts\": 1, \"receives\": 0}", "\"#FF445566\"", "\"space warps\": [\"bomb\"]",
        "\"field of view\": 0.9", "\"type\": \"shadow spot\"", "\"cone\": [0.3, 0.6]",
        "\"range\": {\"on\": 1, \"values\": [10, 200]}", "\"attenuation\": [1, 2, 3]", "\"float-driven\"",
        "\"type\": \"camera target\""})
    EXPECT_NE(d.text.find(part), std::string::npos) << part;
}

// Big arrays keep a record a line, so a big mesh stays a text one can work in.
TEST(SceneText, BigArraysHoldOneRecordALine) {
  CNullScene scene;
  auto mesh = std::make_unique<CNullMesh>();
  scene_test::MakeCube(*mesh, true);
  // Both counts are taken before the move, after which `mesh` is null.
  const int faces = mesh->fileFaceCount();
  const size_t positions = mesh->filePositions().size();
  scene.addMesh(std::move(mesh));
  const Decompiled d = DecompileBytes(scene_test::SceneBytes(scene));
  ASSERT_TRUE(d.ok) << d.error;
  std::istringstream lines(d.text);
  std::string line;
  int faceLines = 0, normalLines = 0, positionLines = 0;
  bool inNormals = false, inPositions = false;
  while (std::getline(lines, line)) {
    faceLines += line.find("{\"vertices\": [") != std::string::npos;
    // The line that opens the array sets the flag but is not counted itself, since it starts with
    // a key and not with a bracket.
    if (line.find("\"normals\": [") != std::string::npos) inNormals = true;
    if (line.find("\"positions\": [") != std::string::npos) inPositions = true;
    // True for a line that is one whole record: it starts with its only '[', and its first ']' is
    // the last character or stands just before a closing comma. Without indent, "[0, 0, 1]," has
    // 10 characters and its ']' at index 8, which is 10 - 1 - 1; a last record without the comma
    // has it at size - 1.
    if (line.find(']') == line.size() - 1 - (line.back() == ',') && line.find('[') == line.rfind('[') &&
        line.find_first_not_of(' ') == line.find('[')) {
      normalLines += inNormals;
      positionLines += inPositions;
    }
    // A line starting with ']' closes the array; without this reset the records of later arrays
    // would be added to the counts.
    if (line.find_first_not_of(' ') != std::string::npos && line[line.find_first_not_of(' ')] == ']')
      inNormals = inPositions = false;
  }
  EXPECT_EQ(faceLines, faces);
  // There is one normal for each face, not one for each corner.
  EXPECT_EQ(normalLines, faces);
  EXPECT_EQ(positionLines, static_cast<int>(positions));
}

// ---- files the engine would not write ------------------------------------------------

TEST(SceneText, FilesOurSaveWouldNotWriteStillRoundTrip) {
  Bytes count, indices, material, badCount, kept;
  Put(count, int32_t{1});
  for (uint16_t i : {0, 1, 2}) Put(indices, i);
  Put(material, int32_t{-1});
  Put(badCount, int32_t{1000});  // claims 1000 positions, holds none
  Put(kept, 0.5f);
  // The face list spelt out as nested chunks: a count of one, then three 16-bit indices and the
  // material -1 for that face.
  const Bytes faceChunks =
      Chunk(70, Concat({Chunk(75, count), Chunk(76, Concat({Chunk(82, indices), Chunk(85, material)}))}));
  const Bytes name = Chunk(65, Chunk(50, StringBytes("hand made")));
  // The byte e9 opens a multi-byte sequence in UTF-8 and nothing fitting follows it, so this name
  // cannot stand in the text as a string.
  Bytes nan, badName = StringBytes("caf\xe9");
  // JSON has no number for NaN or infinity, so these are expected as strings of their bits. -0.0
  // has to keep its sign, and 1e-45f, which becomes the smallest float above zero, needs a decimal
  // form that reads back to the same bits. The first 12 bytes, three floats, go into one chunk
  // below and the last 4 into another.
  Put(nan, std::numeric_limits<float>::quiet_NaN());
  Put(nan, -0.0f);
  Put(nan, std::numeric_limits<float>::infinity());
  Put(nan, 1e-45f);
  // A leaf wrapped a hundred times, each chunk being the sole content of the next; the case below
  // expects one warning for it and still an exact round trip.
  Bytes deep = Chunk(181, StringBytes("leaf"));
  for (int level = 0; level < 100; ++level) deep = Chunk(187, deep);
  struct Case {
    const char* what;
    Bytes bytes;
    const char* shown;  // in the text
    size_t warnings;
  };
  // The warning count is exact; an unknown chunk is kept as hex without one. Hex follows the
  // file's byte order, low byte first: 0.5f is 0x3f000000 and shows as 0000003f, the count 1000 is
  // 0x3e8 and shows as e8030000. Two headers with a chunk between them do not fit one object, so
  // that text is an array that keeps the order. The overrunning chunk claims type 100 and size 50
  // with a single byte after it.
  const Case cases[] = {
      {"faces as chunks", Concat({Header(), Chunk(4, Concat({name, faceChunks}))}), "\"face chunks\"", 0},
      {"unknown chunks", Concat({Header(), Chunk(999, Bytes{1, 2, 3}), Chunk(4, Concat({name, Chunk(4242, kept)}))}),
       "\"chunk 4242\": \"0000003f\"", 0},
      {"a header twice, apart", Concat({Header(), Chunk(3, Bytes{}), Header()}),
       "\n[\n  {\n    \"header\": {\"version\": 100, \"value\": 0}\n  },\n  {\n    \"materials\": {}", 0},
      {"a count past the data", Concat({Header(), Chunk(4, Concat({name, Chunk(69, badCount)}))}),
       "\"bytes\": \"e8030000\"", 1},
      {"a name that is not UTF-8", Concat({Header(), Chunk(4, Chunk(65, Chunk(50, badName)))}), "\"bytes\"", 1},
      {"floats of every kind",
       Concat({Header(), Chunk(6, Chunk(137, Bytes(nan.begin(), nan.begin() + 12))),
               Chunk(6, Chunk(133, Bytes(nan.begin() + 12, nan.end())))}),
       "\"attenuation\": [\"0x7fc00000\", -0.0, \"0x7f800000\"]", 0},
      {"a chunk running past its parent", Concat({Header(), Chunk(5, Bytes{100, 0, 0, 0, 50, 0, 0, 0, 1})}),
       "\"bytes\"", 1},
      {"a matrix cut short", Concat({Header(), Chunk(4, Chunk(65, Chunk(51, Bytes(20, 0))))}),
       "\"transform\": {\"bytes\"", 1},
      {"nodes nested a hundred deep", Concat({Header(), Chunk(10, deep)}), "\"children\": [\n", 1},
      {"a wrong magic", Concat({Chunk(2, Bytes{'T', 'K', 'G', 100, 0, 0, 0, 0, 0, 0, 0}), Chunk(4, name)}),
       "\"header\": {\"bytes\"", 1},
  };
  for (const Case& c : cases) {
    ExpectRoundTrip(c.bytes, c.what);
    const Decompiled d = DecompileBytes(c.bytes);
    EXPECT_NE(d.text.find(c.shown), std::string::npos) << c.what << ":\n" << d.text;
    EXPECT_EQ(d.warnings.size(), c.warnings) << c.what;
  }
}

TEST(SceneText, WhatIsNoSceneIsRefused) {
  // Read as a chunk, the first 8 letters would be a type and a size, and that size is far beyond
  // the 11 bytes there are.
  const Bytes notChunks = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  // This chunk is well formed but has no known one beside it; the same type next to a header is
  // accepted in the test above.
  const Bytes unknownOnly = Chunk(999, Bytes{1});
  for (const Bytes& bytes : {notChunks, unknownOnly, Bytes{}}) {
    const Decompiled d = DecompileBytes(bytes);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.error.find("not a TKF file"), std::string::npos) << d.error;
  }
}

// ---- editing ---------------------------------------------------------------------------

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Only the first match is replaced, so `from` must be distinct enough to hit the intended member
  // first. If it is not found, the test fails and the text comes back unchanged.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A hand edit of the text compiles to exactly what the scene classes write
// for the same change.
TEST(SceneText, HandEditsCompileToWhatTheSceneWouldSave) {
  // FullScene is built twice: this one is changed through the scene classes, the other is turned
  // into text and changed there, so neither way sees the other's edits.
  auto expected = scene_test::FullScene();
  expected->lights()[0]->setIntensity(0.25f);
  expected->lights()[0]->setCone(0.5f, 0.75f);
  MaterialHeader h = expected->materials()[0]->header();
  h.twoSided = 0;
  h.name = "brushed steel";
  expected->materials()[0]->setHeader(h);
  std::string text = DecompileBytes(scene_test::SceneBytes(*scene_test::FullScene())).text;
  text = Replace(text, "\"intensity\": 0.8", "\"intensity\": 0.25");
  text = Replace(text, "\"cone\": [0.3, 0.6]", "\"cone\": [0.5, 0.75]");
  text = Replace(text, "\"two-sided\": 1", "\"two-sided\": 0");
  text = Replace(text, "\"name\": \"steel\"", "\"name\": \"brushed steel\"");
  std::vector<std::string> problems;
  EXPECT_EQ(CompileText(text, &problems), scene_test::SceneBytes(*expected));
  // gtest evaluates the message only when the expectation fails, so problems[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(problems.empty()) << problems[0];
}

int LineOf(const std::string& text, const std::string& needle) {
  const size_t at = text.find(needle);
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

TEST(SceneText, MistakesAreNamedByLineAndPath) {
  const std::string text = DecompileBytes(scene_test::SceneBytes(*scene_test::FullScene())).text;
  struct Case {
    const char* from;
    const char* to;
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"\"intensity\": 0.8", "\"intensity\": \"bright\"", "/lights/0/intensity", "expected a number"},
      {"\"two-sided\": 1", "\"two-sided\": 300", "/materials/0/header/two-sided", "from 0 to 255"},
      {"\"field of view\": 0.9", "\"field of veiw\": 0.9", "/cameras/0/field of veiw",
       "has no chunk \"field of veiw\""},
      {"\"kind\": \"bump\"", "\"kind\": \"shiny\"", "/materials/0/maps/0/sub-maps/0/file/kind", "\"environment\""},
      {"\"type\": \"shadow spot\"", "\"type\": 2.5", "/lights/0/type", "expected a whole number"},
      {"\"shininess\": 0.75", "\"shine\": 0.75", "/materials/0/header/shine", "unknown member \"shine\""},
      {"\"cone\": [0.3, 0.6]", "\"cone\": [0.3]", "/lights/0/cone", "expected 2 or more values"},
      {"\"space warps\": [\"bomb\"]", "\"space warps\": \"bomb\"", "/meshes/0/space warps", "expected an array"},
      {"\"#FF445566\"", "\"#445566\"", "/meshes/0/colours/colours/1", "#AARRGGBB"},
  };
  // Each edit starts from the unchanged text, so one mistake is present at a time, and that is
  // enough for no bytes at all to come out. The line is worked out from the edited text, and rfind
  // with position 0 tests how the message starts.
  for (const Case& c : cases) {
    const std::string edited = Replace(text, c.from, c.to);
    std::vector<std::string> problems;
    EXPECT_TRUE(CompileText(edited, &problems).empty()) << c.to;
    ASSERT_FALSE(problems.empty()) << c.to;
    const std::string prefix = "scene.json:" + std::to_string(LineOf(edited, c.to)) + ": " + c.path + ": ";
    EXPECT_EQ(problems[0].rfind(prefix, 0), 0u) << problems[0] << "\nwanted " << prefix;
    EXPECT_NE(problems[0].find(c.message), std::string::npos) << problems[0];
  }
  std::vector<std::string> problems;
  // With the comma after the header gone, the parser stumbles only at the next token, the "scene"
  // key, so the message gives that key's line. This is an error of JSON itself, so a column stands
  // where the path would be, and it is the only problem listed.
  const std::string broken = Replace(text, "\"value\": 7},", "\"value\": 7}");
  CompileText(broken, &problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("scene.json:" + std::to_string(LineOf(broken, "\"scene\"")) + ": column ", 0), 0u)
      << problems[0];
}

TEST(SceneText, KeysOfBothKindsInOneTrackAreRefused) {
  std::string text = DecompileBytes(scene_test::SceneBytes(*scene_test::FullScene())).text;
  // The float-driven node's sampled position track, given a sampled and a TCB key.
  text = Replace(text, "\"position\": {\"points\": []}",
                 "\"position\": {\"points\": [{\"time\": 0, \"value\": [0, 0, 0]}, {\"time\": 1, \"ease in\": 0, "
                 "\"ease out\": 0, \"bias\": 0, \"continuity\": 0, \"tension\": 0, \"spin\": 0, \"in\": [0, 0, 0, 1], "
                 "\"out\": [0, 0, 0, 1], \"value\": [1, 1, 1]}]}");
  std::vector<std::string> problems;
  CompileText(text, &problems);
  // The first key has just a time and a value, the second also the TCB members, so the complaint
  // expected is about the mixture and not about a single key.
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems[0].find("a TCB key among sampled keys"), std::string::npos) << problems[0];
}

}  // namespace
