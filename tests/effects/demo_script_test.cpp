// A demo script naming every built-in 2D effect class, loaded and played by
// the demo engine for 100 frames.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/error_log.h"
#include "core/message_box.h"
#include "core/stream.h"
#include "demo/demo.h"
#include "engine/engine.h"
#include "effect_fixture.h"
#include "maths/controller_record.h"

using namespace fxtest;

namespace {

using Body = std::function<void(FileSaver&)>;

// Set back to zero at the start of each run, so the final count belongs to a single load and its
// 100 frames.
int g_warnings = 0;
// Stands in for the real message box while the demo plays. Boxes with other texts are swallowed
// without being counted.
void CountBox(const char*, const char* text, MessageBoxIcon) {
  // With a start position of 0, rfind can match only at the beginning of the text, which makes
  // this a prefix test.
  if (std::string(text).rfind("LibGrid Soft : You give a bad resolution for texture 1 (FXGridFractalNoise", 0) == 0)
    ++g_warnings;
}

// The body runs between begin and end, so chunks it opens through this function are closed before
// the enclosing one.
void Chunk(FileSaver& s, int32_t id, const Body& body) {
  s.FSBeginChunk(id);
  body(s);
  s.FSEndChunk();
}

// An effect as the layer chunk holds it (id 1): its own Save.
struct EffectRecord {
  const char* name;
  // Kept in the order of the arguments to Fx. The unique_ptr elements make a record movable but
  // not copyable.
  std::vector<std::unique_ptr<CParamValue>> params;
  std::vector<std::string> links;
};

// Takes the parameters as a pack because they are move-only; an initializer list would have to
// copy them. The comma fold appends them from left to right.
template <class... P>
EffectRecord Fx(const char* name, std::vector<std::string> links, P&&... p) {
  EffectRecord e{name, {}, std::move(links)};
  (e.params.push_back(std::move(p)), ...);
  return e;
}

// Builds a live effect and lets its own Save produce the bytes. The parameters are moved out of
// the record, so a record can be written only once. A failed ASSERT leaves just this function: the
// script is still written, without that effect.
void WriteEffect(FileSaver& s, EffectRecord& record) {
  EffectPtr e = Make(record.name);
  ASSERT_TRUE(e) << record.name;
  for (auto& p : record.params) e->parameters.push_back(std::move(p));
  for (const std::string& name : record.links) {
    e->synchroLinks.push_back(std::make_unique<CSynchroLink>());
    e->synchroLinks.back()->name = name;
  }
  Chunk(s, 1, [&](FileSaver& c) { e->Save(c); });
}

// Chunk 0 holds the name, then comes one chunk 1 per effect in vector order, and chunk 2 holds the
// blend value and a zero byte. The vector is not const because WriteEffect empties its records.
void WriteLayer(FileSaver& s, const char* name, int32_t blend, std::vector<EffectRecord>& effects) {
  Chunk(s, 1, [&](FileSaver& l) {
    Chunk(l, 0, [&](FileSaver& c) { c.WriteString(name); });
    for (EffectRecord& e : effects) WriteEffect(l, e);
    Chunk(l, 2, [&](FileSaver& c) {
      c.WriteValue(blend);
      c.WriteValue(static_cast<uint8_t>(0));
    });
  });
}

std::string WriteScript(const std::string& path, const std::string& picture, const std::string& square) {
  // Layer 1 draws straight into the part's device; layer 2 into its own,
  // mixed in at the fixed amount.
  std::vector<EffectRecord> first;
  first.push_back(Fx("BufferClearEffect", {}, ColorP(0xFF203040u)));
  first.push_back(Fx("BufferClearZEffect", {}));
  first.push_back(Fx("ImageEffect", {}, FileP(square)));
  first.push_back(Fx("ImageLoopEffect", {}, FileP(picture), FloatP(-40.0f), FloatP(15.0f)));
  // The first curve pair ramps from 0.2 to 0.8 with its second curve fixed at 0.5; the later pair
  // is constant at 0.7 and 1.3.
  first.push_back(Fx("ImageBlitEffect", {}, FileP(square), Curve2RampP(0.2f, 0.8f, 0.5f), BoolP(1), Curve2P(0.7f, 1.3f),
                     BoolP(1), IntP(3), RampP(0.0f, 1.0f)));
  first.push_back(Fx("FXGrid", {"beat"}, FileP(square)));
  first.push_back(Fx("FXGridNoise", {"beat"}, FileP(picture), IntP(8), IntP(4), CurveP(1.5f), CurveP(0.1f), BoolP(1),
                     BoolP(1), BoolP(0), CurveP(0.0f)));
  // The square picture here is what triggers the warning that CountBox counts; FXGridNoise above
  // gets the 512 x 256 one.
  first.push_back(Fx("FXGridFractalNoise", {"beat"}, FileP(square), IntP(16), IntP(9), CurveP(1.0f), CurveP(0.4f),
                     CurveP(1.5f), BoolP(0), BoolP(0), BoolP(1), CurveP(0.6f)));
  first.push_back(Fx("FXGridNoiseLayer", {"beat"}, IntP(8), IntP(2), CurveP(2.0f), CurveP(0.05f), BoolP(1), BoolP(0),
                     BoolP(1), CurveP(0.5f)));
  first.push_back(Fx("FXGridFractalNoiseLayer", {"beat"}, IntP(32), IntP(5), CurveP(0.5f), CurveP(0.3f), CurveP(2.5f),
                     BoolP(0), BoolP(1), BoolP(0), CurveP(0.0f)));
  // The last two are CIntValue objects like the others, but constructed with the position kind.
  first.push_back(
      Fx("PERadialBlurEffect", {}, IntP(200), IntP(60), IntP(256, kParamPosition), IntP(128, kParamPosition)));
  first.push_back(Fx("PERadialBlurSplineEffect", {}, RampP(0.2f, 0.9f), CurveP(0.3f), Curve2RampP(-0.5f, 1.5f, 1.2f)));
  first.push_back(Fx("PEBoxBlurEffect", {}, IntP(3)));
  first.push_back(Fx("PEBlurHEffect", {}, IntP(2)));
  // 300 is more than the 256 rows of the device the test plays on.
  first.push_back(Fx("PEBlurVEffect", {}, IntP(300)));
  first.push_back(Fx("PEBlurSyncHEffect", {"beat"}, RampP(0.0f, 1.2f)));
  first.push_back(Fx("PEBlurSyncVEffect", {"beat"}, CurveP(0.25f)));
  first.push_back(Fx("PEIntensEffect", {"beat"}, CurveP(0.1f)));
  first.push_back(Fx("PEDarkEffect", {"beat"}, CurveP(0.9f)));
  first.push_back(Fx("PEInvertEffect", {"beat"}));
  first.push_back(Fx("PEFadeToEffect", {"beat"}, ColorP(0xFF000000u), RampP(1.0f, 0.0f)));

  std::vector<EffectRecord> second;
  second.push_back(Fx("BufferClearEffect", {}, ColorP(0u)));
  second.push_back(Fx("BufferClearZEffect", {}));
  second.push_back(Fx("ImageEffect", {}, FileP(picture)));
  second.push_back(Fx("PEDepthOfField", {}, FloatP(1.0f), IntP(2), BoolP(1)));
  second.push_back(Fx("PEFogEffect", {}, ColorP(0xFFFFFFFFu), CurveP(0.2f), CurveP(0.9f)));

  // The function returns a value, so ASSERT cannot be used here. A failed open is recorded and the
  // path returned anyway.
  FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (!file) return path;
  {
    // The inner scope destroys the saver before fclose closes the file it writes to.
    FileSaver s(file);
    Chunk(s, 4, [&](FileSaver& y) {  // synchro "beat": 1 over half a second at every position
      Chunk(y, 0, [&](FileSaver& c) { c.WriteString("beat"); });
      Chunk(y, 1, [&](FileSaver& c) { c.WriteValue(0.5f); });
      Chunk(y, 2, [&](FileSaver& c) {
        CTCBFloatController track;
        track.AddKey(0.0f, 1.0f);
        track.AddKey(0.5f, 0.0f);
        WriteController(c, &track);
      });
      Chunk(y, 3, [&](FileSaver& c) {
        const float positions[] = {0.5f, 2.0f, 3.5f, 6.0f};
        // The count precedes the values and has to match the length of the array.
        c.WriteValue(static_cast<int32_t>(4));
        for (float p : positions) c.WriteValue(p);
      });
    });
    Chunk(s, 0, [&](FileSaver& p) {  // visual1 part over 0..10 s
      Chunk(p, 0, [&](FileSaver& t) {
        Chunk(t, 0, [&](FileSaver& c) { c.WriteString("all"); });
        Chunk(t, 1, [&](FileSaver& c) {
          // Start and end in seconds. The last frame is played at 9.9, still inside the part.
          c.WriteValue(0.0f);
          c.WriteValue(10.0f);
        });
      });
      WriteLayer(p, "direct", 0, first);
      WriteLayer(p, "own", 12, second);
    });
  }
  std::fclose(file);
  return path;
}

}  // namespace

TEST(DemoScript, EveryEffectClassLoadsAndPlaysHundredFrames) {
  Pictures pictures;
  const std::string picture = pictures.Make("wide.tga", 512, 256, Pattern);
  // Swapping x and y gives this picture different content from the wide one, not just a different
  // size.
  const std::string square = pictures.Make("square.tga", 256, 256, [](int x, int y) { return Pattern(y, x); });
  const std::string script = WriteScript((pictures.dir / "all.pld").string(), picture, square);

  const MessageBoxSink previousSink = SetMessageBoxSink(CountBox);
  std::vector<uint32_t> frames[2];
  for (int run = 0; run < 2; ++run) {
    g_warnings = 0;
    // Device and engine are new in each run, so the second starts without state from the first.
    // The engine is declared later and therefore destroyed before the device it was loaded with.
    CRenderDevice device(512, 256);
    device.init();
    CEngine engine;
    ASSERT_EQ(engine.OpenFile(script.c_str()), 0) << TKError::Instance()->ReportText();
    LoadProgress progress;
    ASSERT_EQ(engine.Load(&device, &progress, 50), 0) << TKError::Instance()->ReportText();
    ASSERT_TRUE(progress.done);
    uint64_t changes = 0;
    std::vector<uint32_t> previous;
    for (int frame = 0; frame < 100; ++frame) {
      // The time is computed from the frame index rather than summed up, so both runs ask for
      // identical times, from 0 to 9.9 s.
      ASSERT_EQ(engine.RenderAt(0.1f * static_cast<float>(frame)), 0) << frame;
      std::vector<uint32_t> now = Snapshot(device.frame());
      // The first frame has no predecessor, which leaves 99 comparisons. The check below needs at
      // least 91 changes, so up to 8 frames may equal the one before.
      if (!previous.empty() && now != previous) ++changes;
      previous = std::move(now);
    }
    EXPECT_GT(changes, 90u);  // the picture moves every frame
    // The 256 x 256 picture of the fractal noise effect is not the 512 x 256
    // its grid expects: one warning for the loaded demo, not one per frame.
    EXPECT_EQ(g_warnings, 1);
    // Only the last frame of each run is kept for the comparison after the loop.
    frames[run] = previous;
  }
  SetMessageBoxSink(previousSink);
  EXPECT_EQ(frames[0], frames[1]);  // and the same script plays the same frames
}
