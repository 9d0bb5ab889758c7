/*
 * Saves scenes to bytes, loads them back and compares, then feeds the loader chunk streams written
 * by hand or damaged on purpose. FullScene supplies the sample scene; SceneBytes, LoadBytes and
 * ChunkBytes move between scenes and byte vectors. A load reports through its result code, the
 * messages logged in TKError and the texts caught by boxes_, and the tests check these against
 * each other. The log outlives a single load, so a test that loads in a loop must clear it between
 * rounds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/error_log.h"
#include "tests/scene/full_scene.h"
#include "tests/support/box_capture.h"
#include "tests/support/image_files.h"
#include "tests/support/logged.h"
#include "tests/support/scratch_dir.h"

using namespace scene_test;

namespace {

// TKError is one log shared by the whole process, so it is destroyed before and after each test;
// otherwise Messages would return entries left by an earlier one.
class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override { TKError::Destroy(); }
  void TearDown() override { TKError::Destroy(); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& e : TKError::Instance()->Entries()) out.push_back(e.Message());
    return out;
  }
  test_support::BoxCapture boxes_;
};

// Builds a file holding only a header chunk. The payload is 11 bytes: three signature letters
// without their terminating zero, the version and one zero int32.
std::vector<uint8_t> HeaderBytes(const char* signature, int32_t version) {
  return ChunkBytes([&](FileSaver& saver) {
    saver.FSBeginChunk(kTKFHeaderChunk);
    saver.Write(signature, 1, 3);
    saver.WriteValue(version);
    saver.WriteValue(int32_t{0});
    saver.FSEndChunk();
  });
}

}  // namespace

TEST_F(SceneFileTest, EveryObjectKindSavesAndReloadsToTheSameBytes) {
  auto scene = FullScene();
  const std::vector<uint8_t> first = SceneBytes(*scene);
  int result = -1;
  auto reloaded = LoadBytes(first, &result);
  ASSERT_EQ(result, 0);
  ASSERT_EQ(reloaded->materials().size(), 1u);
  ASSERT_EQ(reloaded->meshes().size(), 1u);
  ASSERT_EQ(reloaded->cameras().size(), 1u);
  ASSERT_EQ(reloaded->lights().size(), 1u);
  ASSERT_EQ(reloaded->shapes().size(), 1u);
  ASSERT_EQ(reloaded->helpers().size(), 1u);
  ASSERT_EQ(reloaded->wsmObjects().size(), 1u);
  ASSERT_EQ(reloaded->nodes().size(), 1u);
  EXPECT_EQ(reloaded->nodes()[0]->children().size(), 3u);
  EXPECT_EQ(reloaded->frameCount(), 100);
  EXPECT_EQ(reloaded->frameRate(), 25);
  EXPECT_EQ(reloaded->headerValue(), 7);
  const CMaterial& material = *reloaded->materials()[0];
  EXPECT_EQ(material.name(), "steel");
  ASSERT_EQ(material.maps().size(), 1u);
  EXPECT_EQ(material.maps()[0]->secondFileName(), "steel_alpha.tga");
  ASSERT_EQ(material.maps()[0]->subMaps().size(), 1u);
  EXPECT_EQ(material.maps()[0]->subMaps()[0]->kind(), kMapBump);
  EXPECT_TRUE(material.maps()[0]->hasBothOffsetControllers());
  EXPECT_EQ(material.shading(), (ShadingBlock{1, 1, 2}));
  const CMesh& mesh = *reloaded->meshes()[0];
  EXPECT_EQ(mesh.vertexFormat(), kFormatNormalColourUV);
  EXPECT_EQ(mesh.fileFaceCount(), 12);
  EXPECT_EQ(mesh.colours().size(), 2u);
  EXPECT_EQ(mesh.wsmBindings().size(), 1u);
  EXPECT_EQ(reloaded->lights()[0]->range()[1], 200.0f);
  EXPECT_EQ(reloaded->cameras()[0]->target()->name(), "camera target");
  // The second save must match the first byte for byte, which covers the written values that the
  // checks above do not name.
  EXPECT_EQ(SceneBytes(*reloaded), first);
}

TEST_F(SceneFileTest, HeaderErrorsLogTheirMessages) {
  struct Case {
    const char* signature;
    int32_t version;
    std::string firstMessage;
  };
  // The version has to match exactly: 99 and 101, one on each side of 100, are both refused with
  // the same wording.
  const Case cases[] = {
      {"TKX", 100, "LibTKF : Bad file : not a TKF"},
      {"TKF", 99, "LibTKF : Version file is : 99 \nPleaze update to version : 100"},
      {"TKF", 101, "LibTKF : Version file is : 101 \nPleaze update to version : 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstMessage);
    // SetUp runs once for the whole table, so without this the second case would find the first
    // one's two messages as well.
    TKError::Destroy();
    int result = 0;
    LoadBytes(HeaderBytes(c.signature, c.version), &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{c.firstMessage,
                                                    "LibTKF : Cannot read global information from file memory.tkf"}));
  }
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(SceneFileTest, FileWithoutHeaderAndUnknownChunksLoads) {
  auto bytes = ChunkBytes([](FileSaver& saver) {
    saver.FSBeginChunk(4242);
    saver.WriteValue(int32_t{1});
    saver.FSEndChunk();
    saver.FSBeginChunk(kTKFHelperChunk);
    // An unknown chunk inside a known one, this time with an empty payload. The 9 that follows is
    // read correctly only if skipping ends exactly at the chunk's end.
    saver.FSBeginChunk(999);
    saver.FSEndChunk();
    saver.FSBeginChunk(kHelperKeptChunk);
    saver.WriteValue(int32_t{9});
    saver.FSEndChunk();
    saver.FSEndChunk();
  });
  int result = -1;
  auto scene = LoadBytes(bytes, &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(scene->helpers().size(), 1u);
  EXPECT_EQ(scene->helpers()[0]->keptValue(), 9);
  EXPECT_FALSE(scene->helpers()[0]->hasName());
  EXPECT_TRUE(Messages().empty());
}

// Writes a mesh chunk whose body `write` fills.
template <typename Write>
std::unique_ptr<CNullScene> LoadMeshChunk(Write&& write) {
  // `write` must close every chunk it opens, because the mesh chunk is closed right after it
  // returns. The load result is not passed on; the callers judge by the mesh and the boxes.
  return LoadBytes(ChunkBytes([&](FileSaver& saver) {
    saver.FSBeginChunk(kTKFMeshChunk);
    write(saver);
    saver.FSEndChunk();
  }));
}

// `count` is written as given and need not match the number of faces, so a test can claim more
// faces than the block holds.
void WriteFaceBlock(FileSaver& saver, int32_t count, const std::vector<MeshFace>& faces) {
  saver.FSBeginChunk(kMeshFaceBlockChunk);
  saver.WriteValue(count);
  for (const MeshFace& f : faces) saver.WriteValue(f);
  saver.FSEndChunk();
}

TEST_F(SceneFileTest, TexCoordChunkWithNoCoordinatesEndsAfterItsCount) {
  auto scene = LoadMeshChunk([](FileSaver& saver) {
    WriteFaceBlock(saver, 1, {Face(0, 1, 2)});
    saver.FSBeginChunk(kMeshTexCoordsChunk);
    saver.WriteValue(int32_t{0});
    saver.FSEndChunk();
    WriteValueChunk(saver, kMeshFormatChunk, int32_t{kFormatNormalColour});
  });
  const CMesh& mesh = *scene->meshes()[0];
  EXPECT_TRUE(mesh.texCoords().empty());
  EXPECT_EQ(mesh.vertexFormat(), kFormatNormalColour);
  EXPECT_EQ(mesh.vertexSize(), 28);
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(SceneFileTest, PerFaceChunksBeforeTheFacesAreSkippedWithAWarning) {
  auto scene = LoadMeshChunk([](FileSaver& saver) {
    saver.FSBeginChunk(kMeshNormalsChunk);
    for (int i = 0; i < 9; ++i) saver.WriteValue(1.0f);
    saver.FSEndChunk();
    saver.FSBeginChunk(kMeshTexCoordsChunk);
    saver.WriteValue(int32_t{1});
    saver.WriteValue(0.5f);
    saver.WriteValue(0.5f);
    saver.FSEndChunk();
    saver.FSBeginChunk(kMeshColoursChunk);
    saver.WriteValue(int32_t{1});
    saver.WriteValue(uint32_t{7});
    saver.FSEndChunk();
    WriteFaceBlock(saver, 1, {Face(0, 1, 2)});
  });
  const CMesh& mesh = *scene->meshes()[0];
  // Nine zeros instead of the ones in the file: the array takes its size from the single face, but
  // the early values are gone.
  EXPECT_EQ(mesh.cornerNormals(), std::vector<float>(9, 0.0f));
  EXPECT_TRUE(mesh.texCoords().empty());
  EXPECT_TRUE(mesh.colours().empty());
  ASSERT_EQ(boxes_.texts().size(), 3u);
  EXPECT_EQ(boxes_.texts()[0], "LibTKF : CMesh's normals come before its faces and are skipped");
}

TEST_F(SceneFileTest, FaceChunksOutsideTheCountWarnAndAreSkipped) {
  auto face = [](FileSaver& saver, uint16_t a) {
    saver.FSBeginChunk(kFaceChunk);
    saver.FSBeginChunk(kFaceIndicesChunk);
    const uint16_t idx[3] = {a, 1, 2};
    saver.Write(idx, 2, 3);
    saver.FSEndChunk();
    WriteValueChunk(saver, kFaceMaterialChunk, int32_t{4});
    saver.FSEndChunk();
  };
  auto scene = LoadMeshChunk([&](FileSaver& saver) {
    saver.FSBeginChunk(kMeshFaceChunksChunk);
    face(saver, 9);  // before the count
    WriteValueChunk(saver, kFaceCountChunk, int32_t{1});
    face(saver, 3);
    face(saver, 8);  // beyond the count
    saver.FSEndChunk();
  });
  const CMesh& mesh = *scene->meshes()[0];
  ASSERT_EQ(mesh.fileFaceCount(), 1);
  EXPECT_EQ(mesh.fileFaces()[0].index[0], 3);
  EXPECT_EQ(mesh.fileFaces()[0].material, 4);
  // One warning for index 9, which came before the count, and one for index 8, which came after
  // index 3 had filled the single slot.
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>(2, "LibTKF : Error while loading CMesh's m_pInitialFaces")));
}

TEST_F(SceneFileTest, CountsBeyondTheDataAreCutToIt) {
  auto scene = LoadMeshChunk([](FileSaver& saver) {
    saver.FSBeginChunk(kMeshPositionsChunk);
    // Taken at its word, this count would ask for nearly 26 GB of 12-byte positions, while only
    // one position follows.
    saver.WriteValue(int32_t{0x7FFFFFFF});
    saver.WriteValue(CVector3(1, 2, 3));
    saver.FSEndChunk();
    WriteFaceBlock(saver, 0x40000000, {Face(0, 0, 0)});
    saver.FSBeginChunk(kMeshWSMNamesChunk);
    saver.WriteValue(int32_t{-5});
    saver.FSEndChunk();
  });
  const CMesh& mesh = *scene->meshes()[0];
  // What remained after each count: the rest of the file, not the count.
  EXPECT_LE(mesh.filePositions().size(), 10u);
  EXPECT_EQ(mesh.filePositions()[0], CVector3(1, 2, 3));
  // The 12 bytes after the face, the names chunk with its 8-byte header, are too few to pass for a
  // second face.
  EXPECT_EQ(mesh.fileFaceCount(), 1);
  EXPECT_TRUE(mesh.wsmBindings().empty());
}

TEST_F(SceneFileTest, UnknownModifierKindIsSkipped) {
  auto scene = LoadMeshChunk([](FileSaver& saver) {
    saver.FSBeginChunk(kMeshModifierChunk);
    saver.FSBeginChunk(31337);
    saver.WriteValue(int32_t{1});
    saver.FSEndChunk();
    saver.FSEndChunk();
    saver.FSBeginChunk(kMeshObjectChunk);
    saver.FSBeginChunk(kObjectNameChunk);
    saver.Write("after", 1, 6);
    saver.FSEndChunk();
    saver.FSEndChunk();
  });
  const CMesh& mesh = *scene->meshes()[0];
  EXPECT_TRUE(mesh.modifiers().empty());
  EXPECT_EQ(mesh.name(), "after");
}

TEST_F(SceneFileTest, LoadsFromThePlainFileThenFromTheArchive) {
  test_support::ScratchDir dir(true);
  auto scene = FullScene();
  ASSERT_EQ(scene->saveFile("inside.tkf"), 0);
  // The plain file is removed, so the load below can only be served by data.pac.
  ASSERT_EQ(test_support::RunCommand("zip -q data.pac inside.tkf && rm inside.tkf"), 0);
  CNullScene fromArchive;
  // The entry was stored as inside.tkf, so the lookup must ignore case.
  EXPECT_EQ(fromArchive.load("INSIDE.tkf"), 0);
  EXPECT_EQ(SceneBytes(fromArchive), SceneBytes(*scene));

  TKError::Destroy();
  CNullScene missing;
  EXPECT_EQ(missing.load("missing.tkf"), 1);
  EXPECT_EQ(test_support::LastMessage(), "LibTKF : Cannot open missing.tkf");
}

// Truncated, bit-flipped and overwritten copies either fail with a message
// or load; none reads outside its data (the sanitizer build checks that).
TEST_F(SceneFileTest, DamagedCopiesFailCleanlyOrLoad) {
  auto scene = FullScene();
  const std::vector<uint8_t> good = SceneBytes(*scene);
  // The standard fixes the sequence mt19937 gives for a seed, so every run damages the same places
  // and a failing copy can be reproduced.
  std::mt19937 random(1234);
  int loaded = 0, failed = 0;
  for (int copy = 0; copy < 300; ++copy) {
    std::vector<uint8_t> bytes = good;
    switch (copy % 3) {
      case 0:
        bytes.resize(random() % bytes.size());
        break;
      case 1:
        for (int k = 0; k < 4; ++k) bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        break;
      default: {
        // `at` is at most size - 5, which keeps all 4 bytes inside the vector.
        const size_t at = random() % (bytes.size() - 4);
        // Copies 2, 5, 8 and so on land here, alternately even and odd, so both values get used:
        // copy 2 writes 0x7FFFFFF0 and copy 5 writes 0xFFFFFFFF, which is -1 as an int32.
        const uint32_t value = (copy % 2) ? 0xFFFFFFFFu : 0x7FFFFFF0u;
        std::memcpy(&bytes[at], &value, 4);
        break;
      }
    }
    TKError::Destroy();
    int result = -1;
    auto damaged = LoadBytes(bytes, &result);
    if (result == 0) {
      ++loaded;
      damaged->init(nullptr);
      damaged->update(5.0f);
      const std::vector<uint8_t> again = SceneBytes(*damaged);
      // Compared with its own save, not with the damaged bytes, since loading may have dropped or
      // cut parts of them.
      EXPECT_EQ(SceneBytes(*LoadBytes(again)), again);
    } else {
      ++failed;
      EXPECT_FALSE(Messages().empty());
    }
  }
  EXPECT_GT(loaded, 0);
  EXPECT_EQ(loaded + failed, 300);
}
