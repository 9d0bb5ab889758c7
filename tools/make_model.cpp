// make_model OUTDIR: writes the model of the imported example, made from code
// so that the repository carries no third-party model:
//
//   orrery.gltf  glTF 2.0, buffer embedded: a textured hub cube turning about
//                its vertical axis, carrying two smaller moon cubes that spin
//                about their own axes (a three-node hierarchy, one clip of 4 s)
//   orrery.png   128 x 128 RGB picture the three cubes share
//
// The build imports it with `tkftool import` and plays it in
// examples/imported.

#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// At 16 pixels a cell the picture is 8 cells wide, 4 to a quadrant. The side should stay a
// multiple of twice the cell so that the quadrants meet on a cell edge.
constexpr int kPictureSide = 128;
constexpr int kChannels = 3;
constexpr int kCheckerCell = 16;
constexpr int kBorder = 4;
constexpr int kCubeFaces = 6;
constexpr int kCornersPerFace = 4;
// The position bounds in Model are written as plain -1 and 1, so a change here must be made there
// too.
constexpr float kHalfSide = 1.0f;
// Keys of the clip: every second for four seconds, a quarter turn apart.
constexpr int kKeyCount = 5;
// Five keys leave four gaps of this length, so the clip runs from 0 to 4 s.
constexpr float kSecondsPerKey = 1.0f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kMoonDistance = 3.5f;
constexpr float kMoonScale = 0.5f;
constexpr int kMoonTurnsPerHubTurn = 2;

struct Rgb {
  uint8_t r, g, b;
};

// A checker of two tones per quadrant inside a light frame, so that the
// turning of each face can be told.
std::vector<uint8_t> Picture() {
  const Rgb quadrants[4][2] = {{{200, 60, 40}, {240, 170, 60}},
                               {{40, 110, 200}, {110, 190, 240}},
                               {{50, 150, 70}, {150, 220, 110}},
                               {{120, 60, 160}, {200, 150, 220}}};
  const Rgb frame{235, 235, 225};
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(kPictureSide) * kPictureSide * kChannels);
  for (int y = 0; y < kPictureSide; ++y) {
    for (int x = 0; x < kPictureSide; ++x) {
      // The frame wins over the checker: columns and rows 0 to 3 and 124 to 127 take its colour.
      const bool edge = x < kBorder || y < kBorder || x >= kPictureSide - kBorder || y >= kPictureSide - kBorder;
      const int quadrant = (y < kPictureSide / 2 ? 0 : 2) + (x < kPictureSide / 2 ? 0 : 1);
      // Cells alternate along both axes. Pixel (20, 5) lies in cell (1, 0), an odd sum, so it
      // takes the second tone of quadrant 0, {240, 170, 60}.
      const int tone = ((x / kCheckerCell) + (y / kCheckerCell)) & 1;
      const Rgb c = edge ? frame : quadrants[quadrant][tone];
      pixels.insert(pixels.end(), {c.r, c.g, c.b});
    }
  }
  return pixels;
}

// The little-endian bytes of the model's buffer, with the byte ranges of its views.
class Buffer {
 public:
  // Offset and length are in bytes. Being numbers and not pointers, they stay valid when a later
  // add makes the storage grow.
  struct View {
    size_t offset, length;
  };
  // Appends the raw memory of the values, so T must be trivially copyable. The bytes keep the
  // host's order, and the little-endian data glTF asks for therefore depends on a little-endian
  // host.
  template <typename T>
  View add(const std::vector<T>& values) {
    // Views start on four-byte boundaries.
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    // The offset is taken after the padding, and the length leaves the padding out.
    const View view{bytes_.size(), values.size() * sizeof(T)};
    bytes_.resize(view.offset + view.length);
    std::memcpy(bytes_.data() + view.offset, values.data(), view.length);
    return view;
  }
  // Turns each three bytes into four characters of six bits. A short last group leaves its absent
  // bytes as zero bits and ends in '=': 1100 bytes leave two over, giving three characters and one
  // '='.
  std::string base64() const {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes_.size(); i += 3) {
      uint32_t chunk = static_cast<uint32_t>(bytes_[i]) << 16;
      if (i + 1 < bytes_.size()) chunk |= static_cast<uint32_t>(bytes_[i + 1]) << 8;
      if (i + 2 < bytes_.size()) chunk |= bytes_[i + 2];
      out += kAlphabet[(chunk >> 18) & 63];
      out += kAlphabet[(chunk >> 12) & 63];
      out += i + 1 < bytes_.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
      out += i + 2 < bytes_.size() ? kAlphabet[chunk & 63] : '=';
    }
    return out;
  }
  // Includes any padding between views, as the buffer's byteLength must. Read it once every view
  // has been added.
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

// Parallel arrays: corner i owns three floats from 3i in positions and normals and two from 2i in
// uvs, and the indices refer to i.
struct Cube {
  std::vector<float> positions, normals, uvs;
  std::vector<uint16_t> indices;
};

// Four corners of their own per face, so that each face has its own normal
// and its own whole picture; wound counter-clockwise seen from outside.
Cube MakeCube() {
  Cube cube;
  for (int face = 0; face < kCubeFaces; ++face) {
    // Faces run +x, -x, +y, -y, +z, -z.
    const int axis = face / 2;
    const float sign = face % 2 == 0 ? 1.0f : -1.0f;
    float normal[3] = {0.0f, 0.0f, 0.0f};
    normal[axis] = sign;
    // u and v axes on the face with u × v along the normal.
    float u[3] = {0.0f, 0.0f, 0.0f}, v[3] = {0.0f, 0.0f, 0.0f};
    // Only u takes the sign. For +x, u is +y and v is +z, whose cross product is +x; for -x, u
    // becomes -y and the product -x. Flipping v as well would turn the negative faces inside out.
    u[(axis + 1) % 3] = sign;
    v[(axis + 2) % 3] = 1.0f;
    const auto base = static_cast<uint16_t>(cube.positions.size() / 3);
    const float corners[kCornersPerFace][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const auto& c : corners) {
      // On the +x face the first corner is (1, 0, 0) - (0, 1, 0) - (0, 0, 1) = (1, -1, -1).
      for (int k = 0; k < 3; ++k) cube.positions.push_back((normal[k] + c[0] * u[k] + c[1] * v[k]) * kHalfSide);
      cube.normals.insert(cube.normals.end(), normal, normal + 3);
      cube.uvs.push_back((c[0] + 1.0f) * 0.5f);
      // Flipped because glTF texture coordinates start at the picture's top left, so the corner at
      // +v gets the top row.
      cube.uvs.push_back((1.0f - c[1]) * 0.5f);
    }
    // Two triangles share the diagonal from corner 0 to corner 2. The casts are needed because
    // base + 1 is an int, which braces would refuse to narrow.
    cube.indices.insert(cube.indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                             base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
  }
  return cube;
}

// Rotation keys (x, y, z, w) about one axis, `turns` whole turns over the clip.
std::vector<float> TurnKeys(int axis, int turns) {
  std::vector<float> keys;
  for (int k = 0; k < kKeyCount; ++k) {
    // A quaternion holds the sine and cosine of half the angle. With one turn, key 4 has a half
    // angle of pi and comes out near (0, 0, 0, -1), the same orientation as key 0, so the clip can
    // repeat without a jump.
    const float half = static_cast<float>(k * turns) * kQuarterTurn * 0.5f;
    float q[4] = {0.0f, 0.0f, 0.0f, std::cos(half)};
    q[axis] = std::sin(half);
    keys.insert(keys.end(), q, q + 4);
  }
  return keys;
}

std::string ViewJson(const Buffer::View& view) {
  return "{\"buffer\":0,\"byteOffset\":" + std::to_string(view.offset) +
         ",\"byteLength\":" + std::to_string(view.length) + "}";
}

// The extra text goes in unchanged before the closing brace, so it must be empty or start with a
// comma.
std::string AccessorJson(int view, int componentType, size_t count, const char* type, const std::string& extra = "") {
  return "{\"bufferView\":" + std::to_string(view) + ",\"componentType\":" + std::to_string(componentType) +
         ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"" + extra + "}";
}

std::string Model() {
  constexpr int kFloat = 5126, kUnsignedShort = 5123;
  const Cube cube = MakeCube();
  std::vector<float> times;
  for (int k = 0; k < kKeyCount; ++k) times.push_back(static_cast<float>(k) * kSecondsPerKey);
  constexpr int kX = 0, kY = 1, kZ = 2;
  Buffer buffer;
  // Braced initialisers run left to right, so this order fixes both the byte layout and the view
  // numbers 0 to 7. The accessors below use the same numbers, and the mesh and samplers refer to
  // those; a new view in the middle would shift them all.
  const Buffer::View views[] = {buffer.add(cube.positions),
                                buffer.add(cube.normals),
                                buffer.add(cube.uvs),
                                buffer.add(cube.indices),
                                buffer.add(times),
                                buffer.add(TurnKeys(kY, 1)),
                                buffer.add(TurnKeys(kX, kMoonTurnsPerHubTurn)),
                                buffer.add(TurnKeys(kZ, kMoonTurnsPerHubTurn))};
  const size_t corners = cube.positions.size() / 3;
  const std::string bounds = ",\"min\":[-1,-1,-1],\"max\":[1,1,1]";
  // glTF requires min and max on key times, as it does on positions. The last time is the largest
  // because the times ascend.
  const std::string timeBounds = ",\"min\":[0],\"max\":[" + std::to_string(times.back()) + "]";
  const std::string moonScale = std::to_string(kMoonScale);
  // The west moon puts a minus sign in front of this text, so the distance must not be negative.
  const std::string distance = std::to_string(kMoonDistance);

  // The moons are children of the hub, so its rotation carries them round while samplers 1 and 2
  // turn them about their own x and z axes.
  std::ostringstream json;
  json << "{\"asset\":{\"version\":\"2.0\",\"generator\":\"make_model\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\n"
       << "\"nodes\":[{\"name\":\"hub\",\"mesh\":0,\"children\":[1,2]},\n"
       << " {\"name\":\"east moon\",\"mesh\":0,\"translation\":[" << distance << ",0,0],\"scale\":[" << moonScale << ","
       << moonScale << "," << moonScale << "]},\n"
       << " {\"name\":\"west moon\",\"mesh\":0,\"translation\":[-" << distance << ",0,0],\"scale\":[" << moonScale
       << "," << moonScale << "," << moonScale << "]}],\n"
       << "\"meshes\":[{\"name\":\"cube\",\"primitives\":[{\"attributes\":{\"POSITION\":0,\"NORMAL\":1,"
          "\"TEXCOORD_0\":2},\"indices\":3,\"material\":0}]}],\n"
       << "\"materials\":[{\"name\":\"painted\",\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0},"
          "\"metallicFactor\":0}}],\n"
       << "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"orrery.png\"}],\n"
       << "\"animations\":[{\"name\":\"turn\",\"samplers\":[{\"input\":4,\"output\":5},{\"input\":4,\"output\":6},"
          "{\"input\":4,\"output\":7}],\n"
       << " \"channels\":[{\"sampler\":0,\"target\":{\"node\":0,\"path\":\"rotation\"}},"
          "{\"sampler\":1,\"target\":{\"node\":1,\"path\":\"rotation\"}},"
          "{\"sampler\":2,\"target\":{\"node\":2,\"path\":\"rotation\"}}]}],\n"
       << "\"accessors\":[" << AccessorJson(0, kFloat, corners, "VEC3", bounds) << ","
       << AccessorJson(1, kFloat, corners, "VEC3") << "," << AccessorJson(2, kFloat, corners, "VEC2") << ","
       << AccessorJson(3, kUnsignedShort, cube.indices.size(), "SCALAR") << ","
       << AccessorJson(4, kFloat, times.size(), "SCALAR", timeBounds) << ","
       << AccessorJson(5, kFloat, kKeyCount, "VEC4") << "," << AccessorJson(6, kFloat, kKeyCount, "VEC4") << ","
       << AccessorJson(7, kFloat, kKeyCount, "VEC4") << "],\n"
       << "\"bufferViews\":[";
  for (size_t i = 0; i < std::size(views); ++i) json << (i ? "," : "") << ViewJson(views[i]);
  json << "],\n\"buffers\":[{\"byteLength\":" << buffer.size() << ",\"uri\":\"data:application/octet-stream;base64,"
       << buffer.base64() << "\"}]}\n";
  return json.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_model OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code error;
  // The overload with an error code does not throw. The code is not read: a directory that could
  // not be made shows up when the picture fails to write.
  std::filesystem::create_directories(dir, error);
  // The model names this picture by the relative path orrery.png, so the two names must match and
  // both files must share a directory.
  const std::string picture = (dir / "orrery.png").string();
  const std::vector<uint8_t> pixels = Picture();
  if (!stbi_write_png(picture.c_str(), kPictureSide, kPictureSide, kChannels, pixels.data(),
                      kPictureSide * kChannels)) {
    std::fprintf(stderr, "make_model: cannot write %s\n", picture.c_str());
    return 1;
  }
  const std::string model = (dir / "orrery.gltf").string();
  std::ofstream out(model);
  out << Model();
  // Flushing before the test brings out errors in text still buffered. A failed open also leaves
  // the stream in a failed state, so this one check covers both.
  if (!out.flush()) {
    std::fprintf(stderr, "make_model: cannot write %s\n", model.c_str());
    return 1;
  }
  return 0;
}
