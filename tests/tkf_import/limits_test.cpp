// What the importer refuses before it is at risk: node graphs nested past
// the limit (under a small stack too), models past the face limit, pictures
// past the player's pixel limit; and truncated models of the test set end
// with a message, never a signal.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "tests/tkf_import/import_test_util.h"

using namespace import_test;

namespace {

// A glTF whose nodes each hold the next: `depth` levels, one triangle at the bottom.
void WriteNestedGltf(const std::string& path, int depth) {
  std::ofstream out(path);
  out << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[)";
  for (int i = 0; i < depth; ++i) out << (i ? "," : "") << R"({"children":[)" << i + 1 << "]}";
  out << R"(,{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
  "buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],
  "bufferViews":[{"buffer":0,"byteLength":36}],
  "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}]})";
}

// The same nesting in Collada, which the glTF check does not see.
void WriteNestedCollada(const std::string& path, int depth) {
  std::ofstream out(path);
  out << R"(<?xml version="1.0"?><COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<library_geometries><geometry id="g"><mesh><source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
<technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/>
<param name="Z" type="float"/></accessor></technique_common></source><vertices id="v"><input semantic="POSITION" source="#p"/>
</vertices><triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles></mesh></geometry>
</library_geometries><library_visual_scenes><visual_scene id="s">)";
  for (int i = 0; i < depth; ++i) out << "<node id=\"n" << i << "\">";
  out << "<instance_geometry url=\"#g\"/>";
  for (int i = 0; i < depth; ++i) out << "</node>";
  out << R"(</visual_scene></library_visual_scenes><scene><instance_visual_scene url="#s"/></scene></COLLADA>)";
}

uint32_t Crc32(const uint8_t* bytes, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A PNG of a signature and a header chunk alone, claiming width × height.
std::vector<uint8_t> PngHeaderClaiming(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  PutBig32(chunk, width);
  PutBig32(chunk, height);
  chunk.insert(chunk.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  PutBig32(png, 13);
  png.insert(png.end(), chunk.begin(), chunk.end());
  PutBig32(png, Crc32(chunk.data(), chunk.size()));
  return png;
}

// A textured triangle whose picture is `uri` (a file or a data URI).
void WriteTexturedGltf(const std::string& path, const std::string& uri) {
  std::ofstream out(path);
  out << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
  "meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"material":0}]}],
  "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
  "textures":[{"source":0}],"images":[{"uri":")"
      << uri << R"("}],
  "buffers":[{"byteLength":60,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAAAAAAAAAAAAIA/AAAAAAAAAAAAAIA/"}],
  "bufferViews":[{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":24}],
  "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
               {"bufferView":1,"componentType":5126,"count":3,"type":"VEC2"}]})";
}

}  // namespace

TEST(ImportLimits, NestingPastTheLimitIsRefusedUnderASmallStackToo) {
  test_support::ScratchDir dir;
  WriteNestedGltf(dir / "deep.gltf", 1000000);
  WriteNestedCollada(dir / "deep.dae", 1500);
  WriteNestedGltf(dir / "fine.gltf", 900);
  // Under a 1 MB stack assimp's Collada reader itself runs out of stack on
  // the way in: the crash is told with the model's name (AddressSanitizer
  // reports it itself, and ends the child with status 1).
#if defined(__SANITIZE_ADDRESS__)
  const char* const readerCrash = "AddressSanitizer: stack-overflow";
#else
  const char* const readerCrash = "reading deep.dae crashed inside the model reader";
#endif
  const struct {
    const char* model;
    const char* stack;
    const char* told;
  } cases[] = {
      {"deep.gltf", "", "nodes nested deeper than 1000"},
      {"deep.gltf", "ulimit -s 1024 && ", "nodes nested deeper than 1000"},
      {"deep.dae", "", "nodes nested deeper than 1000"},
      {"deep.dae", "ulimit -s 1024 && ", readerCrash},
  };
  std::string out;
  for (const auto& c : cases) {
    EXPECT_EQ(RunTool(dir, std::string("import ") + c.model + " -o deep.tkf", &out, c.stack), 1) << c.model << out;
    EXPECT_NE(out.find(c.told), std::string::npos) << c.model << " " << c.stack << out;
    EXPECT_FALSE(std::filesystem::exists(dir / "deep.tkf"));
  }
  // Within the limit the chain comes over whole, and the player loads it.
  ASSERT_EQ(RunTool(dir, "import fine.gltf -o fine.tkf", &out), 0) << out;
  auto scene = LoadScene(dir / "fine.tkf");
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->meshes().size(), 1u);
  EXPECT_EQ(scene->helpers().size(), 900u);
}

TEST(ImportLimits, ModelsPastTheFaceLimitAreRefusedUntilTheLimitIsRaised) {
  test_support::ScratchDir dir;
  {
    std::ofstream obj(dir / "many.obj");
    for (int i = 0; i < 20; ++i) obj << "v " << i << " 0 0\nv " << i << " 1 0\nv " << i << " 0 1\n";
    for (int i = 0; i < 20; ++i) obj << "f " << i * 3 + 1 << " " << i * 3 + 2 << " " << i * 3 + 3 << "\n";
  }
  std::string out;
  EXPECT_EQ(RunTool(dir, "import many.obj -o many.tkf --max-faces 10", &out), 1);
  EXPECT_NE(out.find("20 faces"), std::string::npos) << out;
  EXPECT_NE(out.find("--max-faces raises it"), std::string::npos) << out;
  EXPECT_EQ(RunTool(dir, "import many.obj -o many.tkf --max-faces 20", &out), 0) << out;
}

// A picture's size is read from its header before anything is decoded: a
// small file claiming 16384 × 16384 is left out and told, embedded or not.
TEST(ImportLimits, PicturesPastThePixelLimitAreLeftOutAndTold) {
  test_support::ScratchDir dir;
  const std::vector<uint8_t> huge = PngHeaderClaiming(16384, 16384);
  std::ofstream(dir / "huge.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(huge.data()), static_cast<std::streamsize>(huge.size()));
  WriteTexturedGltf(dir / "file.gltf", "huge.png");
  WriteTexturedGltf(dir / "embedded.gltf", "data:image/png;base64," + Base64(huge));
  for (const char* model : {"file.gltf", "embedded.gltf"}) {
    std::string out;
    ASSERT_EQ(RunTool(dir, std::string("import ") + model + " -o out.tkf", &out, kMemoryCap), 0) << model << out;
    EXPECT_NE(out.find("16384x16384 is past the player's picture limit"), std::string::npos) << model << out;
    EXPECT_EQ(out.find("not carried over: nothing"), std::string::npos) << model << out;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_NE(entry.path().extension(), ".tga") << entry.path();
  }
}

// Short of memory (a small address space), the import ends with a message
// wherever the allocation fails.
TEST(ImportLimits, AnImportShortOfMemoryEndsWithAMessage) {
  if (kMemoryCap.empty()) GTEST_SKIP() << "AddressSanitizer needs the address space";
  test_support::ScratchDir dir;
  {
    std::ofstream obj(dir / "grid.obj");
    const int n = 300;
    for (int r = 0; r <= n; ++r) {
      for (int s = 0; s <= n; ++s) obj << "v " << r << " " << s << " " << (r * s) % 7 << "\n";
    }
    for (int r = 0; r < n; ++r) {
      for (int s = 0; s < n; ++s) {
        const int a = r * (n + 1) + s + 1, b = a + n + 1;
        obj << "f " << a << " " << a + 1 << " " << b << "\nf " << a + 1 << " " << b + 1 << " " << b << "\n";
      }
    }
  }
  std::string out;
  EXPECT_EQ(RunTool(dir, "import grid.obj -o grid.tkf", &out, "ulimit -v 150000 && "), 1) << out;
  EXPECT_TRUE(out.find("bad_alloc") != std::string::npos || out.find("out of memory") != std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(dir / "grid.tkf"));
}

// Every format's sample cut short at each tenth of its length: a message
// and status 1, or a scene; never a signal (a crash inside assimp's reader
// is told with the model's name, a reader caught in a loop is stopped).
TEST(ImportLimits, TruncatedModelsEndWithAMessageNeverASignal) {
  const char* const models[] = {
      "3DS/fels.3ds",        "Collada/duck.dae",      "OBJ/spider.obj",
      "PLY/cube_binary.ply", "STL/Spider_binary.stl", "X/test_cube_binary.x",
      "MD2/faerie.md2",      "FBX/spider.fbx",        "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"};
  test_support::ScratchDir dir;
  for (const char* name : models) {
    const std::filesystem::path model = kModels / name;
    if (!std::filesystem::exists(model)) continue;
    std::ifstream in(model, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int tenth = 1; tenth < 10; ++tenth) {
      const std::string cut = "cut" + model.extension().string();
      std::ofstream(dir / cut, std::ios::binary)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size() * tenth / 10));
      std::string out;
      const int status = RunTool(dir, "import " + cut + " -o cut.tkf --time-limit 2", &out, kMemoryCap);
      EXPECT_TRUE(status == 0 || status == 1) << name << " at " << tenth << "/10: " << status << " " << out;
      if (status == 1) {
        EXPECT_NE(out.find("tkftool: "), std::string::npos) << name << " at " << tenth << "/10";
      }
    }
  }
}
