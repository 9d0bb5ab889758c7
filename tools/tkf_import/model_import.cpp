/*
 * Reads a model through assimp and hands the scene to ConvertScene, whose result becomes the
 * import's. The steps run from cheap to costly: a glTF nesting check on the file itself, the read,
 * the size limits, then the joining and splitting of vertices. Each failure fills the error text
 * and returns 1, and ImportModel turns exceptions into the same form.
 */
#include "tools/tkf_import/model_import.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "tools/tkf_import/mesh_import.h"
#include "tools/tkf_import/model_limits.h"
#include "tools/tkf_import/scene_conversion.h"

namespace {

// Lines and points are kept apart from the triangles (to be counted in the
// report) and degenerate triangles removed. Vertices are joined after the
// size limits are checked: joining is what takes assimp longest.
constexpr unsigned kReadSteps = aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure |
                                aiProcess_GenUVCoords | aiProcess_FindDegenerates;
// Splitting comes with the joining so that it works on the final vertex counts.
constexpr unsigned kFinishSteps = aiProcess_JoinIdenticalVertices | aiProcess_SplitLargeMeshes;

// Keeps the dot, so "Model.FBX" gives ".fbx".
std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

int Import(const std::string& modelPath, const std::string& outputPath, const ImportOptions& options,
           ImportReport& report, std::string* error) {
  // Must come before ReadFile, as the reader would already have walked the nodes by then.
  if (const std::string problem = GltfNestingProblem(modelPath); !problem.empty()) {
    *error = "cannot read " + modelPath + ": " + problem;
    return 1;
  }
  Assimp::Importer importer;
  // Holds each mesh to what 16-bit indices can address; it takes effect in the finishing steps.
  importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, static_cast<int>(kMaxMeshVertices));
  // Degenerate triangles are deleted; without this assimp would turn them into lines or points.
  importer.SetPropertyBool(AI_CONFIG_PP_FD_REMOVE, true);
  // The importer owns the scene, so it has to stay alive until the conversion returns.
  const aiScene* scene = importer.ReadFile(modelPath, kReadSteps);
  if (!scene || !scene->mRootNode) {
    const std::string reason = importer.GetErrorString();
    *error = "cannot read " + modelPath + ": " + (reason.empty() ? "not a model assimp reads" : reason);
    return 1;
  }
  // A model without meshes still brings its nodes, cameras and lights.
  if (scene->mNumMeshes == 0) report.dropped("the model holds no meshes");
  const SceneSize size = MeasureScene(*scene);
  if (size.faces > options.maxFaces || size.vertices > options.maxVertices) {
    *error = "cannot read " + modelPath + ": it places " + std::to_string(size.faces) + " faces and " +
             std::to_string(size.vertices) + " vertices, past the limit of " + std::to_string(options.maxFaces) +
             " faces and " + std::to_string(options.maxVertices) + " vertices (--max-faces raises it)";
    return 1;
  }
  // Counted before the finishing steps, because splitting can turn one mesh of the model into
  // several and the report would then count it more than once.
  unsigned withoutNormals = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) withoutNormals += scene->mMeshes[m]->HasNormals() ? 0 : 1;
  scene = importer.ApplyPostProcessing(kFinishSteps);
  if (!scene) {
    *error = "cannot read " + modelPath + ": " + importer.GetErrorString();
    return 1;
  }
  if (withoutNormals > 0) {
    report.carried("normals made for " + std::to_string(withoutNormals) + " meshes, hard across edges sharper than " +
                   std::to_string(static_cast<int>(options.creaseDegrees)) + " degrees");
  }
  ConversionPlace place;
  // A bare file name has no parent path, so the current directory stands in for it.
  place.modelDir =
      std::filesystem::path(modelPath).has_parent_path() ? std::filesystem::path(modelPath).parent_path() : ".";
  place.modelExtension = LowerExtension(modelPath);
  place.outputPath = outputPath;
  return ConvertScene(*scene, place, options, report, error);
}

}  // namespace

int ImportModel(const std::string& modelPath, const std::string& outputPath, const ImportOptions& options,
                ImportReport& report, std::string* error) {
  // Out of memory has its own handler ahead of the general one, so that the message names the
  // cause plainly.
  try {
    return Import(modelPath, outputPath, options, report, error);
  } catch (const std::bad_alloc&) {
    *error = "out of memory importing " + modelPath;
    return 1;
  } catch (const std::exception& e) {
    *error = "cannot import " + modelPath + ": " + e.what();
    return 1;
  }
}
