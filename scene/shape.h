#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/scene_object.h"

// 16 bytes: x, y, z and a fourth value stored as read.
struct ShapePoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  uint32_t extra = 0;
};
static_assert(sizeof(ShapePoint) == 16);

// One poly-line of a shape.
class CShapeLine {
 public:
  CShapeLine() = default;
  CShapeLine(const CShapeLine&) = delete;
  CShapeLine& operator=(const CShapeLine&) = delete;
  virtual ~CShapeLine();

  // Warns about a line without points.
  virtual void check();

  std::vector<ShapePoint>& points() { return points_; }
  const std::vector<ShapePoint>& points() const { return points_; }
  bool filled() const { return filled_; }
  void setFilled() { filled_ = true; }

 private:
  std::vector<ShapePoint> points_;
  bool filled_ = false;
};

// A scene object made of poly-lines. Nothing of it is drawn; it is posed and
// found like every object.
class CShape : public CSceneObject {
 public:
  CShape() = default;
  ~CShape() override;

  // Checks every line; 0.
  int init(CRenderDevice* device, CScene* scene) override;
  int Load(CStream& stream) override;
  int Save(FileSaver& saver) override;
  // Makes `count` empty lines of the class the renderer uses; 0.
  virtual int allocateLines(std::vector<std::unique_ptr<CShapeLine>>& lines, int count);

  const std::vector<std::unique_ptr<CShapeLine>>& lines() const { return lines_; }
  int32_t lineCount() const { return static_cast<int32_t>(lines_.size()); }

 private:
  void readLine(CStream& stream);

  std::vector<std::unique_ptr<CShapeLine>> lines_;
  bool hasLineCount_ = false;
  size_t nextLine_ = 0;
};
