// Third-party models of the assimp test set, one per path the importer takes:
// each is imported by the tool, checked as the player loads it, and its
// facts compared with what assimp itself reads.

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "scene/modifier_skin.h"
#include "surface/surface.h"
#include "tests/tkf_import/import_test_util.h"

using namespace import_test;

namespace {

struct ModelCase {
  const char* path;        // under the models folder
  int frames;              // scene length at 25 fps; 250 for a still model
  int bones;               // bones of the skinned meshes, 0 for none
  int textures;            // texture files written
  int cameras;             // a model without one gets the upright view camera
  int lights;              // lights written: the model's, else a key and a fill light
  const char* reportLine;  // a line the report must hold
};

const ModelCase kCases[] = {
    {"glTF2/BoxTextured-glTF/BoxTextured.gltf", 250, 0, 1, 1, 2, "-> CesiumLogoFlat.tga 256x256"},
    {"glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf", 250, 0, 1, 1, 2, "256x256"},
    {"glTF2/simple_skin/simple_skin.gltf", 138, 2, 0, 1, 2, "2 bones as helpers"},
    {"glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf", 105, 0, 0, 1, 2, "morph target: 2"},
    {"OBJ/spider.obj", 250, 0, 5, 1, 2, "6 materials"},
    {"3DS/TargetCameraAnim.3ds", 90, 0, 0, 1, 2, "camera \"Camera01\""},
    {"3DS/cube_with_diffuse_texture.3DS", 250, 0, 1, 1, 2, "texture"},
    {"Collada/duck.dae", 250, 0, 1, 1, 1, "directional light \"directionalLight1\": lights as a point light"},
    // Its ambient light has no counterpart; the other four light as point lights.
    {"Collada/lights.dae", 250, 6, 0, 1, 4, "spot light \"Spot\": lights as a point light"},
    // Its pictures are named by paths of the machine it was made on; its
    // lamp stands behind it as the framed camera sees it, so a key and a
    // fill light are added.
    {"FBX/spider.fbx", 250, 0, 0, 1, 3, "SpiderTex.jpg\": file not found"},
};

// Faces and positions as assimp reads them: triangles of every mesh a node
// names, once per naming node.
void CountNode(const aiScene& scene, const aiNode& node, int* faces, int* positions) {
  for (unsigned i = 0; i < node.mNumMeshes; ++i) {
    const aiMesh& mesh = *scene.mMeshes[node.mMeshes[i]];
    *positions += static_cast<int>(mesh.mNumVertices);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) *faces += mesh.mFaces[f].mNumIndices == 3 ? 1 : 0;
  }
  for (unsigned c = 0; c < node.mNumChildren; ++c) CountNode(scene, *node.mChildren[c], faces, positions);
}

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

class ImportModels : public ::testing::TestWithParam<ModelCase> {};

}  // namespace

TEST_P(ImportModels, ImportsChecksAndKeepsTheModelsFacts) {
  const ModelCase& c = GetParam();
  const std::filesystem::path model = kModels / c.path;
  if (!std::filesystem::exists(model)) GTEST_SKIP() << "the assimp test models are not installed: " << model;
  test_support::ScratchDir dir;
  std::string out;
  ASSERT_EQ(RunTool(dir, "import '" + model.string() + "' -o scene.tkf", &out), 0) << out;
  EXPECT_NE(out.find(c.reportLine), std::string::npos) << out;
  std::string check;
  EXPECT_EQ(RunTool(dir, "check scene.tkf", &check), 0) << check;
  EXPECT_NE(check.find("0 errors, 0 message boxes, 0 problems"), std::string::npos) << check;

  Assimp::Importer importer;
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  const aiScene* reference =
      importer.ReadFile(model.string(), aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_FindDegenerates |
                                            aiProcess_GenSmoothNormals | aiProcess_JoinIdenticalVertices);
  ASSERT_TRUE(reference && reference->mRootNode);
  int faces = 0, positions = 0;
  CountNode(*reference, *reference->mRootNode, &faces, &positions);

  // The scene names its textures beside itself, as the player finds them.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto scene = LoadScene("scene.tkf", false);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(scene);
  int tkFaces = 0, tkPositions = 0, bones = 0;
  for (const auto& mesh : scene->meshes()) {
    tkFaces += mesh->fileFaceCount();
    tkPositions += static_cast<int>(mesh->filePositions().size());
    for (const auto& modifier : mesh->modifiers()) {
      if (const auto* skin = dynamic_cast<const CModifierSkin*>(modifier.get())) {
        bones += skin->boneCount();
        EXPECT_EQ(skin->vertexCount(), static_cast<int>(mesh->filePositions().size()));
      }
    }
  }
  EXPECT_EQ(tkFaces, faces);
  EXPECT_EQ(tkPositions, positions);
  EXPECT_EQ(bones, c.bones);
  EXPECT_EQ(scene->frameCount(), c.frames);
  EXPECT_EQ(scene->frameRate(), 25);
  EXPECT_EQ(static_cast<int>(scene->cameras().size()), c.cameras);
  EXPECT_EQ(static_cast<int>(scene->lights().size()), c.lights);

  int textures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".tga" && extension != ".jpg") continue;
    ++textures;
    TKSurface picture;
    ASSERT_EQ(picture.Load(entry.path().c_str()), 0) << entry.path();
    EXPECT_TRUE(PowerOfTwo(picture.Width()) && PowerOfTwo(picture.Height()))
        << entry.path() << " " << picture.Width() << "x" << picture.Height();
  }
  EXPECT_EQ(textures, c.textures);
}

INSTANTIATE_TEST_SUITE_P(ThirdParty, ImportModels, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           std::string name = std::filesystem::path(info.param.path).filename().string();
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name + "_" + std::to_string(info.index);
                         });
