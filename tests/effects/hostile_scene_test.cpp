// Scenes no modelling package writes, built byte by byte and played through
// the scene player as a script would: hierarchies and sub-maps nested a
// million deep, name lookups over many objects, lights and textures that ask
// for more memory than a demo may use, and a wall of transparent faces. Each
// must fail its load with a message or play. test_effects_small_stack runs
// this file again with a 1 MB stack.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/error_log.h"
#include "effect_fixture.h"
#include "render_scene/scene_memory.h"
#include "effects/scene_player_effects.h"
#include "maths/point_controller.h"
#include "render_scene/soft_scene.h"
#include "scene/tkf_format.h"
#include "tests/support/hostile_scenes.h"
#include "tests/support/logged.h"
#include "tests/support/scratch_dir.h"

using namespace fxtest;

namespace {

constexpr size_t kMillion = 1000000;
constexpr size_t kChunkHeader = 8;

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// `depth` chunks, each the whole body of the one before: the outermost has
// the id `outer`, the second `second`, every deeper one `inner`.
std::vector<uint8_t> NestedChunks(int32_t outer, int32_t second, int32_t inner, size_t depth) {
  std::vector<uint8_t> bytes;
  bytes.reserve(depth * kChunkHeader);
  for (size_t level = 0; level < depth; ++level) {
    const int32_t id = level == 0 ? outer : level == 1 ? second : inner;
    Put32(bytes, static_cast<uint32_t>(id));
    Put32(bytes, static_cast<uint32_t>((depth - 1 - level) * kChunkHeader));
  }
  return bytes;
}

// A root node and depth - 1 descendants, each the only child of the last.
std::vector<uint8_t> NodeChain(size_t depth) {
  return NestedChunks(kTKFNodeChunk, kNodeChildChunk, kNodeChildChunk, depth);
}

// A material whose map holds depth - 1 sub-maps, each inside the last.
std::vector<uint8_t> SubMapChain(size_t depth) {
  return NestedChunks(kTKFMaterialChunk, kMaterialMapChunk, kMapSubMapChunk, depth + 1);
}

std::string WriteFile(const test_support::ScratchDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = dir / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// The player's Init on the file, and a frame when it loads.
struct Played {
  int init = -1;
  int render = -1;
  std::string message;  // the log's newest entry after Init
};

Played Play(const std::string& path) {
  TKError::Destroy();
  Layer layer;
  EffectPtr e = Make("TKFPlayerEffect");
  e->parameters.push_back(FileP(path));
  Played played;
  played.init = e->SetDeviceAndInit(&layer.device);
  played.message = test_support::LastMessage();
  if (played.init == kOk) played.render = e->Render(PartAt(0.0f, 10.0f, 1.0f));
  e->Release();
  return played;
}

int DepthOf(const CNode& root) {
  int depth = 1;
  for (const CNode* node = &root; !node->children().empty(); node = node->children().front().get()) ++depth;
  return depth;
}

struct NestingCase {
  const char* name;
  std::vector<uint8_t> (*build)(size_t depth);
  const char* message;  // %d: the limit, %s: the file
  int limit;
};

class HostileNesting : public testing::TestWithParam<NestingCase> {};

// A million levels are refused with the message; exactly the limit loads and
// plays (posed, saved, read again and deleted without recursion).
TEST_P(HostileNesting, AMillionLevelsFailTheLoadAndTheLimitPlays) {
  const NestingCase& c = GetParam();
  test_support::ScratchDir dir;
  const std::string deep = WriteFile(dir, "deep.tkf", c.build(kMillion));
  const Played refused = Play(deep);
  EXPECT_EQ(refused.init, kResourceNotLoadable);
  EXPECT_EQ(refused.message, FormatText(c.message, c.limit, deep.c_str()));

  const std::string justPast = WriteFile(dir, "past.tkf", c.build(static_cast<size_t>(c.limit) + 1));
  EXPECT_EQ(Play(justPast).init, kResourceNotLoadable);

  const std::string atLimit = WriteFile(dir, "limit.tkf", c.build(static_cast<size_t>(c.limit)));
  const Played played = Play(atLimit);
  EXPECT_EQ(played.init, kOk) << played.message;
  EXPECT_EQ(played.render, kOk);
}

const NestingCase kNestingCases[] = {
    {"Nodes", NodeChain, "LibTKF : nodes nested deeper than %d in %s", kMaxNodeDepth},
    {"SubMaps", SubMapChain, "LibTKF : texture maps nested deeper than %d in %s", kMaxSubMapDepth},
};
INSTANTIATE_TEST_SUITE_P(Cases, HostileNesting, testing::ValuesIn(kNestingCases),
                         [](const testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });

// The deepest hierarchy a file may hold survives a save and a second load
// whole, and its deepest node poses its object.
TEST(HostileNestingTree, DeepestHierarchySavesReadsAndPosesWhole) {
  std::vector<uint8_t> bytes = NodeChain(static_cast<size_t>(kMaxNodeDepth));
  CSoftScene scene;
  CStream stream;
  stream.SetData(bytes);
  ASSERT_EQ(scene.load(stream, "limit.tkf"), 0);
  ASSERT_EQ(scene.nodes().size(), 1u);
  EXPECT_EQ(DepthOf(*scene.nodes().front()), kMaxNodeDepth);

  const CNode* deepest = scene.nodes().front().get();
  while (!deepest->children().empty()) deepest = deepest->children().front().get();
  Layer layer;
  ASSERT_EQ(scene.init(&layer.device), 0);
  EXPECT_NE(deepest->parent(), nullptr);
  EXPECT_EQ(deepest->worldMatrix().m[0][0], 1.0f);

  const std::optional<std::vector<uint8_t>> saved = SaveToBytes([&](FileSaver& saver) {
    saver.FSBeginChunk(kTKFNodeChunk);
    scene.nodes().front()->Save(saver);
    saver.FSEndChunk();
  });
  ASSERT_TRUE(saved.has_value());
  CSoftScene again;
  CStream reread;
  reread.SetData(*saved);
  ASSERT_EQ(again.load(reread, "saved.tkf"), 0);
  EXPECT_EQ(DepthOf(*again.nodes().front()), kMaxNodeDepth);
}

// 100,000 nodes posing as many helpers by name (32.9 s with a search of the
// list per node): every node finds its own helper.
TEST(HostileNames, HundredThousandNodesEachPoseTheirNamedHelper) {
  constexpr int kCount = 100000;
  CSoftScene scene;
  CStream stream;
  stream.SetData(test_support::HelpersPosedByName(kCount));
  ASSERT_EQ(scene.load(stream, "named.tkf"), 0);
  Layer layer;
  ASSERT_EQ(scene.init(&layer.device), 0);
  ASSERT_EQ(scene.nodes().size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    const CNode& node = *scene.nodes()[static_cast<size_t>(kCount - 1 - i)];
    ASSERT_EQ(node.object(), scene.helpers()[static_cast<size_t>(i)].get()) << node.objectName();
  }
}

struct RefusalCase {
  const char* name;
  std::vector<uint8_t> (*build)();
  const char* message;  // %s: the scene file
};

class HostileRefusal : public testing::TestWithParam<RefusalCase> {};

// What only a hostile file asks for is refused before anything is allocated.
TEST_P(HostileRefusal, FailsTheLoadWithAMessage) {
  const RefusalCase& c = GetParam();
  test_support::ScratchDir dir(true);
  WriteFile(dir, "huge.tga", test_support::TargaHeader(8192, 8192));
  const std::string scene = WriteFile(dir, "scene.tkf", c.build());
  const Played played = Play(scene);
  EXPECT_EQ(played.init, kResourceNotLoadable);
  EXPECT_EQ(played.message, FormatText(c.message, scene.c_str()));
}

const RefusalCase kRefusalCases[] = {
    // 1.39 GB of projectors from 8 KB.
    {"ThousandEmptyLights", [] { return test_support::EmptyLights(1000); },
     "LibTKF : %s has 1000 lights with a shadow projector, more than the 64 a scene may have"},
    {"SixtyFiveEmptyLights", [] { return test_support::EmptyLights(65); },
     "LibTKF : %s has 65 lights with a shadow projector, more than the 64 a scene may have"},
    // 18 bytes claiming 256 MB for every material that names them.
    {"HugeTextureHeader", [] { return test_support::MaterialsNaming("huge.tga", 4); },
     "LibTKF : The texture huge.tga of %s is 8192 x 8192, more pixels than the 4096 x 4096 a scene texture may have"},
    {"HugeBumpHeader", [] { return test_support::MaterialsNaming("huge.tga", 1, kMapBump); },
     "LibTKF : The texture huge.tga of %s is 8192 x 8192, more pixels than the 4096 x 4096 a scene texture may have"},
};
INSTANTIATE_TEST_SUITE_P(Cases, HostileRefusal, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// At the limits the scene plays: 64 projector lights, a texture of the
// largest size (its pixels missing from the file, left black) and 20,000
// small transparent faces (a wall of full-screen ones plays too, at the cost
// of its pixels: see bench_scene_transparent_bench).
TEST(HostileRefusalLimits, SixtyFourLightsTheLargestTextureAndManyTransparentFacesPlay) {
  constexpr int kManyTransparentFaces = 20000;
  test_support::ScratchDir dir(true);
  WriteFile(dir, "large.tga", test_support::TargaHeader(4096, 4096));
  std::vector<uint8_t> bytes = test_support::EmptyLights(64);
  for (const std::vector<uint8_t>& more :
       {test_support::TransparentWall(kManyTransparentFaces, -140.0f), test_support::MaterialsNaming("large.tga", 1)})
    bytes.insert(bytes.end(), more.begin(), more.end());
  const Played played = Play(WriteFile(dir, "scene.tkf", bytes));
  EXPECT_EQ(played.init, kOk) << played.message;
  EXPECT_EQ(played.render, kOk);
}

// A thousand small chunks, each with a count of 2^31 - 1: each count claims
// the bytes of its own chunk at most. Read up to the end of the file
// instead, every chunk took the whole rest of the file: memory and time
// grew with the square of the file.
TEST(HostileCounts, EachCountClaimsOnlyItsOwnChunk) {
  constexpr int kChunks = 1000;
  constexpr int32_t kHuge = 0x7FFFFFFF;
  const std::vector<uint8_t> bytes = test_support::Saved([&](FileSaver& s) {
    for (int i = 0; i < kChunks; ++i) {
      s.FSBeginChunk(kTKFNodeChunk);
      test_support::ValueChunk(s, kNodeFlagsChunk, kNodeTCBPosition);
      s.FSBeginChunk(kNodePositionChunk);
      test_support::ValueChunk(s, kPointKeysChunk, kHuge);
      s.FSEndChunk();
      s.FSEndChunk();
      s.FSBeginChunk(kTKFMeshChunk);
      test_support::ValueChunk(s, kMeshFaceBlockChunk, kHuge);
      s.FSBeginChunk(kMeshPositionsChunk);
      s.WriteValue(kHuge);
      s.FSEndChunk();
      s.FSEndChunk();
    }
  });
  CSoftScene scene;
  CStream stream;
  stream.SetData(bytes);
  ASSERT_EQ(scene.load(stream, "counts.tkf"), 0);
  ASSERT_EQ(scene.nodes().size(), static_cast<size_t>(kChunks));
  ASSERT_EQ(scene.meshes().size(), static_cast<size_t>(kChunks));
  size_t keys = 0, faces = 0, positions = 0;
  for (const auto& node : scene.nodes()) keys += static_cast<size_t>(node->positionController()->KeyCount());
  for (const auto& mesh : scene.meshes()) {
    faces += static_cast<size_t>(mesh->fileFaceCount());
    positions += mesh->filePositions().size();
  }
  EXPECT_EQ(keys, 0u);
  EXPECT_EQ(faces, 0u);
  EXPECT_EQ(positions, 0u);
}

}  // namespace
