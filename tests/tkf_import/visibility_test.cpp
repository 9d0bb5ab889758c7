// What would leave an imported model invisible, and what the report and the
// checks say about it: transparency read by the wrong convention, bones the
// model leaves out, textures named as another machine saw them, lines the
// player cannot draw, and scenes or files in which nothing can show.

#include <gtest/gtest.h>

#include <fstream>

#include "scene/modifier_skin.h"
#include "tests/support/image_files.h"
#include "tests/tkf_import/import_test_util.h"

using namespace import_test;

namespace {

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The stream is a temporary that closes at the end of the statement, so the whole text is on disk
// before a tool is started on the file.
void WriteText(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// One triangle at z = 10 and, with `camera`, a camera at the origin looking
// along glTF's -z, away from it.
void WriteTriangleGltf(const std::filesystem::path& path, bool camera) {
  // Node 0 carries the mesh and its translation; node 1, the camera, has no transform and so has
  // the triangle behind it. Without `camera` the camera entry stays in the file but no node refers
  // to it. The buffer's 36 bytes are 3 vertices of 3 floats of 4 bytes, so another vertex count
  // must also be carried into byteLength, count, min and max.
  WriteText(path, std::string(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0)") + (camera ? ",1" : "") +
                      R"(]}],
  "nodes":[{"mesh":0,"translation":[0,0,10]})" +
                      (camera ? R"(,{"camera":0})" : "") + R"(],
  "cameras":[{"type":"perspective","perspective":{"yfov":0.8,"aspectRatio":2,"znear":0.1}}],
  "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
  "buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],
  "bufferViews":[{"buffer":0,"byteLength":36}],
  "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}]})");
}

}  // namespace

TEST(ImportVisibility, ModelsOfTheTestSetThatDrewNothingComeOverVisible) {
  const struct {
    const char* path;
    const char* told;
  } cases[] = {
      // Every material has transparency 0 under the opposite convention.
      {"Collada/teapots.DAE", "every material is fully transparent: taken as opaque"},
      {"Collada/earthCylindrical.DAE", "every material is fully transparent: taken as opaque"},
      // Skinned to joints the file leaves out of its frames.
      {"X/anim_test.x", "bone \"joint3\" names no node of the model: held where the skin was bound"},
  };
  for (const auto& c : cases) {
    const std::filesystem::path model = kModels / c.path;
    // An absent model is passed over by itself so that the others are still tried; GTEST_SKIP
    // would leave the whole test at the first one.
    if (!std::filesystem::exists(model)) continue;
    test_support::ScratchDir dir;
    std::string out, check;
    ASSERT_EQ(RunTool(dir, "import '" + model.string() + "' -o scene.tkf", &out), 0) << c.path << out;
    EXPECT_TRUE(Holds(out, c.told)) << c.path << out;
    EXPECT_EQ(RunTool(dir, "check scene.tkf", &check), 0) << check;
    // The check also exits with 0 when it reports problems, as the tests below show, so the status
    // alone does not tell that the model can be seen; the summary has to be read too.
    EXPECT_TRUE(Holds(check, "0 errors, 0 message boxes, 0 problems")) << c.path << check;
    auto scene = LoadScene(dir / "scene.tkf", false);
    ASSERT_TRUE(scene);
    // In the scene 0 is opaque and 1 fully transparent, whichever way the model file had it.
    for (const auto& material : scene->materials()) EXPECT_EQ(material->header().transparency, 0.0f) << c.path;
    const std::vector<uint32_t> frame = PlaySceneFrame(dir, "scene.tkf");
    ASSERT_FALSE(frame.empty());
    long drawn = 0;
    // Colours are compared under kRgbMask and border pixels are left out, so that neither the
    // other bits nor the border can pass for a drawn model. The whole && expression is the
    // condition of the ?:, so a pixel adds 1 or 0.
    for (size_t i = 0; i < frame.size(); ++i) {
      drawn += (frame[i] & kRgbMask) != kSceneClearColour && !OnFrameBorder(i) ? 1 : 0;
    }
    EXPECT_GT(drawn, 500) << c.path;
  }
}

TEST(ImportVisibility, LinesAreCountedAndASceneOfNoFacesIsWarnedAbout) {
  const std::filesystem::path model = kModels / "AC/openLine.ac";
  if (!std::filesystem::exists(model)) GTEST_SKIP() << "the assimp test models are not installed: " << model;
  test_support::ScratchDir dir;
  std::string out, check;
  ASSERT_EQ(RunTool(dir, "import '" + model.string() + "' -o lines.tkf", &out), 0) << out;
  EXPECT_TRUE(Holds(out, "line (the player draws triangles): 4")) << out;
  EXPECT_FALSE(Holds(out, "not carried over: nothing")) << out;
  // A scene in which nothing shows is a problem and not an error, so the check still exits with 0.
  EXPECT_EQ(RunTool(dir, "check lines.tkf", &check), 0) << check;
  EXPECT_TRUE(Holds(check, "problem: nothing can show: the scene has no mesh with faces that is drawn")) << check;
}

TEST(ImportVisibility, CheckTellsScenesInWhichNothingCanShow) {
  test_support::ScratchDir dir;
  WriteTriangleGltf(dir / "away.gltf", true);
  std::string out, check;
  ASSERT_EQ(RunTool(dir, "import away.gltf -o away.tkf --camera file", &out), 0) << out;
  EXPECT_EQ(RunTool(dir, "check away.tkf", &check), 0) << check;
  EXPECT_TRUE(Holds(check, "nothing can show: no face is in front of the camera at the first frame")) << check;

  // The default keeps the model's camera only when it shows the model.
  ASSERT_EQ(RunTool(dir, "import away.gltf -o framed.tkf", &out), 0) << out;
  EXPECT_TRUE(Holds(out, "does not show the whole model: framed instead")) << out;
  EXPECT_TRUE(Holds(out, "camera (the model is framed): 1")) << out;
  // The same triangle now passes, which puts the problem reported before down to the camera alone.
  EXPECT_EQ(RunTool(dir, "check framed.tkf", &check), 0) << check;
  EXPECT_TRUE(Holds(check, "0 errors, 0 message boxes, 0 problems")) << check;

  auto scene = LoadScene(dir / "framed.tkf", false);
  ASSERT_TRUE(scene);
  for (const auto& material : scene->materials()) {
    // The header is a copy, so the change reaches the material only through setHeader. framed.tkf
    // has just been checked without problems, which leaves transparency as the one cause for the
    // complaint about clear.tkf.
    MaterialHeader header = material->header();
    header.transparency = 1.0f;
    material->setHeader(header);
  }
  ASSERT_EQ(scene->saveFile((dir / "clear.tkf").c_str()), 0);
  EXPECT_EQ(RunTool(dir, "check clear.tkf", &check), 0) << check;
  EXPECT_TRUE(Holds(check, "nothing can show: every material of the faces is fully transparent")) << check;
}

TEST(ImportVisibility, CheckRefusesFilesThatAreNoScene) {
  test_support::ScratchDir dir;
  WriteText(dir / "notes.tkf", "a text file\n");
  WriteTriangleGltf(dir / "model.gltf", false);
  ASSERT_EQ(test_support::RunCommand(std::string(test_support::kImageMagick) + " -size 4x4 xc:red '" +
                                     std::string(dir / "picture.png") + "'"),
            0);
  // A text, a JSON model and a binary picture must all end in the same message and in exit status
  // 1, unlike a readable scene with problems, which gives 0.
  for (const char* file : {"notes.tkf", "model.gltf", "picture.png"}) {
    std::string check;
    EXPECT_EQ(RunTool(dir, std::string("check ") + file, &check), 1) << file << check;
    EXPECT_TRUE(Holds(check, "error: no TKF scene: the file has no TKF header")) << file << check;
  }

  // pldtool check refuses a scene player given such a file.
  WriteText(dir / "demo.json", R"({ "visual1": [ { "name": "model", "start": 0, "end": 5, "layers": [
    { "name": "scene", "blend": "none", "effects": [
      { "class": "TKFPlayerEffect", "params": { "TKF File": "model.gltf" } } ] } ] } ] })");
  const std::string pldtool = std::string(TK_BIN_DIR) + "/pldtool";
  const std::string command = "cd '" + dir.path().string() + "' && '" + pldtool + "' compile demo.json -o vo.pld && '" +
                              pldtool + "' check vo.pld > check.txt 2>&1";
  // The && chain also gives a non-zero status when compiling fails, so the status alone does not
  // show who refused the file. The redirection belongs to the check command only, so the message
  // looked for in check.txt can come from nothing but the check.
  EXPECT_NE(std::system(command.c_str()), 0);
  std::ifstream in(dir / "check.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Holds(text, "\"model.gltf\" is no TKF scene (it has no TKF header)")) << text;
}

// Pictures named as another machine saw them: in another case, by a Windows
// path, from a sub-folder, with another kind's extension; what stays
// unresolved is listed with the name the model gave.
TEST(ImportVisibility, TexturesAreFoundAsTheModelMeantThem) {
  test_support::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "model" / "maps");
  const char* const files[] = {"model/tex_case.png", "model/winpath.png", "model/maps/sub.png", "model/stem.png"};
  for (const char* file : files) {
    ASSERT_EQ(test_support::RunCommand(std::string(test_support::kImageMagick) + " -size 8x8 xc:blue '" +
                                       std::string(dir / file) + "'"),
              0);
  }
  // Entries 0 to 3 go with the files above in order, for example TEX_CASE.PNG with
  // model/tex_case.png and stem.bmp with model/stem.png; gone.png has no file and must stay
  // unresolved.
  const char* const names[] = {"TEX_CASE.PNG", "e:\\work\\textures\\winpath.png", "sub.png", "stem.bmp", "gone.png"};
  std::string mtl, obj = "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
  // Each name gets its own material and a face that uses it, so no picture goes unreferenced: i =
  // 3 writes material m3 with map_Kd stem.bmp and a face under usemtl m3. The bound must equal the
  // number of names.
  for (int i = 0; i < 5; ++i) {
    mtl += "newmtl m" + std::to_string(i) + "\nKd 1 1 1\nmap_Kd " + names[i] + "\n";
    obj += "usemtl m" + std::to_string(i) + "\nf 1/1 2/2 3/3\n";
  }
  WriteText(dir / "model/box.mtl", mtl);
  WriteText(dir / "model/box.obj", obj);
  std::string out;
  ASSERT_EQ(RunTool(dir, "import model/box.obj -o box.tkf", &out), 0) << out;
  // The report keeps the name the model gave, stem.bmp and not stem.png; the 8x8 after it is the
  // size of the pictures made above and shows that a file was really read.
  for (const char* found : {"TEX_CASE.PNG\" 8x8", "winpath.png\" 8x8", "sub.png\" 8x8", "stem.bmp\" 8x8"}) {
    EXPECT_TRUE(Holds(out, found)) << found << "\n" << out;
  }
  EXPECT_TRUE(Holds(out, "texture \"gone.png\": file not found")) << out;
  // A count of one means that the four other names were all resolved.
  EXPECT_TRUE(Holds(out, "unresolved texture: 1")) << out;
}
