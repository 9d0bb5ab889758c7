/*
 * Draws an image file onto a layer: fixed at the top left corner, scrolling and repeated, or
 * placed by curves with a choice of blending. The effects load their picture through
 * TPictureEffect::LoadPicture in Init, and Draw does nothing while there is no picture.
 * ImageLoopEffect turns time and speed into a wrapped offset and blits four copies around it.
 * ImageBlitEffect fills a Placement for the frame and hands it to an operation picked from a table
 * by blending mode, filtering and scaling.
 */
#include "effects/image_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "core/error_log.h"
#include "core/float_convert.h"
#include "render/render_device.h"
#include "render/texture.h"
#include "surface/surface.h"

namespace {

const ParamInfo kImageParams[] = {{kParamFile, "Image File"}};
const ParamInfo kImageLoopParams[] = {{kParamFile, "Image File"}, {kParamFloat, "Speed X"}, {kParamFloat, "Speed Y"}};
// ImageBlitEffect::Init reads these by index, 0 to 6, so the order here and the numbers there must
// change together.
const ParamInfo kImageBlitParams[] = {{kParamFile, "Image File"},         {kParamCurve2, "Position"},
                                      {kParamBool, "Use Scale"},          {kParamCurve2, "Scale"},
                                      {kParamBool, "Bilinear Filtering"}, {kParamInt, "Blending Mode"},
                                      {kParamCurve, "Blending Curve"}};

// trunc(fmod(distance, size)) moved into 0..size - 1; a distance that is
// not finite gives 0.
int WrapOffset(float distance, int size) {
  // A size of 0 would make fmodf return NaN, as would an infinite distance, and converting NaN to
  // int is undefined.
  if (size <= 0 || !std::isfinite(distance)) return 0;
  // The remainder is smaller in magnitude than size, so the conversion to int cannot overflow
  // however large the distance is.
  int offset = static_cast<int>(fmodf(distance, static_cast<float>(size)));
  // fmodf keeps the sign of the distance, so movement to the left or upwards needs a shift: -30
  // with size 256 becomes 226.
  if (offset < 0) offset += size;
  return offset;
}

}  // namespace

// --- classes -------------------------------------------------------------------

const EffectClassRow ImageEffect::kClass = {
    "ImageEffect", kPlainEffect, "Draw a static Image", kImageParams, 0, MakeEffect<ImageEffect>,
};
const EffectClassRow ImageLoopEffect::kClass = {
    "ImageLoopEffect",           kPlainEffect, "Draw an Image that loop on the screen", kImageLoopParams, 0,
    MakeEffect<ImageLoopEffect>,
};
const EffectClassRow ImageBlitEffect::kClass = {
    "ImageBlitEffect",           kPlainEffect, "Options : Position, Scale, Bilinear", kImageBlitParams, 0,
    MakeEffect<ImageBlitEffect>,
};

// --- the picture ----------------------------------------------------------------

template <class Picture>
TPictureEffect<Picture>::TPictureEffect(const EffectClassRow& row) : CBuiltinEffect(row) {}

template <class Picture>
TPictureEffect<Picture>::~TPictureEffect() = default;

template <class Picture>
void TPictureEffect<Picture>::Release() {
  image.reset();
  loaded = 0;
}

template <class Picture>
int TPictureEffect<Picture>::LoadPicture() {
  // The qualified name calls this class's own Release even if a derived class overrides it.
  // Clearing first means that a failed reload leaves no old picture behind.
  TPictureEffect::Release();
  const CStringValue* file = FileParam(0);
  if (!file) return kBadParameter;
  image = std::make_unique<Picture>();
  if (image->Load(file->value.c_str()) != 0) {
    // Keeps image and loaded in step: a picture is held only after a successful load, with loaded
    // at 1.
    image.reset();
    return kResourceNotLoadable;
  }
  loaded = 1;
  return kOk;
}

// The template's members are defined in this source file, so other files can link only against the
// instantiations listed here. A further picture type needs its own line.
template class TPictureEffect<TKSurface>;
template class TPictureEffect<CTexture>;

// --- ImageEffect ----------------------------------------------------------------

int ImageEffect::Init() { return LoadPicture(); }

int ImageEffect::Draw(TKSurface& layer, const CPartTime&) {
  if (image) layer.Blit(image->pixels, image->width, image->height, 0, 0);
  return kOk;
}

// --- ImageLoopEffect ------------------------------------------------------------

int ImageLoopEffect::Init() {
  const int result = LoadPicture();
  if (result != kOk) return result;
  // Covers the parameters from index 1 on, which the next lines dereference unchecked. On failure
  // the picture stays loaded and the speeds keep their former values.
  if (!HasParams(1)) return kBadParameter;
  speedX = FloatParam(1)->value;
  speedY = FloatParam(2)->value;
  return kOk;
}

// The speeds are in pixels per unit of time. At time 10 with speedX 30 and a picture 256 wide, the
// distance 300 wraps to x = 44.
void ImageLoopEffect::Offsets(float time, int* x, int* y) const {
  *x = image ? WrapOffset(time * speedX, image->width) : 0;
  *y = image ? WrapOffset(time * speedY, image->height) : 0;
}

int ImageLoopEffect::Draw(TKSurface& layer, const CPartTime& time) {
  if (!image) return kOk;
  const int w = image->width;
  const int h = image->height;
  int x, y;
  // Uses the current time itself, not the time since the part began, so the scroll position does
  // not restart with the part.
  Offsets(time.current, &x, &y);
  // With x in 0..w - 1 and y in 0..h - 1, the four copies form a block from (x - w, y - h) to (x +
  // w, y + h). A picture at least as large as the layer therefore covers it at every offset: 512
  // wide with x = 44, the copies span -468 to 556.
  layer.Blit(image->pixels, w, h, x, y);
  layer.Blit(image->pixels, w, h, x - w, y);
  layer.Blit(image->pixels, w, h, x - w, y - h);
  layer.Blit(image->pixels, w, h, x, y - h);
  return kOk;
}

// --- ImageBlitEffect ------------------------------------------------------------

int ImageBlitEffect::Init() {
  const int result = LoadPicture();
  if (result != kOk) return result;
  // Parameters 1..6 after the picture, which stays for Release.
  if (!HasParams(1)) return kBadParameter;
  const CCurve2Value* position = Curve2Param(1);
  const CCurve2Value* scale = Curve2Param(3);
  // A Curve2 parameter holds a pair of curves, horizontal first and vertical second. The effect
  // borrows them through raw pointers, so the parameter values must outlive its drawing.
  positionX = position->first.get();
  positionY = position->second.get();
  useScale = BoolParam(2)->value;
  scaleX = scale->first.get();
  scaleY = scale->second.get();
  bilinear = BoolParam(4)->value;
  // Stored as it comes; Draw checks the range before using it as an index.
  blendingMode = IntParam(5)->value;
  blendingCurve = CurveParam(6);
  return kOk;
}

namespace {

// Where and how strongly the picture of an ImageBlitEffect is drawn.
struct Placement {
  // Borrowed from the effect's picture for the duration of one draw.
  const uint32_t* source;
  int width, height;
  float centreX, centreY;  // the stretches, centred on the point
  float scaleX, scaleY;
  int left, top;    // the unscaled blits, corner of the picture
  uint32_t factor;  // 0..255
};

using PlaceFn = void (*)(TKSurface& layer, const Placement& p);

// One row per blending mode: the operation when filtered (always stretched),
// when stretched and when blitted unscaled; null where that way of drawing
// has no such mode, which then draws nothing.
struct BlendingRow {
  PlaceFn bilinear;
  PlaceFn stretched;
  PlaceFn unscaled;
};

// The row index is the blending mode number from the parameter, so rows must keep their order and
// new modes go at the end. The lambdas capture nothing, which lets them convert to PlaceFn; all
// they need arrives in the Placement. Only modes 3, 4 and 5 read the factor.
constexpr BlendingRow kBlendingRows[] = {
    {// 0 copy
     [](TKSurface& l, const Placement& p) {
       l.StretchBilinear(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY);
     },
     [](TKSurface& l, const Placement& p) {
       l.Stretch(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY);
     },
     [](TKSurface& l, const Placement& p) { l.Blit(p.source, p.width, p.height, p.left, p.top); }},
    {// 1 saturating add
     [](TKSurface& l, const Placement& p) {
       l.StretchBilinearAdd(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY);
     },
     [](TKSurface& l, const Placement& p) {
       l.StretchAdd(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY);
     },
     [](TKSurface& l, const Placement& p) { l.BlitAdd(p.source, p.width, p.height, p.left, p.top); }},
    {// 2 saturating subtract
     [](TKSurface& l, const Placement& p) {
       l.StretchBilinearSub(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY);
     },
     [](TKSurface& l, const Placement& p) {
       l.StretchSub(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY);
     },
     [](TKSurface& l, const Placement& p) { l.BlitSub(p.source, p.width, p.height, p.left, p.top); }},
    {// 3 mix by the curve
     [](TKSurface& l, const Placement& p) {
       l.StretchBilinearMix(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY, p.factor);
     },
     [](TKSurface& l, const Placement& p) {
       l.StretchMix(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY, p.factor);
     },
     [](TKSurface& l, const Placement& p) { l.BlitMix(p.source, p.width, p.height, p.left, p.top, p.factor); }},
    {// 4 add scaled by the curve
     [](TKSurface& l, const Placement& p) {
       l.StretchBilinearAddScaled(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY, p.factor);
     },
     [](TKSurface& l, const Placement& p) {
       l.StretchAddScaled(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY, p.factor);
     },
     [](TKSurface& l, const Placement& p) { l.BlitAddScaled(p.source, p.width, p.height, p.left, p.top, p.factor); }},
    {// 5 subtract scaled by the curve
     nullptr,
     [](TKSurface& l, const Placement& p) {
       l.StretchSubScaled(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY, p.factor);
     },
     [](TKSurface& l, const Placement& p) { l.BlitSubScaled(p.source, p.width, p.height, p.left, p.top, p.factor); }},
    {// 6 alpha blend
     nullptr,
     [](TKSurface& l, const Placement& p) {
       l.StretchAlpha(p.source, p.width, p.height, p.centreX, p.centreY, p.scaleX, p.scaleY);
     },
     [](TKSurface& l, const Placement& p) { l.BlitAlpha(p.source, p.width, p.height, p.left, p.top); }},
};

// The corner of a picture of the given size centred on trunc(centre),
// limited to the 32-bit range so that a far-away centre cannot overflow.
int CentredCorner(float centre, int size) {
  // The subtraction is done in 64 bits because a saturated centre may already be INT32_MIN.
  // Ordinary case: centre 256.7 and size 101 give 256 - 50 = 206.
  const int64_t corner = static_cast<int64_t>(float_convert::TruncSaturated(centre)) - (size >> 1);
  return static_cast<int>(std::clamp<int64_t>(corner, INT32_MIN, INT32_MAX));
}

}  // namespace

int ImageBlitEffect::Draw(TKSurface& layer, const CPartTime& time) {
  // The blending curve is required in every mode, even in those that ignore the factor.
  if (!image || !blendingCurve) return kOk;
  // Seven rows allow modes 0 to 6; any other number draws nothing. The negative test comes first
  // because the cast would turn a negative mode into a huge index.
  if (blendingMode < 0 || static_cast<size_t>(blendingMode) >= std::size(kBlendingRows)) return kOk;
  const BlendingRow& row = kBlendingRows[blendingMode];
  // Filtering takes precedence over scaling: with bilinear on and useScale off the picture still
  // goes through a stretch, at scale 1. Mode 5 or 6 with bilinear on finds a null entry and draws
  // nothing.
  const PlaceFn place = bilinear ? row.bilinear : useScale ? row.stretched : row.unscaled;
  if (!place) return kOk;

  const float p = time.progress;
  Placement placement;
  placement.source = image->pixels;
  placement.width = image->width;
  placement.height = image->height;
  // Positions are fractions of the layer, so the same curve suits any layer size: 0.5 on a layer
  // 512 wide puts the centre at 256.
  placement.centreX = static_cast<float>(layer.width) * EvaluateCurve(positionX, p);
  placement.centreY = static_cast<float>(layer.height) * EvaluateCurve(positionY, p);
  placement.scaleX = useScale ? EvaluateCurve(scaleX, p) : 1.0f;
  placement.scaleY = useScale ? EvaluateCurve(scaleY, p) : 1.0f;
  // The centre and the corner are both filled in, whichever operation was chosen; stretches read
  // the first and unscaled blits the second.
  placement.left = CentredCorner(placement.centreX, placement.width);
  placement.top = CentredCorner(placement.centreY, placement.height);
  // A curve value of 0.5 gives 127.5, truncated to 127; values outside 0..1 end at 0 or 255.
  placement.factor =
      static_cast<uint32_t>(float_convert::TruncClamped(EvaluateCurve(blendingCurve, p) * 255.0f, 0, 255));
  place(layer, placement);
  return kOk;
}
