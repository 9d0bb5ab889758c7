// Models whose orientation can be read off a frame: a box with a red top and
// a green front, written in several formats by each format's own convention
// (Y-up or Z-up, front +z or -y), imported and played. The top must show at
// the top, the front towards the camera, and turning culling off must not
// draw more (a face wound the wrong way shows its far side).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "tests/tkf_import/import_test_util.h"

using namespace import_test;

namespace {

using Point = std::array<float, 3>;

// The box in upright coordinates (right-handed, y up, the front on +z): six
// faces of four corners, counter-clockwise seen from outside.
struct BoxFace {
  // The writers keep this order: those that emit triangles split a face into corners 0, 1, 2 and
  // 0, 2, 3, so both halves turn the same way as the whole.
  std::array<Point, 4> corners;
  // Also the index into kColours and kColourNames, and the key by which the writers group faces
  // under a material.
  int colour;  // 0 grey, 1 red top, 2 green front
};

// A face's place in this list is its number in the writers, so the corners of face f are points f
// * 4 to f * 4 + 3. Corners are not shared between faces.
std::vector<BoxFace> UprightBox() {
  const float h = 0.5f;
  return {
      {{{{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}}}, 1},      // top (+y)
      {{{{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}}, 0},  // bottom
      {{{{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}}, 2},      // front (+z)
      {{{{h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}}}, 0},  // back
      {{{{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}}}, 0},      // right (+x)
      {{{{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}}, 0},  // left
  };
}

// The box as a Z-up format stores it: up along +z, the front on -y.
Point ToZUp(const Point& p) { return {p[0], -p[2], p[1]}; }
// The box turned so that its front lies on +x (for --front x).
Point FrontOnX(const Point& p) { return {p[2], p[1], -p[0]}; }

// In red and green one channel stands far above the other two, while grey has three equal ones.
// Colours() relies on that gap to tell the faces apart in a frame.
const float kColours[3][3] = {{0.6f, 0.6f, 0.6f}, {0.9f, 0.1f, 0.1f}, {0.1f, 0.9f, 0.1f}};
const char* const kColourNames[3] = {"grey", "red", "green"};

// The map must not mirror: the corner order is kept as it is, so a reflection would leave every
// face wound inwards. ToZUp and FrontOnX are pure quarter turns.
std::vector<BoxFace> Mapped(const std::function<Point(const Point&)>& map) {
  std::vector<BoxFace> faces = UprightBox();
  for (BoxFace& face : faces) {
    for (Point& p : face.corners) p = map(p);
  }
  return faces;
}

void WriteObj(const test_support::ScratchDir& dir, const std::vector<BoxFace>& faces) {
  // Both streams stay open until the function returns; their destructors flush the files, so the
  // tool may be run only after that.
  std::ofstream mtl(dir / "box.mtl");
  for (int c = 0; c < 3; ++c) {
    mtl << "newmtl " << kColourNames[c] << "\nKd " << kColours[c][0] << " " << kColours[c][1] << " " << kColours[c][2]
        << "\n";
  }
  std::ofstream obj(dir / "box.obj");
  obj << "mtllib box.mtl\n";
  for (const BoxFace& face : faces) {
    for (const Point& p : face.corners) obj << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
  }
  for (size_t f = 0; f < faces.size(); ++f) {
    obj << "usemtl " << kColourNames[faces[f].colour] << "\nf";
    // OBJ counts vertices from 1, hence c runs from 1 to 4: face 2, the front, becomes "f 9 10 11
    // 12".
    for (size_t c = 1; c <= 4; ++c) obj << " " << f * 4 + c;
    obj << "\n";
  }
}

// glTF: one primitive per colour; `parentScale` puts the box under a node
// scaled by it (-1 along x mirrors).
void WriteGltf(const test_support::ScratchDir& dir, const std::vector<BoxFace>& faces, float parentScaleX = 1.0f) {
  std::ofstream out(dir / "box.gltf");
  std::vector<float> positions;
  for (const BoxFace& face : faces) {
    for (const Point& p : face.corners) positions.insert(positions.end(), p.begin(), p.end());
  }
  // One index list per colour, since a glTF primitive has a single material. All three lists point
  // into the one shared position array.
  std::vector<uint16_t> indices[3];
  for (size_t f = 0; f < faces.size(); ++f) {
    // Face 2 has b = 8 and gives the triangles 8 9 10 and 8 10 11.
    const uint16_t b = static_cast<uint16_t>(f * 4);
    indices[faces[f].colour].insert(indices[faces[f].colour].end(),
                                    {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
  }
  // Floats are copied as they lie in memory, which matches glTF's little-endian buffers on a
  // little-endian host. 24 corners of 12 bytes take 288 bytes.
  std::vector<uint8_t> buffer(positions.size() * 4);
  std::memcpy(buffer.data(), positions.data(), buffer.size());
  size_t offsets[3];
  for (int c = 0; c < 3; ++c) {
    offsets[c] = buffer.size();
    const size_t at = buffer.size();
    // An odd number of 16-bit indices gets two bytes of padding, so the next list starts on a
    // multiple of four. Quads give six indices each, so here the lists lie unpadded at 288 (grey,
    // 48 bytes), 336 (red, 12) and 348 (green, 12).
    buffer.resize(at + indices[c].size() * 2 + (indices[c].size() % 2) * 2);
    std::memcpy(buffer.data() + at, indices[c].data(), indices[c].size() * 2);
  }
  std::ofstream bin(dir / "box.bin", std::ios::binary);
  bin.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  // The scale sits on the parent node, not in the positions. At -1 the combined transform mirrors,
  // which reverses the winding in world space while the stored corners stay counter-clockwise. The
  // box and its colours are symmetric in x, so the same picture is expected either way.
  out << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
    "nodes":[{"name":"stand","scale":[)"
      << parentScaleX << R"(,1,1],"children":[1]},{"name":"box","mesh":0}],
    "materials":[)";
  // The metallic factor is written out because glTF assumes 1, full metal, when it is absent.
  for (int c = 0; c < 3; ++c) {
    out << (c ? "," : "") << R"({"name":")" << kColourNames[c] << R"(","pbrMetallicRoughness":{"baseColorFactor":[)"
        << kColours[c][0] << "," << kColours[c][1] << "," << kColours[c][2] << R"(,1],"metallicFactor":0}})";
  }
  out << R"(],"meshes":[{"primitives":[)";
  for (int c = 0; c < 3; ++c) {
    // Accessor 0 holds the positions, so the indices of colour c are in accessor c + 1. The buffer
    // views below are numbered the same way.
    out << (c ? "," : "") << R"({"attributes":{"POSITION":0},"indices":)" << c + 1 << R"(,"material":)" << c << "}";
  }
  out << R"(]}],"buffers":[{"byteLength":)" << buffer.size() << R"(,"uri":"box.bin"}],"bufferViews":[)";
  out << R"({"buffer":0,"byteOffset":0,"byteLength":)" << positions.size() * 4 << "}";
  for (int c = 0; c < 3; ++c) {
    out << R"(,{"buffer":0,"byteOffset":)" << offsets[c] << R"(,"byteLength":)" << indices[c].size() * 2 << "}";
  }
  // glTF requires min and max for positions. They are literals here and must follow the half size
  // h in UprightBox if that changes.
  out << R"(],"accessors":[{"bufferView":0,"componentType":5126,"count":)" << positions.size() / 3
      << R"(,"type":"VEC3","min":[-0.5,-0.5,-0.5],"max":[0.5,0.5,0.5]})";
  for (int c = 0; c < 3; ++c) {
    out << R"(,{"bufferView":)" << c + 1 << R"(,"componentType":5123,"count":)" << indices[c].size()
        << R"(,"type":"SCALAR"})";
  }
  out << "]}";
}

// Collada with its up axis named Z_UP.
void WriteCollada(const test_support::ScratchDir& dir, const std::vector<BoxFace>& faces) {
  std::ofstream out(dir / "box.dae");
  out << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Z_UP</up_axis></asset>
  <library_effects>)";
  for (int c = 0; c < 3; ++c) {
    out << "<effect id=\"fx" << c << "\"><profile_COMMON><technique sid=\"common\"><lambert><diffuse><color>"
        << kColours[c][0] << " " << kColours[c][1] << " " << kColours[c][2]
        << " 1</color></diffuse></lambert></technique></profile_COMMON></effect>\n";
  }
  out << "</library_effects><library_materials>";
  for (int c = 0; c < 3; ++c) {
    out << "<material id=\"m" << c << "\" name=\"" << kColourNames[c] << "\"><instance_effect url=\"#fx" << c
        << "\"/></material>";
  }
  // The array counts single floats, 6 faces * 12 = 72, while the accessor after it counts points,
  // 24 with a stride of 3.
  out << R"(</library_materials><library_geometries><geometry id="box"><mesh>
    <source id="pos"><float_array id="pos-array" count=")"
      << faces.size() * 12 << "\">";
  for (const BoxFace& face : faces) {
    for (const Point& p : face.corners) out << p[0] << " " << p[1] << " " << p[2] << " ";
  }
  out << R"(</float_array><technique_common><accessor source="#pos-array" count=")" << faces.size() * 4
      << R"(" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="verts"><input semantic="POSITION" source="#pos"/></vertices>)";
  for (int c = 0; c < 3; ++c) {
    std::vector<size_t> mine;
    for (size_t f = 0; f < faces.size(); ++f) {
      if (faces[f].colour == c) mine.push_back(f);
    }
    // The material given here is a symbol, not an id. The instance_material elements written
    // further down bind each colour name to its material m0, m1 or m2, so both loops must use the
    // same names.
    out << "<polylist material=\"" << kColourNames[c] << "\" count=\"" << mine.size()
        << "\"><input semantic=\"VERTEX\" source=\"#verts\" offset=\"0\"/><vcount>";
    for (size_t i = 0; i < mine.size(); ++i) out << "4 ";
    out << "</vcount><p>";
    // Collada indices count from 0 and the quads stay whole: four indices for each "4" in vcount,
    // so the front is 8 9 10 11.
    for (size_t f : mine) out << f * 4 << " " << f * 4 + 1 << " " << f * 4 + 2 << " " << f * 4 + 3 << " ";
    out << "</p></polylist>";
  }
  out << R"(</mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="boxnode" name="box"><instance_geometry url="#box"><bind_material><technique_common>)";
  for (int c = 0; c < 3; ++c) {
    out << "<instance_material symbol=\"" << kColourNames[c] << "\" target=\"#m" << c << "\"/>";
  }
  out << R"(</technique_common></bind_material></instance_geometry></node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>)";
}

// 3DS chunks: id (2 bytes), length including the 6-byte head, content.
struct Chunk3ds {
  uint16_t id;
  // The content without the head; bytes() puts the head in front.
  std::vector<uint8_t> body;
  // The argument's type decides how many bytes are written, so callers cast to the exact width the
  // format wants. memcpy also copes with odd offsets, such as after the five bytes of "grey" and
  // its zero.
  template <typename T>
  void put(T value) {
    const size_t at = body.size();
    body.resize(at + sizeof(T));
    std::memcpy(body.data() + at, &value, sizeof(T));
  }
  // The + 1 takes in the terminating zero, which ends a name in 3DS.
  void text(const std::string& s) { body.insert(body.end(), s.c_str(), s.c_str() + s.size() + 1); }
  // Copies the child as it is now, so a child must be complete before it is added; later changes
  // to it would not reach the parent.
  void add(const Chunk3ds& child) {
    const std::vector<uint8_t> bytes = child.bytes();
    body.insert(body.end(), bytes.begin(), bytes.end());
  }
  std::vector<uint8_t> bytes() const {
    Chunk3ds head{id, {}};
    head.put(id);
    // A body of 4 bytes, like the version chunk's, gets the length 10. Nested chunks are already
    // in the body, so their heads are counted too.
    head.put(static_cast<uint32_t>(body.size() + 6));
    std::vector<uint8_t> out = head.body;
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
};

// 3DS: Z-up; a mesh object with one face group per colour material.
void Write3ds(const test_support::ScratchDir& dir, const std::vector<BoxFace>& faces) {
  Chunk3ds editor{0x3D3D, {}};
  for (int c = 0; c < 3; ++c) {
    Chunk3ds material{0xAFFF, {}}, name{0xA000, {}}, diffuse{0xA020, {}}, rgb{0x0011, {}};
    name.text(kColourNames[c]);
    // The cast drops the fraction: 0.9 becomes 229, 0.1 becomes 25.
    for (float channel : kColours[c]) rgb.put(static_cast<uint8_t>(channel * 255.0f));
    diffuse.add(rgb);
    material.add(name);
    material.add(diffuse);
    editor.add(material);
  }
  Chunk3ds object{0x4000, {}}, mesh{0x4100, {}}, points{0x4110, {}}, faceList{0x4120, {}};
  object.text("box");
  points.put(static_cast<uint16_t>(faces.size() * 4));
  for (const BoxFace& face : faces) {
    for (const Point& p : face.corners) {
      for (float v : p) points.put(v);
    }
  }
  faceList.put(static_cast<uint16_t>(faces.size() * 2));
  // Each triangle is three corner indices and a flags word, left at 0. Two triangles per quad make
  // the 12 announced above.
  for (size_t f = 0; f < faces.size(); ++f) {
    const uint16_t b = static_cast<uint16_t>(f * 4);
    for (uint16_t i :
         {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(0), b, uint16_t(b + 2), uint16_t(b + 3), uint16_t(0)}) {
      faceList.put(i);
    }
  }
  // The groups are sub-chunks that follow the triangle array, so they can be added only once the
  // array is complete.
  for (int c = 0; c < 3; ++c) {
    Chunk3ds group{0x4130, {}};
    group.text(kColourNames[c]);
    std::vector<uint16_t> mine;
    for (size_t f = 0; f < faces.size(); ++f) {
      // Quad f was written as triangles 2f and 2f + 1: the front, face 2, is triangles 4 and 5.
      if (faces[f].colour == c) mine.insert(mine.end(), {uint16_t(f * 2), uint16_t(f * 2 + 1)});
    }
    group.put(static_cast<uint16_t>(mine.size()));
    for (uint16_t i : mine) group.put(i);
    faceList.add(group);
  }
  mesh.add(points);
  mesh.add(faceList);
  object.add(mesh);
  editor.add(object);
  Chunk3ds main{0x4D4D, {}}, version{0x0002, {}};
  version.put(uint32_t{3});
  main.add(version);
  main.add(editor);
  const std::vector<uint8_t> bytes = main.bytes();
  std::ofstream(dir / "box.3ds", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The file must be the one that write leaves in the directory.
struct OrientationCase {
  const char* name;
  const char* file;
  const char* options;
  std::function<void(const test_support::ScratchDir&)> write;
};

// Where options are given, they must undo the turn applied by the writer, so that every case ends
// in the same upright picture and one test body serves them all.
const OrientationCase kCases[] = {
    {"gltf", "box.gltf", "", [](const auto& dir) { WriteGltf(dir, UprightBox()); }},
    {"gltf_under_a_mirroring_parent", "box.gltf", "", [](const auto& dir) { WriteGltf(dir, UprightBox(), -1.0f); }},
    {"obj", "box.obj", "", [](const auto& dir) { WriteObj(dir, UprightBox()); }},
    {"obj_written_z_up_turned_by_up", "box.obj", "--up z", [](const auto& dir) { WriteObj(dir, Mapped(ToZUp)); }},
    {"obj_facing_x_turned_by_front", "box.obj", "--front x", [](const auto& dir) { WriteObj(dir, Mapped(FrontOnX)); }},
    {"obj_upside_down_turned_back", "box.obj", "--rotate 180,0,0",
     [](const auto& dir) { WriteObj(dir, Mapped([](const Point& p) {
                                      // A half turn about x, not a reflection: top and front both
                                      // change sign, and the winding stays outward.
                                      return Point{p[0], -p[1], -p[2]};
                                    })); }},
    {"collada_z_up", "box.dae", "", [](const auto& dir) { WriteCollada(dir, Mapped(ToZUp)); }},
    {"3ds", "box.3ds", "", [](const auto& dir) { Write3ds(dir, Mapped(ToZUp)); }},
};

struct ColourArea {
  long pixels = 0;
  double ySum = 0.0;
  // Rows count downwards from the top of the frame, so a smaller mean lies higher. With no pixels
  // it gives 0 instead of dividing by zero.
  double meanY() const { return pixels ? ySum / static_cast<double>(pixels) : 0.0; }
};

struct FrameColours {
  // Counts grey and dim pixels as well, so it can exceed red and green together.
  long drawn = 0;
  ColourArea red, green;
};

FrameColours Colours(const std::vector<uint32_t>& frame) {
  FrameColours c;
  for (size_t i = 0; i < frame.size(); ++i) {
    const uint32_t p = frame[i] & kRgbMask;
    if (p == kSceneClearColour || OnFrameBorder(i)) continue;
    ++c.drawn;
    const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF);
    const int b = static_cast<int>(p & 0xFF);
    // The integer division comes before the cast and yields the whole row number.
    const double y = static_cast<double>(i / kFrameWidth);
    // The margin of 40 leaves out grey and weak tints: (200, 30, 30) counts as red, (50, 20, 20)
    // only as drawn.
    if (r > g + 40 && r > b + 40) {
      ++c.red.pixels;
      c.red.ySum += y;
    } else if (g > r + 40 && g > b + 40) {
      ++c.green.pixels;
      c.green.ySum += y;
    }
  }
  return c;
}

class ImportOrientation : public ::testing::TestWithParam<OrientationCase> {};

}  // namespace

TEST_P(ImportOrientation, TheTopShowsAtTheTopAndTheFrontTowardsTheCamera) {
  const OrientationCase& c = GetParam();
  test_support::ScratchDir dir;
  c.write(dir);
  std::string out;
  ASSERT_EQ(RunTool(dir, std::string("import ") + c.file + " -o box.tkf " + c.options, &out), 0) << out;
  const std::vector<uint32_t> frame = PlaySceneFrame(dir, "box.tkf");
  ASSERT_FALSE(frame.empty());
  const FrameColours seen = Colours(frame);
  // Stops here on a nearly empty frame, where the shares tested below would mean little.
  ASSERT_GT(seen.drawn, 1000) << out;
  // Seen from the front and above: the green front is the largest face, the
  // red top shows above it.
  EXPECT_GT(seen.green.pixels, seen.drawn / 4) << out;
  EXPECT_GT(seen.red.pixels, seen.drawn / 10) << out;
  EXPECT_LT(seen.red.meanY(), seen.green.meanY()) << out;

  // Every material two-sided: a face wound the wrong way would add its far
  // side where the near one was culled.
  auto scene = LoadScene(dir / "box.tkf", false);
  ASSERT_TRUE(scene);
  for (const auto& material : scene->materials()) {
    MaterialHeader header = material->header();
    header.twoSided = 1;
    material->setHeader(header);
  }
  // Saved beside the first scene, so both are played from the same directory.
  ASSERT_EQ(scene->saveFile((dir / "both.tkf").c_str()), 0);
  const std::vector<uint32_t> both = PlaySceneFrame(dir, "both.tkf");
  ASSERT_FALSE(both.empty());
  // The counts can be compared exactly because the box is closed and convex: with right winding,
  // the far sides lie wholly behind near faces and add no pixel.
  EXPECT_EQ(Colours(both).drawn, seen.drawn);
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportOrientation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OrientationCase>& info) { return info.param.name; });

// STL keeps no colours: a box three times as tall as it is wide along the
// format's up axis, z, must stand tall, and be drawn the right side out.
TEST(ImportOrientation, StlStandsOnItsZAxis) {
  test_support::ScratchDir dir;
  {
    std::ofstream stl(dir / "tall.stl");
    stl << "solid tall\n";
    // The stretch comes before the turn, so it ends up along z: (0.5, 0.5, 0.5) becomes (0.5, 1.5,
    // 0.5), then (0.5, -0.5, 1.5).
    for (const BoxFace& face : Mapped([](const Point& p) { return ToZUp(Point{p[0], p[1] * 3.0f, p[2]}); })) {
      for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
        // A zero normal says nothing about the facing, which leaves the corner order alone to tell
        // the outside.
        stl << "facet normal 0 0 0\nouter loop\n";
        for (int i : tri) {
          const Point& p = face.corners[static_cast<size_t>(i)];
          stl << "vertex " << p[0] << " " << p[1] << " " << p[2] << "\n";
        }
        stl << "endloop\nendfacet\n";
      }
    }
    stl << "endsolid tall\n";
  }
  std::string out;
  ASSERT_EQ(RunTool(dir, "import tall.stl -o tall.tkf", &out), 0) << out;
  auto scene = LoadScene(dir / "tall.tkf");
  ASSERT_TRUE(scene);
  // Reversed extremes, so the first point replaces both. Without any points the ratios below would
  // come out as 1, and the height check would still fail.
  CVector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
  for (const auto& mesh : scene->meshes()) {
    for (const CVector3& p : mesh->filePositions()) {
      // Measured in world space, so the result holds whether the turn to upright is in the points
      // or in the mesh's matrix.
      const CVector3 w = TransformPoint(p, mesh->worldMatrix());
      low = CVector3(std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z));
      high = CVector3(std::max(high.x, w.x), std::max(high.y, w.y), std::max(high.z, w.z));
    }
  }
  // Ratios cancel any uniform scaling. A box left standing along z would give 1 here and 3 below.
  EXPECT_NEAR((high.y - low.y) / (high.x - low.x), 3.0f, 1e-3f);
  EXPECT_NEAR((high.z - low.z) / (high.x - low.x), 1.0f, 1e-3f);
  const std::vector<uint32_t> frame = PlaySceneFrame(dir, "tall.tkf");
  ASSERT_FALSE(frame.empty());
  EXPECT_GT(Colours(frame).drawn, 1000);
}
