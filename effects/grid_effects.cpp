/*
 * Draws a picture, either an image file or the layer's own content, onto a layer through a
 * deformed grid. Init reads the parameters by position and builds the texture and the grid. Draw
 * then keeps to one order: hand the texture to the grid, deform the grid for the current time,
 * draw its cells. The noise and fractal effects share InitDeformation and CGridDeformEffect::Draw
 * and differ in the Deform they override, while FXGrid has an Init and a Draw of its own. The
 * effect owns the texture and the grid only borrows it.
 */
#include "effects/grid_effects.h"

#include "core/error_log.h"
#include "core/float_convert.h"
#include "effects/grid_soft.h"
#include "render/render_device.h"
#include "render/texture.h"
#include "surface/surface.h"

namespace {

// Every grid effect covers the 512 x 256 layer.
constexpr int kGridWidth = 512;
constexpr int kGridHeight = 256;

const ParamInfo kGridParams[] = {{kParamFile, "Image File"}};

// InitDeformation reads these by index: precision 0, seed 1, frequency 2, scale 3, draw options 4
// to 7. Reordering the rows without changing those reads would mix up the values.
const ParamInfo kNoiseLayerParams[] = {{kParamInt, "Precision"},
                                       {kParamInt, "Seed"},
                                       {kParamCurve, "Frequency"},
                                       {kParamCurve, "Scale"},
                                       {kParamBool, "Bilinear"},
                                       {kParamBool, "Tile"},
                                       {kParamBool, "Use Additive blending"},
                                       {kParamCurve, "Additive curve"}};

const ParamInfo kFractalLayerParams[] = {{kParamInt, "Precision"},       {kParamInt, "Seed"},
                                         {kParamCurve, "Frequency"},     {kParamCurve, "Height"},
                                         {kParamCurve, "Iterations"},    {kParamBool, "Bilinear"},
                                         {kParamBool, "Tile"},           {kParamBool, "Use Additive blending"},
                                         {kParamCurve, "Additive curve"}};

// The file at index 0 moves every other parameter up by one compared with the layer variant;
// InitDeformation allows for this with first = 1.
const ParamInfo kNoiseImageParams[] = {{kParamFile, "File Name"},
                                       {kParamInt, "Precision"},
                                       {kParamInt, "Seed"},
                                       {kParamCurve, "Frequency"},
                                       {kParamCurve, "Scale"},
                                       {kParamBool, "Bilinear"},
                                       {kParamBool, "Tile"},
                                       {kParamBool, "Use Additive blending"},
                                       {kParamCurve, "Additive curve"}};

const ParamInfo kFractalImageParams[] = {
    {kParamFile, "Image File"},     {kParamInt, "Precision"}, {kParamInt, "Seed"},
    {kParamCurve, "Frequency"},     {kParamCurve, "Height"},  {kParamCurve, "Iterations"},
    {kParamBool, "Bilinear"},       {kParamBool, "Tile"},     {kParamBool, "Use Additive blending"},
    {kParamCurve, "Additive curve"}};

// Seconds since the part began.
float PartSeconds(const CPartTime& time) { return time.current - time.start; }

}  // namespace

// --- classes -----------------------------------------------------------------------

const EffectClassRow FXGrid::kClass = {
    "FXGrid", kPlainEffect, "Simple Grid Effect", kGridParams, 1, MakeEffect<FXGrid>,
};
const EffectClassRow FXGridNoiseLayer::kClass = {
    "FXGridNoiseLayer",           kPlainEffect, "Apply a Noise deformation on the layer", kNoiseLayerParams, 1,
    MakeEffect<FXGridNoiseLayer>,
};
const EffectClassRow FXGridFractalNoiseLayer::kClass = {
    "FXGridFractalNoiseLayer",
    kPlainEffect,
    "Apply a Fractal Noise deformation on the layer",
    kFractalLayerParams,
    1,
    MakeEffect<FXGridFractalNoiseLayer>,
};
// The description keeps its trailing blank.
const EffectClassRow FXGridNoise::kClass = {
    "FXGridNoise",           kPlainEffect, "Apply a Noise deformation on an image ", kNoiseImageParams, 1,
    MakeEffect<FXGridNoise>,
};
const EffectClassRow FXGridFractalNoise::kClass = {
    "FXGridFractalNoise",
    kPlainEffect,
    "Apply a Fractal Noise deformation on an image",
    kFractalImageParams,
    1,
    MakeEffect<FXGridFractalNoise>,
};

// --- common ------------------------------------------------------------------------

CGridEffectBase::CGridEffectBase(const EffectClassRow& row) : CBuiltinEffect(row) {}
CGridEffectBase::~CGridEffectBase() = default;

void CGridEffectBase::Release() {
  // The grid goes first because it holds a raw pointer to the texture.
  grid.reset();
  texture.reset();
}

int CGridEffectBase::LoadTexture(int index) {
  CStringValue* file = FileParam(index);
  if (!file) return kBadParameter;
  texture = std::make_unique<CTexture>();
  // A texture whose load failed is dropped at once, so that the null checks in Draw skip the
  // effect.
  if (texture->Load(file->value.c_str()) != 0) {
    texture.reset();
    return kResourceNotLoadable;
  }
  return kOk;
}

// Needs an existing grid, and has to run before the first SetTexture, whose warnings quote this
// name and are shown only once. A missing file parameter leaves the quotes empty.
void CGridEffectBase::NameTextureSource(int index) {
  const CStringValue* file = FileParam(index);
  grid->SetTextureSource(std::string(ClassNameText()) + ", \"" + (file ? file->value : std::string()) + "\"");
}

int CGridEffectBase::CreateGrid(int index) {
  CIntValue* cell = IntParam(index);
  if (!cell) return kBadParameter;
  precision = cell->value;
  // A cell size below 1 would divide the area by zero (or by a negative size).
  if (precision < 1) return kBadParameter;
  grid = std::make_unique<CGridSoft>();
  // The last pair is the texture size the grid expects; SetTexture compares the real size with it
  // and warns when they differ.
  grid->Setup(precision, kGridWidth, kGridHeight, kGridWidth, kGridHeight);
  return kOk;
}

void CGridEffectBase::ReadDrawOptions(int first) {
  bilinear = BoolParam(first)->value;
  tile = BoolParam(first + 1)->value;
  additive = BoolParam(first + 2)->value;
  additiveCurve = CurveParam(first + 3);
}

void CGridEffectBase::DrawLayer(TKSurface& layer, float progress) {
  if (additive) {
    // m weighs what the layer already holds, not the new samples. A curve value of 0.5 gives
    // 127.5, truncated to 127, so an old channel of 200 contributes (200 * 127) >> 8 = 99 to the
    // sum. The clamp keeps curve values outside 0..1 within 0..255.
    const uint32_t m =
        static_cast<uint32_t>(float_convert::TruncClamped(EvaluateCurve(additiveCurve, progress) * 255.0f, 0, 255));
    if (bilinear && tile)
      grid->DrawBilinearAddTiled(layer, m);
    else if (bilinear)
      grid->DrawBilinearAdd(layer, m);
    else if (tile)
      grid->DrawAddTiled(layer, m);
    else
      grid->DrawAdd(layer, m);
  } else {
    // Here the samples replace the layer, and the additive curve is not evaluated.
    if (bilinear && tile)
      grid->DrawBilinearTiled(layer);
    else if (bilinear)
      grid->DrawBilinear(layer);
    else if (tile)
      grid->DrawTiled(layer);
    else
      grid->Draw(layer);
  }
}

// --- FXGrid -------------------------------------------------------------------------

int FXGrid::Init() {
  // Drops the results of an earlier Init, so that a failed reload does not go on drawing the old
  // picture.
  Release();
  const int result = LoadTexture(0);
  if (result != kOk) return result;
  grid = std::make_unique<CGridSoft>();
  // Set up with the texture's own size: the mesh spans it whatever it is.
  grid->Setup(8, kGridWidth, kGridHeight, texture->width, texture->height);
  NameTextureSource(0);
  grid->SetTexture(texture.get());
  return kOk;
}

int FXGrid::Draw(TKSurface& layer, const CPartTime& time) {
  if (!grid || !texture) return kOk;
  // SetTexture also works out the masks and whether the grid can be drawn at all, so it has to
  // precede the drawing.
  grid->SetTexture(texture.get());
  grid->Deform(PartSeconds(time));
  grid->DrawBilinear(layer);
  return kOk;
}

// --- noise deformations ------------------------------------------------------------

int CGridDeformEffect::InitDeformation(std::initializer_list<CTCBFloatController**> curves) {
  Release();
  // Index of the precision parameter, from which all later positions are counted.
  const int first = ownImage_ ? 1 : 0;
  if (ownImage_) {
    const int result = LoadTexture(0);
    if (result != kOk) return result;
  }
  const int result = CreateGrid(first);
  if (result != kOk) return result;
  // The seed, the curves and the draw options.
  if (!HasParams(first + 1)) return kBadParameter;
  seed = IntParam(first + 1)->value;
  int index = first + 2;
  // Fills the caller's fields in parameter order. For FXGridFractalNoise first is 1, so the seed
  // is at 2, frequency, height and iterations take 3, 4 and 5, and the draw options start at 6.
  for (CTCBFloatController** slot : curves) *slot = CurveParam(index++);
  ReadDrawOptions(index);
  if (ownImage_) NameTextureSource(0);
  // The layer variants get a buffer of exactly the size given to the grid, which Draw refills from
  // the layer.
  if (!ownImage_) texture = std::make_unique<CTexture>(kGridWidth, kGridHeight);
  return kOk;
}

int CGridDeformEffect::Draw(TKSurface& layer, const CPartTime& time) {
  // After a failed load or a rejected cell size at least one of these is null; the effect then
  // leaves the layer alone and still reports success.
  if (!grid || !texture) return kOk;
  const float p = time.progress;
  // The layer is both source and destination, so it is copied first; sampling it directly would
  // pick up pixels already overwritten in this frame. The copy is made only if the layer has at
  // least as many pixels as the texture.
  if (!ownImage_ && layer.PixelCount() >= texture->PixelCount()) texture->CopyFrom(layer);
  grid->SetTexture(texture.get());
  Deform(PartSeconds(time), p);
  DrawLayer(layer, p);
  return kOk;
}

// Two clocks are at work: seconds since the part began go to the noise itself, while progress
// selects the values on the curves.
void CGridNoiseEffect::Deform(float seconds, float progress) {
  grid->DeformNoise(seconds, seed, EvaluateCurve(frequency, progress), EvaluateCurve(scale, progress));
}

void CGridFractalEffect::Deform(float seconds, float progress) {
  grid->DeformFractal(seconds, seed, EvaluateCurve(frequency, progress), EvaluateCurve(height, progress),
                      EvaluateCurve(iterations, progress));
}
