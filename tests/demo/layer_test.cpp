/*
 * Checks how a layer combines its picture with a target, and how a part runs its layers in order.
 * A layer is read from its chunk, given a device by Init and Attach, and then rendered for a
 * moment in time. With blend kind 0 its effects draw straight into the target; with the other
 * kinds they draw into the layer's own device, and the blend step merges that picture into the
 * target. A table gives the expected pixel for each case, and further tests cover kept pixels,
 * curves, errors and saving.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/error_log.h"
#include "demo/class_registry.h"
#include "demo/part.h"
#include "maths/controller_record.h"
#include "maths/float_controller.h"
#include "render/render_device.h"
#include "script_builder.h"
#include "test_support.h"

namespace {

using LayerTest = DemoTest;

// The two colours have different bytes in all four places, and adding or subtracting them runs
// over in some places but not in others, so clamping and mixed-up channels both show.
constexpr uint32_t kDst = 0x10204080u;
constexpr uint32_t kSrc = 0xF0C08040u;

struct BlendCase {
  // Also becomes the last part of the test name, so it must be unique and use letters, digits and
  // underscores only.
  const char* label;
  int32_t kind;
  // Matters to the kinds whose strength is stored in the layer; the curve kinds take theirs from
  // the curve.
  uint8_t amount;
  float curve;  // constant blend curve value
  bool withEffect;
  uint32_t expected;  // every target pixel, worked out per channel by hand
  int renders;        // effect renders in the frame
};

// GoogleTest finds this function by its argument type and prints the label; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.label; }

// A part-sized stand-in: a 4 x 2 target holding kDst, one layer read from
// its chunk, whose effect (if any) fills kSrc.
std::unique_ptr<CLayer> ReadLayer(int32_t kind, uint8_t amount, bool withEffect, bool once = false) {
  CStream stream;
  script::Load(stream, script::Saved([&](FileSaver& s) {
                 script::Layer(s, kind, amount, [&](FileSaver& l) {
                   if (!withEffect) return;
                   // The colour must come first and the flag second, because the effect finds its
                   // parameters by index.
                   script::Effect(l, "TestFill", [&](FileSaver& e) {
                     script::ColourParam(e, kSrc);
                     if (once) script::BoolParam(e, 1);
                   });
                 });
               }));
  EXPECT_EQ(stream.OpenChunk(), 0);
  auto layer = std::make_unique<CLayerSoft>();
  EXPECT_EQ(layer->Read(stream), 0);
  return layer;
}

class BlendKinds : public LayerTest, public testing::WithParamInterface<BlendCase> {};

TEST_P(BlendKinds, CombineTheOwnPictureIntoTheTarget) {
  const BlendCase& c = GetParam();
  // The classes must be registered before the layer is read, since the script refers to its effect
  // by name.
  RegisterTestClasses();
  CRenderDevice target(4, 2);
  target.init();
  target.clear(kDst);
  auto layer = ReadLayer(c.kind, c.amount, c.withEffect);
  auto curve = std::make_unique<CTCBFloatController>();
  // A single key makes the curve constant, so the blend value is the same whatever time is
  // rendered.
  curve->AddKey(0.0f, c.curve);
  layer->curve = std::move(curve);

  // Init prepares the layer and its effects, and Attach then connects it to the target for
  // drawing; rendering needs both.
  ASSERT_EQ(layer->Init(&target), 0);
  ASSERT_EQ(layer->Attach(&target), 0);
  if (c.kind != 0) {
    ASSERT_NE(layer->ownDevice, nullptr);
    // The effect must not paint over the target before the blend has read the target's old pixels.
    EXPECT_NE(layer->ownDevice, &target);
  }
  CPartTime time;
  time.end = 1.0f;
  time.Update(0.5f);
  EXPECT_EQ(layer->Render(time), 0);
  // Separates a skipped layer from one blended with strength 0: the pixels are the same, but kind
  // 19 does not run its effect at all for a curve of 0 or less.
  EXPECT_EQ(TestFillEffect::renders, c.renders);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      ASSERT_EQ(Pixel(target.frame(), x, y), c.expected) << std::hex << "pixel " << x << "," << y;
    }
  }
}

// The mixing rows fit (d * (255 - a) + s * a) >> 8 for each byte. For mix120 the top bytes 16 and
// 240 give (16 * 135 + 240 * 120) >> 8 = 30960 >> 8 = 120, or 0x78. The alpha row uses the
// source's top byte, 240, as a. The adding rows scale the source first: at 0.5, a is 127, and (240
// * 127) >> 8 = 119 plus 16 gives 0x87.
INSTANTIATE_TEST_SUITE_P(Table, BlendKinds,
                         testing::Values(BlendCase{"none_draws_into_target", 0, 0, 0.0f, true, kSrc, 1},
                                         BlendCase{"none_without_effects", 0, 0, 0.0f, false, kDst, 0},
                                         BlendCase{"kind5_nothing_extra", 5, 0, 1.0f, true, kDst, 1},
                                         BlendCase{"kind20_nothing_extra", 20, 0, 1.0f, true, kDst, 1},
                                         BlendCase{"add", 10, 0, 0.0f, true, 0xFFE0C0C0u, 1},
                                         BlendCase{"sub", 11, 0, 0.0f, true, 0x00000040u, 1},
                                         BlendCase{"mix120", 12, 0, 0.0f, true, 0x786A5D61u, 1},
                                         BlendCase{"mix_amount", 13, 77, 0.0f, true, 0x5350536Cu, 1},
                                         BlendCase{"alpha", 14, 0, 0.0f, true, 0xE1B57B43u, 1},
                                         BlendCase{"add_amount", 15, 77, 0.0f, true, 0x58596693u, 1},
                                         BlendCase{"add_curve_half", 16, 0, 0.5f, true, 0x877F7F9Fu, 1},
                                         BlendCase{"add_curve_255", 16, 0, 1.0f, true, 0xFFDFBFBFu, 1},
                                         BlendCase{"add_curve_382_mixes_1", 16, 0, 1.5f, true, 0x1020407Fu, 1},
                                         BlendCase{"add_curve_negative_is_0", 16, 0, -0.5f, true, kDst, 1},
                                         BlendCase{"sub_curve_half", 17, 0, 0.5f, true, 0x00000161u, 1},
                                         BlendCase{"sub_curve_255", 17, 0, 1.0f, true, 0x00000041u, 1},
                                         BlendCase{"sub_curve_382_mixes_1", 17, 0, 1.5f, true, 0x1020407Fu, 1},
                                         BlendCase{"mix_curve_half", 18, 0, 0.5f, true, 0x7F6F5F5Fu, 1},
                                         BlendCase{"mix_curve_255", 18, 0, 1.0f, true, 0xEFBF7F3Fu, 1},
                                         BlendCase{"mix_curve_382_mixes_1", 18, 0, 1.5f, true, 0x1020407Fu, 1},
                                         BlendCase{"skip_curve_half", 19, 0, 0.5f, true, 0x877F7F9Fu, 1},
                                         BlendCase{"skip_curve_382_mixes_1", 19, 0, 1.5f, true, 0x1020407Fu, 1},
                                         BlendCase{"skip_curve_zero_skips", 19, 0, 0.0f, true, kDst, 0},
                                         BlendCase{"skip_curve_negative_skips", 19, 0, -0.5f, true, kDst, 0}),
                         [](const testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.label); });

TEST(CurveBlendAmount, TruncatesAndWrapsAbove255) {
  // With v as the whole part of c * 255, values up to 255 are used as they are and those below 0
  // become 0. The rows above 255 fit (127 - v) modulo 256 and switch to mixing: 1.5 gives v = 382
  // and amount 1, and 1.01 gives 257 and 126. NaN counts as 0.
  struct {
    float c;
    uint32_t amount;
    bool mix;
  } cases[] = {
      {0.0f, 0, false},   {1.0f, 255, false}, {0.999f, 254, false}, {-3.0f, 0, false}, {1.5f, 1, true},
      {1.01f, 126, true}, {2.0f, 129, true},  {1e30f, 128, true},   {NAN, 0, false},   {-1e30f, 0, false},
  };
  for (const auto& c : cases) {
    // Starts from the opposite of the expected flag, so a call that forgets to set it fails the
    // test.
    bool mix = !c.mix;
    EXPECT_EQ(CurveBlendAmount(c.c, &mix), c.amount) << c.c;
    EXPECT_EQ(mix, c.mix) << c.c;
  }
}

TEST_F(LayerTest, OwnDeviceKeepsItsPixelsBetweenFrames) {
  RegisterTestClasses();
  CRenderDevice target(4, 2);
  target.init();
  auto layer = ReadLayer(12, 0, true, /*once=*/true);
  ASSERT_EQ(layer->Init(&target), 0);
  CPartTime time;
  for (int frame = 0; frame < 2; ++frame) {
    // The target is wiped for each frame, so the right pixel in the second frame can come only
    // from the picture kept in the layer's own device.
    target.clear(kDst);
    ASSERT_EQ(layer->Attach(&target), 0);
    layer->Render(time);
    // The second frame's effect draws nothing: the kept picture is mixed again.
    EXPECT_EQ(Pixel(target.frame(), 3, 1), 0x786A5D61u) << "frame " << frame;
  }
  // The count rises for each call, even when the effect decides to draw nothing.
  EXPECT_EQ(TestFillEffect::renders, 2);
}

TEST_F(LayerTest, CurveRecordIsReadAndAnEmptyTrackIsGivenAtInit) {
  RegisterTestClasses();
  CStream stream;
  script::Load(stream, script::Saved([](FileSaver& s) {
                 // Inside layer chunk 1, chunk 2 holds the blend kind and amount, and chunk 3
                 // holds the curve record.
                 script::Chunk(s, 1, [](FileSaver& l) {
                   script::Chunk(l, 2, [](FileSaver& b) {
                     b.WriteValue(int32_t{16});
                     b.WriteValue(uint8_t{0});
                   });
                   script::Chunk(l, 3, [](FileSaver& c) {
                     CTCBFloatController track;
                     track.AddKey(0.0f, 0.0f);
                     track.AddKey(1.0f, 1.0f);
                     WriteController(c, &track);
                   });
                 });
               }));
  ASSERT_EQ(stream.OpenChunk(), 0);
  CLayerSoft layer;
  ASSERT_EQ(layer.Read(stream), 0);
  ASSERT_NE(layer.curve, nullptr);
  // The track rises from 0 at time 0 to 1 at time 1, so halfway it must give 0.5.
  EXPECT_EQ(layer.curve->Evaluate(0.5f), 0.5f);

  // A chunk 3 without a record leaves no curve; Init supplies an empty one.
  CStream bare;
  script::Load(bare, script::Saved([](FileSaver& s) {
                 // The lone zero stands where a curve record would start. Reading still succeeds
                 // and just leaves the curve null.
                 script::Chunk(s, 1, [](FileSaver& l) { script::Chunk(l, 3, [](FileSaver& c) { c.WriteValue(0); }); });
               }));
  ASSERT_EQ(bare.OpenChunk(), 0);
  CLayerSoft plain;
  ASSERT_EQ(plain.Read(bare), 0);
  EXPECT_EQ(plain.curve, nullptr);
  CRenderDevice target(4, 2);
  target.init();
  ASSERT_EQ(plain.Init(&target), 0);
  ASSERT_NE(plain.curve, nullptr);
  // Once Init has run, code may use the curve without a null check, though it can have no keys.
  EXPECT_EQ(plain.curve->KeyCount(), 0);
}

TEST_F(LayerTest, DeviceErrors) {
  RegisterTestClasses();
  auto layer = ReadLayer(12, 0, true);
  EXPECT_EQ(layer->Init(nullptr), 1);
  EXPECT_EQ(layer->Attach(nullptr), 1);
  CRenderDevice target(4, 2);
  target.init();
  ASSERT_EQ(layer->Init(&target), 0);
  // Init has already made the device for this blend kind, so a second request is refused and does
  // not replace it.
  EXPECT_EQ(layer->CreateOwnDevice(), 3);  // one own device only
}

TEST_F(LayerTest, FailingEffectInitIsLoggedWithItsClassName) {
  RegisterTestClasses();
  CStream stream;
  script::Load(stream, script::Saved([](FileSaver& s) {
                 script::Layer(s, 0, 0, [](FileSaver& l) {
                   script::Effect(l, "TestFail");
                   script::Effect(l, "TestFail");
                 });
               }));
  ASSERT_EQ(stream.OpenChunk(), 0);
  CLayerSoft layer;
  ASSERT_EQ(layer.Read(stream), 0);
  CRenderDevice target(4, 2);
  target.init();
  // The layer passes on the effect's own code, which the log entry below carries as well.
  EXPECT_EQ(layer.Init(&target), 5);
  EXPECT_EQ(TestFailEffect::inits, 1);  // the second effect is not reached
  ASSERT_EQ(Messages().size(), 1u);
  // The trailing space belongs to the text, and the comparison is exact.
  EXPECT_EQ(Messages()[0], "LibDemo : Cannot init effect \"TestFail\", bad params ");
  EXPECT_EQ(TKError::Instance()->Entries()[0].Code(), 5);
}

TEST_F(LayerTest, PartDrawsItsLayersInOrderAndSavesAsItWasRead) {
  RegisterTestClasses();
  const script::Bytes original = script::Saved([](FileSaver& s) {
    script::Part(s, 0, "intro", 1.0f, 3.0f, [](FileSaver& p) {
      // The first two layers have blend kind 0 and fill the same target, so the order of drawing
      // decides which colour remains.
      script::Layer(p, 0, 0, [](FileSaver& l) {
        script::Effect(l, "TestFill", [](FileSaver& e) { script::ColourParam(e, 0xFF0000FFu); });
      });
      script::Layer(p, 0, 0, [](FileSaver& l) {
        script::Effect(l, "TestFill", [](FileSaver& e) { script::ColourParam(e, 0x00FF00FFu); });
      });
      // This layer has a name and a curve but no effect, so its own picture stays blank and
      // blending it darkens the target.
      script::Chunk(p, 1, [](FileSaver& l) {
        script::Chunk(l, 0, [](FileSaver& n) { n.WriteString("curved"); });
        script::Chunk(l, 2, [](FileSaver& b) {
          b.WriteValue(int32_t{18});
          b.WriteValue(uint8_t{9});
        });
        script::Chunk(l, 3, [](FileSaver& c) {
          CTCBFloatController track;
          track.AddKey(0.0f, 0.25f);
          track.AddKey(1.0f, 0.75f);
          WriteController(c, &track);
        });
      });
    });
  });
  CStream stream;
  script::Load(stream, original);
  ASSERT_EQ(stream.OpenChunk(), 0);
  CPartSoft part;
  ASSERT_EQ(part.Read(stream), 0);
  EXPECT_STREQ(part.Name(), "intro");
  EXPECT_EQ(part.time.start, 1.0f);
  EXPECT_EQ(part.time.end, 3.0f);
  ASSERT_EQ(part.layers.size(), 3u);

  // Saved before Init, because Init gives an empty curve to a layer that was read without one.
  const script::Bytes saved = script::Saved([&](FileSaver& s) {
    s.FSBeginChunk(0);
    part.Save(s);
    s.FSEndChunk();
  });
  EXPECT_EQ(saved, original);

  CRenderDevice target(4, 2);
  target.init();
  // A blank target ensures that the colour found at the end was drawn by the layers.
  target.clear(0);
  ASSERT_EQ(part.Init(&target), 0);
  ASSERT_EQ(part.Attach(&target), 0);
  // The part runs from 1 to 3, so 2 is its midpoint, where the curve from 0.25 to 0.75 gives 0.5.
  part.time.Update(2.0f);
  part.Render();
  // The second layer painted over the first; the third (its own device still
  // all 0) mixes at v = int(0.5 * 255) = 127: each channel c becomes (c * 128) >> 8.
  const uint32_t mixed = 0x007F007Fu;
  // With the curve at 127, a byte of 255 becomes (255 * 128) >> 8 = 127, or 0x7F, and 0 stays 0.
  // Had the first layer won, the 7F bytes would stand in other places.
  EXPECT_EQ(Pixel(target.frame(), 2, 1), mixed);
}

}  // namespace
