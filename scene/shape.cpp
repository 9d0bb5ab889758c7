/*
 * Reads, checks and writes a shape as poly-lines held in nested chunks. Load passes the object
 * chunk to the base class, makes empty lines when the count chunk arrives, then fills them in file
 * order as line chunks follow. The count must therefore come before the lines, which is the order
 * Save writes.
 */
#include "scene/shape.h"

#include "core/error_log.h"
#include "scene/tkf_format.h"

namespace {

// The smallest chunk 163: its header, a chunk 145 header and the point count.
constexpr uint32_t kMinLineChunkBytes = 17;

}  // namespace

CShapeLine::~CShapeLine() = default;

void CShapeLine::check() {
  if (points_.empty()) ShowWarning("LibTKF : A Shape has less than one point!");
}

CShape::~CShape() = default;

int CShape::allocateLines(std::vector<std::unique_ptr<CShapeLine>>& lines, int count) {
  lines.clear();
  for (int i = 0; i < count; ++i) lines.push_back(std::make_unique<CShapeLine>());
  return 0;
}

int CShape::init(CRenderDevice*, CScene*) {
  for (const auto& line : lines_) line->check();
  return 0;
}

void CShape::readLine(CStream& stream) {
  // Catches both a line chunk that comes before any count and one beyond the lines made; its
  // points are left unread and Load closes the chunk.
  if (!hasLineCount_ || nextLine_ >= lines_.size()) {
    ShowWarning("LibTKF : A CShape has too many lines");
    return;
  }
  CShapeLine& line = *lines_[nextLine_++];
  line.setFilled();
  while (stream.OpenChunk() == 0) {
    if (stream.ChunkId() == kShapePointsChunk) {
      uint8_t count = 0;
      ReadValue(stream, count);
      // Cut to the whole points the chunk still holds: a count of 10 with 40 bytes left gives 40 /
      // 16 = 2 points.
      line.points().assign(static_cast<size_t>(CountThatFits(stream, count, sizeof(ShapePoint))), ShapePoint());
      if (!line.points().empty()) {
        stream.Read(line.points().data(), sizeof(ShapePoint), static_cast<uint32_t>(line.points().size()));
      }
    }
    stream.CloseChunk();
  }
}

int CShape::Load(CStream& stream) {
  while (stream.OpenChunk() == 0) {
    switch (stream.ChunkId()) {
      case kShapeObjectChunk:
        CSceneObject::Load(stream);
        break;
      case kShapeLineCountChunk: {
        int32_t count = 0;
        ReadValue(stream, count);
        // The lines follow as chunks of their own, so the room is measured in the parent chunk.
        // With 100 bytes left there, a count of 50 makes only 100 / 17 = 5 lines.
        allocateLines(lines_, CountThatFits(stream, count, kMinLineChunkBytes, CountedRecords::kAfterChunk));
        hasLineCount_ = true;
        // A second count chunk replaces the lines, so filling starts again from the first.
        nextLine_ = 0;
        break;
      }
      case kShapeLineChunk:
        readLine(stream);
        break;
      default:
        break;
    }
    stream.CloseChunk();
  }
  return 0;
}

int CShape::Save(FileSaver& saver) {
  saver.FSBeginChunk(kShapeObjectChunk);
  CSceneObject::Save(saver);
  saver.FSEndChunk();
  WriteValueChunk(saver, kShapeLineCountChunk, static_cast<int32_t>(lines_.size()));
  for (const auto& line : lines_) {
    saver.FSBeginChunk(kShapeLineChunk);
    saver.FSBeginChunk(kShapePointsChunk);
    saver.WriteValue(static_cast<uint8_t>(line->points().size()));
    if (!line->points().empty()) {
      saver.Write(line->points().data(), sizeof(ShapePoint), static_cast<uint32_t>(line->points().size()));
    }
    saver.FSEndChunk();
    saver.FSEndChunk();
  }
  return 0;
}
