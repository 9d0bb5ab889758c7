// The built-in 2D effect classes: descriptors, parameter descriptions and
// the parameter checks of Init.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effect_fixture.h"

using namespace fxtest;

namespace {

// Drives the checks of the built-in effect classes from one table that holds the expected name,
// description, parameters and synchro count of each class. The first test compares the table with
// the registered descriptors and with fresh effects. The others turn a row into parameter values,
// push them into a new effect in index order and look at the codes that Init or Render return. Row
// order matters, because the first test pairs rows with registry entries by position.
struct ClassRow {
  const char* name;
  const char* description;
  // The position in this list is the parameter index. A null name still counts as a parameter:
  // BufferClearEffect has one of kind 4, and ParamName(0) must be null for it.
  std::vector<std::pair<int, const char*>> params;  // kind, name (null: none)
  int synchros;
};

const char* kPost = "Post Effect, applied to a Layer";

// Built on the first call and shared by all tests, so a pointer to a row stays valid for the whole
// run. A new class goes in at the place where it is registered, not at any free spot.
const std::vector<ClassRow>& Rows() {
  static const std::vector<ClassRow> rows = {
      {"BufferClearEffect", "Clear the buffer of the current layer", {{4, nullptr}}, 0},
      {"BufferClearZEffect", "Clear the Z-Buffer of the current layer", {}, 0},
      {"FXGrid", "Simple Grid Effect", {{6, "Image File"}}, 1},
      {"FXGridNoiseLayer",
       "Apply a Noise deformation on the layer",
       {{1, "Precision"},
        {1, "Seed"},
        {7, "Frequency"},
        {7, "Scale"},
        {2, "Bilinear"},
        {2, "Tile"},
        {2, "Use Additive blending"},
        {7, "Additive curve"}},
       1},
      {"FXGridFractalNoiseLayer",
       "Apply a Fractal Noise deformation on the layer",
       {{1, "Precision"},
        {1, "Seed"},
        {7, "Frequency"},
        {7, "Height"},
        {7, "Iterations"},
        {2, "Bilinear"},
        {2, "Tile"},
        {2, "Use Additive blending"},
        {7, "Additive curve"}},
       1},
      {"FXGridNoise",
       "Apply a Noise deformation on an image ",
       {{6, "File Name"},
        {1, "Precision"},
        {1, "Seed"},
        {7, "Frequency"},
        {7, "Scale"},
        {2, "Bilinear"},
        {2, "Tile"},
        {2, "Use Additive blending"},
        {7, "Additive curve"}},
       1},
      {"FXGridFractalNoise",
       "Apply a Fractal Noise deformation on an image",
       {{6, "Image File"},
        {1, "Precision"},
        {1, "Seed"},
        {7, "Frequency"},
        {7, "Height"},
        {7, "Iterations"},
        {2, "Bilinear"},
        {2, "Tile"},
        {2, "Use Additive blending"},
        {7, "Additive curve"}},
       1},
      {"ImageEffect", "Draw a static Image", {{6, "Image File"}}, 0},
      {"ImageLoopEffect",
       "Draw an Image that loop on the screen",
       {{6, "Image File"}, {3, "Speed X"}, {3, "Speed Y"}},
       0},
      {"ImageBlitEffect",
       "Options : Position, Scale, Bilinear",
       {{6, "Image File"},
        {8, "Position"},
        {2, "Use Scale"},
        {8, "Scale"},
        {2, "Bilinear Filtering"},
        {1, "Blending Mode"},
        {7, "Blending Curve"}},
       0},
      {"PERadialBlurEffect", kPost, {{1, "Blur"}, {1, "Intensity"}, {0, "PositionX"}, {0, "PositionY"}}, 0},
      {"PEBoxBlurEffect", kPost, {{1, "Blur"}}, 0},
      {"PEBlurHEffect", kPost, {{1, "Blur"}}, 0},
      {"PEBlurVEffect", kPost, {{1, "Blur"}}, 0},
      {"PEDepthOfField", kPost, {{3, "Distance"}, {1, "Blur"}, {2, "TestMode"}}, 0},
      {"PERadialBlurSplineEffect", kPost, {{7, "Blur"}, {7, "Intensity"}, {8, "Position"}}, 0},
      {"PEBlurSyncHEffect", kPost, {{7, "Blur"}}, 1},
      {"PEBlurSyncVEffect", kPost, {{7, "Blur"}}, 1},
      {"PEFogEffect",
       "Fog : Attention : Alpha will NOT be foged",
       {{4, "Color"}, {7, "NearDistance"}, {7, "FarDistance"}},
       0},
      {"PEIntensEffect", kPost, {{7, "Intensity spline"}}, 1},
      {"PEDarkEffect", kPost, {{7, "Darkness spline"}}, 1},
      {"PEInvertEffect", kPost, {}, 1},
      {"PEFadeToEffect", kPost, {{4, "Color"}, {7, "Fade spline"}}, 1},
  };
  return rows;
}

// A valid value of kind k (files name the given picture).
std::unique_ptr<CParamValue> Valid(int k, int index, const std::string& picture) {
  switch (k) {
    case kParamPosition:
      // Position values use the same value class as plain integers, and only the kind passed along
      // tells them apart.
      return IntP(10, kParamPosition);
    case kParamInt:
      // The index stands in for the name. "Precision" is parameter 0 in FXGridNoiseLayer and
      // parameter 1 in FXGridNoise, where the file comes first, so both get 8. The seed of
      // FXGridNoise at index 2 gets 2.
      return IntP(index == 0 || index == 1 ? 8 : 2);  // cell size 8 where it is "Precision"
    case kParamBool:
      return BoolP(1);
    case kParamFloat:
      return FloatP(0.5f);
    case kParamColor:
      return ColorP(0xFF102030u);
    case kParamFile:
      return FileP(picture);
    case kParamCurve:
      return CurveP(0.5f);
    case kParamCurve2:
      return Curve2P(0.5f, 0.5f);
  }
  // A kind without a case gives a null parameter, so a new kind in the table needs a case here.
  return nullptr;
}

// Runs one Init on a new effect: create, fill the parameters, then hand over the device. A class
// that cannot be created gives -1, which no caller expects, so it cannot pass for one of the
// tested codes 0, 5 or 11.
int InitWith(const ClassRow& row, const std::function<void(CEffect&)>& fill) {
  // Declared before the effect so that the device outlives the effect that points to it.
  Layer layer;
  EffectPtr e = Make(row.name);
  if (!e) return -1;
  fill(*e);
  return e->SetDeviceAndInit(&layer.device);
}

}  // namespace

TEST(EffectClasses, DescriptorsAndDescriptions) {
  ASSERT_EQ(Rows().size(), 23u);
  // Without this call the list could still be empty when this test runs first or alone. The
  // returned descriptor is not needed.
  Desc("ImageEffect");  // registers
  CClassList* list = CClassList::Instance();
  // Registered in the table's order.
  int at = -1;
  // The table need not start at entry 0 of the list, so its first class is searched for and row i
  // is then expected at entry at + i.
  for (int i = 0; i < list->Count(); ++i)
    if (std::string(list->Get(i)->ClassName()) == "BufferClearEffect") {
      at = i;
      break;
    }
  ASSERT_GE(at, 0);
  for (size_t i = 0; i < Rows().size(); ++i) {
    const ClassRow& row = Rows()[i];
    SCOPED_TRACE(row.name);
    ClassDesc* d = list->Get(at + static_cast<int>(i));
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->ClassName(), row.name);
    EXPECT_EQ(d->ClassKind(), 0);
    EXPECT_STREQ(d->Description(), row.description);
    EXPECT_STREQ(d->Author(), "tavik / pellin");
    EXPECT_STREQ(d->SecondAuthor(), "tavik / pellin");
    EXPECT_EQ(d->ExtraQuery1(), 0);
    EXPECT_EQ(d->ExtraQuery2(), 0);

    EffectPtr e = Make(row.name);
    ASSERT_TRUE(e);
    const int n = static_cast<int>(row.params.size());
    EXPECT_EQ(e->ParamCount(), n);
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(e->ParamKind(k), row.params[static_cast<size_t>(k)].first) << k;
      // Null names are checked apart from text. Both branches print the parameter index on
      // failure, while the trace names the class.
      if (row.params[static_cast<size_t>(k)].second)
        EXPECT_STREQ(e->ParamName(k), row.params[static_cast<size_t>(k)].second) << k;
      else
        EXPECT_EQ(e->ParamName(k), nullptr) << k;
    }
    // The first index past the end and a negative one are both out of range: kind -1 and, past the
    // end, a null name. For a class without parameters index 0 is already past the end.
    EXPECT_EQ(e->ParamKind(n), -1);
    EXPECT_EQ(e->ParamKind(-1), -1);
    EXPECT_EQ(e->ParamName(n), nullptr);
    EXPECT_EQ(e->SynchroCount(), row.synchros);
    // No link has been added to this effect, so the name is null even for classes that report one
    // synchro.
    EXPECT_EQ(e->SynchroName(0), nullptr);
  }
}

TEST(EffectClasses, InitChecksEveryParameterInIndexOrder) {
  Pictures pictures;
  const std::string picture = pictures.Make("p.tga", 512, 256, Pattern);
  const std::string missing = (pictures.dir / "missing.tga").string();
  for (const ClassRow& row : Rows()) {
    SCOPED_TRACE(row.name);
    const int n = static_cast<int>(row.params.size());
    // Appends the full valid set. It refers to the row, n and picture of the current pass, so it
    // must not be kept beyond it.
    auto all = [&](CEffect& e) {
      for (int k = 0; k < n; ++k) e.parameters.push_back(Valid(row.params[static_cast<size_t>(k)].first, k, picture));
    };
    // The complete set has to succeed first. Only then can the failures below be put down to the
    // one parameter that was changed.
    EXPECT_EQ(InitWith(row, all), 0);
    for (int i = 0; i < n; ++i) {
      // Missing from index i on.
      EXPECT_EQ(InitWith(row,
                         [&](CEffect& e) {
                           // Pushes parameters 0 to i - 1 only. With i = 0 the effect has none at
                           // all, and with i = 2 a three-parameter class lacks just its last one.
                           for (int k = 0; k < i; ++k)
                             e.parameters.push_back(Valid(row.params[static_cast<size_t>(k)].first, k, picture));
                         }),
                5)
          << "missing " << i;
      // Of another kind at index i, everything after it valid.
      EXPECT_EQ(InitWith(row,
                         [&](CEffect& e) {
                           all(e);
                           // Replaces a single value in an otherwise valid set. For integer and
                           // position kinds the substitute has the same value class, so Init must
                           // compare the kind itself and not just the type of the object.
                           e.parameters[static_cast<size_t>(i)] = WrongKind(row.params[static_cast<size_t>(i)].first);
                         }),
                5)
          << "wrong kind " << i;
    }
    // A picture that cannot be loaded: 11, whatever follows it.
    if (n > 0 && row.params[0].first == kParamFile) {
      EXPECT_EQ(InitWith(row,
                         [&](CEffect& e) {
                           all(e);
                           e.parameters[0] = FileP(missing);
                         }),
                11);
      // Here the bad file is the only parameter. Classes that need more still have to answer 11
      // and not 5, which shows that the picture is loaded before the later parameters are checked.
      EXPECT_EQ(InitWith(row, [&](CEffect& e) { e.parameters.push_back(FileP(missing)); }), 11);
    }
  }
}

// Initialised on a layer, then detached: every class refuses to draw
// without a working device (1) and draws again once it has one.
TEST(EffectClasses, RenderNeedsAWorkingDevice) {
  Pictures pictures;
  const std::string picture = pictures.Make("p.tga", 512, 256, Pattern);
  // Halfway through a ten second part: progress is (5 - 0) / (10 - 0) = 0.5.
  const CPartTime t = PartAt(0.0f, 10.0f, 5.0f);
  for (const ClassRow& row : Rows()) {
    SCOPED_TRACE(row.name);
    EffectPtr e = Make(row.name);
    ASSERT_TRUE(e);
    for (size_t k = 0; k < row.params.size(); ++k)
      e->parameters.push_back(Valid(row.params[k].first, static_cast<int>(k), picture));
    Layer layer;
    ASSERT_EQ(e->SetDeviceAndInit(&layer.device), 0);
    e->givenDevice = nullptr;
    e->AttachDevice();
    EXPECT_EQ(e->Render(t), 1);
    // Init is not run again, so what it prepared must survive the time without a device.
    e->givenDevice = &layer.device;
    e->AttachDevice();
    EXPECT_EQ(e->Render(t), 0);
  }
}

TEST(EffectClasses, GridCellSizeBelowOneFailsInit) {
  Pictures pictures;
  const std::string picture = pictures.Make("p.tga", 512, 256, Pattern);
  for (const char* name : {"FXGridNoiseLayer", "FXGridFractalNoiseLayer", "FXGridNoise", "FXGridFractalNoise"}) {
    // Zero and a negative size are separate cases of a cell size that cannot divide the frame.
    for (int precision : {0, -8}) {
      const ClassRow* row = nullptr;
      for (const ClassRow& r : Rows())
        if (std::string(r.name) == name) row = &r;
      ASSERT_NE(row, nullptr);
      // Finds "Precision": index 1 when a file comes first, otherwise 0.
      const int first = row->params[0].first == kParamFile ? 1 : 0;
      EXPECT_EQ(InitWith(*row,
                         [&](CEffect& e) {
                           for (int k = 0; k < static_cast<int>(row->params.size()); ++k)
                             e.parameters.push_back(Valid(row->params[static_cast<size_t>(k)].first, k, picture));
                           // Overwrites the valid 8 after the whole set is in place, so the kind
                           // is right and only the value can cause the 5.
                           e.parameters[static_cast<size_t>(first)] = IntP(precision);
                         }),
                5)
          << name << " precision " << precision;
    }
  }
}
