// Materials turned into drawing state: map loading and replacements, the
// shade ramp, and the fill codes apply sets on the device.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "render_scene/soft_material.h"
#include "render_scene_fixture.h"
#include "tests/support/box_capture.h"
#include "tests/support/image_files.h"
#include "tests/support/scratch_dir.h"

using namespace rs_test;

namespace {

// Pictures on disk for the maps.
struct Pictures {
  // Make writes each picture into this folder under the given name, so two calls with one name
  // share a path, and a test gives its maps different names.
  test_support::ScratchDir dir;
  // The same colour fills all w x h pixels. Its top byte is the alpha: 0x40FFFFFF is white at
  // alpha 0x40, which the opacity tests look for after build.
  std::string Make(const std::string& name, int w, int h, uint32_t colour) {
    const std::string path = dir / name;
    test_support::WriteBytes(path,
                             test_support::EncodeTga(w, h, std::vector<uint32_t>(w * h, colour), 32, true, false));
    return path;
  }
};

// The cases fill this by position: {true, false, true} is a diffuse and an opacity map without an
// environment map.
struct MapSet {
  bool diffuse = false, environment = false, opacity = false, bump = false;
};

// The fields down to twoSided are put into the material; those from mode on are what the device
// must hold after apply.
struct ApplyCase {
  const char* name;
  MapSet maps;
  // With nullopt setShading is not called at all, which differs from a block of zeros: apply then
  // picks the mode from the maps alone.
  std::optional<ShadingBlock> block;
  float transparency;
  int32_t transparencyKind;
  uint8_t twoSided;
  int32_t mode, blend, opacity, bilinear;
  uint8_t cull;
};

// The device's mode before apply, to see which cases leave it; 77 the
// opacity before apply.
constexpr int32_t kModeBefore = kRenderGouraudAlike;
// 77 differs from the 192 and 128 that the transparent rows expect, so an opacity left alone can
// be told from one that was written.
constexpr int32_t kOpacityBefore = 77;

constexpr int32_t kOpaque = raster::kOpaque, kAlphaMix = raster::kAlphaMix;

// In the block rows the first number comes back as bilinear, and for a textured material the third
// picks the shading: 1 gives the face colour mode, 2 the Gouraud mode, and 7 matches nothing and
// leaves the mode as it was. With shading 0 the second number chooses perspective over affine. The
// opacity is (1 - transparency) x 256: 0.25 gives 192 and 0.5 gives 128. The subtracting kind
// leaves it at 77.
const ApplyCase kApplyCases[] = {
    {"PlainUntextured", {}, std::nullopt, 0.0f, 0, 0, kRenderGouraud, kOpaque, kOpacityBefore, 0, 1},
    {"PlainTextured", {true}, std::nullopt, 0.0f, 0, 0, kRenderAffine, kOpaque, kOpacityBefore, 0, 1},
    {"PlainEnvironment", {true, true}, std::nullopt, 0.0f, 0, 0, kRenderEnvironment, kOpaque, kOpacityBefore, 0, 1},
    {"PlainOpacityMap", {true, false, true}, std::nullopt, 0.0f, 0, 0, kRenderAffine, kAlphaMix, kOpacityBefore, 0, 1},
    {"PlainBump", {true, false, false, true}, std::nullopt, 0.0f, 0, 0, kRenderBump, kOpaque, kOpacityBefore, 0, 1},
    {"BlockPerspective",
     {true},
     ShadingBlock{1, 1, 0},
     0.0f,
     0,
     0,
     kRenderPerspectiveFloat,
     kOpaque,
     kOpacityBefore,
     1,
     1},
    {"BlockAffine", {true}, ShadingBlock{0, 0, 0}, 0.0f, 0, 0, kRenderAffine, kOpaque, kOpacityBefore, 0, 1},
    {"BlockFaceColourPerspective",
     {true},
     ShadingBlock{0, 1, 1},
     0.0f,
     0,
     0,
     kRenderTextureFace,
     kOpaque,
     kOpacityBefore,
     0,
     1},
    {"BlockFaceColourAffine",
     {true},
     ShadingBlock{0, 0, 1},
     0.0f,
     0,
     0,
     kRenderTextureFace,
     kOpaque,
     kOpacityBefore,
     0,
     1},
    {"BlockGouraud", {true}, ShadingBlock{1, 0, 2}, 0.0f, 0, 0, kRenderTextureGouraud, kOpaque, kOpacityBefore, 1, 1},
    {"BlockUnknownShadingKeepsMode",
     {true},
     ShadingBlock{0, 1, 7},
     0.0f,
     0,
     0,
     kModeBefore,
     kOpaque,
     kOpacityBefore,
     0,
     1},
    {"BlockUntexturedFaceColour", {}, ShadingBlock{0, 1, 1}, 0.0f, 0, 0, kRenderGouraud, kOpaque, kOpacityBefore, 0, 1},
    {"BlockUntexturedFlat", {}, ShadingBlock{0, 0, 2}, 0.0f, 0, 0, kRenderFlat, kOpaque, kOpacityBefore, 0, 1},
    {"BlockBumpAndOpacity",
     {true, false, true, true},
     ShadingBlock{1, 0, 0},
     0.0f,
     0,
     0,
     kRenderBump,
     kAlphaMix,
     kOpacityBefore,
     1,
     1},
    {"TransparentMix", {}, std::nullopt, 0.25f, 0, 0, kRenderGouraud, raster::kMix, 192, 0, 1},
    {"TransparentSubtract", {}, std::nullopt, 0.25f, 1, 0, kRenderGouraud, raster::kSub, kOpacityBefore, 0, 1},
    {"TransparentAddScaled", {}, std::nullopt, 0.5f, 3, 0, kRenderGouraud, raster::kAddScaled, 128, 0, 1},
    {"TwoSided", {}, std::nullopt, 0.0f, 0, 1, kRenderGouraud, kOpaque, kOpacityBefore, 0, 0},
};

// The instantiation below registers these as Cases/MaterialApply, so the plain TEST that uses the
// name MaterialApply belongs to a separate suite and the two do not clash.
class MaterialApply : public testing::TestWithParam<ApplyCase> {};

// Header, maps and shading block go in first, then build loads the maps, then apply writes the
// device. The expectations read the device alone.
TEST_P(MaterialApply, SetsTheFillCodes) {
  const ApplyCase& c = GetParam();
  Pictures pictures;
  CSoftMaterial material;
  MaterialHeader h;
  h.transparency = c.transparency;
  h.transparencyKind = c.transparencyKind;
  h.twoSided = c.twoSided;
  material.setHeader(h);
  if (c.maps.diffuse) AddMap(material, kMapDiffuse, pictures.Make("d.tga", 16, 16, 0xFF808080u));
  if (c.maps.environment) AddMap(material, kMapEnvironment, pictures.Make("e.tga", 16, 16, 0xFF404040u));
  if (c.maps.opacity) AddMap(material, kMapOpacity, pictures.Make("o.tga", 16, 16, 0x80FFFFFFu));
  if (c.maps.bump) AddMap(material, kMapBump, pictures.Make("b.tga", 16, 16, 0xFF000010u));
  if (c.block) material.setShading(*c.block);
  material.build(nullptr);

  Device d;
  // The device starts from values that give away a missing write: bilinear 5 and depthMode 0 are
  // expected in no row, so apply must set both even without a shading block. The starting mode is
  // expected in the unknown shading row alone.
  d.device.renderMode = kModeBefore;
  d.device.opacity = kOpacityBefore;
  d.device.bilinear = 5;
  d.device.depthMode = 0;
  material.apply(&d.device);
  EXPECT_EQ(d.device.renderMode, c.mode);
  EXPECT_EQ(d.device.blendMode, c.blend);
  EXPECT_EQ(d.device.opacity, c.opacity);
  EXPECT_EQ(d.device.bilinear, c.bilinear);
  EXPECT_EQ(d.device.cullBackFaces, c.cull);
  EXPECT_EQ(d.device.depthMode, 2);
  // Comparing two truth values checks both directions: a map that was added must be bound, and one
  // that was not must leave the pointer null. The opacity map has no pointer here; it shows as
  // kAlphaMix in the blend mode.
  EXPECT_EQ(d.device.texture1 != nullptr, c.maps.diffuse);
  EXPECT_EQ(d.device.texture2 != nullptr, c.maps.environment);
  EXPECT_EQ(d.device.bumpTexture != nullptr, c.maps.bump);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaterialApply, testing::ValuesIn(kApplyCases),
                         [](const testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

// The wireframe code stands only where nothing sets the mode again.
TEST(MaterialApply, WireframeModeStandsOnlyWhereTheModeIsLeft) {
  Pictures pictures;
  const std::string diffuse = pictures.Make("d.tga", 16, 16, 0xFF808080u);
  // Shading 7 sets no mode, so the wireframe code survives. Without a block the diffuse map sets
  // the affine mode over it, and shading 1 sets the face colour mode over it.
  const struct {
    std::optional<ShadingBlock> block;
    int32_t mode;
  } cases[] = {{ShadingBlock{0, 1, 7}, kRenderWireframe},
               {std::nullopt, kRenderAffine},
               {ShadingBlock{0, 0, 1}, kRenderTextureFace}};
  for (const auto& c : cases) {
    CSoftMaterial material;
    MaterialHeader h;
    h.wireframe = 1;
    material.setHeader(h);
    AddMap(material, kMapDiffuse, diffuse);
    if (c.block) material.setShading(*c.block);
    material.build(nullptr);
    Device d;
    // The starting mode is not the wireframe one, so the first case also proves that apply wrote
    // the wireframe code and did not merely leave the mode alone.
    d.device.renderMode = kModeBefore;
    material.apply(&d.device);
    EXPECT_EQ(d.device.renderMode, c.mode);
  }
}

// Diffuse and specular are scaled by 255 and ambient by 10, while the fourth component passes
// unscaled: diffuse 0.5 becomes 127.5, ambient 2.0 becomes 20, and alpha 0.75 stays 0.75.
TEST(MaterialBuild, ShadeMaterialScalesTheColoursAndPower) {
  CSoftMaterial material;
  EXPECT_EQ(material.shadeMaterial().diffuse[0], 0.0f);  // zero until build
  EXPECT_EQ(material.shadeMaterial().power, 0.0f);
  MaterialHeader h;
  h.diffuse = Colour(0.5f, 0.25f, 1.0f, 0.75f);
  h.ambient = Colour(0.5f, 1.0f, 2.0f, 0.5f);
  h.specular = Colour(1.0f, 0.0f, 0.2f, 0.25f);
  h.shininess = 0.5f;
  material.setHeader(h);
  material.build(nullptr);
  const ShadeMaterial& s = material.shadeMaterial();
  // The last entry of the shade table follows from these rows: red 255 + 127.5 + 5 and blue 51 +
  // 255 + 20 are both limited to 255, and green 0 + 63.75 + 10 = 73.75 is cut to 73, or 0x49.
  const float expected[3][4] = {
      {127.5f, 63.75f, 255.0f, 0.75f}, {5.0f, 10.0f, 20.0f, 0.5f}, {255.0f, 0.0f, 51.0f, 0.25f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(s.diffuse[k], expected[0][k]) << k;
    EXPECT_FLOAT_EQ(s.ambient[k], expected[1][k]) << k;
    EXPECT_FLOAT_EQ(s.specular[k], expected[2][k]) << k;
  }
  EXPECT_FLOAT_EQ(s.power, 30.0f);  // (100 - 0.5 x 80) x 0.5
  // The brightest entry: specular + diffuse + ambient, limited to 255.
  EXPECT_EQ(s.shadeTable[255], 0x00FF49FFu);
  EXPECT_EQ(material.mapFlags(), 0);
}

// The environment map (16) and the bump map (8) are smaller than the diffuse map (32) on purpose,
// so that build has to enlarge both.
TEST(MaterialBuild, MapsTakeTheDiffuseSizeAndOpacityBecomesAlpha) {
  Pictures pictures;
  CSoftMaterial material;
  AddMap(material, kMapDiffuse, pictures.Make("d.tga", 32, 32, 0xFF808080u));
  AddMap(material, kMapEnvironment, pictures.Make("e.tga", 16, 16, 0xFF404040u));
  AddMap(material, kMapBump, pictures.Make("b.tga", 8, 8, 0xFF000010u));
  AddMap(material, kMapOpacity, pictures.Make("o.tga", 32, 32, 0x40FFFFFFu));
  material.build(nullptr);
  EXPECT_EQ(material.mapFlags(), 0x2 | 0x40 | 0x100 | 0x200);
  // The index is the order of the AddMap calls: 0 diffuse, 1 environment, 2 bump, 3 opacity. The
  // cast holds because AddMap takes its maps from the material's own createMap.
  auto map = [&](size_t i) { return static_cast<CSoftMaterialMap*>(material.maps()[i].get()); };
  // Covers the two enlarged maps. A width of 32 must come with log2W 5 and maskU 31, since 2^5 =
  // 32 and 32 - 1 = 31; a resize that changed the width alone would fail here.
  for (size_t i = 1; i < 3; ++i) {
    const CTexture* t = map(i)->texture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 32);
    EXPECT_EQ(t->height, 32);
    EXPECT_EQ(t->log2W, 5);
    EXPECT_EQ(t->maskU, 31);
    EXPECT_TRUE(t->HasGuardRow());
  }
  // The bump deltas cover the new size: the spans index them by the diffuse texture.
  EXPECT_EQ(map(2)->bumpTexture()->deltas.size(), static_cast<size_t>(33 * 32 + 1));
  // The diffuse file has alpha 0xFF, so 0x40 in the top byte can only have come from the opacity
  // map.
  EXPECT_EQ(map(0)->texture()->pixels[5] >> 24, 0x40u);
}

TEST(MaterialBuild, FailedLoadsAreReplaced) {
  // Must exist before build, which reports the failed loads; the messages are then read back in
  // the order the maps were added.
  test_support::BoxCapture boxes;
  CSoftMaterial material;
  AddMap(material, kMapDiffuse, "no such picture.tga");
  AddMap(material, kMapBump, "no such bump.tga");
  AddMap(material, kMapOpacity, "");  // no file: nothing loaded
  material.build(nullptr);
  // An ASSERT, because the next two lines index the list. Two boxes for three maps also shows that
  // the opacity map without a file reports nothing.
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_EQ(boxes.texts()[0], "LibTKFSoft : Error while loading texture : no such picture.tga");
  EXPECT_EQ(boxes.texts()[1], "Lib TKSurface : Error while loading texture : no such bump.tga");
  auto map = [&](size_t i) { return static_cast<CSoftMaterialMap*>(material.maps()[i].get()); };
  // Clouds in place of the picture: grey noise over the whole 256 x 256.
  const CTexture* clouds = map(0)->texture();
  ASSERT_NE(clouds, nullptr);
  EXPECT_EQ(clouds->width, 256);
  EXPECT_EQ(clouds->height, 256);
  // A second picture made with the same arguments serves as the expected one, so this test relies
  // on Clouds giving equal pixels for equal arguments.
  CTexture reference(256, 256);
  Clouds(reference, 16);
  EXPECT_EQ(std::vector<uint32_t>(clouds->pixels, clouds->pixels + 256 * 256),
            std::vector<uint32_t>(reference.pixels, reference.pixels + 256 * 256));
  // A flat bump map of the diffuse size.
  const CBumpTexture* bump = map(1)->bumpTexture();
  ASSERT_NE(bump, nullptr);
  // Neither file gave a size, so the bump map's 256 is the width of the clouds that replaced the
  // diffuse picture.
  EXPECT_EQ(bump->width, 256);
  // One row more than the height and one entry after that: 257 x 256 + 1 = 65793. The enlarged map
  // above follows the same rule with 33 x 32 + 1.
  ASSERT_EQ(bump->deltas.size(), static_cast<size_t>(257 * 256 + 1));
  for (const BumpDelta& delta : bump->deltas) ASSERT_TRUE(delta.dc == 0 && delta.dr == 0);
  EXPECT_EQ(map(2)->texture(), nullptr);
}

struct FileFlagCase {
  const char* name;
  int32_t kind;
  // Zero means do not load; the cases use 1 and 2 to show that other values count as set.
  uint8_t flag;
  bool named;        // the map names a picture that loads
  int textureWidth;  // 0: no texture
  const char* box;   // null: none
};

class MapFileFlag : public testing::TestWithParam<FileFlagCase> {};

// The flag read from the file decides, not the name: a named map with the
// flag clear loads nothing, a nameless one with the flag set tries and gets
// the replacement.
TEST_P(MapFileFlag, DecidesWhetherTheMapLoads) {
  const FileFlagCase& c = GetParam();
  Pictures pictures;
  CNullScene data;
  auto material = Material(Colour(1, 1, 1));
  AddMap(*material, c.kind, c.named ? pictures.Make("m.tga", 16, 8, 0xFF808080u) : "");
  // Set on the plain scene's map before Reload, so the value reaches the renderer's map through
  // the saved bytes. The fileFlag check below confirms that it came through unchanged.
  material->maps()[0]->setFileFlag(c.flag);
  data.addMaterial(std::move(material));
  auto scene = Reload(data);
  Device d;
  // Capturing starts after Reload and before init, because the maps are loaded, and failures
  // reported, during init.
  test_support::BoxCapture boxes;
  ASSERT_EQ(scene->init(&d.device), 0);
  const auto& map = static_cast<const CSoftMaterialMap&>(*scene->materials()[0]->maps()[0]);
  EXPECT_EQ(map.fileFlag(), c.flag);
  if (c.textureWidth == 0) {
    EXPECT_EQ(map.texture(), nullptr);
  } else {
    ASSERT_NE(map.texture(), nullptr);
    // The width tells the two outcomes apart: the named picture is 16 wide, a replacement 256.
    EXPECT_EQ(map.texture()->width, c.textureWidth);
  }
  // The whole list is compared, so a second box fails the case as much as a missing one.
  EXPECT_EQ(boxes.texts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
}

// The two rows that expect a replacement differ in the start of the message: a bump map reports as
// Lib TKSurface, the environment map as LibTKFSoft. The bump replacement is 256 wide although this
// material has no diffuse map to take a size from.
const FileFlagCase kFileFlagCases[] = {
    {"FlagAndName", kMapDiffuse, 1, true, 16, nullptr},
    {"AnyNonZeroFlag", kMapOpacity, 2, true, 16, nullptr},
    {"NameWithoutFlag", kMapDiffuse, 0, true, 0, nullptr},
    {"BumpNameWithoutFlag", kMapBump, 0, true, 0, nullptr},
    {"FlagWithoutName", kMapEnvironment, 1, false, 256, "LibTKFSoft : Error while loading texture : "},
    {"BumpFlagWithoutName", kMapBump, 1, false, 256, "Lib TKSurface : Error while loading texture : "},
    {"Neither", kMapDiffuse, 0, false, 0, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Cases, MapFileFlag, testing::ValuesIn(kFileFlagCases),
                         [](const testing::TestParamInfo<FileFlagCase>& info) { return std::string(info.param.name); });

}  // namespace
