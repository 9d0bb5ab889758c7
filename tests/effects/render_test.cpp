// Each built-in 2D effect class rendered into a 512 x 256 layer device, with
// the expected frame computed in the test from the surface operations (tested
// on their own) or directly from the pixel formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "effect_fixture.h"
#include "effects/effect_classes.h"
#include "effects/grid_soft.h"
#include "render/texture.h"
#include "tests/support/box_capture.h"

using namespace fxtest;

namespace {

// Size of the layer's frame. Many expected numbers below are worked out from it by hand, such as
// the offset 362 = 512 - 150, so changing it means recomputing them.
constexpr int W = 512;
constexpr int H = 256;

using test_support::BoxCapture;

// An effect with its parameters, initialised on the layer's device.
struct Rig {
  // Parameters are matched by position, so they must come in the order the effect class expects.
  // They and one link per synchro slot are in place before the initialisation runs. A failed Make
  // is reported with EXPECT and an early return because ASSERT macros cannot be used in a
  // constructor; Link and Render then stop at their own ASSERT.
  Rig(const char* name, std::vector<std::unique_ptr<CParamValue>> params, int expectInit = 0) : effect(Make(name)) {
    EXPECT_TRUE(effect) << name;
    if (!effect) return;
    for (auto& p : params) effect->parameters.push_back(std::move(p));
    for (int i = 0; i < effect->SynchroCount(); ++i) effect->synchroLinks.push_back(std::make_unique<CSynchroLink>());
    EXPECT_EQ(effect->SetDeviceAndInit(&layer.device), expectInit) << name;
  }
  // Connects slot 0 only. The link keeps a pointer to this rig's own member, so the rig must stay
  // where it is after the call.
  void Link(float value) {
    ASSERT_TRUE(effect);
    synchro.value = value;
    effect->synchroLinks[0]->synchro = &synchro;
  }
  // Draws one frame and may be called repeatedly on the same rig: the layer and the effect keep
  // their state from one call to the next, which the tests over several frames rely on.
  void Render(const CPartTime& t) {
    ASSERT_TRUE(effect);
    effect->givenDevice = &layer.device;
    effect->AttachDevice();
    EXPECT_EQ(effect->Render(t), 0);
  }
  // The index is not checked; callers keep x below W and y below H.
  uint32_t& At(int x, int y) { return layer.frame().pixels[y * W + x]; }
  // Declared before the effect so that it is destroyed after it, since the effect is given a
  // pointer to this layer's device.
  Layer layer;
  EffectPtr effect;
  CSynchro synchro;
};

// Collects the parameters in argument order. They are pushed one by one because a unique_ptr
// cannot be moved out of an initializer list.
template <class... P>
std::vector<std::unique_ptr<CParamValue>> Params(P&&... p) {
  std::vector<std::unique_ptr<CParamValue>> v;
  (v.push_back(std::move(p)), ...);
  return v;
}

// Applies f to the four bytes of a and b separately. The results are joined without a mask, so f
// must return at most 255 or it would spill into the next channel. f is a plain function pointer,
// which only lambdas without captures convert to; a value that varies per case has to travel
// through k.
uint32_t PerChannel(uint32_t a, uint32_t b, uint32_t (*f)(uint32_t, uint32_t, uint32_t), uint32_t k) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= f(Channel(a, c), Channel(b, c), k) << (8 * c);
  return out;
}

// A part running from second 0 to second 2, seen at second 1, which is progress 0.5.
const CPartTime kMid = PartAt(0.0f, 2.0f, 1.0f);

}  // namespace

TEST(BufferClearEffects, FillColourAndClearDepth) {
  for (uint32_t colour : {0xFF000000u, 0u, 0x12345678u}) {
    Rig rig("BufferClearEffect", Params(ColorP(colour)));
    // The colour doubles as the random seed, so each case starts from a different picture.
    FillRandom(rig.layer.frame(), colour);
    rig.Render(kMid);
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(rig.layer.frame().pixels[i], colour);
  }
  Rig z("BufferClearZEffect", Params());
  // No word of this ramp is 0, so a depth of 0 afterwards can only come from the effect. The
  // random picture must survive, as this effect clears depth alone.
  for (int i = 0; i < W * H; ++i) z.layer.device.depth()[i] = 0x12345u + static_cast<uint32_t>(i);
  FillRandom(z.layer.frame(), 3);
  const std::vector<uint32_t> picture = Snapshot(z.layer.frame());
  z.Render(kMid);
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(z.layer.device.depth()[i], 0u);
  EXPECT_EQ(Snapshot(z.layer.frame()), picture);
}

TEST(ImageEffects, StaticImageAtTheCorner) {
  Pictures pictures;
  Rig rig("ImageEffect", Params(FileP(pictures.Make("a.tga", 100, 50, Pattern))));
  FillRandom(rig.layer.frame(), 1);
  // Pixels outside the 100 x 50 picture must keep their old random value, which shows that the
  // effect neither clears nor stretches.
  const std::vector<uint32_t> before = Snapshot(rig.layer.frame());
  rig.Render(kMid);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      ASSERT_EQ(rig.At(x, y), x < 100 && y < 50 ? Pattern(x, y) : before[static_cast<size_t>(y * W + x)]);
}

// The offset is speed times seconds, wrapped to the picture size. fmod keeps the sign of its first
// operand, so a negative remainder needs the size added: -10 * 2.5 = -25 gives 256 - 25 = 231. An
// offset of 362 puts picture column (0 - 362 + 512) % 512 = 150 at the left edge.
TEST(ImageEffects, LoopWrapsWithTheSignOfFmod) {
  Pictures pictures;
  const std::string file = pictures.Make("b.tga", 512, 256, Pattern);
  struct Case {
    float speedX, speedY, time;
    int offsetX, offsetY;
  } cases[] = {
      {0, 0, 5.0f, 0, 0},
      {-100, 0, 1.5f, 362, 0},  // fmod(-150, 512) = -150 -> 362
      {100, 10, 3.0f, 300, 30},
      {0, -10, 2.5f, 0, 231},
  };
  for (const Case& c : cases) {
    Rig rig("ImageLoopEffect", Params(FileP(file), FloatP(c.speedX), FloatP(c.speedY)));
    rig.Render(PartAt(0.0f, 10.0f, c.time));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(rig.At(x, y), Pattern((x - c.offsetX + W) % W, (y - c.offsetY + H) % H))
            << c.speedX << " " << c.speedY << " at " << x << "," << y;
  }
}

TEST(ImageEffects, BlitModesScaleAndClampedFactor) {
  Pictures pictures;
  const std::string file = pictures.Make("c.tga", 256, 128, Pattern);
  // The 256 x 128 picture is centred on (0.5, 0.5) of the layer, that is on (256, 128), so its
  // corner lies at (256 - 128, 128 - 64) = (128, 64).
  auto inside = [](int x, int y) { return x >= 128 && x < 384 && y >= 64 && y < 192; };
  // useScale, scale, bilinear, mode, curve -> expected combination inside the block
  struct Case {
    uint8_t useScale, bilinear;
    int mode;
    float curve;
    uint32_t (*combine)(uint32_t s, uint32_t d);
  } cases[] = {
      {0, 0, 0, 0.0f, [](uint32_t s, uint32_t) { return s; }},
      {1, 0, 0, 0.0f, [](uint32_t s, uint32_t) { return s; }},  // scale 1: the same block
      {0, 1, 5, 0.5f, [](uint32_t, uint32_t d) { return d; }},  // no bilinear subtract-scaled
      {0, 1, 6, 0.5f, [](uint32_t, uint32_t d) { return d; }},  // no bilinear alpha blend
      {0, 0, 7, 0.5f, [](uint32_t, uint32_t d) { return d; }},  // unknown mode
      {0, 0, 3, 2.0f,  // unscaled mix, curve clamped to 255: source weighted 255
       [](uint32_t s, uint32_t d) {
         // A curve of 2.0 would give 510 and is limited to 255. Even at full weight a channel
         // loses a little to the shift: 255 becomes (255 * 255) >> 8 = 254.
         return PerChannel(
             s, d, [](uint32_t a, uint32_t b, uint32_t) { return (a * 255 + b * 0) >> 8; }, 0);
       }},
      {0, 0, 3, -1.0f,  // clamped to 0: destination weighted 255
       [](uint32_t s, uint32_t d) {
         return PerChannel(
             s, d, [](uint32_t, uint32_t b, uint32_t) { return (b * 255) >> 8; }, 0);
       }},
      {1, 0, 3, 0.5f,  // scaled mix: the factor 127 weights the destination, each product shifted
       [](uint32_t s, uint32_t d) {
         // Shifting the products one by one can lose one more level than shifting their sum: two
         // channels of 255 give 127 + 126 = 253, where the joint shift would give 254. The roles
         // also differ from the unscaled mix, in which the factor weights the source.
         return PerChannel(
             s, d, [](uint32_t a, uint32_t b, uint32_t) { return ((a * 128) >> 8) + ((b * 127) >> 8); }, 0);
       }},
      {0, 0, 1, 1.0f,  // saturating add
       [](uint32_t s, uint32_t d) {
         return PerChannel(
             s, d, [](uint32_t a, uint32_t b, uint32_t) { return std::min<uint32_t>(255, a + b); }, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " scale " + std::to_string(c.useScale) + " bilinear " +
                 std::to_string(c.bilinear));
    Rig rig("ImageBlitEffect", Params(FileP(file), Curve2P(0.5f, 0.5f), BoolP(c.useScale), Curve2P(1.0f, 1.0f),
                                      BoolP(c.bilinear), IntP(c.mode), CurveP(c.curve)));
    FillRandom(rig.layer.frame(), 9);
    const std::vector<uint32_t> before = Snapshot(rig.layer.frame());
    rig.Render(kMid);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // The destination is read from the copy taken before drawing, as the blending modes
        // overwrite it in place.
        const uint32_t d = before[static_cast<size_t>(y * W + x)];
        ASSERT_EQ(rig.At(x, y), inside(x, y) ? c.combine(Pattern(x - 128, y - 64), d) : d) << x << "," << y;
      }
  }
}

TEST(ImageEffects, BilinearBlitMatchesTheStretch) {
  Pictures pictures;
  const std::string file = pictures.Make("d.tga", 64, 32, Pattern);
  // The ramp from 0.25 to 0.75 reaches 0.5 halfway through the part, so the centre falls on (256,
  // 128). Unequal scales of 2.5 and 1.5 would show a swap of the two axes.
  Rig rig("ImageBlitEffect", Params(FileP(file), Curve2RampP(0.25f, 0.75f, 0.5f), BoolP(1), Curve2P(2.5f, 1.5f),
                                    BoolP(1), IntP(0), CurveP(1.0f)));
  FillRandom(rig.layer.frame(), 2);
  TKSurface want(W, H);
  // Copied before the effect draws, so that the area outside the stretched picture holds the same
  // random pixels in both surfaces.
  want.CopyFrom(rig.layer.frame());
  CTexture picture;
  ASSERT_EQ(picture.Load(file.c_str()), 0);
  // Progress 0.5: x 0.5 (ramp), y 0.5.
  want.StretchBilinear(picture.pixels, 64, 32, 256.0f, 128.0f, 2.5f, 1.5f);
  rig.Render(kMid);
  EXPECT_EQ(Snapshot(rig.layer.frame()), Snapshot(want));
}

namespace {

// Vertex coordinates of an undistorted grid of cell 8 over 512 x 256.
int32_t U(int j) { return static_cast<int32_t>(static_cast<float>(j) / 65.0f * 16777216.0f); }
// A cell of 8 gives 33 vertex rows (0..32) and 65 vertex columns (0..64). The index is divided by
// the vertex count, not by the cell count, so the last vertex stops at 32/33 or 64/65 of the
// texture. The full range is 2^24 on both axes, hence a texture row is 1 << 16 wide and, with 512
// columns, a column is 1 << 15.
int32_t V(int i) { return static_cast<int32_t>(static_cast<float>(i) / 33.0f * 16777216.0f); }
// Steps linearly from the vertex at the upper left of the cell; >> 3 divides by the cell size of
// 8. The remainder of that division is dropped but does not build up, because each cell starts
// again from its exact vertex. For x = 9, U(1) = 258111 and the step is 258111 >> 3 = 32263, so u
// = 290374 and the column is 290374 >> 15 = 8.
void Coordinates(int x, int y, int32_t* u, int32_t* v) {
  const int j = x / 8, i = y / 8;
  *u = U(j) + (x % 8) * ((U(j + 1) - U(j)) >> 3);
  *v = V(i) + (y % 8) * ((V(i + 1) - V(i)) >> 3);
}
// Both axes share the limit 255 << 16. For v that is the start of the last row, for u it is column
// 510 of 512.
bool InsideTexture(int32_t u, int32_t v) { return u >= 0 && u <= (255 << 16) && v >= 0 && v <= (255 << 16); }
// Nearest texture pixel of a 512 x 256 picture.
int Texel(int32_t u, int32_t v) { return ((v >> 16) & 255) * W + ((u >> 15) & 511); }

}  // namespace

// The fourth parameter, the height of the noise, is 0, so the vertices stay on the straight grid
// and Coordinates predicts each sample. The source is the layer's own previous content, which is
// why the expected pixels come from the copy taken before drawing.
TEST(GridEffects, NoiseLayerWithScaleZeroRedrawsThroughAStraightMesh) {
  auto params = [](uint8_t additive) {
    return Params(IntP(8), IntP(3), CurveP(1.0f), CurveP(0.0f), BoolP(0), BoolP(0), BoolP(additive), CurveP(0.0f));
  };
  Rig rig("FXGridNoiseLayer", params(0));
  FillRandom(rig.layer.frame(), 4);
  const std::vector<uint32_t> before = Snapshot(rig.layer.frame());
  rig.Render(PartAt(1.0f, 3.0f, 2.0f));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int32_t u, v;
      Coordinates(x, y, &u, &v);
      // Slightly enlarged toward the lower right; the last column of u lies outside.
      const uint32_t want = InsideTexture(u, v) ? before[static_cast<size_t>(Texel(u, v))] : 0u;
      ASSERT_EQ(rig.At(x, y), want) << x << "," << y;
    }
  // Additive blending with its curve at 0 gives the same picture.
  Rig add("FXGridNoiseLayer", params(1));
  // The second rig needs the same starting picture as the first, since its layer is both the
  // source and the destination. With the blending curve at 0 the old destination counts nothing in
  // the sum, leaving just the sampled texture.
  add.layer.frame().CopyFrom(TKSurface(W, H));  // any content: replaced
  std::copy(before.begin(), before.end(), add.layer.frame().pixels);
  add.Render(PartAt(1.0f, 3.0f, 2.0f));
  EXPECT_EQ(Snapshot(add.layer.frame()), Snapshot(rig.layer.frame()));
}

// The three flags after the curves select bilinear filtering, tiling and additive blending, in
// that order; only tiling is on. A tiled drawing has no outside, so the expected value needs no
// InsideTexture test: Texel masks the column with 511 and the row with 255.
TEST(GridEffects, FractalLayerWithHeightZeroTiles) {
  Rig rig("FXGridFractalNoiseLayer", Params(IntP(8), IntP(1), CurveP(2.0f), CurveP(0.0f), CurveP(1.5f), BoolP(0),
                                            BoolP(1), BoolP(0), CurveP(0.0f)));
  FillRandom(rig.layer.frame(), 5);
  const std::vector<uint32_t> before = Snapshot(rig.layer.frame());
  rig.Render(kMid);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int32_t u, v;
      Coordinates(x, y, &u, &v);
      ASSERT_EQ(rig.At(x, y), before[static_cast<size_t>(Texel(u, v))]) << x << "," << y;
    }
}

TEST(GridEffects, NoiseImageBilinearTiled) {
  Pictures pictures;
  const std::string file = pictures.Make("e.tga", 512, 256, Pattern);
  Rig rig("FXGridNoise", Params(FileP(file), IntP(8), IntP(7), CurveP(1.0f), CurveP(0.0f), BoolP(1), BoolP(1), BoolP(0),
                                CurveP(0.0f)));
  rig.Render(kMid);
  // The steps 3 and 5 share no factor with the cell size 8, so the reduced set of pixels still
  // visits each position inside a cell.
  for (int y = 0; y < H; y += 3)
    for (int x = 0; x < W; x += 5) {
      int32_t u, v;
      Coordinates(x, y, &u, &v);
      // The 8 bits just below the whole column or row are the fraction: bits 7..14 of u and 8..15
      // of v. Over the tested pixels the largest column is 502 and the largest row 247, so the
      // neighbours at + 1 stay inside the picture and Pattern needs no wrapping here.
      const int column = (u >> 15) & 511, row = (v >> 16) & 255;
      const uint32_t fu = (u >> 7) & 255, fv = (v >> 8) & 255;
      // Each weight is truncated on its own, so the four add up to less than 256. Exactly on a
      // texture pixel (fu = fv = 0) the single weight is (255 * 255) >> 8 = 254, and a channel of
      // 255 comes out as (255 * 254) >> 8 = 253.
      const uint32_t w00 = ((255 - fu) * (255 - fv)) >> 8, w01 = ((255 - fu) * fv) >> 8;
      const uint32_t w10 = (fu * (255 - fv)) >> 8, w11 = (fu * fv) >> 8;
      uint32_t want = 0;
      for (int c = 0; c < 4; ++c) {
        const uint32_t sum = Channel(Pattern(column, row), c) * w00 + Channel(Pattern(column, row + 1), c) * w01 +
                             Channel(Pattern(column + 1, row), c) * w10 +
                             Channel(Pattern(column + 1, row + 1), c) * w11;
        want |= (sum >> 8) << (8 * c);
      }
      ASSERT_EQ(rig.At(x, y), want) << x << "," << y;
    }
}

// Here the source is the file and the destination the random layer. The last curve at 1.0 weights
// the destination with 255, not 256, so it loses a little before the saturating add: 200 + ((100 *
// 255) >> 8) = 299, limited to 255.
TEST(GridEffects, FractalImageAdditiveAtFullLevel) {
  Pictures pictures;
  const std::string file = pictures.Make("f.tga", 512, 256, Pattern);
  Rig rig("FXGridFractalNoise", Params(FileP(file), IntP(8), IntP(2), CurveP(1.0f), CurveP(0.0f), CurveP(0.0f),
                                       BoolP(0), BoolP(0), BoolP(1), CurveP(1.0f)));
  FillRandom(rig.layer.frame(), 6);
  const std::vector<uint32_t> before = Snapshot(rig.layer.frame());
  rig.Render(kMid);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int32_t u, v;
      Coordinates(x, y, &u, &v);
      const uint32_t s = InsideTexture(u, v) ? Pattern((u >> 15) & 511, (v >> 16) & 255) : 0u;
      const uint32_t want = PerChannel(
          s, before[static_cast<size_t>(y * W + x)],
          [](uint32_t a, uint32_t b, uint32_t) { return std::min<uint32_t>(255, a + ((b * 255) >> 8)); }, 0);
      ASSERT_EQ(rig.At(x, y), want) << x << "," << y;
    }
}

TEST(GridEffects, SimpleGridStretchesAnySizeWithoutWarning) {
  Pictures pictures;
  const std::string file = pictures.Make("g.tga", 256, 256, Pattern);
  // Created before the rig so that a box raised during initialisation would be caught as well.
  BoxCapture boxes;
  Rig rig("FXGrid", Params(FileP(file)));
  FillRandom(rig.layer.frame(), 7);
  CTexture picture;
  ASSERT_EQ(picture.Load(file.c_str()), 0);
  // The reference grid lives across all three frames, like the one in the effect, so both go
  // through the same sequence of deformations at 0, 0.75 and 1.5 seconds.
  CGridSoft grid;
  grid.Setup(8, W, H, 256, 256);
  grid.SetTexture(&picture);
  TKSurface want(W, H);
  for (int frame = 0; frame < 3; ++frame) {
    const float seconds = 0.75f * static_cast<float>(frame);
    // The part starts at second 2, not 0, so an effect passing absolute time instead of time since
    // the start would fail from the first frame on.
    rig.Render(PartAt(2.0f, 10.0f, 2.0f + seconds));
    grid.Deform(seconds);  // the seconds since the part began
    grid.DrawBilinear(want);
    ASSERT_EQ(Snapshot(rig.layer.frame()), Snapshot(want)) << "frame " << frame;
  }
  EXPECT_TRUE(boxes.texts().empty());
}

TEST(GridEffects, NoiseImageOfTheWrongSizeWarnsOnceNamingEffectFileAndSize) {
  Pictures pictures;
  const std::string file = pictures.Make("h.tga", 256, 256, Pattern);
  BoxCapture boxes;
  Rig rig("FXGridNoise", Params(FileP(file), IntP(16), IntP(7), CurveP(1.0f), CurveP(0.3f), BoolP(1), BoolP(0),
                                BoolP(0), CurveP(0.0f)));
  // Five frames with the same unsuitable 256 x 256 picture must raise a single box, not one per
  // frame.
  for (int frame = 0; frame < 5; ++frame) rig.Render(kMid);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "LibGrid Soft : You give a bad resolution for texture 1 (FXGridNoise, \"" + file +
                                  "\": 256x256, expected 512x256)");
}

// Each effect must equal one call of its surface operation with the radius passed through
// unchanged. The reference runs the same operation, so the last case also covers the handling of a
// window wider than the picture.
TEST(BlurEffects, FixedRadii) {
  struct Case {
    const char* name;
    void (TKSurface::*op)(uint32_t);
    int radius;
  } cases[] = {{"PEBlurHEffect", &TKSurface::BlurH, 3},
               {"PEBlurVEffect", &TKSurface::BlurV, 5},
               {"PEBoxBlurEffect", &TKSurface::BoxBlur, 2},
               {"PEBlurHEffect", &TKSurface::BlurH, 256}};  // 513 > 512: nothing
  for (const Case& c : cases) {
    Rig rig(c.name, Params(IntP(c.radius)));
    FillRandom(rig.layer.frame(), 8);
    TKSurface want(W, H);
    want.CopyFrom(rig.layer.frame());
    (want.*c.op)(static_cast<uint32_t>(c.radius));
    rig.Render(kMid);
    EXPECT_EQ(Snapshot(rig.layer.frame()), Snapshot(want)) << c.name << " " << c.radius;
  }
}

// The curve and the linked synchro value are added before the limits apply: -1.0 + 0.5 stays
// negative and gives radius 0, where limiting the curve first would have left 127. The horizontal
// effect scales by 255 with a top of 254, the vertical one by 128 with a top of 127: 0.25 * 128 =
// 32.
TEST(BlurEffects, SynchronisedRadii) {
  struct Case {
    const char* name;
    float curve, sync;
    bool linked;
    uint32_t radius;
    bool vertical;
  } cases[] = {
      {"PEBlurSyncVEffect", 0.5f, 0.5f, true, 127, true},  // 128 is limited to 127
      {"PEBlurSyncVEffect", 0.25f, 0.0f, false, 32, true},
      {"PEBlurSyncHEffect", 0.5f, 0.25f, true, 191, false},  // 127.5 + 63.75
      {"PEBlurSyncHEffect", 2.0f, 0.0f, false, 254, false},
      {"PEBlurSyncHEffect", -1.0f, 0.5f, true, 0, false},
  };
  for (const Case& c : cases) {
    Rig rig(c.name, Params(CurveP(c.curve)));
    if (c.linked) rig.Link(c.sync);
    FillRandom(rig.layer.frame(), 10);
    TKSurface want(W, H);
    want.CopyFrom(rig.layer.frame());
    if (c.vertical)
      want.BlurV(c.radius);
    else
      want.BlurH(c.radius);
    rig.Render(kMid);
    EXPECT_EQ(Snapshot(rig.layer.frame()), Snapshot(want)) << c.name << " radius " << c.radius;
  }
}

TEST(BlurEffects, DepthOfField) {
  {
    // The parameters are the focus, the blur radius and the mix flag. Without mixing, the weight k
    // itself is drawn as grey, and a focus of 0 makes k 0 for any depth.
    Rig rig("PEDepthOfField", Params(FloatP(0.0f), IntP(2), BoolP(0)));
    FillRandom(rig.layer.frame(), 11);
    for (int i = 0; i < W * H; ++i) rig.layer.device.depth()[i] = 0x40000000u;
    rig.Render(kMid);
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(rig.layer.frame().pixels[i], 0u);  // k = 0: black
  }
  Rig rig("PEDepthOfField", Params(FloatP(1.0f), IntP(2), BoolP(1)));
  FillRandom(rig.layer.frame(), 12);
  uint32_t* depth = rig.layer.device.depth();
  // The unsigned product wraps modulo 2^32 and scatters the depths over the range, so neighbouring
  // pixels get unrelated weights.
  for (int i = 0; i < W * H; ++i) depth[i] = static_cast<uint32_t>((i * 2654435761u) >> 1);  // below 2^31
  TKSurface blurred(W, H);
  blurred.CopyFrom(rig.layer.frame());
  // The reference blur starts from the sharp layer, so it has to be made before the effect
  // overwrites that layer.
  blurred.BoxBlur(2);
  const std::vector<uint32_t> sharp = Snapshot(rig.layer.frame());
  rig.Render(kMid);
  for (int i = 0; i < W * H; ++i) {
    // With focus 1.0 the upper 16 bits of the depth are scaled by 256. Depths below 2^31 give at
    // most (32767 * 256) >> 16 = 127, so the limit of 255 is not reached here. A larger k takes
    // more of the sharp picture and less of the blurred one.
    const uint32_t k = std::min<uint32_t>(255, ((depth[i] >> 16) * 256) >> 16);
    const uint32_t want = PerChannel(
        blurred.pixels[i], sharp[static_cast<size_t>(i)],
        [](uint32_t b, uint32_t s, uint32_t f) { return (b * (255 - f) + s * f) >> 8; }, k);
    ASSERT_EQ(rig.layer.frame().pixels[i], want) << i;
  }
}

TEST(RadialBlurEffects, FixedAndSpline) {
  Rig fixed("PERadialBlurEffect", Params(IntP(200), IntP(60), IntP(100, kParamPosition), IntP(50, kParamPosition)));
  FillRandom(fixed.layer.frame(), 13);
  TKSurface want(W, H);
  // RadialBlur does nothing on a surface without this table, so the reference needs its own. It is
  // built once and serves both comparisons.
  want.BuildRadialTable();
  want.CopyFrom(fixed.layer.frame());
  want.RadialBlur(200, 60, 100, 50);
  fixed.Render(kMid);
  EXPECT_EQ(Snapshot(fixed.layer.frame()), Snapshot(want));

  // Position curves at 1.0 give the centre (W, H), limited to (W - 1, H - 1).
  Rig spline("PERadialBlurSplineEffect", Params(CurveP(0.8f), CurveP(0.3f), Curve2P(1.0f, 1.0f)));
  FillRandom(spline.layer.frame(), 14);
  want.CopyFrom(spline.layer.frame());
  // The weights are truncated: 0.8 gives 204 and 0.3 gives 76.
  want.RadialBlur(static_cast<uint32_t>(0.8f * 255.0f), static_cast<uint32_t>(0.3f * 255.0f), W - 1, H - 1);
  spline.Render(kMid);
  EXPECT_EQ(Snapshot(spline.layer.frame()), Snapshot(want));
  // The effect keeps the centre as computed, one past the last column and row; the limiting to the
  // picture happens in the blur. The cast relies on the class name given to the rig.
  auto* e = static_cast<PERadialBlurSplineEffect*>(spline.effect.get());
  EXPECT_EQ(e->centreX, W);
  EXPECT_EQ(e->centreY, H);
  EXPECT_EQ(e->blurWeight, 204);
}

// Curve and synchro are summed before truncation: 0.25 and 0.25 give 63.75 + 63.75 = 127.5, level
// 127, where truncating each first would give 126. Brightening multiplies by 255 + level, so at
// level 127 a channel of 100 becomes (100 * 382) >> 8 = 149 and one of 200 saturates. Darkening at
// the top level 254 still turns 255 into 253.
TEST(ColourEffects, LevelsFromCurveAndSynchro) {
  auto intensify = [](uint32_t c, uint32_t, uint32_t k) { return std::min<uint32_t>(255, (c * (255 + k)) >> 8); };
  auto darken = [](uint32_t c, uint32_t, uint32_t k) { return (c * k) >> 8; };
  struct Case {
    const char* name;
    float curve, sync;
    bool linked;
    uint32_t (*f)(uint32_t, uint32_t, uint32_t);
    uint32_t level;
  } cases[] = {
      {"PEIntensEffect", 0.5f, 0.0f, false, intensify, 127},
      {"PEIntensEffect", 0.5f, 1.0f, true, intensify, 254},  // at or above 255 -> 254
      {"PEDarkEffect", 0.25f, 0.25f, true, darken, 127},
      {"PEDarkEffect", -1.0f, 0.0f, false, darken, 0},
      {"PEDarkEffect", 1.0f, 0.0f, false, darken, 254},
  };
  for (const Case& c : cases) {
    Rig rig(c.name, Params(CurveP(c.curve)));
    if (c.linked) rig.Link(c.sync);
    FillRandom(rig.layer.frame(), 15);
    const std::vector<uint32_t> before = Snapshot(rig.layer.frame());
    rig.Render(kMid);
    for (int i = 0; i < W * H; ++i)
      ASSERT_EQ(rig.layer.frame().pixels[i], PerChannel(before[static_cast<size_t>(i)], 0, c.f, c.level))
          << c.name << " level " << c.level;
  }
}

TEST(ColourEffects, InvertThresholdAndFade) {
  // The threshold itself inverts, a value just below it does not. Inversion flips all 32 bits, the
  // top byte included.
  for (float sync : {0.01f, 0.009f, -1.0f}) {
    Rig rig("PEInvertEffect", Params());
    rig.Link(sync);
    FillRandom(rig.layer.frame(), 16);
    const std::vector<uint32_t> before = Snapshot(rig.layer.frame());
    rig.Render(kMid);
    for (int i = 0; i < W * H; ++i)
      ASSERT_EQ(rig.layer.frame().pixels[i],
                sync >= 0.01f ? ~before[static_cast<size_t>(i)] : before[static_cast<size_t>(i)]);
  }
  {
    // Without a synchro the effect must leave the picture alone.
    Rig unlinked("PEInvertEffect", Params());
    unlinked.layer.frame().Fill(0xFF00FF00u);
    unlinked.Render(kMid);
    EXPECT_EQ(unlinked.layer.frame().pixels[0], 0xFF00FF00u);
  }
  Rig fade("PEFadeToEffect", Params(ColorP(0), CurveP(0.5f)));
  fade.layer.frame().Fill(0xFFFFFFFFu);
  fade.Render(kMid);
  // The level weights the picture and the rest goes to the colour, so with black a channel of 255
  // becomes (255 * 127) >> 8 = 126.
  EXPECT_EQ(fade.layer.frame().pixels[100], Grey4(126));  // level 127 toward black
  Rig toColour("PEFadeToEffect", Params(ColorP(0x80402010u), CurveP(0.0f)));
  // The synchro adds to the curve's 0 and the sum is limited. At level 255 the target colour has
  // weight 0, so none of its four different channel values may show up in the result.
  toColour.Link(2.0f);  // level limited to 255: the picture one level darker
  FillRandom(toColour.layer.frame(), 17);
  const std::vector<uint32_t> before = Snapshot(toColour.layer.frame());
  toColour.Render(kMid);
  for (int i = 0; i < W * H; ++i)
    ASSERT_EQ(toColour.layer.frame().pixels[i],
              PerChannel(
                  before[static_cast<size_t>(i)], 0, [](uint32_t c, uint32_t, uint32_t) { return (c * 255) >> 8; }, 0));
}

// Three outcomes, tested in both limit settings. If the upper 16 bits of the depth exceed the near
// limit, the pixel is left alone. If the whole 32-bit word is at or below the far limit, it
// becomes pure blue. Otherwise it becomes grey, (upper bits * near limit) >> 16, at most 255: for
// 300 and 32768 that is 150. Both limits are inclusive, which the pairs 6554 and 6555 pin down.
TEST(ColourEffects, FogFromTheDepthBuffer) {
  struct Case {
    float nearDistance, farDistance;
    uint32_t depth;
    bool unchanged;
    uint32_t pixel;
  } cases[] = {
      // Both at or above 1.0: 0.9 for both, limits 6554.
      {1.5f, 1.0f, 0, false, 0x000000FFu},                 // nothing drawn: pure blue
      {1.5f, 1.0f, 6554u << 16, false, 255u * 0x010101u},  // (6554 * 6554) >> 16 = 655 -> 255
      {1.5f, 1.0f, 2000u << 16, false, ((2000u * 6554u) >> 16) * 0x010101u},
      {1.5f, 1.0f, 6555u << 16, true, 0},
      {1.5f, 1.0f, 6554u, false, 0x000000FFu},  // the whole word against the far limit
      {1.5f, 1.0f, 6555u, false, 0},            // grey 0
      // Near 0.5 -> 32768, far 0.8 -> 13107.
      {0.5f, 0.8f, 20000u << 16, false, 255u * 0x010101u},  // (20000 * 32768) >> 16 = 10000 -> 255
      {0.5f, 0.8f, 300u << 16, false, ((300u * 32768u) >> 16) * 0x010101u},
      {0.5f, 0.8f, 13107u, false, 0x000000FFu},
      {0.5f, 0.8f, 32769u << 16, true, 0},
  };
  for (const Case& c : cases) {
    Rig rig("PEFogEffect", Params(ColorP(0xFFFFFFFFu), CurveP(c.nearDistance), CurveP(c.farDistance)));
    rig.layer.frame().Fill(0xFF123456u);
    for (int i = 0; i < W * H; ++i) rig.layer.device.depth()[i] = c.depth;
    rig.Render(kMid);
    // The depth and the colour are uniform over the frame, so a single pixel stands for the rest.
    EXPECT_EQ(rig.layer.frame().pixels[777], c.unchanged ? 0xFF123456u : c.pixel)
        << c.nearDistance << " " << c.farDistance << " depth " << c.depth;
  }
  // The limits shrink as the distance grows: 0.8 gives 0.2 * 65536 = 13107, and 1.0 is first
  // replaced by 0.9, giving 6553.6 rounded to 6554.
  EXPECT_EQ(PEFogEffect::Limit(1.0f), 6554);
  EXPECT_EQ(PEFogEffect::Limit(0.8f), 13107);
}

TEST(GridEffects, AdditiveLayerSmearsAndBrightensOverFrames) {
  // The layer redrawn through itself with m = 255: the straight mesh samples
  // inside the texture everywhere (up to 64/65 of it), so a uniform layer
  // stays uniform and each frame gives sat(d + ((d * 255) >> 8)).
  Rig rig("FXGridNoiseLayer",
          Params(IntP(8), IntP(3), CurveP(1.0f), CurveP(0.0f), BoolP(0), BoolP(0), BoolP(1), CurveP(1.0f)));
  rig.layer.frame().Fill(Grey4(50));
  uint32_t level = 50;
  for (int frame = 0; frame < 4; ++frame) {
    // The same rig is drawn again without refilling the layer, so each frame takes the previous
    // result as both source and destination. From 50 the first step is 50 + ((50 * 255) >> 8) = 50
    // + 49 = 99.
    rig.Render(PartAt(0.0f, 4.0f, static_cast<float>(frame)));
    level = std::min<uint32_t>(255, level + ((level * 255) >> 8));
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(rig.layer.frame().pixels[i], Grey4(level)) << "frame " << frame;
  }
  EXPECT_EQ(level, 255u);  // 50, 99, 197, 255
}

// Far-away positions of the unscaled blit clip the picture away instead of
// overflowing the corner arithmetic; a near one keeps trunc(centre) - size / 2.
TEST(ImageEffects, UnscaledBlitFarAwayDrawsNothing) {
  Pictures pictures;
  const std::string file = pictures.Make("far.tga", 128, 64, Pattern);
  // A fraction of 1e30 times the layer size does not fit an int, so the position has to be
  // rejected before it is converted. In the last case the centre -10.5 truncates toward zero to
  // -10, giving the left edge -74; rounding down would give -75. Layer column 0 then shows picture
  // column 74, and the top is 128 - 32 = 96.
  struct Case {
    float x, y;     // position, fractions of the layer
    int left, top;  // corner of the picture drawn, or none when off the layer
    bool drawn;
  } cases[] = {
      {-1e30f, 0.5f, 0, 0, false},
      {1e30f, 0.5f, 0, 0, false},
      {0.5f, -1e30f, 0, 0, false},
      {-1e30f, 1e30f, 0, 0, false},
      {-10.5f / 512.0f, 0.5f, -74, 96, true},  // trunc(-10.5) - 64
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    Rig rig("ImageBlitEffect",
            Params(FileP(file), Curve2P(c.x, c.y), BoolP(0), Curve2P(1.0f, 1.0f), BoolP(0), IntP(0), CurveP(1.0f)));
    FillRandom(rig.layer.frame(), 77);
    const std::vector<uint32_t> before = Snapshot(rig.layer.frame());
    rig.Render(kMid);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Tested in layer coordinates, so a picture hanging over the left edge is expected with
        // its visible part only.
        const bool inside = c.drawn && x >= c.left && x < c.left + 128 && y >= c.top && y < c.top + 64;
        const uint32_t want = inside ? Pattern(x - c.left, y - c.top) : before[static_cast<size_t>(y * W + x)];
        ASSERT_EQ(rig.At(x, y), want) << x << "," << y;
      }
  }
}

// The expected picture comes from calling the surface operation directly. In the three tables the
// position of an entry is the mode number, so their order must follow the mode values of the
// effect; an entry of none means that the layer stays as it was.
TEST(ImageEffects, BlitDispatchesEveryModeToItsOperation) {
  Pictures pictures;
  const std::string file = pictures.Make("i.tga", 128, 64, Pattern);
  CTexture picture;
  ASSERT_EQ(picture.Load(file.c_str()), 0);
  const uint32_t* src = picture.pixels;
  // Position (0.3, 0.6) of 512 x 256, scale (1.5, 0.75), blending curve 0.4 -> factor 102.
  const float cx = 0.3f * 512.0f, cy = 0.6f * 256.0f, sx = 1.5f, sy = 0.75f;
  const uint32_t f = 102;
  // The unscaled operations take a corner, the others a centre. The centre is truncated before
  // half the size is subtracted: 153.6 becomes 153 on both axes, so the corner is (153 - 64, 153 -
  // 32) = (89, 121).
  const int x = static_cast<int>(cx) - 64, y = static_cast<int>(cy) - 32;
  using Op = std::function<void(TKSurface&)>;
  const Op none = [](TKSurface&) {};
  float bx = 1.0f, by = 1.0f;  // bilinear filtering without "Use Scale" draws at scale 1
  // These operations capture bx and by by reference, so they use whatever scale the loop below has
  // set at the time of the call. Modes 5 and 6 exist in the two other tables but have no bilinear
  // counterpart.
  const std::vector<Op> bilinear = {[&](TKSurface& d) { d.StretchBilinear(src, 128, 64, cx, cy, bx, by); },
                                    [&](TKSurface& d) { d.StretchBilinearAdd(src, 128, 64, cx, cy, bx, by); },
                                    [&](TKSurface& d) { d.StretchBilinearSub(src, 128, 64, cx, cy, bx, by); },
                                    [&](TKSurface& d) { d.StretchBilinearMix(src, 128, 64, cx, cy, bx, by, f); },
                                    [&](TKSurface& d) { d.StretchBilinearAddScaled(src, 128, 64, cx, cy, bx, by, f); },
                                    none,
                                    none,
                                    none};
  const std::vector<Op> scaled = {[&](TKSurface& d) { d.Stretch(src, 128, 64, cx, cy, sx, sy); },
                                  [&](TKSurface& d) { d.StretchAdd(src, 128, 64, cx, cy, sx, sy); },
                                  [&](TKSurface& d) { d.StretchSub(src, 128, 64, cx, cy, sx, sy); },
                                  [&](TKSurface& d) { d.StretchMix(src, 128, 64, cx, cy, sx, sy, f); },
                                  [&](TKSurface& d) { d.StretchAddScaled(src, 128, 64, cx, cy, sx, sy, f); },
                                  [&](TKSurface& d) { d.StretchSubScaled(src, 128, 64, cx, cy, sx, sy, f); },
                                  [&](TKSurface& d) { d.StretchAlpha(src, 128, 64, cx, cy, sx, sy); },
                                  none};
  const std::vector<Op> unscaled = {[&](TKSurface& d) { d.Blit(src, 128, 64, x, y); },
                                    [&](TKSurface& d) { d.BlitAdd(src, 128, 64, x, y); },
                                    [&](TKSurface& d) { d.BlitSub(src, 128, 64, x, y); },
                                    [&](TKSurface& d) { d.BlitMix(src, 128, 64, x, y, f); },
                                    [&](TKSurface& d) { d.BlitAddScaled(src, 128, 64, x, y, f); },
                                    [&](TKSurface& d) { d.BlitSubScaled(src, 128, 64, x, y, f); },
                                    [&](TKSurface& d) { d.BlitAlpha(src, 128, 64, x, y); },
                                    none};
  struct Family {
    uint8_t useScale, bilinear;
    const std::vector<Op>* ops;
  } families[] = {{0, 1, &bilinear}, {1, 1, &bilinear}, {1, 0, &scaled}, {0, 0, &unscaled}};
  for (const Family& family : families)
    for (int mode = 0; mode < 8; ++mode) {
      Rig rig("ImageBlitEffect", Params(FileP(file), Curve2P(0.3f, 0.6f), BoolP(family.useScale), Curve2P(sx, sy),
                                        BoolP(family.bilinear), IntP(mode), CurveP(0.4f)));
      FillRandom(rig.layer.frame(), 40 + static_cast<uint32_t>(mode));
      TKSurface want(W, H);
      want.CopyFrom(rig.layer.frame());
      // Must be set before the reference operation is called.
      bx = family.useScale ? sx : 1.0f;
      by = family.useScale ? sy : 1.0f;
      (*family.ops)[static_cast<size_t>(mode)](want);
      rig.Render(kMid);
      EXPECT_EQ(Snapshot(rig.layer.frame()), Snapshot(want))
          << "mode " << mode << " scale " << int(family.useScale) << " bilinear " << int(family.bilinear);
    }
}
