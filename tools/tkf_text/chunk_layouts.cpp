/*
 * Describes the TKF format as data: a tree of chunk levels whose leaves are record layouts. A
 * level's table ties a chunk id to its text name and to either a deeper level or a layout,
 * starting from FileLevel. A layout is a list of RecordCodec calls that serves both directions,
 * bytes to JSON and JSON to bytes. The order of those calls is therefore the byte order in the
 * file, and their strings are the member names in the text, so changing either changes the format.
 * Tables refer to each other by function pointer and are built on first use.
 */
#include "tools/tkf_text/chunk_layouts.h"

#include "scene/light.h"
#include "scene/material.h"
#include "scene/mesh.h"
#include "scene/node.h"
#include "scene/tkf_format.h"

namespace tkf {

namespace {

using Shape = RecordCodec::Shape;

// Key record sizes: TCB keys are a 60-byte header and the value.
constexpr size_t kTCBHeaderSize = 60;
// Bytes of one FaceBlock entry: 6 for the indices, 2 unused, 12 for the normal, 3 edge bytes, 1
// unused, 4 kept and 4 for the material make 32. A field added to FaceBlock has to be added here
// too, or the count check works with the wrong size.
constexpr size_t kFaceRecordSize = 32;
constexpr size_t kShortestBoneSize = 1 + 64;
// Counts floats, not vectors: one entry of Normals is 9 floats, 36 bytes.
constexpr int kNormalsPerFace = 9;

// ---- records ----------------------------------------------------------------------

void Empty(RecordCodec& c) {
  c.Nest(kSelf, Shape::Object, [] {});
}
// With kSelf the record is the bare value: a chunk of this layout reads as 5 in the text, not as
// an object with one member.
void OneInt(RecordCodec& c) { c.Int32(kSelf); }
void OneByte(RecordCodec& c) { c.Byte(kSelf); }
void OneFloat(RecordCodec& c) { c.Float(kSelf); }
void OneString(RecordCodec& c) { c.String(kSelf); }
void TwoFloats(RecordCodec& c) { c.Floats(kSelf, 2); }
void ThreeFloats(RecordCodec& c) { c.Floats(kSelf, 3); }
void Colour(RecordCodec& c) { c.Floats(kSelf, 4); }
void MatrixOnly(RecordCodec& c) { c.Matrix(kSelf); }

void Header(RecordCodec& c) {
  // The signature is checked when decoding and written when encoding, but has no member in the
  // text.
  c.Literal("TKF", 3);
  c.Int32("version");
  c.Int32("value");
}

void SceneValues(RecordCodec& c) {
  c.Int32("kept");
  c.Int32("frames");
  c.Int32("frame rate");
}

void Transform(RecordCodec& c) {
  c.Matrix("matrix");
  c.Floats("offset", 3);
}

// A key list of one value kind: TCB or sampled keys, told apart by their
// size in the file and by their fields in the text (a TCB key has a tension).
void Keys(RecordCodec& c, int values) {
  // For PointKeys, with 3 values, a TCB key takes 60 + 12 = 72 bytes and a sampled key 4 + 12 =
  // 16. The 60 are 15 floats: the time, six parameters and two groups of four.
  const size_t tcbSize = kTCBHeaderSize + 4 * static_cast<size_t>(values);
  const size_t sampledSize = 4 + 4 * static_cast<size_t>(values);
  // The kind is not known yet, so the count is checked against the smaller size; the exact check
  // follows below.
  const int32_t count = c.Count32(kSelf, sampledSize);
  int tcb = -1;  // unknown until the first key
  if (c.decoding()) {
    // The whole rest of the record must be keys of one size: for two point keys, 144 bytes mean
    // TCB and 32 mean sampled. An empty list counts as sampled and passes when no bytes follow.
    tcb = count > 0 && c.remaining() == static_cast<size_t>(count) * tcbSize;
    if (!tcb && c.remaining() != static_cast<size_t>(count) * sampledSize) c.Fail("keys of neither size");
  }
  c.Repeat(kSelf, count, Shape::Object, [&] {
    // In the text the first key settles the kind and later ones must agree, since the record
    // stores no kind per key. A first key without a tension is taken as sampled, so leftover TCB
    // members such as "bias" then fail as unknown.
    if (!c.decoding()) {
      const int isTCB = c.has("tension") ? 1 : 0;
      if (tcb >= 0 && isTCB != tcb) {
        c.Fail(isTCB ? "a TCB key among sampled keys" : "a sampled key among TCB keys");
        return;
      }
      tcb = isTCB;
    }
    c.Float("time");
    if (tcb) {
      c.Float("ease in");
      c.Float("ease out");
      c.Float("bias");
      c.Float("continuity");
      c.Float("tension");
      c.Float("spin");
      c.Floats("in", 4);
      c.Floats("out", 4);
    }
    if (values == 1)
      c.Float("value");
    else
      c.Floats("value", values);
  });
}

void FloatKeys(RecordCodec& c) { Keys(c, 1); }
void PointKeys(RecordCodec& c) { Keys(c, 3); }
void RotationKeys(RecordCodec& c) { Keys(c, 4); }

void MaterialHeader(RecordCodec& c) {
  c.Int32("identifier");
  c.String("name");
  c.Floats("ambient", 4);
  c.Floats("diffuse", 4);
  c.Floats("specular", 4);
  c.Float("kept 1");
  c.Float("shininess");
  c.Float("transparency");
  c.Float("kept 2");
  c.Float("kept 3");
  c.Byte("two-sided");
  c.Byte("wireframe");
  c.Int32("transparency kind");
}

void Shading(RecordCodec& c) {
  c.Int32("filter");
  c.Int32("perspective");
  c.Int32("shading");
}

const std::vector<EnumName> kMapKinds = {
    {kMapDiffuse, "diffuse"}, {kMapOpacity, "opacity"}, {kMapBump, "bump"}, {kMapEnvironment, "environment"}};

void MapFile(RecordCodec& c) {
  c.Int32("kept");
  c.String("name");
  c.Enum("kind", kMapKinds);
  // Byte returns its value in both directions, so one condition steers reading and writing. Only
  // the exact value 1 brings a second name; with 0, a "second name" left in the text is an unknown
  // member.
  if (c.Byte("has second") == 1) c.String("second name");
}

void Shadows(RecordCodec& c) {
  c.Byte("casts");
  c.Byte("receives");
}

const std::vector<EnumName> kVertexFormats = {{kFormatNormal, "normal"},
                                              {kFormatNormalColour, "normal colour"},
                                              {kFormatNormalUV, "normal uv"},
                                              {kFormatNormalColourUV, "normal colour uv"}};

void VertexFormat(RecordCodec& c) { c.Enum(kSelf, kVertexFormats); }

void Triple16(RecordCodec& c) {
  for (int i = 0; i < 3; ++i) c.Uint16(kNext);
}

void Positions(RecordCodec& c) {
  const int32_t count = c.Count32(kSelf, 12);
  c.Repeat(kSelf, count, Shape::Array, [&] {
    for (int i = 0; i < 3; ++i) c.Float(kNext);
  });
}

// No nest is opened here: when decoding, a null JSON value turns into an array at its first entry,
// and when encoding, a fourth index is caught by CheckMembers once the record is finished.
void FaceIndices(RecordCodec& c) { Triple16(c); }

void FaceEdges(RecordCodec& c) {
  for (int i = 0; i < 3; ++i) c.Byte(kNext);
}

void FaceBlock(RecordCodec& c) {
  const int32_t count = c.Count32(kSelf, kFaceRecordSize);
  c.Repeat(kSelf, count, Shape::Object, [&] {
    c.Nest("vertices", Shape::Array, [&] { Triple16(c); });
    // Hidden fields appear in the text only when they are not zero, and a missing one is written
    // as zero. A face with zeros there shows just its vertices, edges and material.
    c.HiddenUint16("unused");
    c.HiddenFloat("normal x");
    c.HiddenFloat("normal y");
    c.HiddenFloat("normal z");
    c.Nest("edges", Shape::Array, [&] { FaceEdges(c); });
    c.HiddenByte("unused byte");
    c.HiddenInt32("kept");
    c.Int32("material");
  });
}

void Normals(RecordCodec& c) {
  // No count is stored, so the entries run to the end of the record; a tail shorter than 36 bytes
  // fails in the codec.
  c.RepeatToEnd(kSelf, Shape::Array, [&] {
    for (int i = 0; i < kNormalsPerFace; ++i) c.Float(kNext);
  });
}

void TexCoords(RecordCodec& c) {
  // The count covers the uv pairs alone, 8 bytes apiece. The index triples have to come last,
  // because RepeatToEnd consumes whatever is left of the record.
  const int32_t count = c.Count32("uv", 8);
  c.Repeat("uv", count, Shape::Array, [&] {
    c.Float(kNext);
    c.Float(kNext);
  });
  c.RepeatToEnd("indices", Shape::Array, [&] { Triple16(c); });
}

void Colours(RecordCodec& c) {
  const int32_t count = c.Count32("colours", 4);
  c.Repeat("colours", count, Shape::Plain, [&] { c.Colour32(kSelf); });
  c.RepeatToEnd("indices", Shape::Array, [&] { Triple16(c); });
}

void Names(RecordCodec& c) {
  const int32_t count = c.Count32(kSelf, 1);
  c.Repeat(kSelf, count, Shape::Plain, [&] { c.String(kSelf); });
}

void Bones(RecordCodec& c) {
  const int32_t count = c.Count32(kSelf, kShortestBoneSize);
  c.Repeat(kSelf, count, Shape::Object, [&] {
    c.String("name");
    c.Matrix("matrix");
  });
}

// Per vertex: its [bone, weight] pairs.
void Weights(RecordCodec& c) {
  const int32_t vertices = c.Count32(kSelf, 4);
  c.Repeat(kSelf, vertices, Shape::Array, [&] {
    // Repeat has already moved to the vertex's array, so kSelf means that array. A vertex [[0,
    // 0.75], [2, 0.25]] takes 4 + 2 * 8 = 20 bytes; one without bones still takes the 4 of its
    // count.
    const int32_t count = c.Count32(kSelf, 8);
    c.Repeat(kSelf, count, Shape::Array, [&] {
      c.Int32(kNext);
      c.Float(kNext);
    });
  });
}

const std::vector<EnumName> kLightTypes = {
    {kLightPoint, "point"}, {kLightShadowSpot, "shadow spot"}, {kLightTargeted, "targeted"}};

void LightType(RecordCodec& c) { c.Enum(kSelf, kLightTypes); }

void Range(RecordCodec& c) {
  // The two floats are stored only behind a byte other than zero. A text with "on" at 0 must
  // therefore leave "values" out.
  if (c.Byte("on") != 0) c.Floats("values", 2);
}

void ShapePoints(RecordCodec& c) {
  const uint8_t count = c.Count8(kSelf);
  c.Repeat(kSelf, count, Shape::Array, [&] {
    for (int i = 0; i < 4; ++i) c.Float(kNext);
  });
}

const std::vector<EnumName> kNodeTypes = {{kNodeMesh, "mesh"},
                                          {kNodeCamera, "camera"},
                                          {kNodeLight, "light"},
                                          {kNodeShape, "shape"},
                                          {kNodeHelper, "helper"},
                                          {kNodeCameraTarget, "camera target"},
                                          {kNodeLightTarget, "light target"},
                                          {kNodeWSMObject, "space warp"}};

void NodeType(RecordCodec& c) { c.Enum(kSelf, kNodeTypes); }

// ---- levels ------------------------------------------------------------------------

ChunkKind Record(int32_t id, const char* name, Layout layout) { return ChunkKind{id, name, false, nullptr, layout}; }
// Level and Levels differ in the repeats flag alone: Levels is for chunks that may occur more than
// once in their parent. Both keep the function and do not call it.
ChunkKind Level(int32_t id, const char* name, LevelRef level) { return ChunkKind{id, name, false, level, nullptr}; }
ChunkKind Levels(int32_t id, const char* name, LevelRef level) { return ChunkKind{id, name, true, level, nullptr}; }

// Ids of the chunks inside the tagged controller record, the key chunks and
// the modifiers, which the scene model keeps in its own files.
enum ControllerRecordChunk : int32_t { kSampledRecord = 209, kTCBRecord = 210 };
// Ids need to be unique only within a level: 209 is both a sampled record and a bend's frame.
enum KeyChunk : int32_t { kPointKeys = 102, kRotationKeys = 104, kFloatKeys = 106, kFloatDriven = 107 };
enum ModifierChunk : int32_t {
  kSkinChunk = 77,
  kBendChunk = 78,
  kStretchChunk = 79,
  kWaveChunk = 1026,
  kRippleChunk = 1027,
  kTwistChunk = 1028
};
enum ModifierFrameChunk : int32_t {
  kFrameBegin = 193,
  kFrameMatrix = 194,
  kFrameCentre = 195,
  kFramePosition = 196,
  kFrameRotation = 197,
  kFrameScale = 198
};
enum SkinChunk : int32_t { kSkinBegin = 177, kSkinMatrix = 178, kSkinBones = 180, kSkinWeights = 182 };
enum BendChunk : int32_t {
  kBendFrame = 209,
  kBendAxis = 210,
  kBendAngleTrack = 211,
  kBendDirectionTrack = 212,
  kBendAngle = 213,
  kBendDirection = 214
};
// Stretch, twist, wave and ripple number their chunks from 1.
constexpr int32_t kDeformFrame = 1, kDeformAxis = 2, kDeformFirstTrack = 3;
// Tracks take ids 210 to 215 and constants 218 to 227; 216 and 217 are not in the table.
constexpr int32_t kExplodeFirstTrack = 210, kExplodeFirstValue = 218;

// Contains itself through "float-driven". Passing KeyLevel as a function pointer makes that work;
// calling it here would enter the static's initialisation again before it is finished, which C++
// leaves undefined.
const ChunkLevel& KeyLevel() {
  static const ChunkLevel level{
      "key list",
      {Record(kPointKeys, "points", PointKeys), Record(kRotationKeys, "rotations", RotationKeys),
       Record(kFloatKeys, "floats", FloatKeys), Level(kFloatDriven, "float-driven", KeyLevel)}};
  return level;
}

// Wraps a key list in a chunk that names its kind. Keys does not look at that id: it tells the
// kind from the record's size or the text's members.
const ChunkLevel& TrackLevel() {
  static const ChunkLevel level{"track",
                                {Level(kSampledRecord, "sampled", KeyLevel), Level(kTCBRecord, "TCB", KeyLevel)}};
  return level;
}

const ChunkLevel& ObjectLevel() {
  static const ChunkLevel level{
      "object", {Record(kObjectNameChunk, "name", OneString), Record(kObjectMatrixChunk, "transform", Transform)}};
  return level;
}

const ChunkLevel& MapLevel() {
  static const ChunkLevel level{
      "texture map",
      {Record(kMapHeaderChunk, "file", MapFile), Levels(kMapSubMapChunk, "sub-maps", MapLevel),
       Record(kMapOffsetsChunk, "offsets", TwoFloats),
       Level(kMapAnimatedOffsetsChunk, "animated offsets", []() -> const ChunkLevel& {
         static const ChunkLevel offsets{
             "animated offsets",
             {Level(kMapFirstOffsetChunk, "first", TrackLevel), Level(kMapSecondOffsetChunk, "second", TrackLevel)}};
         return offsets;
       })}};
  return level;
}

const ChunkLevel& MaterialLevel() {
  static const ChunkLevel level{
      "material",
      {Record(kMaterialHeaderChunk, "header", MaterialHeader), Levels(kMaterialMapChunk, "maps", MapLevel),
       Record(kMaterialShadingChunk, "shading", Shading)}};
  return level;
}

const ChunkLevel& FaceLevel() {
  static const ChunkLevel level{
      "face",
      {Record(kFaceIndicesChunk, "vertices", FaceIndices), Record(kFaceEdgesChunk, "edges", FaceEdges),
       Record(kFaceKeptChunk, "kept", OneInt), Record(kFaceMaterialChunk, "material", OneInt)}};
  return level;
}

// The face count is an ordinary integer in the text. Unlike the count in FaceBlock it is not
// derived from the number of faces, so it has to be edited along with them. The line count of a
// shape works the same way.
const ChunkLevel& FaceChunksLevel() {
  static const ChunkLevel level{"face chunks",
                                {Record(kFaceCountChunk, "count", OneInt), Levels(kFaceChunk, "faces", FaceLevel)}};
  return level;
}

const ChunkLevel& FrameLevel() {
  static const ChunkLevel level{
      "modifier frame",
      {Record(kFrameBegin, "begin", Empty), Record(kFrameMatrix, "matrix", MatrixOnly),
       Level(kFrameCentre, "centre", TrackLevel), Level(kFramePosition, "position", TrackLevel),
       Level(kFrameRotation, "rotation", TrackLevel), Level(kFrameScale, "scale", TrackLevel)}};
  return level;
}

const ChunkLevel& SkinLevel() {
  static const ChunkLevel level{"skin",
                                {Record(kSkinBegin, "begin", Empty), Record(kSkinMatrix, "matrix", MatrixOnly),
                                 Record(kSkinBones, "bones", Bones), Record(kSkinWeights, "weights", Weights)}};
  return level;
}

const ChunkLevel& BendLevel() {
  static const ChunkLevel level{
      "bend",
      {Level(kBendFrame, "frame", FrameLevel), Record(kBendAxis, "axis", OneInt),
       Level(kBendAngleTrack, "angle track", TrackLevel), Level(kBendDirectionTrack, "direction track", TrackLevel),
       Record(kBendAngle, "angle", OneFloat), Record(kBendDirection, "direction", OneFloat)}};
  return level;
}

// Stretch and twist: a frame, an axis, two tracks and their two constants.
ChunkLevel TwoParameterLevel(const char* what, const char* firstTrack, const char* secondTrack, const char* first,
                             const char* second) {
  // Ids run 1 frame, 2 axis, 3 and 4 tracks, 5 and 6 constants. For stretch, id 4 is "amplify
  // track" and id 6 is "amplify". The names are kept as pointers, so callers must pass literals or
  // other strings that last.
  return ChunkLevel{
      what,
      {Level(kDeformFrame, "frame", FrameLevel), Record(kDeformAxis, "axis", OneInt),
       Level(kDeformFirstTrack, firstTrack, TrackLevel), Level(kDeformFirstTrack + 1, secondTrack, TrackLevel),
       Record(kDeformFirstTrack + 2, first, OneFloat), Record(kDeformFirstTrack + 3, second, OneFloat)}};
}

const ChunkLevel& StretchLevel() {
  static const ChunkLevel level = TwoParameterLevel("stretch", "stretch track", "amplify track", "stretch", "amplify");
  return level;
}

const ChunkLevel& TwistLevel() {
  static const ChunkLevel level = TwoParameterLevel("twist", "angle track", "bias track", "angle", "bias");
  return level;
}

// Tracks 3 to 7 pair with constants 8 to 12, five ids apart: the phase is track 6 and constant 11.
// ModifierLevel uses this table for ripple as well, so the level's own name is "wave" for both.
const ChunkLevel& WaveLevel() {
  static const ChunkLevel level{
      "wave",
      {Level(kDeformFrame, "frame", FrameLevel), Record(kDeformAxis, "type", OneInt),
       Level(3, "amplitude 1 track", TrackLevel), Level(4, "amplitude 2 track", TrackLevel),
       Level(5, "wavelength track", TrackLevel), Level(6, "phase track", TrackLevel),
       Level(7, "decay track", TrackLevel), Record(8, "amplitude 1", OneFloat), Record(9, "amplitude 2", OneFloat),
       Record(10, "wavelength", OneFloat), Record(11, "phase", OneFloat), Record(12, "decay", OneFloat)}};
  return level;
}

const ChunkLevel& ModifierLevel() {
  static const ChunkLevel level{"modifier",
                                {Level(kSkinChunk, "skin", SkinLevel), Level(kBendChunk, "bend", BendLevel),
                                 Level(kStretchChunk, "stretch", StretchLevel), Level(kWaveChunk, "wave", WaveLevel),
                                 Level(kRippleChunk, "ripple", WaveLevel), Level(kTwistChunk, "twist", TwistLevel)}};
  return level;
}

const ChunkLevel& MeshLevel() {
  static const ChunkLevel level{
      "mesh",
      {Level(kMeshObjectChunk, "object", ObjectLevel), Record(kMeshShadowChunk, "shadows", Shadows),
       Record(kMeshFlagChunk, "flag", OneByte), Record(kMeshFormatChunk, "format", VertexFormat),
       Record(kMeshPositionsChunk, "positions", Positions), Level(kMeshFaceChunksChunk, "face chunks", FaceChunksLevel),
       Record(kMeshFaceBlockChunk, "faces", FaceBlock), Record(kMeshNormalsChunk, "normals", Normals),
       Record(kMeshTexCoordsChunk, "texture coordinates", TexCoords), Record(kMeshColoursChunk, "colours", Colours),
       Levels(kMeshModifierChunk, "modifiers", ModifierLevel), Record(kMeshWSMNamesChunk, "space warps", Names)}};
  return level;
}

const ChunkLevel& ExplosionLevel() {
  static const char* const kTracks[] = {"strength track",        "gravity track", "chaos track",
                                        "detonation time track", "spin track",    "falloff range track"};
  static const char* const kValues[] = {"strength", "gravity", "chaos", "detonation time", "spin", "falloff range"};
  static const ChunkLevel level = [] {
    ChunkLevel explosion{"explosion", {}};
    // A track and its constant are 8 ids apart: "gravity track" is 211 and "gravity" is 219. Both
    // name lists therefore need the same order.
    for (int i = 0; i < 6; ++i) explosion.kinds.push_back(Level(kExplodeFirstTrack + i, kTracks[i], TrackLevel));
    for (int i = 0; i < 6; ++i) explosion.kinds.push_back(Record(kExplodeFirstValue + i, kValues[i], OneFloat));
    explosion.kinds.push_back(Record(kExplodeFirstValue + 6, "falloff", OneInt));
    explosion.kinds.push_back(Record(kExplodeFirstValue + 7, "kept 1", OneFloat));
    explosion.kinds.push_back(Record(kExplodeFirstValue + 8, "kept 2", OneFloat));
    explosion.kinds.push_back(Record(kExplodeFirstValue + 9, "seed", OneInt));
    return explosion;
  }();
  return level;
}

const ChunkLevel& SpaceWarpLevel() {
  static const ChunkLevel level{
      "space warp",
      {Level(kWSMObjectBaseChunk, "object", ObjectLevel), Level(kWSMExplodeChunk, "explosion", ExplosionLevel)}};
  return level;
}

// The camera and its target are both full objects, so each has a name and a transform of its own.
const ChunkLevel& CameraLevel() {
  static const ChunkLevel level{
      "camera",
      {Level(kCameraObjectChunk, "object", ObjectLevel), Level(kCameraTargetChunk, "target", ObjectLevel),
       Record(kCameraKeptChunk, "kept", TwoFloats), Record(kCameraFieldOfViewChunk, "field of view", OneFloat)}};
  return level;
}

const ChunkLevel& LightLevel() {
  static const ChunkLevel level{
      "light",
      {Level(kLightObjectChunk, "object", ObjectLevel), Record(kLightTypeChunk, "type", LightType),
       Level(kLightTargetChunk, "target", ObjectLevel), Record(kLightColourChunk, "colour", Colour),
       Record(kLightIntensityChunk, "intensity", OneFloat), Record(kLightConeChunk, "cone", TwoFloats),
       Record(kLightRangeChunk, "range", Range), Record(kLightKeptByteChunk, "kept byte", OneByte),
       Record(kLightAttenuationChunk, "attenuation", ThreeFloats)}};
  return level;
}

const ChunkLevel& LineLevel() {
  static const ChunkLevel level{"line", {Record(kShapePointsChunk, "points", ShapePoints)}};
  return level;
}

const ChunkLevel& ShapeLevel() {
  static const ChunkLevel level{
      "shape",
      {Level(kShapeObjectChunk, "object", ObjectLevel), Record(kShapeLineCountChunk, "line count", OneInt),
       Levels(kShapeLineChunk, "lines", LineLevel)}};
  return level;
}

const ChunkLevel& HelperLevel() {
  static const ChunkLevel level{
      "helper", {Level(kHelperObjectChunk, "object", ObjectLevel), Record(kHelperKeptChunk, "kept", OneInt)}};
  return level;
}

// Children use this same level, so the node tree becomes nested arrays in the text. Position,
// rotation and scale hold key lists directly, without the track chunk that modifiers put around
// theirs.
const ChunkLevel& NodeLevel() {
  static const ChunkLevel level{
      "node",
      {Record(kNodeFlagsChunk, "controller flags", OneInt), Record(kNodeKeptValueChunk, "kept", OneInt),
       Record(kNodeObjectTypeChunk, "type", NodeType), Record(kNodeObjectNameChunk, "object", OneString),
       Record(kNodeKeptVectorChunk, "kept vector", ThreeFloats), Level(kNodePositionChunk, "position", KeyLevel),
       Level(kNodeRotationChunk, "rotation", KeyLevel), Level(kNodeScaleChunk, "scale", KeyLevel),
       Levels(kNodeChildChunk, "children", NodeLevel)}};
  return level;
}

}  // namespace

// Null means the level has no such chunk, which the caller has to handle. The pointer leads into
// the level's own vector, so it lasts as long as the level does.
const ChunkKind* ChunkLevel::byId(int32_t id) const {
  for (const ChunkKind& kind : kinds)
    if (kind.id == id) return &kind;
  return nullptr;
}

// Compares the text of the names. The first match wins, so two kinds of one level must not share a
// name.
const ChunkKind* ChunkLevel::byName(const std::string& name) const {
  for (const ChunkKind& kind : kinds)
    if (name == kind.name) return &kind;
  return nullptr;
}

// A comma goes before each name but the first: ObjectLevel gives "name", "transform".
std::string ChunkLevel::names() const {
  std::string out;
  for (const ChunkKind& kind : kinds) out += std::string(out.empty() ? "\"" : ", \"") + kind.name + "\"";
  return out;
}

// The root of the tables: a walk through a file starts here and looks up chunks by id or name,
// level by level.
const ChunkLevel& FileLevel() {
  static const ChunkLevel level{
      "file",
      {Record(kTKFHeaderChunk, "header", Header), Record(kTKFSceneValuesChunk, "scene", SceneValues),
       Levels(kTKFMaterialChunk, "materials", MaterialLevel), Levels(kTKFMeshChunk, "meshes", MeshLevel),
       Levels(kTKFCameraChunk, "cameras", CameraLevel), Levels(kTKFLightChunk, "lights", LightLevel),
       Levels(kTKFShapeChunk, "shapes", ShapeLevel), Levels(kTKFHelperChunk, "helpers", HelperLevel),
       Levels(kTKFWSMObjectChunk, "space warps", SpaceWarpLevel), Levels(kTKFNodeChunk, "nodes", NodeLevel)}};
  return level;
}

}  // namespace tkf
