/*
 * Checks the skin modifier, which moves points by weighted bone matrices. Table cases set a skin
 * bind matrix, add bones and one point's weights, run init, hand over the bones' current matrices
 * and then update, refresh and deform. Further tests cover points without weights, the warnings
 * for bad bone indices, the file layout and counts larger than the data. The skin keeps pointers
 * to the bone matrices it is given, so the tests pass matrices that outlive their use.
 */
#include "scene/modifier_skin.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/scene/modifier_fixture.h"

using namespace modifier_test;

namespace {

// Rotation about z with the translation in row 3, the same layout TranslationMatrix uses.
CMatrix4 Posed(float angle, float x, float y, float z) {
  CMatrix4 m = QuatToMatrix(QuatFromAxisAngle(0.0f, 0.0f, 1.0f, angle));
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

// boneBinds and boneWorlds are matched by position, and a weight's bone number indexes the same
// lists. The weights belong to point 0, the only one deformed.
struct SkinCase {
  const char* name;
  CMatrix4 skinBind;
  std::vector<CMatrix4> boneBinds;
  std::vector<CMatrix4> boneWorlds;
  std::vector<CModifierSkin::Weight> weights;
  CVector3 point;
  CVector3 expected;
};

class SkinPose : public testing::TestWithParam<SkinCase> {};

TEST_P(SkinPose, MovesThePointByItsWeightedBones) {
  const SkinCase& c = GetParam();
  CModifierSkin skin;
  skin.setBindMatrix(c.skinBind);
  for (size_t i = 0; i < c.boneBinds.size(); ++i) skin.addBone("bone" + std::to_string(i), c.boneBinds[i]);
  skin.addVertex(c.weights);
  ASSERT_EQ(skin.init(), 0);
  // The matrices are passed by address. They live in the test parameter, which outlasts the skin,
  // so no temporary may be used here.
  for (size_t i = 0; i < c.boneWorlds.size(); ++i) skin.setBoneMatrix(static_cast<int>(i), &c.boneWorlds[i]);
  skin.updateAt(3.0f);
  skin.refresh();
  // A copy is needed because the parameter is const and the call below writes its result over its
  // input.
  CVector3 p = c.point;
  skin.deformPoint(p, p, 0);  // in place, as meshes call it
  ExpectNear(p, c.expected, 1e-4f, c.name);
}

const CMatrix4 kIdentity;
const CMatrix4 kMovedBy2 = TranslationMatrix(2.0f, 0.0f, 0.0f);
const CMatrix4 kBoneA = Posed(0.7f, 1.0f, -2.0f, 0.5f);
const CMatrix4 kBoneB = Posed(-1.2f, 0.0f, 3.0f, 1.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinPose,
    testing::Values(
        // Bones where they were bound: skinning matrices are the identity.
        SkinCase{"unmoved bones",
                 Posed(0.3f, 5.0f, 1.0f, -1.0f),
                 {kBoneA, kBoneB},
                 {kBoneA, kBoneB},
                 {{0.5f, 0}, {0.5f, 1}},
                 {1.5f, -2.0f, 0.25f},
                 {1.5f, -2.0f, 0.25f}},
        SkinCase{"one weight of 0.5 on a bone moved by 2",
                 kIdentity,
                 {kIdentity},
                 {kMovedBy2},
                 {{0.5f, 0}},
                 {1.0f, 2.0f, 3.0f},
                 {2.0f, 2.0f, 3.0f}},
        SkinCase{"one full weight",
                 kIdentity,
                 {kIdentity},
                 {kMovedBy2},
                 {{1.0f, 0}},
                 {1.0f, 2.0f, 3.0f},
                 {3.0f, 2.0f, 3.0f}},
        SkinCase{"two weights 0.5 and 0.5 on unmoved bones",
                 kIdentity,
                 {kIdentity, kIdentity},
                 {kIdentity, kIdentity},
                 {{0.5f, 0}, {0.5f, 1}},
                 {1.0f, 2.0f, 3.0f},
                 {1.0f, 2.0f, 3.0f}},
        // Several weights are used as they stand: no normalisation.
        SkinCase{"two weights 0.3 and 0.3 on unmoved bones",
                 kIdentity,
                 {kIdentity, kIdentity},
                 {kIdentity, kIdentity},
                 {{0.3f, 0}, {0.3f, 1}},
                 {1.0f, 2.0f, 3.0f},
                 {0.6f, 1.2f, 1.8f}},
        SkinCase{"no weights", kIdentity, {kIdentity}, {kMovedBy2}, {}, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}},
        // Bone indices outside the list are skipped.
        SkinCase{"single pair naming no bone",
                 kIdentity,
                 {kIdentity},
                 {kMovedBy2},
                 {{0.5f, 4}},
                 {1.0f, 2.0f, 3.0f},
                 {1.0f, 2.0f, 3.0f}},
        SkinCase{"one of two pairs naming no bone",
                 kIdentity,
                 {kIdentity},
                 {kMovedBy2},
                 {{0.5f, 0}, {0.9f, -1}},
                 {1.0f, 2.0f, 3.0f},
                 {1.5f, 1.0f, 1.5f}},
        SkinCase{"every pair naming no bone",
                 kIdentity,
                 {kIdentity},
                 {kMovedBy2},
                 {{0.5f, 7}, {0.5f, 9}},
                 {1.0f, 2.0f, 3.0f},
                 {1.0f, 2.0f, 3.0f}}),
    [](const testing::TestParamInfo<SkinCase>& info) {
      std::string name = info.param.name;
      // GoogleTest accepts only letters, digits and underscores in these names, so the spaces and
      // the dots in "0.5" are replaced. The cast matters because isalnum is undefined for negative
      // char values.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(Skin, PointsWithoutAWeightRecordStayPut) {
  CModifierSkin skin;
  skin.addBone("b", kIdentity);
  skin.addVertex({{1.0f, 0}});
  skin.init();
  skin.setBoneMatrix(0, &kMovedBy2);
  skin.refresh();
  CVector3 out;
  skin.deformPoint(CVector3(1, 1, 1), out, 0);
  ExpectNear(out, CVector3(3, 1, 1), 1e-6f, "weighted point");
  // Only index 0 has a record; 1 is the first index past the end. The output still holds (3, 1, 1)
  // from the call above, so the first pass shows that the point is really written.
  for (int index : {1, 50, -1}) {
    skin.deformPoint(CVector3(1, 1, 1), out, index);
    EXPECT_EQ(out, CVector3(1, 1, 1)) << index;
  }
}

TEST(Skin, BoneAccessWarnsOutsideTheBoneList) {
  // Catches message boxes from here on and puts the previous sink back when the test ends, so it
  // must come before the first bad access.
  CaptionCapture boxes;
  // A skin without bones gives "no bone", while an index outside a filled list gives "not so much
  // bone"; hence the two skins.
  CModifierSkin empty;
  EXPECT_EQ(empty.getBoneName(0), nullptr);
  empty.setBoneMatrix(0, &kIdentity);
  ASSERT_EQ(boxes.captions().size(), 2u);
  EXPECT_EQ(boxes.captions()[0], "getBoneName: no bone");
  EXPECT_EQ(boxes.captions()[1], "setBoneMatrix: no bone");
  EXPECT_EQ(CaptionCapture::lastText(), "CModifierSkin warning:");

  CModifierSkin skin;
  skin.addBone("hip", kIdentity);
  skin.addBone("knee", kIdentity);  // no weight uses it: it still binds
  EXPECT_STREQ(skin.getBoneName(1), "knee");
  skin.setBoneMatrix(1, &kMovedBy2);
  // Compares addresses, not contents: the skin refers to the caller's matrix, which therefore has
  // to stay alive.
  EXPECT_EQ(skin.bone(1).world, &kMovedBy2);
  // The valid accesses must not have added a warning to the two from the empty skin.
  EXPECT_EQ(boxes.captions().size(), 2u);

  // Index 2 equals the bone count, the first one out of range.
  EXPECT_EQ(skin.getBoneName(2), nullptr);
  skin.setBoneMatrix(2, &kIdentity);
  skin.setBoneMatrix(-1, &kIdentity);
  ASSERT_EQ(boxes.captions().size(), 5u);
  EXPECT_EQ(boxes.captions()[2], "getBoneName: not so much bone");
  EXPECT_EQ(boxes.captions()[3], "setBoneMatrix: not so much bone");
  EXPECT_EQ(boxes.captions()[4], "setBoneMatrix: not so much bone");
}

Bytes Matrix(const CMatrix4& m) {
  Bytes bytes;
  Put(bytes, m);
  return bytes;
}

// The + 1 includes the terminating zero, which marks where a bone's name ends and its matrix
// begins.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }

TEST(Skin, ReadsBonesAndPairsInFileOrder) {
  Bytes bones;
  Put(bones, int32_t{2});
  bones = Concat({bones, Text("spine"), Matrix(kBoneA), Text("arm"), Matrix(kMovedBy2)});
  Bytes weights;
  // Layout: number of points, then for each point its number of pairs and the pairs themselves.
  // Here point 0 has bone 1 at 0.25; point 1 has bone 0 at 0.75 and bone 1 at 0.5. The file stores
  // the bone first, whereas Weight lists the weight first.
  Put(weights, int32_t{2});
  Put(weights, int32_t{1});
  Put(weights, int32_t{1});  // bone index, then weight
  Put(weights, 0.25f);
  Put(weights, int32_t{2});
  Put(weights, int32_t{0});
  Put(weights, 0.75f);
  Put(weights, int32_t{1});
  Put(weights, 0.5f);
  // Chunk 999 is unknown to the skin: loading must pass over it, and the saved bytes compared at
  // the end do not contain it.
  const Bytes file = Chunk(kModifierSkinChunk, Concat({Chunk(177, {}), Chunk(178, Matrix(kBoneB)), Chunk(180, bones),
                                                       Chunk(182, weights), Chunk(999, {1, 2})}));
  auto loaded = LoadModifier(file);
  auto* skin = dynamic_cast<CModifierSkin*>(loaded.get());
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->type(), kModifierSkin);
  EXPECT_EQ(skin->bindMatrix(), kBoneB);
  ASSERT_EQ(skin->boneCount(), 2);
  EXPECT_EQ(skin->bone(0).name, "spine");
  EXPECT_EQ(skin->bone(1).bindMatrix, kMovedBy2);
  ASSERT_EQ(skin->vertexCount(), 2);
  ASSERT_EQ(skin->weightCount(0), 1);
  EXPECT_EQ(skin->weight(0, 0).bone, 1);
  EXPECT_EQ(skin->weight(0, 0).weight, 0.25f);
  ASSERT_EQ(skin->weightCount(1), 2);
  EXPECT_EQ(skin->weight(1, 1).bone, 1);
  EXPECT_EQ(skin->weight(1, 1).weight, 0.5f);
  EXPECT_EQ(SaveBytes(*skin), Chunk(kModifierSkinChunk, Concat({Chunk(177, {}), Chunk(178, Matrix(kBoneB)),
                                                                Chunk(180, bones), Chunk(182, weights)})));
}

TEST(Skin, CountsBeyondTheDataAreCutToIt) {
  Bytes bones;
  Put(bones, int32_t{1000000000});
  // The count claims a billion bones, but "cut" has no matrix after its name, so just "only" is
  // complete and kept.
  bones = Concat({bones, Text("only"), Matrix(kBoneA), Text("cut")});
  Bytes weights;
  Put(weights, int32_t{2000000000});
  Put(weights, int32_t{1});
  Put(weights, int32_t{0});
  Put(weights, 1.0f);
  // The second point claims 2147483647 pairs. One whole pair follows, then a bone index without a
  // weight, which is dropped; that leaves two points with one pair each.
  Put(weights, int32_t{0x7FFFFFFF});  // pairs far beyond the data
  Put(weights, int32_t{0});
  Put(weights, 0.5f);
  Put(weights, int32_t{0});
  auto loaded = LoadModifier(Chunk(kModifierSkinChunk, Concat({Chunk(180, bones), Chunk(182, weights)})));
  auto* skin = dynamic_cast<CModifierSkin*>(loaded.get());
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->boneCount(), 1);
  EXPECT_EQ(skin->bone(0).name, "only");
  ASSERT_EQ(skin->vertexCount(), 2);
  EXPECT_EQ(skin->weightCount(0), 1);
  ASSERT_EQ(skin->weightCount(1), 1);
  EXPECT_EQ(skin->weight(1, 0).weight, 0.5f);
}

TEST(Skin, RoundTripsThroughSaveAndLoad) {
  CModifierSkin skin;
  skin.setBindMatrix(Posed(0.2f, 1, 2, 3));
  skin.addBone("root", kBoneA);
  skin.addBone("tip", kBoneB);
  skin.addVertex({{1.0f, 0}});
  // A point without weights needs its own empty record, or the records after it would belong to
  // the wrong points.
  skin.addVertex({});
  // Bone 5 does not exist and the weights add up to 1.1; saving and loading must keep both as they
  // are, without dropping or normalising anything.
  skin.addVertex({{0.4f, 0}, {0.6f, 1}, {0.1f, 5}});
  const Bytes bytes = SaveBytes(skin);
  auto loaded = LoadModifier(bytes);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(SaveBytes(*loaded), bytes);
}

}  // namespace
