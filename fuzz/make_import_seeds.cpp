// Seeds for fuzz_import: each model given, read by assimp as the importer
// reads it, written in the harness's byte form (two option bytes first).
//
//   make_import_seeds OUTDIR MODEL...

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/scene_bytes.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_import_seeds OUTDIR MODEL...\n");
    return 2;
  }
  int written = 0;
  for (int i = 2; i < argc; ++i) {
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(argv[i], aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_JoinIdenticalVertices);
    if (!scene || !scene->mRootNode) continue;
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 37)};
    const std::vector<uint8_t> body = scene_bytes::WriteScene(*scene);
    bytes.insert(bytes.end(), body.begin(), body.end());
    const std::string name = std::filesystem::path(argv[i]).filename().string() + ".scene";
    std::ofstream(std::filesystem::path(argv[1]) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++written;
  }
  std::printf("%d seeds\n", written);
  return written > 0 ? 0 : 1;
}
