/*
 * Renders a TKF scene from a few directions and tiles the pictures, with a caption under them,
 * into one PNG. WritePreviewSheet loads the scene and hands it to a SceneView, which then supplies
 * the counts, the bounds and the framed orbits. One render device serves the whole sheet, so a
 * finished frame has to be copied out before the next view is drawn. The sheet's size depends on
 * the number of views and caption lines, so both are settled before its pixels are allocated.
 */
#include "tools/tkf_preview/preview_sheet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/error_log.h"
#include "platform/bitmap_font.h"
#include "surface/png_write.h"
#include "scene_view/scene_view.h"

namespace {

constexpr uint32_t kSheetBackground = 0xFF101014u;
constexpr uint32_t kViewBackground = 0xFF181820u;  // the scene player's backdrop
constexpr uint32_t kTextColour = 0xFFF0F0F0u;
constexpr uint32_t kShadowColour = 0xFF000000u;
constexpr int kGap = 4;
constexpr int kMostColumns = 3;
constexpr int kLineHeight = kGlyphHeight + 2;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kEighthTurn = 0.7853982f;
constexpr float kThreeQuarterPitch = 0.45f;

// Four significant digits keep the caption short: 0.5 stays "0.5", while 123456 becomes
// "1.235e+05".
std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", static_cast<double>(v));
  return text;
}

std::string Point(const CVector3& p) { return "(" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + ")"; }

std::string Counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::vector<std::string> Caption(const std::string& path, const SceneCounts& c, const SceneBounds& box) {
  std::vector<std::string> lines;
  lines.push_back(std::filesystem::path(path).stem().string());
  lines.push_back(Counted(c.meshes, "mesh", "meshes") + ", " + Counted(c.faces, "face", "faces") + ", " +
                  Counted(c.vertices, "vertex", "vertices"));
  lines.push_back(Counted(c.materials, "material", "materials") + ", " + Counted(c.lights, "light", "lights") + ", " +
                  Counted(c.cameras, "camera", "cameras"));
  if (box.empty) {
    lines.push_back("no geometry");
  } else {
    lines.push_back("box " + Point(box.min) + " to " + Point(box.max));
    lines.push_back("size " + Point(box.max - box.min));
  }
  return lines;
}

// Text with a dark shadow, so it reads over any picture.
void Label(std::vector<uint32_t>& sheet, int width, int height, const std::string& text, int x, int y) {
  DrawGlyphs(sheet.data(), width, height, width, text.c_str(), x + 1, y + 1, kShadowColour);
  DrawGlyphs(sheet.data(), width, height, width, text.c_str(), x, y, kTextColour);
}

}  // namespace

// The order matters: a limit on the views cuts from the end, so the camera view is the first to
// go. The labels point at string literals and outlive the vector.
std::vector<PreviewView> PreviewViews(bool fileHasCamera) {
  std::vector<PreviewView> views = {{"front", false, 0.0f, 0.0f},
                                    {"side", false, -kQuarterTurn, 0.0f},
                                    {"top", false, 0.0f, Orbit::kSteepestPitch},
                                    {"three-quarter", false, -kEighthTurn, kThreeQuarterPitch}};
  if (fileHasCamera) views.push_back({"camera", true, 0.0f, 0.0f});
  return views;
}

bool WritePreviewSheet(const std::string& tkfPath, const std::string& pngPath, const PreviewOptions& options,
                       std::vector<std::string>* caption, std::string* error) {
  std::unique_ptr<CSoftScene> scene = LoadViewScene(tkfPath);
  if (!scene) {
    *error = "cannot load " + tkfPath;
    for (const CErrorEntry& entry : TKError::Instance()->Entries()) *error += "\n" + entry.Message();
    return false;
  }
  CRenderDevice device(options.width, options.height);
  device.init();
  SceneView view;
  view.attach(std::move(scene), device, FolderOf(tkfPath));
  if (view.counts().meshes == 0) {
    *error = tkfPath + " holds no mesh to draw";
    return false;
  }
  std::vector<PreviewView> views = PreviewViews(view.hasOwnCamera());
  // Zero or a negative limit leaves the list whole, and so does one above its size. The cut keeps
  // at least one view, which the division by columns below relies on.
  if (options.views > 0 && static_cast<size_t>(options.views) < views.size())
    views.resize(static_cast<size_t>(options.views));
  const SceneBounds box = view.bounds();
  *caption = Caption(tkfPath, view.counts(), box);

  const int columns = std::min(static_cast<int>(views.size()), kMostColumns);
  // Rounds up: five views in three columns give (5 + 2) / 3 = 2 rows.
  const int rows = (static_cast<int>(views.size()) + columns - 1) / columns;
  const int width = kGap + columns * (options.width + kGap);
  const int height = kGap + rows * (options.height + kGap) + static_cast<int>(caption->size()) * kLineHeight + kGap;
  std::vector<uint32_t> sheet(static_cast<size_t>(width) * static_cast<size_t>(height), kSheetBackground);
  for (size_t i = 0; i < views.size(); ++i) {
    const PreviewView& v = views[i];
    const Orbit orbit = view.framed(v.yaw, v.pitch);
    // Colour and depth still hold the previous view here; old depth values would hide parts of the
    // new picture.
    device.clear(kViewBackground);
    device.clearDepth();
    view.draw(device, 0.0f, v.ownCamera ? nullptr : &orbit, ViewOptions{});
    // The view at index 4 of three columns lands in column 1, row 1: with default frames x0 = 4 +
    // 516 = 520 and y0 = 4 + 260 = 264.
    const int x0 = kGap + static_cast<int>(i) % columns * (options.width + kGap);
    const int y0 = kGap + static_cast<int>(i) / columns * (options.height + kGap);
    const uint32_t* pixels = device.frame().pixels;
    // Copied row by row because the sheet is wider than a frame; the source is read as
    // options.width pixels per row.
    for (int y = 0; y < options.height; ++y)
      std::copy(pixels + y * options.width, pixels + (y + 1) * options.width,
                sheet.begin() + static_cast<std::ptrdiff_t>((y0 + y) * width + x0));
    Label(sheet, width, height, v.label, x0 + 4, y0 + 3);
  }
  int y = kGap + rows * (options.height + kGap);
  for (const std::string& line : *caption) {
    Label(sheet, width, height, line, kGap + 2, y);
    y += kLineHeight;
  }
  if (!WritePngRgb(pngPath.c_str(), sheet.data(), width, height, width)) {
    *error = "cannot write " + pngPath;
    return false;
  }
  return true;
}
