// A short script can ask for more memory than any machine has: loading
// refuses it before allocating, and an allocation that fails anyway ends
// the step (or the frame) with the failure code and a message instead of
// escaping.

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "core/error_log.h"
#include "engine/engine.h"
#include "demo/class_desc.h"
#include "demo/class_registry.h"
#include "demo/demo.h"
#include "demo/layer.h"
#include "demo/load_budget.h"
#include "render/render_device.h"
#include "scene/mesh.h"
#include "script_builder.h"
#include "test_support.h"
#include "tests/support/hostile_scenes.h"
#include "tests/support/files.h"
#include "tests/support/image_files.h"
#include "tests/support/out_of_memory_effects.h"
#include "tests/support/scratch_dir.h"

namespace {

// Binary megabytes of 1048576 bytes, 64 bits wide like the limits that are built from them.
constexpr uint64_t kMegabyte = uint64_t{1} << 20;

// Fixture that turns a script body into a file, opens it in an engine and loads it against a 512 x
// 256 device. One device of that size costs 2.125 MB in the sums below (512 * 256 pixels at 17
// bytes), which is what the expected messages work out to. Engines are locals of the tests, so
// they are destroyed before device_, whose address Load hands them.
class LoadBudgetTest : public DemoTest {
 protected:
  LoadBudgetTest() : device_(512, 256) { device_.init(); }
  // The limit is static and outlives the test. Setting it to 0 brings back the default; a small
  // limit left behind would make later tests in the same process refuse their demos.
  ~LoadBudgetTest() override { CLoadBudget::SetLimit(0); }

  // Reads the script and runs the initialisation steps to the end or the
  // first failure; that result.
  int Load(CEngine& engine, const script::Body& records) {
    // EXPECT and not ASSERT, because the fatal macros of gtest need a function that returns void.
    EXPECT_EQ(engine.RegisterClasses(), 0);
    // Static, so that the addresses handed to the class list stay valid after this call returns.
    // Scripts reach the two effects by these names, as the callers of FineThenTooBig do.
    static TEffectClassDesc<test_support::OutOfMemoryAtInitEffect> huge("TestHuge", "runs out of memory");
    static TEffectClassDesc<test_support::OutOfMemoryDrawingEffect> hugeFrame("TestHugeFrame",
                                                                              "runs out of memory drawing");
    CClassList::Instance()->Add(&huge);
    CClassList::Instance()->Add(&hugeFrame);
    const std::string path = script::WriteFile(script::Saved(records));
    const int read = engine.OpenFile(path.c_str());
    // A read error comes back through the same result as a load error, so the caller sees the code
    // of whichever stage failed first.
    if (read != 0) return read;
    return engine.Load(&device_, &progress_, 100000);
  }

  // Load from a fresh log and progress, under the given limit.
  int LoadUnder(uint64_t limit, CEngine& engine, const script::Body& records) {
    // The log and progress_ outlast a single engine, so both are cleared for every row of a table.
    // The tests look at the last message and at done and soundReady, which an earlier row could
    // otherwise have set.
    TKError::Destroy();
    progress_ = LoadProgress{};
    CLoadBudget::SetLimit(limit);
    return Load(engine, records);
  }

  // One part, one layer without a device of its own and one ImageEffect per file.
  static script::Body Pictures(const std::vector<std::string>& files) {
    // The list is copied into the body, which runs only when Load saves the script, after this
    // function has returned. A name listed twice gives two effects, and the row about separate
    // copies depends on that.
    return [=](FileSaver& s) {
      script::Part(s, 0, "pictures", 0.0f, 10.0f, [&](FileSaver& p) {
        script::Layer(p, kBlendNone, 0, [&](FileSaver& l) {
          for (const std::string& file : files)
            script::Effect(l, "ImageEffect", [&](FileSaver& e) { script::FileParam(e, file.c_str()); });
        });
      });
    };
  }

  // One part, one plain layer and one scene player per file.
  static script::Body Scenes(const std::vector<std::string>& files) {
    return [=](FileSaver& s) {
      script::Part(s, 0, "scenes", 0.0f, 10.0f, [&](FileSaver& p) {
        script::Layer(p, kBlendNone, 0, [&](FileSaver& l) {
          for (const std::string& file : files)
            script::Effect(l, "TKFPlayerEffect", [&](FileSaver& e) { script::FileParam(e, file.c_str()); });
        });
      });
    };
  }

  // The layers hold no effects, so the only cost that grows with count is their devices, and with
  // kBlendNone not even that.
  static script::Body BlendingLayers(int count, int32_t blend = kBlendAdd) {
    return [=](FileSaver& s) {
      script::Part(s, 0, "many", 0.0f, 10.0f, [=](FileSaver& p) {
        for (int i = 0; i < count; ++i) script::Layer(p, blend, 0);
      });
    };
  }

  CRenderDevice device_;
  LoadProgress progress_;
};

// The sums hold one device more than there are layers: 20001 * 2.125 MB = 42502.125 MB, shown as
// 42502, and 101 * 2.125 MB = 214.625 MB, shown as 214. The last row has as many layers as the
// first and still loads, so the blend decides the cost and not the number of layers.
TEST_F(LoadBudgetTest, LayerDevicesPastTheBudgetAreRefusedBeforeAllocating) {
  struct Case {
    const char* name;
    int layers;
    int32_t blend;
    uint64_t limit;  // 0: the default
    int result;
    const char* message;  // part of the last message
  } cases[] = {
      {"twenty thousand blending layers", 20000, kBlendAdd, 0, kFailed,
       "Cannot allocate the devices of 20000 blending layers (42502 MB, more than the 3072 MB a demo may use)"},
      {"a hundred under a small budget", 100, kBlendMixAmount, 100 * kMegabyte, kFailed,
       "Cannot allocate the devices of 100 blending layers (214 MB, more than the 100 MB"},
      {"a hundred under the default", 100, kBlendAdd, 0, kOk, ""},
      {"layers without own devices cost nothing", 20000, kBlendNone, 0, kOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own engine and demo, so nothing created for one row can satisfy the null
    // check of another.
    CEngine engine;
    CDemoSoft& demo = engine.Demo();
    EXPECT_EQ(LoadUnder(c.limit, engine, BlendingLayers(c.layers, c.blend)), c.result);
    if (c.result == kOk) {
      EXPECT_TRUE(progress_.done);
      continue;
    }
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find(c.message), std::string::npos) << messages.back();
    // Refused at the first step: nothing was created.
    EXPECT_FALSE(progress_.soundReady);
    EXPECT_EQ(demo.Visual2Device(), nullptr);
  }
}

// The file is 4 MB of the letter x and no Ogg stream, so only its size can count. Alone it would
// fit under the 5 MB limit; with the 2.125 MB device the sum is 6.125 MB, shown as 6, and the demo
// is refused.
TEST_F(LoadBudgetTest, MusicFilesCountToo) {
  const std::string music = script::TempPath("big.ogg");
  ASSERT_TRUE(test_support::WriteBytes(music, std::vector<uint8_t>(4 * kMegabyte, 'x')));
  CLoadBudget::SetLimit(5 * kMegabyte);
  CEngine engine;
  EXPECT_EQ(Load(engine, [&](FileSaver& s) { script::Music(s, music.c_str(), 0.0f, 1.0f); }), kFailed);
  const std::vector<std::string> messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("Cannot allocate the music of 1 music parts (6 MB with the layers' devices, more "
                                 "than the 5 MB a demo may use)"),
            std::string::npos)
      << messages.back();
}

// A picture counts as width * height * 4 bytes on top of the 2.125 MB device. So wide.png takes
// 2.29 MB and reaches 4.41 MB against a limit of 4, photo.jpg takes 1.53 MB and reaches 3.65 MB
// against 3, and packed.tga takes 1 MB and reaches 3.125 MB against 3.
TEST_F(LoadBudgetTest, PicturesCountTooAsTheirHeadersGiveThem) {
  test_support::ScratchDir dir(true);
  auto make = [](const std::string& arguments) {
    ASSERT_EQ(test_support::RunCommand(std::string(test_support::kImageMagick) + " " + arguments), 0) << arguments;
  };
  make("-size 1024x512 xc:teal -type TrueColor -compress RLE big.tga");
  make("-size 1000x600 xc:orange wide.png");
  make("-size 800x500 plasma:fractal photo.jpg");
  make("-size 512x512 xc:navy -type TrueColorAlpha packed.tga");
  // The loose copy is deleted after zipping, so packed.tga can be found only inside data.pac.
  ASSERT_EQ(test_support::RunCommand("zip -q data.pac packed.tga && rm packed.tga"), 0);
  const std::vector<uint8_t> png = test_support::ReadBytes("wide.png");
  // Twenty bytes hold the PNG signature (8), the length and type of the first chunk (4 + 4) and
  // the width (4). The cut falls just before the height, so the header gives no full size.
  ASSERT_TRUE(test_support::WriteBytes("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + 20)));
  const uint64_t visual2 = CLoadBudget::DeviceBytes(512, 256);
  // Exactly 2 MB. With visual2 the total is 4.125 MB, which the messages round up to 5. A limit
  // equal to the total is accepted and one byte less is refused.
  const uint64_t big = 1024 * 512 * 4;
  struct Case {
    const char* name;
    std::vector<std::string> files;
    uint64_t limit;
    int result;
    const char* message;  // part of the last message, when refused by the budget
  } cases[] = {
      {"all under the budget", {"big.tga", "wide.png", "photo.jpg", "packed.tga", "big.tga"}, 16 * kMegabyte, kOk, ""},
      {"exactly at the budget", {"big.tga"}, visual2 + big, kOk, ""},
      {"one byte past it",
       {"big.tga"},
       visual2 + big - 1,
       kFailed,
       "Cannot allocate the picture big.tga (1024 x 512): the pictures would take 2 MB and the demo 5 MB"},
      {"a Targa",
       {"big.tga"},
       4 * kMegabyte,
       kFailed,
       "Cannot allocate the picture big.tga (1024 x 512): the pictures would take 2 MB and the demo 5 MB, more than "
       "the 4 MB a demo may use"},
      {"a PNG", {"wide.png"}, 4 * kMegabyte, kFailed, "Cannot allocate the picture wide.png (1000 x 600)"},
      {"a JPEG", {"photo.jpg"}, 3 * kMegabyte, kFailed, "Cannot allocate the picture photo.jpg (800 x 500)"},
      {"a picture in the archive",
       {"packed.tga"},
       3 * kMegabyte,
       kFailed,
       "Cannot allocate the picture packed.tga (512 x 512)"},
      {"every effect loads its own copy",
       {"big.tga", "big.tga"},
       6 * kMegabyte,
       kFailed,
       "Cannot allocate the picture big.tga (1024 x 512): the pictures would take 4 MB and the demo 7 MB"},
      // Left to the loader, which fails on them with its own message.
      {"a missing file is not counted", {"absent.tga", "packed.tga"}, 4 * kMegabyte, kResourceNotLoadable, ""},
      {"a damaged header is not counted", {"cut.png", "packed.tga"}, 4 * kMegabyte, kResourceNotLoadable, ""},
  };
  // The limit of the last two rows shows that the bad file is left out: packed.tga and the device
  // need 3.125 MB of the 4 MB, while a counted wide.png would add 2.29 MB and turn the result into
  // kFailed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEngine engine;
    EXPECT_EQ(LoadUnder(c.limit, engine, Pictures(c.files)), c.result);
    const std::vector<std::string> messages = Messages();
    if (c.result == kOk) {
      EXPECT_TRUE(progress_.done);
      continue;
    }
    ASSERT_FALSE(messages.empty());
    if (c.result == kFailed) {
      EXPECT_NE(messages.back().find(c.message), std::string::npos) << messages.back();
      // Refused at the first step: nothing was created.
      EXPECT_FALSE(progress_.soundReady);
      continue;
    }
    // The budget let the demo on; the picture's own loader refused it.
    EXPECT_TRUE(progress_.soundReady);
    // The whole log is searched, since a budget message followed by another one would escape a
    // look at the last entry.
    for (const std::string& m : messages) EXPECT_EQ(m.find("Cannot allocate the picture"), std::string::npos) << m;
    bool loaderSaidSo = false;
    // Searching backwards from position 0 can match only at the start of the text, so this is a
    // prefix test.
    for (const std::string& m : messages) loaderSaidSo = loaderSaidSo || m.rfind("TKSurface : ", 0) == 0;
    EXPECT_TRUE(loaderSaidSo);
  }
}

// A mesh of `count` faces without a material, as one face block.
std::vector<uint8_t> FaceBlock(int count) {
  // The count comes first and the faces follow it, inside a block chunk nested in the mesh chunk.
  // FSEndChunk names no chunk, so the two calls at the end close the inner one first.
  return test_support::Saved([&](FileSaver& s) {
    s.FSBeginChunk(kTKFMeshChunk);
    s.FSBeginChunk(kMeshFaceBlockChunk);
    s.WriteValue(count);
    MeshFace face;
    face.material = -1;
    for (int f = 0; f < count; ++f) s.Write(&face, sizeof face, 1);
    s.FSEndChunk();
    s.FSEndChunk();
  });
}

// Scenes fail with kResourceNotLoadable, not with the kFailed of layers, music and pictures. Under
// 50 MB the device leaves 47.875 MB, shown as 47. One scene of 20 projectors fits and leaves about
// 21 MB, too little for the second. Four textures of 2048 x 2048 at 4 bytes a pixel already make
// 64 MB. The mesh row leaves 17.875 MB, so 50000 faces must be counted at 375 bytes or more each.
TEST_F(LoadBudgetTest, ScenesReserveTheirProjectorsTexturesAndMeshesBeforeAllocating) {
  test_support::ScratchDir dir(true);
  ASSERT_TRUE(test_support::WriteBytes("lights.tkf", test_support::EmptyLights(40)));
  ASSERT_TRUE(test_support::WriteBytes("some lights.tkf", test_support::EmptyLights(20)));
  ASSERT_TRUE(test_support::WriteBytes("large.tga", test_support::TargaHeader(2048, 2048)));
  ASSERT_TRUE(test_support::WriteBytes("textures.tkf", test_support::MaterialsNaming("large.tga", 4)));
  ASSERT_TRUE(test_support::WriteBytes("mesh.tkf", FaceBlock(50000)));
  struct Case {
    const char* name;
    std::vector<std::string> files;
    uint64_t limit;  // 0: the default
    int result;
    const char* message;  // part of the last message, when refused
  } cases[] = {
      {"projectors under the default", {"lights.tkf"}, 0, kOk, ""},
      {"projectors past a small budget",
       {"lights.tkf"},
       50 * kMegabyte,
       kResourceNotLoadable,
       "LibTKF : Cannot allocate the scene lights.tkf: it asks for 53 MB (40 shadow projectors 53 MB, textures 0 MB, "
       "meshes 0 MB) and the demo has 47 MB left of the 50 MB it may use"},
      {"every scene reserves its own share",
       {"some lights.tkf", "some lights.tkf"},
       50 * kMegabyte,
       kResourceNotLoadable,
       "Cannot allocate the scene some lights.tkf: it asks for 27 MB (20 shadow projectors 27 MB, textures 0 MB, "
       "meshes 0 MB) and the demo has 21 MB left"},
      {"textures after the power-of-two rule, one copy per material",
       {"textures.tkf"},
       50 * kMegabyte,
       kResourceNotLoadable,
       "Cannot allocate the scene textures.tkf: it asks for 65 MB (0 shadow projectors 0 MB, textures 65 MB, meshes 0 "
       "MB)"},
      {"textures under the default", {"textures.tkf"}, 0, kOk, ""},
      {"the arrays a mesh's faces build",
       {"mesh.tkf"},
       20 * kMegabyte,
       kResourceNotLoadable,
       "Cannot allocate the scene mesh.tkf: it asks for"},
      {"a mesh under the default", {"mesh.tkf"}, 0, kOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Destroyed at the end of each row, which the check after the loop needs.
    CEngine engine;
    EXPECT_EQ(LoadUnder(c.limit, engine, Scenes(c.files)), c.result);
    if (c.result == kOk) {
      EXPECT_TRUE(progress_.done);
      continue;
    }
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    bool found = false;
    // The refusal may be followed by other messages, so any entry of the log may match.
    for (const std::string& m : messages) found = found || m.find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << messages.back();
  }
  // Every scene gave its share back with its demo.
  EXPECT_EQ(CLoadBudget::Available() + CLoadBudget::DeviceBytes(512, 256), CLoadBudget::Limit());
}

// A part with one plain layer over 0..1 s, then one over 1..2 s whose layer
// (of the given blend) holds one effect of effectClass.
script::Body FineThenTooBig(int32_t blend, const char* effectClass) {
  // effectClass is captured as a bare pointer and read when the script is saved, so it must
  // outlive the body; the callers pass string literals.
  return [=](FileSaver& s) {
    script::Part(s, 0, "fine", 0.0f, 1.0f, [](FileSaver& p) { script::Layer(p, kBlendNone, 0); });
    script::Part(s, 0, "too big", 1.0f, 2.0f, [=](FileSaver& p) {
      script::Layer(p, blend, 0, [=](FileSaver& l) { script::Effect(l, effectClass); });
    });
  };
}

// With kBlendNone the layer needs no device, so the failure comes from the effect's
// initialisation. Parts are numbered from 0 in the message: part 1 is the one named "too big".
TEST_F(LoadBudgetTest, AnAllocationFailureEndsTheStepWithAMessage) {
  CEngine engine;
  EXPECT_EQ(Load(engine, FineThenTooBig(kBlendNone, "TestHuge")), kFailed);
  const std::vector<std::string> messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "LibDemo : Cannot allocate memory for visual1 part 1");
  EXPECT_FALSE(progress_.visual1Done);
}

// This effect fails only when drawn, so loading succeeds. The frame at 0.5 s lies in the first
// part and draws; the one at 1.5 s lies in the second and fails.
TEST_F(LoadBudgetTest, AnAllocationFailureInAFrameFailsTheFrameWithAMessage) {
  CEngine engine;
  ASSERT_EQ(Load(engine, FineThenTooBig(kBlendAdd, "TestHugeFrame")), kOk);
  EXPECT_EQ(engine.RenderAt(0.5f), kOk);
  EXPECT_EQ(engine.RenderAt(1.5f), kFailed);
  const std::vector<std::string> messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "LibDemo : Cannot draw the frame at 1.50 s: not enough memory");
}

}  // namespace
