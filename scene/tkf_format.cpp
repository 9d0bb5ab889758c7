/*
 * Moves basic scene values between chunks and memory as raw floats and bytes, each writer matching
 * the layout its reader expects, and limits a file's counts to what its chunks can hold.
 */
#include "scene/tkf_format.h"

int32_t CountThatFits(const CStream& stream, int32_t count, uint32_t recordSize, CountedRecords where) {
  if (count <= 0) return 0;
  const uint32_t left = stream.BytesLeftInChunk(where == CountedRecords::kAfterChunk ? 1 : 0);
  // A record size of 0 is treated as one byte, which avoids a division by zero.
  const uint32_t fits = recordSize == 0 ? left : left / recordSize;
  return static_cast<uint32_t>(count) > fits ? static_cast<int32_t>(fits) : count;
}

void ReadMatrix(CStream& stream, CMatrix4& matrix) { stream.Read(matrix.m, sizeof(float), 16); }

void ReadVector(CStream& stream, CVector3& vector) { stream.Read(&vector, sizeof(float), 3); }

void ReadColour(CStream& stream, CColour4& colour) { stream.Read(&colour, sizeof(float), 4); }

void WriteMatrix(FileSaver& saver, const CMatrix4& matrix) { saver.Write(matrix.m, sizeof(float), 16); }

void WriteVector(FileSaver& saver, const CVector3& vector) { saver.Write(&vector, sizeof(float), 3); }

void WriteColour(FileSaver& saver, const CColour4& colour) { saver.Write(&colour, sizeof(float), 4); }

void WriteString(FileSaver& saver, const std::string& text) {
  // The extra byte is the terminating null, so an empty string still takes one byte.
  saver.Write(text.c_str(), 1, static_cast<uint32_t>(text.size() + 1));
}
