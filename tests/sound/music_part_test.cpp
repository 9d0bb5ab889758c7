/*
 * Tests how a music part fits its time span to the file it names, and how it reads and writes
 * itself as chunks. The fixture gives each test a new sound manager on the null output, an empty
 * error log and a catcher for message boxes. The span tests make a part from a path and two times,
 * let Init load it through that manager, then compare the item number and the end time. The chunk
 * test never calls Init: it reads bytes built by hand, saves the part and reads the result again.
 */
#include "demo/music_part.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "core/error_log.h"
#include "core/message_box.h"
#include "core/stream.h"
#include "sound/sound_manager.h"
#include "tests/support/box_capture.h"

using namespace audio_fixtures;

namespace {

// The static path means the file is encoded on the first call only; later calls return the same
// path.
const std::string& SixtySeconds() {
  static const std::string path = MakeOgg("sixty.ogg", 60.0);
  return path;
}

// Save writes just the inner chunks, so the enclosing chunk 3 is opened and closed here. That
// gives the result the same layout as the bytes built by hand below, and lets OpenChunk read it
// back.
std::vector<uint8_t> Saved(CMusicPart& part) {
  return SaveToBytes([&part](FileSaver& saver) {
           saver.FSBeginChunk(3);
           part.Save(saver);
           saver.FSEndChunk();
         })
      .value();
}

// Only fills in the name and the span; nothing is loaded until the test calls Init.
std::unique_ptr<CMusicPart> Part(const std::string& file, float start, float end) {
  auto part = std::make_unique<CMusicPart>();
  part->SetName(file.c_str());
  part->time.start = start;
  part->time.end = end;
  return part;
}

class MusicPartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error log is shared by the whole program, so entries of an earlier test would upset the
    // counts checked here.
    TKError::Destroy();
    manager_ = std::make_unique<CSoundManager>(CreateAudioOutput(AudioOutputKind::Null));
    ASSERT_EQ(manager_->Init(), 0);
  }
  void TearDown() override { TKError::Destroy(); }
  void RequireSixtySeconds() {
    if (!HaveTools({"sox", "oggenc"})) GTEST_SKIP() << "sox and oggenc are needed to make the test stream";
    ASSERT_FALSE(SixtySeconds().empty());
  }

  // Declared before the manager and so destroyed after it: boxes stay caught while the manager
  // shuts down.
  test_support::BoxCapture boxes_;
  std::unique_ptr<CSoundManager> manager_;
};

}  // namespace

TEST_F(MusicPartTest, SpanIsCutToTheFile) {
  RequireSixtySeconds();
  const std::string capitals = WorkDir() + "/SIXTY.OGG";
  ASSERT_TRUE(RunCommand("cp '" + SixtySeconds() + "' '" + capitals + "'"));
  // The end becomes the smaller of the given end and start + 60: 30 to 200 gives 90, while 10 to
  // 15 stays. A file that cannot be loaded gets end = start and item -1. The rows share one
  // manager and their order matters, since each load takes the next item number, even for a path
  // loaded before.
  struct Case {
    const char* name;
    std::string file;
    float start, end, expectedEnd;
    int expectedItem;
  } cases[] = {
      {"longer than the file", SixtySeconds(), 0.0f, 100.0f, 60.0f, 0},
      {"shorter than the file", SixtySeconds(), 10.0f, 15.0f, 15.0f, 1},
      {"late start", SixtySeconds(), 30.0f, 200.0f, 90.0f, 2},
      {"capital extension", capitals, 0.0f, 100.0f, 60.0f, 3},
      {"span beyond an int of milliseconds", SixtySeconds(), 0.0f, 1e12f, 60.0f, 4},
      {"unknown extension", WorkDir() + "/notes.txt", 5.0f, 20.0f, 5.0f, -1},
      {"missing file", WorkDir() + "/missing.ogg", 5.0f, 20.0f, 5.0f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each row, so the box count after the loop covers the last row, the missing file.
    // The error log is not emptied and covers them all.
    boxes_.clear();
    auto part = Part(c.file, c.start, c.end);
    // Init returns 0 for the rows that cannot be loaded too; the item number tells them apart.
    EXPECT_EQ(part->Init(manager_.get()), 0);
    EXPECT_EQ(part->SoundItem(), c.expectedItem);
    EXPECT_NEAR(part->time.end, c.expectedEnd, 1e-4f);
    EXPECT_EQ(part->time.start, c.start);
    // Init leaves nothing selected.
    EXPECT_EQ(manager_->Current(), -1);
  }
  // Only the missing file said something (its box and its log entry).
  EXPECT_EQ(boxes_.texts().size(), 1u);
  // An assertion that ends the test, because the next line reads entry 0.
  ASSERT_EQ(TKError::Instance()->Entries().size(), 1u);
  EXPECT_EQ(TKError::Instance()->Entries()[0].Message(), "CSoundManager : Cannot load : " + WorkDir() + "/missing.ogg");
}

TEST_F(MusicPartTest, ModuleLastsAsLongAsTheSong) {
  // The given end of 100 is cut to the start plus the song: 2 + 1.92 = 3.92.
  auto part = Part(WriteFile("song.it", ItFile()), 2.0f, 100.0f);
  ASSERT_EQ(part->Init(manager_.get()), 0);
  ASSERT_EQ(part->SoundItem(), 0);
  // 16 rows at speed 6, tempo 125: 1.92 s.
  EXPECT_NEAR(part->time.end, 3.92f, 2e-3f);
}

TEST_F(MusicPartTest, MissingNameOrManagerIsAnError) {
  CMusicPart unnamed;
  unnamed.time.end = 10.0f;
  EXPECT_EQ(unnamed.Init(manager_.get()), 5);
  auto named = Part("song.ogg", 0.0f, 10.0f);
  EXPECT_EQ(named->Init(nullptr), 5);
  EXPECT_EQ(named->SoundItem(), -1);
  // An error return leaves the span as it was, unlike a file that cannot be loaded, where the end
  // moves to the start.
  EXPECT_EQ(named->time.end, 10.0f);
  EXPECT_EQ(TKError::Instance()->Entries().size(), 2u);
  for (const auto& entry : TKError::Instance()->Entries()) EXPECT_EQ(entry.Code(), 5);
}

TEST_F(MusicPartTest, ReadAndSaveTheTimedChunks) {
  // Name chunk 0, span chunk 1, an unknown chunk 9 that is skipped.
  std::vector<uint8_t> body;
  // Appends a 4-byte id, a 4-byte size and the content. The size leaves out these 8 header bytes.
  auto chunk = [&body](int32_t id, const std::vector<uint8_t>& content) {
    const uint32_t size = static_cast<uint32_t>(content.size());
    body.insert(body.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
    body.insert(body.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
    body.insert(body.end(), content.begin(), content.end());
  };
  const char name[] = "music/tune.xm";
  // sizeof counts the terminating zero, so the chunk holds 14 bytes for 13 characters.
  chunk(0, std::vector<uint8_t>(name, name + sizeof(name)));
  // Placed between the two known chunks, so the span is found only if the reader skips exactly
  // these 3 bytes.
  chunk(9, {1, 2, 3});
  const float span[2] = {12.5f, 40.0f};
  chunk(1, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(span), reinterpret_cast<const uint8_t*>(span) + 8));
  std::vector<uint8_t> file;
  const int32_t id = 3;
  const uint32_t size = static_cast<uint32_t>(body.size());
  file.insert(file.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
  file.insert(file.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
  file.insert(file.end(), body.begin(), body.end());

  CStream stream;
  stream.SetData(file);
  // The caller opens and closes the enclosing chunk; Read handles what is inside it.
  ASSERT_EQ(stream.OpenChunk(), 0);
  CMusicPart part;
  EXPECT_EQ(part.Read(stream), 0);
  stream.CloseChunk();
  ASSERT_NE(part.Name(), nullptr);
  EXPECT_STREQ(part.Name(), "music/tune.xm");
  EXPECT_EQ(part.time.start, 12.5f);
  EXPECT_EQ(part.time.end, 40.0f);
  // Reading loads no sound, so there is no item yet.
  EXPECT_EQ(part.SoundItem(), -1);

  // Saved back: the same two chunks, without the unknown one.
  const std::vector<uint8_t> saved = Saved(part);
  CStream again;
  again.SetData(saved);
  ASSERT_EQ(again.OpenChunk(), 0);
  CMusicPart copy;
  copy.Read(again);
  again.CloseChunk();
  EXPECT_STREQ(copy.Name(), "music/tune.xm");
  EXPECT_EQ(copy.time.start, 12.5f);
  EXPECT_EQ(copy.time.end, 40.0f);
  // In numbers: 8 + 22 + 11 + 16 = 57 bytes were read, and 46 are saved.
  EXPECT_EQ(saved.size(), file.size() - 11);  // all but chunk 9 (8 + 3 bytes)
}
