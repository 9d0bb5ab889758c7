/*
 * Checks that folders depend on each other only as the rule table permits, once through the
 * includes in the source tree and once through the link edges the build leaves on disk. The
 * remaining tests feed deliberate mistakes to the same two checkers and a bad table to the reader.
 * Apart from that bad table, the rules come from the project's own layers.txt by way of
 * ProjectRules, so editing the table can change the expected texts here. Problems arrive as a list
 * of strings and are joined into one text, which makes their order and wording part of what is
 * compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "layer_check.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = TK_SOURCE_DIR;

// A failed read is only an EXPECT, so the caller carries on with whatever rules were read and the
// test fails with the reader's message.
LayerRules ProjectRules() {
  LayerRules rules;
  std::string error;
  EXPECT_TRUE(rules.Read(kSourceDir / "tests/layering/layers.txt", &error)) << error;
  return rules;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Creating folders that already exist is no error, so several files may go into one folder in any
// order.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  test_support::WriteText(path, text);
}

TEST(Layering, TheTreeIncludesOnlyDownwards) {
  const std::vector<std::string> problems = CheckIncludes(kSourceDir, ProjectRules());
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST(Layering, TheLibrariesLinkOnlyDownwards) {
  const fs::path list = fs::path(TK_BINARY_DIR) / "tests/layering/link_edges.txt";
  ASSERT_TRUE(fs::is_regular_file(list)) << "the build wrote no link list";
  // The search below includes the newline, so an edge such as demo>render_scene cannot pass for
  // demo>render. It also keeps an empty list from counting as success.
  const std::string edges = test_support::ReadText(list);
  // The engine links the sound, the renderer and what lies below.
  EXPECT_NE(edges.find("demo>render\n"), std::string::npos) << edges;
  const std::vector<std::string> problems = CheckLinks(edges, ProjectRules());
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST(Layering, AWrongLinkIsReported) {
  // Five edges give four reports in input order: effects>demo is allowed, its reverse is not.
  const std::vector<std::string> problems =
      CheckLinks("effects>demo\ndemo>effects\nrender>scene\nscript>app\ngadgets>core\n", ProjectRules());
  EXPECT_EQ(Joined(problems),
            "demo>effects: demo may not link effects\n"
            "render>scene: render may not link scene\n"
            "script>app: script may not link app\n"
            "gadgets>core: a library outside every layer\n");
}

// A small tree beside the real one: every way of crossing a layer the wrong
// way is reported, with its file and line, and nothing else is.
TEST(Layering, AWrongIncludeIsReported) {
  test_support::ScratchDir dir;
  const fs::path root = dir.path();
  for (const char* folder :
       {"core", "maths", "scene", "render_scene", "demo", "effects", "script", "engine", "app", "tools", "tests/demo"})
    WriteFile(root / folder / "placeholder.h", "#pragma once\n");
  // The second include is allowed and the third names no folder, so only 1 and 4 are reported. The
  // spaces around the # must not hide the fourth.
  WriteFile(root / "render/triangles.cpp",
            "#include \"render_scene/placeholder.h\"\n"
            "#include \"maths/placeholder.h\"\n"
            "#include <vector>\n"
            "  #  include \"scene/placeholder.h\"\n");
  WriteFile(root / "render_scene/renderer.cpp", "#include \"scene/placeholder.h\"\n#include \"render/x.h\"\n");
  WriteFile(root / "demo/demo.cpp",
            "#include \"effects/placeholder.h\"\n#include <scene/placeholder.h>\n#include <render/x.h>\n");
  // No render/placeholder.h is created in this tree, yet the include is expected in the report:
  // the written path decides, not the file.
  WriteFile(root / "scene/mesh.h", "#include \"render/placeholder.h\"\n#include <nlohmann/json.hpp>\n");
  WriteFile(root / "effects/player.cpp", "#include \"render_scene/placeholder.h\"\n#include \"placeholder.h\"\n");
  // The same include is an error in demo/demo.cpp but not here, so tests/demo must not be judged
  // as demo.
  WriteFile(root / "tests/demo/t.cpp", "#include \"effects/placeholder.h\"\n");
  WriteFile(root / "script/compile.cpp", "#include \"app/placeholder.h\"\n#include \"effects/placeholder.h\"\n");
  WriteFile(
      root / "app/player.cpp",
      "#include \"engine/placeholder.h\"\n#include \"effects/placeholder.h\"\n#include \"tools/placeholder.h\"\n");
  WriteFile(root / "tools/tool.cpp", "#include \"app/placeholder.h\"\n#include \"render_scene/placeholder.h\"\n");
  // An unplaced folder is reported once by name, and its includes give no further entries.
  WriteFile(root / "gadgets/g.cpp", "#include \"core/placeholder.h\"\n");
  WriteFile(root / "build-asan/generated.cpp", "#include \"effects/placeholder.h\"\n");

  const std::vector<std::string> problems = CheckIncludes(root, ProjectRules());
  EXPECT_EQ(Joined(problems),
            "app/player.cpp:2: includes \"effects/placeholder.h\" (app may not use effects)\n"
            "app/player.cpp:3: includes \"tools/placeholder.h\" (app may not use tools)\n"
            "demo/demo.cpp:1: includes \"effects/placeholder.h\" (demo may not use effects)\n"
            "demo/demo.cpp:2: includes \"scene/placeholder.h\" (demo may not use scene)\n"
            "gadgets: a source folder with no layer\n"
            "render/triangles.cpp:1: includes \"render_scene/placeholder.h\" (render may not use render_scene)\n"
            "render/triangles.cpp:4: includes \"scene/placeholder.h\" (render may not use scene)\n"
            "scene/mesh.h:1: includes \"render/placeholder.h\" (scene may not use render)\n"
            "script/compile.cpp:1: includes \"app/placeholder.h\" (script may not use app)\n"
            "tools/tool.cpp:2: includes \"render_scene/placeholder.h\" (tools may not use render_scene)\n");
}

TEST(Layering, ATableNamingAnUnknownFolderIsRefused) {
  test_support::ScratchDir dir;
  // The word sound stands only to the right of a colon and has no rule of its own, which makes it
  // unknown.
  WriteFile(dir.path() / "layers.txt", "core:\ndemo: core sound\n");
  LayerRules rules;
  std::string error;
  EXPECT_FALSE(rules.Read(dir.path() / "layers.txt", &error));
  EXPECT_EQ(error, "demo uses the unknown folder sound");
}

}  // namespace
