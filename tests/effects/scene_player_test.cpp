// The scene players: descriptors and their place in the class table, Init
// results, the scene time from the part's clock and a synchro, and a demo
// script that plays both.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scene_nodes.h"
#include "core/error_log.h"
#include "demo/demo.h"
#include "effect_fixture.h"
#include "engine/engine.h"
#include "effects/scene_player_effects.h"
#include "maths/controller_record.h"
#include "maths/point_controller.h"
#include "maths/rotation_controller.h"
#include "render_scene/soft_scene.h"
#include "scene/null_scene.h"

using namespace fxtest;

namespace {

// Both meshes refer to this material by index 0, as it is the first one the scene is given. Header
// fields not set here keep the defaults of MaterialHeader.
std::unique_ptr<CMaterial> Grey() {
  auto material = std::make_unique<CMaterial>();
  MaterialHeader h;
  h.diffuse.r = h.diffuse.g = h.diffuse.b = 0.8f;
  h.ambient.r = h.ambient.g = h.ambient.b = 0.1f;
  material->setHeader(h);
  return material;
}

// A card that slides across the view from frame 0 to 50, a wall behind it
// receiving its shadow, and a shadow-casting spot light.
std::string WriteScene(const std::filesystem::path& dir, int32_t frameCount, int32_t frameRate) {
  CNullScene scene;
  scene.setSceneValues(0, frameCount, frameRate);
  scene.addMaterial(Grey());
  // Builds a square of side 2 * half in the plane z, its normals along -z, towards the side where
  // the spot light stands. The card lies at z 0 and the wall at z 15, with the light at z -30, so
  // the card comes between light and wall.
  auto quad = [](const char* name, float half, float z) {
    auto mesh = std::make_unique<CNullMesh>();
    mesh->setName(name);
    mesh->setFilePositions(
        {CVector3(-half, -half, z), CVector3(-half, half, z), CVector3(half, half, z), CVector3(half, -half, z)});
    // Two triangles share the diagonal from corner 0 to corner 2, and both run round the square in
    // the same direction.
    std::vector<MeshFace> faces(2);
    const uint16_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 2; ++f) {
      for (int c = 0; c < 3; ++c) faces[f].index[c] = corners[f][c];
      faces[f].edge[0] = faces[f].edge[1] = faces[f].edge[2] = 1;
    }
    faces[0].material = faces[1].material = 0;
    mesh->setFileFaces(faces);
    std::vector<float> normals;
    // One normal for each face corner rather than for each position: 2 faces of 3 corners make 6
    // normals, although the square has 4 positions.
    for (int i = 0; i < 6; ++i) normals.insert(normals.end(), {0.0f, 0.0f, -1.0f});
    mesh->setCornerNormals(normals);
    return mesh;
  };
  auto card = quad("card", 4.0f, 0.0f);
  // The card casts and does not receive; the wall below has the two bytes the other way round.
  card->setShadowBytes(1, 0);
  scene.addMesh(std::move(card));
  auto wall = quad("wall", 40.0f, 15.0f);
  wall->setShadowBytes(0, 1);
  scene.addMesh(std::move(wall));
  auto light = std::make_unique<CLight>();
  light->setName("spot");
  light->setLightType(kLightShadowSpot);
  light->setIntensity(0.8f);
  auto target = std::make_unique<CSceneObject>();
  target->setName("spot target");
  light->setTarget(std::move(target));
  scene.addLight(std::move(light));
  // Nodes repeat the names of the mesh, the light and the target. The card moves 40 units in 50
  // frames, which is two seconds at 25 frames a second; the wall has no node and so no keys that
  // move it.
  scene.addNode(test_support::SlidingNode("card", kNodeMesh, CVector3(-20, 0, 0), CVector3(20, 0, 0), 50.0f));
  // Equal first and last positions keep the light still, and its target too, so a change in the
  // picture comes from the card or its shadow.
  scene.addNode(test_support::SlidingNode("spot", kNodeLight, CVector3(10, 5, -30), CVector3(10, 5, -30), 50.0f));
  scene.addNode(
      test_support::SlidingNode("spot target", kNodeLightTarget, CVector3(0, 0, 15), CVector3(0, 0, 15), 50.0f));
  const std::string path = (dir / "scene.tkf").string();
  // A failed save marks the test as failed but does not stop it; the path is returned either way.
  EXPECT_EQ(scene.saveFile(path.c_str()), 0);
  return path;
}

struct PlayerRow {
  const char* name;
  const char* description;
  int synchros;
};

// The place in the class table is checked as distances between neighbours, then both descriptors
// and a fresh effect of each class are compared with the rows.
TEST(ScenePlayers, DescriptorsAndTheirPlaceBeforeTheTransition) {
  const PlayerRow rows[] = {{"TKFPlayerEffect", "Player of TKF Files", 0},
                            {"TKFTimeEffect", "Player of TKF Files with synchro on time", 1}};
  Desc("TKFPlayerEffect");
  CClassList* list = CClassList::Instance();
  auto indexOf = [&](const char* name) {
    for (int i = 0; i < list->Count(); ++i)
      if (std::string(list->Get(i)->ClassName()) == name) return i;
    // A missing player cannot pass the comparisons below: with player at -1, PEFadeToEffect would
    // have to stand at -2.
    return -1;
  };
  const int first = indexOf("BufferClearEffect");
  const int player = indexOf("TKFPlayerEffect");
  ASSERT_GE(first, 0);
  EXPECT_EQ(player, indexOf("PEFadeToEffect") + 1);
  EXPECT_EQ(indexOf("TKFTimeEffect"), player + 1);
  EXPECT_EQ(indexOf("TRLinear"), player + 2);
  // Counts from BufferClearEffect to TRLinear with both ends included, so classes registered
  // before or after that range do not change the result.
  EXPECT_EQ(indexOf("TRLinear") - first + 1, 26);  // every built-in class
  for (const PlayerRow& row : rows) {
    SCOPED_TRACE(row.name);
    ClassDesc* d = Desc(row.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ClassKind(), 0);
    EXPECT_STREQ(d->Description(), row.description);
    EXPECT_STREQ(d->Author(), "tavik / pellin");
    EXPECT_STREQ(d->SecondAuthor(), "tavik / pellin");
    EffectPtr e = Make(row.name);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ParamCount(), 1);
    EXPECT_EQ(e->ParamKind(0), kParamFile);
    EXPECT_STREQ(e->ParamName(0), "TKF File");
    // Index 1 is one past the single parameter, and shows the answers for an index out of range:
    // kind -1 and a null name.
    EXPECT_EQ(e->ParamKind(1), -1);
    EXPECT_EQ(e->ParamName(1), nullptr);
    EXPECT_EQ(e->SynchroCount(), row.synchros);
    // The name is null for both classes, also for the one that reports a synchro at index 0.
    EXPECT_EQ(e->SynchroName(0), nullptr);
  }
}

// A chunk file whose header chunk names another format, beside `scene`.
std::string WriteWrongHeader(const std::string& scene) {
  const std::string path = scene + ".tkx";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return path;
  {
    // The inner block ends the saver's life before fclose, as the saver works on the same FILE.
    FileSaver saver(file);
    saver.FSBeginChunk(kTKFHeaderChunk);
    // Written letter by letter, so three bytes go out without a terminating zero. The version
    // after them is the right one, which leaves the letters as the reason to refuse the file.
    for (char c : std::string("TKX")) saver.WriteValue(static_cast<uint8_t>(c));
    saver.WriteValue(kTKFVersion);
    saver.WriteValue(static_cast<int32_t>(0));
    saver.FSEndChunk();
  }
  std::fclose(file);
  return path;
}

struct InitCase {
  const char* name;
  // A function rather than a ready value, because the scene path exists only after the test has
  // written its scratch directory.
  std::function<std::unique_ptr<CParamValue>(const std::string& scene)> param;  // null: no parameter
  int result;
};

class ScenePlayerInit : public testing::TestWithParam<InitCase> {};

// Runs each case on both player classes, which must agree on the result code, and checks that
// loaded and scene follow that code: set together on 0, both empty otherwise.
TEST_P(ScenePlayerInit, Result) {
  const InitCase& c = GetParam();
  test_support::ScratchDir dir;
  const std::string scene = WriteScene(dir.path(), 100, 25);
  for (const char* cls : {"TKFPlayerEffect", "TKFTimeEffect"}) {
    SCOPED_TRACE(cls);
    Layer layer;
    EffectPtr e = Make(cls);
    if (c.param) e->parameters.push_back(c.param(scene));
    EXPECT_EQ(e->SetDeviceAndInit(&layer.device), c.result);
    // One cast serves both classes, so TKFTimeEffect has to stay derived from TKFPlayerEffect.
    auto* player = static_cast<TKFPlayerEffect*>(e.get());
    EXPECT_EQ(player->loaded, c.result == 0 ? 1 : 0);
    EXPECT_EQ(player->scene != nullptr, c.result == 0);
    // Release must drop the scene but not the effect itself: e still owns the object, and player
    // is read once more below. The failed cases go through it too, with no scene to drop.
    e->Release();
    EXPECT_EQ(player->scene, nullptr);
  }
}

// Code 5 stands for a parameter that is absent or of the wrong kind, even when its path is good;
// code 11 for a file that cannot be opened or has the wrong header.
const InitCase kInitCases[] = {
    {"Loads", [](const std::string& s) { return FileP(s); }, 0},
    {"NoParameter", nullptr, 5},
    {"WrongKind", [](const std::string& s) { return FileP(s, kParamString); }, 5},
    {"MissingFile", [](const std::string& s) { return FileP(s + ".missing"); }, 11},
    {"WrongHeader", [](const std::string& s) { return FileP(WriteWrongHeader(s)); }, 11},
};
INSTANTIATE_TEST_SUITE_P(Cases, ScenePlayerInit, testing::ValuesIn(kInitCases),
                         [](const testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

struct TimeCase {
  const char* name;
  const char* cls;
  int32_t frameCount, frameRate;
  float elapsed;
  // Without a value the effect gets no synchro link at all, which is not the same as a link to a
  // synchro at 0.
  std::optional<float> synchro;
  float frame;
};

class ScenePlayerTime : public testing::TestWithParam<TimeCase> {};

// The expected frame is (elapsed + synchro) * frameRate, less whole multiples of frameCount, with
// the sign kept. The plain player leaves the synchro out of the sum.
TEST_P(ScenePlayerTime, SceneFrameAtThePartsTime) {
  const TimeCase& c = GetParam();
  test_support::ScratchDir dir;
  const std::string scene = WriteScene(dir.path(), c.frameCount, c.frameRate);
  Layer layer;
  EffectPtr e = Make(c.cls);
  e->parameters.push_back(FileP(scene));
  CSynchro synchro;
  if (c.synchro) {
    synchro.value = *c.synchro;
    e->synchroLinks.push_back(std::make_unique<CSynchroLink>());
    e->synchroLinks.back()->synchro = &synchro;
  }
  ASSERT_EQ(e->SetDeviceAndInit(&layer.device), 0);
  // Set again after Init, so that Render reads this local synchro whatever Init did to the link,
  // which carries no name.
  if (c.synchro) e->synchroLinks.back()->synchro = &synchro;
  CPartTime time;
  // A start other than 0 tells the part's own clock from the demo's. In FiveSeconds the part's
  // clock gives 5 * 25 = 125, wrapped to 25; the demo's 8 seconds would give 200, wrapped to 0.
  time.start = 3.0f;
  time.end = 20.0f;
  time.Update(time.start + c.elapsed);
  ASSERT_EQ(e->Render(time), 0);
  auto* player = static_cast<TKFPlayerEffect*>(e.get());
  EXPECT_NEAR(player->sceneTime, c.frame, 1e-3f);
  // The camera's 1.8 radians, in degrees, set the device's view.
  EXPECT_NEAR(layer.device.focalX, 256.0f / tanf(1.8f * 0.5f), 0.01f);
}

// Worked through: 4.2 s * 25 = 105 wraps to 5; (1 + 2.5) * 25 = 87.5 needs no wrap; (1 - 3) * 25 =
// -50 stays negative instead of becoming 50. A frame count of 0 leaves 125 as it is, and a rate of
// 0 gives frame 0.
const TimeCase kTimeCases[] = {
    {"FiveSeconds", "TKFPlayerEffect", 100, 25, 5.0f, std::nullopt, 25.0f},
    {"LoopsEveryFourSeconds", "TKFPlayerEffect", 100, 25, 4.2f, std::nullopt, 5.0f},
    {"PlayerIgnoresSynchros", "TKFPlayerEffect", 100, 25, 1.0f, -1.0f, 25.0f},
    {"SynchroPullsBack", "TKFTimeEffect", 100, 25, 1.0f, -1.0f, 0.0f},
    {"SynchroPushesOn", "TKFTimeEffect", 100, 25, 1.0f, 2.5f, 87.5f},
    {"NegativeTimeKeepsItsSign", "TKFTimeEffect", 100, 25, 1.0f, -3.0f, -50.0f},
    {"UnlinkedSynchroCountsZero", "TKFTimeEffect", 100, 25, 2.0f, std::nullopt, 50.0f},
    {"NoFrameCountDoesNotWrap", "TKFPlayerEffect", 0, 25, 5.0f, std::nullopt, 125.0f},
    {"NoFrameRateShowsFrameZero", "TKFPlayerEffect", 100, 0, 5.0f, std::nullopt, 0.0f},
};
INSTANTIATE_TEST_SUITE_P(Cases, ScenePlayerTime, testing::ValuesIn(kTimeCases),
                         [](const testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

// --- a script with both players -------------------------------------------------------

using Body = std::function<void(FileSaver&)>;
// Pairs begin and end around the body, so nested chunks close in the right order. Ids have a
// meaning only inside their parent: 0 is used at the top level and again at several depths.
void Chunk(FileSaver& s, int32_t id, const Body& body) {
  s.FSBeginChunk(id);
  body(s);
  s.FSEndChunk();
}

// Saves a real effect object instead of writing its fields by hand. A link is stored by name
// alone, with no synchro attached, so loading the script has to find the synchro called "push"; a
// null link writes none.
void WritePlayer(FileSaver& s, const char* cls, const std::string& scene, const char* link) {
  EffectPtr e = Make(cls);
  e->parameters.push_back(FileP(scene));
  if (link) {
    e->synchroLinks.push_back(std::make_unique<CSynchroLink>());
    e->synchroLinks.back()->name = link;
  }
  Chunk(s, 1, [&](FileSaver& c) { e->Save(c); });
}

std::string WriteScript(const std::filesystem::path& dir, const std::string& scene) {
  const std::string path = (dir / "players.pld").string();
  FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (!file) return path;
  {
    FileSaver s(file);
    Chunk(s, 4, [&](FileSaver& y) {  // synchro "push": 1 falling to 0 over a second at 1 s
      Chunk(y, 0, [&](FileSaver& c) { c.WriteString("push"); });
      Chunk(y, 1, [&](FileSaver& c) { c.WriteValue(1.0f); });
      Chunk(y, 2, [&](FileSaver& c) {
        // The keys fall by 1 in one second, the rate at which the clock rises, so clock plus
        // synchro stands still while the track runs.
        CTCBFloatController track;
        track.AddKey(0.0f, 1.0f);
        track.AddKey(1.0f, 0.0f);
        WriteController(c, &track);
      });
      Chunk(y, 3, [&](FileSaver& c) {
        c.WriteValue(static_cast<int32_t>(1));
        c.WriteValue(1.0f);
      });
    });
    Chunk(s, 0, [&](FileSaver& p) {
      Chunk(p, 0, [&](FileSaver& t) {
        Chunk(t, 0, [&](FileSaver& c) { c.WriteString("scenes"); });
        Chunk(t, 1, [&](FileSaver& c) {
          // The part lasts 10 seconds, well past the 3.96 seconds that the test plays.
          c.WriteValue(0.0f);
          c.WriteValue(10.0f);
        });
      });
      Chunk(p, 1, [&](FileSaver& l) {
        Chunk(l, 0, [&](FileSaver& c) { c.WriteString("layer"); });
        {
          EffectPtr clear = Make("BufferClearZEffect");
          Chunk(l, 1, [&](FileSaver& c) { clear->Save(c); });
        }
        WritePlayer(l, "TKFPlayerEffect", scene, nullptr);
        {
          // Separates the two players. The first player's card slides for 50 rendered frames,
          // which would break the limit of 26 changes if its picture showed through.
          EffectPtr clear = Make("BufferClearZEffect");
          Chunk(l, 1, [&](FileSaver& c) { clear->Save(c); });
        }
        WritePlayer(l, "TKFTimeEffect", scene, "push");
        Chunk(l, 2, [&](FileSaver& c) {
          c.WriteValue(static_cast<int32_t>(0));
          c.WriteValue(static_cast<uint8_t>(0));
        });
      });
    });
  }
  std::fclose(file);
  return path;
}

TEST(ScenePlayers, ScriptWithBothPlayersPlaysHundredFrames) {
  test_support::ScratchDir dir;
  const std::string scene = WriteScene(dir.path(), 100, 25);
  const std::string script = WriteScript(dir.path(), scene);
  CRenderDevice device(512, 256);
  device.init();
  CEngine engine;
  ASSERT_EQ(engine.OpenFile(script.c_str()), 0) << TKError::Instance()->ReportText();
  LoadProgress progress;
  // A load that runs out of its 50 steps also returns 0, so done has to be checked separately.
  ASSERT_EQ(engine.Load(&device, &progress, 50), 0) << TKError::Instance()->ReportText();
  ASSERT_TRUE(progress.done);
  int changes = 0;
  std::vector<uint32_t> previous;
  // Steps of 0.04 s match the scene's 25 frames a second. With the synchro at 1, rendered frame 0
  // shows scene frame (0 + 1) * 25 = 25, and rendered frame 25 shows 50, the card's last key:
  // about 25 changes in all.
  for (int frame = 0; frame < 100; ++frame) {
    ASSERT_EQ(engine.RenderAt(0.04f * static_cast<float>(frame)), 0) << frame;
    std::vector<uint32_t> now = Snapshot(device.frame());
    // The first picture has nothing to be compared with and is not counted.
    if (!previous.empty() && now != previous) ++changes;
    previous = std::move(now);
  }
  // The time player draws last, over the whole view: its card slides during
  // the first second, then the synchro falls as fast as the clock runs and
  // holds it at frame 50.
  EXPECT_GE(changes, 20);
  EXPECT_LE(changes, 26);
  // Here previous holds the last picture. The mask leaves out the top byte, so a pixel with only
  // alpha set does not count as drawn.
  int drawn = 0;
  for (uint32_t p : previous) drawn += (p & 0x00FFFFFF) != 0;
  EXPECT_GT(drawn, 1000);
}

}  // namespace
