// The importer's conversion of a scene assimp read into a TKF scene, on
// scenes made from the input bytes (fuzz/scene_bytes.h): every node
// hierarchy, mesh, bone, material, light, camera and animation a reader could
// hand over, converted under options the input chooses; the scene written
// must load again as the player loads it.

#include <assimp/scene.h>

#include <memory>

#include "fuzz/fuzz_input.h"
#include "fuzz/scene_bytes.h"
#include "scene/null_scene.h"
#include "tools/tkf_import/scene_conversion.h"

namespace {

const char* const kExtensions[] = {".gltf", ".stl", ".fbx", ".3ds"};

ImportOptions OptionsFrom(uint8_t choice) {
  ImportOptions options;
  options.shadow = choice & 1;
  options.floor = choice & 2;
  options.selfShadow = choice & 4;
  options.camera = (choice & 8) ? CameraChoice::kFile : (choice & 16) ? CameraChoice::kAuto : CameraChoice::kFileOrAuto;
  if (choice & 32) options.up = ModelAxis{2, -1};
  if (choice & 64) options.scale = 3.0f;
  options.creaseDegrees = (choice & 128) ? 0.0f : 60.0f;
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetMessageBoxSink(&fuzz::SwallowBox);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || fuzz::TooLarge(size)) return 0;
  std::unique_ptr<aiScene> scene(scene_bytes::ReadScene(data + 2, size - 2));
  ConversionPlace place;
  place.modelDir = fuzz::Folder() + "/model";
  place.modelExtension = kExtensions[data[0] % std::size(kExtensions)];
  place.outputPath = fuzz::Folder() + "/out.tkf";
  ImportReport report;
  std::string error;
  if (ConvertScene(*scene, place, OptionsFrom(data[1]), report, &error) == 0) {
    CNullScene written;
    if (written.load(place.outputPath.c_str()) != 0) __builtin_trap();
    written.init(nullptr);
    written.update(1.0f);
  }
  fuzz::ForgetLog();
  return 0;
}
