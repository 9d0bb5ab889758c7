#pragma once

#include <cstdint>
#include <string>

#include "core/stream.h"
#include "maths/matrix4.h"
#include "maths/vector3.h"

// Chunk ids of the TKF scene file. Ids are scoped by their parent chunk, so
// each table has its own enum.

enum TKFTopChunk : int32_t {
  kTKFHeaderChunk = 2,
  kTKFMaterialChunk = 3,
  kTKFMeshChunk = 4,
  kTKFCameraChunk = 5,
  kTKFLightChunk = 6,
  kTKFShapeChunk = 7,
  kTKFHelperChunk = 8,
  kTKFSceneValuesChunk = 9,
  kTKFNodeChunk = 10,
  kTKFWSMObjectChunk = 129,
};

enum TKFObjectBaseChunk : int32_t {
  kObjectNameChunk = 50,
  kObjectMatrixChunk = 51,
};

enum TKFNodeChunk : int32_t {
  kNodeFlagsChunk = 178,
  kNodeKeptValueChunk = 179,
  kNodeObjectTypeChunk = 180,
  kNodeObjectNameChunk = 181,
  kNodeKeptVectorChunk = 182,
  kNodePositionChunk = 183,
  kNodeRotationChunk = 184,
  kNodeScaleChunk = 186,
  kNodeChildChunk = 187,
};

enum TKFMaterialChunk : int32_t {
  kMaterialHeaderChunk = 34,
  kMaterialMapChunk = 35,
  kMaterialShadingChunk = 36,
};

enum TKFMapChunk : int32_t {
  kMapHeaderChunk = 18,
  kMapSubMapChunk = 21,
  kMapOffsetsChunk = 305,
  kMapAnimatedOffsetsChunk = 306,
  kMapFirstOffsetChunk = 275,
  kMapSecondOffsetChunk = 276,
};

enum TKFMeshChunk : int32_t {
  kMeshObjectChunk = 65,
  kMeshShadowChunk = 66,
  kMeshFlagChunk = 67,
  kMeshFormatChunk = 68,
  kMeshPositionsChunk = 69,
  kMeshFaceChunksChunk = 70,
  kMeshNormalsChunk = 71,
  kMeshTexCoordsChunk = 72,
  kMeshColoursChunk = 73,
  kMeshModifierChunk = 74,
  kMeshWSMNamesChunk = 75,
  kMeshFaceBlockChunk = 1121,
};

// Inside a mesh's chunk 70.
enum TKFFaceChunk : int32_t {
  kFaceCountChunk = 75,
  kFaceChunk = 76,
  kFaceIndicesChunk = 82,
  kFaceEdgesChunk = 83,
  kFaceKeptChunk = 84,
  kFaceMaterialChunk = 85,
};

enum TKFWSMChunk : int32_t {
  kWSMObjectBaseChunk = 145,
  kWSMExplodeChunk = 146,
};

enum TKFCameraChunk : int32_t {
  kCameraObjectChunk = 97,
  kCameraTargetChunk = 98,
  kCameraKeptChunk = 99,
  kCameraFieldOfViewChunk = 100,
};

enum TKFLightChunk : int32_t {
  kLightObjectChunk = 129,
  kLightTypeChunk = 130,
  kLightTargetChunk = 131,
  kLightColourChunk = 132,
  kLightIntensityChunk = 133,
  kLightConeChunk = 134,
  kLightRangeChunk = 135,
  kLightKeptByteChunk = 136,
  kLightAttenuationChunk = 137,
};

enum TKFShapeChunk : int32_t {
  kShapeObjectChunk = 161,
  kShapeLineCountChunk = 162,
  kShapeLineChunk = 163,
  kShapePointsChunk = 145,
};

enum TKFHelperChunk : int32_t {
  kHelperObjectChunk = 113,
  kHelperKeptChunk = 114,
};

// Far deeper than any modelling package nests: a file that nests node
// chunks (187) or sub-maps (21) further is refused with a message. The walks
// of both trees use no recursion, so the limits guard memory and time only.
inline constexpr int kMaxNodeDepth = 100000;
inline constexpr int kMaxSubMapDepth = 100000;
// What a reader returns when a file nests past those limits.
inline constexpr int kNestedTooDeep = 2;

// r, g, b, a, nominally 0 to 1.
struct CColour4 {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
  bool operator==(const CColour4&) const = default;
};

// Where the records of a count are: after it in its own chunk, or as chunks
// of their own after the count's chunk, in the chunk that holds both.
enum class CountedRecords { kInChunk, kAfterChunk };

// The smaller of a file's count and the number of records of `recordSize`
// bytes left where they are; a negative count gives 0.
int32_t CountThatFits(const CStream& stream, int32_t count, uint32_t recordSize,
                      CountedRecords where = CountedRecords::kInChunk);

template <typename T>
void ReadValue(CStream& stream, T& value) {
  stream.Read(&value, sizeof(T), 1);
}
void ReadMatrix(CStream& stream, CMatrix4& matrix);
void ReadVector(CStream& stream, CVector3& vector);
void ReadColour(CStream& stream, CColour4& colour);

void WriteMatrix(FileSaver& saver, const CMatrix4& matrix);
void WriteVector(FileSaver& saver, const CVector3& vector);
void WriteColour(FileSaver& saver, const CColour4& colour);
void WriteString(FileSaver& saver, const std::string& text);

// A chunk holding one value.
template <typename T>
void WriteValueChunk(FileSaver& saver, int32_t id, const T& value) {
  saver.FSBeginChunk(id);
  saver.WriteValue(value);
  saver.FSEndChunk();
}
