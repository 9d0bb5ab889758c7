#include "effects/image_effects.h"

#include <cmath>

#include "core/error_log.h"
#include "core/float_convert.h"
#include "render/render_device.h"
#include "render/texture.h"
#include "surface/surface.h"

namespace {

const ParamInfo kImageParams[] = {{kParamFile, "Image File"}};
const ParamInfo kImageLoopParams[] = {{kParamFile, "Image File"}, {kParamFloat, "Speed X"}, {kParamFloat, "Speed Y"}};
const ParamInfo kImageBlitParams[] = {{kParamFile, "Image File"},         {kParamCurve2, "Position"},
                                      {kParamBool, "Use Scale"},          {kParamCurve2, "Scale"},
                                      {kParamBool, "Bilinear Filtering"}, {kParamInt, "Blending Mode"},
                                      {kParamCurve, "Blending Curve"}};

// trunc(fmod(distance, size)) moved into 0..size - 1; a distance that is
// not finite gives 0.
int WrapOffset(float distance, int size) {
  if (size <= 0 || !std::isfinite(distance)) return 0;
  int offset = static_cast<int>(fmodf(distance, static_cast<float>(size)));
  if (offset < 0) offset += size;
  return offset;
}

}  // namespace

// --- the picture ----------------------------------------------------------------

template <class Picture>
TPictureEffect<Picture>::~TPictureEffect() = default;

template <class Picture>
void TPictureEffect<Picture>::Release() {
  image.reset();
  loaded = 0;
}

template <class Picture>
int TPictureEffect<Picture>::LoadPicture() {
  TPictureEffect::Release();
  const CStringValue* file = FileParam(0);
  if (!file) return kBadParameter;
  image = std::make_unique<Picture>();
  if (image->Load(file->value.c_str()) != 0) {
    image.reset();
    return kResourceNotLoadable;
  }
  loaded = 1;
  return kOk;
}

template class TPictureEffect<TKSurface>;
template class TPictureEffect<CTexture>;

// --- ImageEffect ----------------------------------------------------------------

ImageEffect::ImageEffect() : TPictureEffect(kImageParams, 0) {}

int ImageEffect::Init() { return LoadPicture(); }

int ImageEffect::Render(const CPartTime&) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  if (image) layer->Blit(image->pixels, image->width, image->height, 0, 0);
  return kOk;
}

// --- ImageLoopEffect ------------------------------------------------------------

ImageLoopEffect::ImageLoopEffect() : TPictureEffect(kImageLoopParams, 0) {}

int ImageLoopEffect::Init() {
  const int result = LoadPicture();
  if (result != kOk) return result;
  CFloatValue* x = FloatParam(1);
  CFloatValue* y = FloatParam(2);
  if (!x || !y) return kBadParameter;
  speedX = x->value;
  speedY = y->value;
  return kOk;
}

void ImageLoopEffect::Offsets(float time, int* x, int* y) const {
  *x = image ? WrapOffset(time * speedX, image->width) : 0;
  *y = image ? WrapOffset(time * speedY, image->height) : 0;
}

int ImageLoopEffect::Render(const CPartTime& time) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  if (!image) return kOk;
  const int w = image->width;
  const int h = image->height;
  int x, y;
  Offsets(time.current, &x, &y);
  layer->Blit(image->pixels, w, h, x, y);
  layer->Blit(image->pixels, w, h, x - w, y);
  layer->Blit(image->pixels, w, h, x - w, y - h);
  layer->Blit(image->pixels, w, h, x, y - h);
  return kOk;
}

// --- ImageBlitEffect ------------------------------------------------------------

ImageBlitEffect::ImageBlitEffect() : TPictureEffect(kImageBlitParams, 0) {}

int ImageBlitEffect::Init() {
  const int result = LoadPicture();
  if (result != kOk) return result;
  // Parameters 1..6 in index order; the picture stays for Release.
  CCurve2Value* position = Curve2Param(1);
  if (!position) return kBadParameter;
  CBoolValue* scaleFlag = BoolParam(2);
  if (!scaleFlag) return kBadParameter;
  CCurve2Value* scale = Curve2Param(3);
  if (!scale) return kBadParameter;
  CBoolValue* filter = BoolParam(4);
  if (!filter) return kBadParameter;
  CIntValue* mode = IntParam(5);
  if (!mode) return kBadParameter;
  CTCBFloatController* curve = CurveParam(6);
  if (!curve) return kBadParameter;
  positionX = position->first.get();
  positionY = position->second.get();
  useScale = scaleFlag->value;
  scaleX = scale->first.get();
  scaleY = scale->second.get();
  bilinear = filter->value;
  blendingMode = mode->value;
  blendingCurve = curve;
  return kOk;
}

int ImageBlitEffect::Render(const CPartTime& time) {
  TKSurface* layer = Layer();
  if (!layer) return kFailed;
  if (!image || !blendingCurve) return kOk;
  const float p = time.progress;
  const float centreX = static_cast<float>(layer->width) * EvaluateCurve(positionX, p);
  const float centreY = static_cast<float>(layer->height) * EvaluateCurve(positionY, p);
  float sx = 1.0f, sy = 1.0f;
  if (useScale) {
    sx = EvaluateCurve(scaleX, p);
    sy = EvaluateCurve(scaleY, p);
  }
  const uint32_t f = static_cast<uint32_t>(float_convert::TruncClamped(EvaluateCurve(blendingCurve, p) * 255.0f, 0, 255));
  const uint32_t* src = image->pixels;
  const int w = image->width;
  const int h = image->height;

  if (bilinear) {
    switch (blendingMode) {
      case 0:
        layer->StretchBilinear(src, w, h, centreX, centreY, sx, sy);
        break;
      case 1:
        layer->StretchBilinearAdd(src, w, h, centreX, centreY, sx, sy);
        break;
      case 2:
        layer->StretchBilinearSub(src, w, h, centreX, centreY, sx, sy);
        break;
      case 3:
        layer->StretchBilinearMix(src, w, h, centreX, centreY, sx, sy, f);
        break;
      case 4:
        layer->StretchBilinearAddScaled(src, w, h, centreX, centreY, sx, sy, f);
        break;
      default:
        break;  // no bilinear subtract-scaled or alpha blend
    }
  } else if (useScale) {
    switch (blendingMode) {
      case 0:
        layer->Stretch(src, w, h, centreX, centreY, sx, sy);
        break;
      case 1:
        layer->StretchAdd(src, w, h, centreX, centreY, sx, sy);
        break;
      case 2:
        layer->StretchSub(src, w, h, centreX, centreY, sx, sy);
        break;
      case 3:
        layer->StretchMix(src, w, h, centreX, centreY, sx, sy, f);
        break;
      case 4:
        layer->StretchAddScaled(src, w, h, centreX, centreY, sx, sy, f);
        break;
      case 5:
        layer->StretchSubScaled(src, w, h, centreX, centreY, sx, sy, f);
        break;
      case 6:
        layer->StretchAlpha(src, w, h, centreX, centreY, sx, sy);
        break;
      default:
        break;
    }
  } else {
    // Unscaled, centred on the point.
    const int x = float_convert::TruncSaturated(centreX) - (w >> 1);
    const int y = float_convert::TruncSaturated(centreY) - (h >> 1);
    switch (blendingMode) {
      case 0:
        layer->Blit(src, w, h, x, y);
        break;
      case 1:
        layer->BlitAdd(src, w, h, x, y);
        break;
      case 2:
        layer->BlitSub(src, w, h, x, y);
        break;
      case 3:
        layer->BlitMix(src, w, h, x, y, f);
        break;
      case 4:
        layer->BlitAddScaled(src, w, h, x, y, f);
        break;
      case 5:
        layer->BlitSubScaled(src, w, h, x, y, f);
        break;
      case 6:
        layer->BlitAlpha(src, w, h, x, y);
        break;
      default:
        break;
    }
  }
  return kOk;
}

ClassDesc* ImageEffectDesc() {
  static TEffectClassDesc<ImageEffect> desc("ImageEffect", "Draw a static Image");
  return &desc;
}

ClassDesc* ImageLoopEffectDesc() {
  static TEffectClassDesc<ImageLoopEffect> desc("ImageLoopEffect", "Draw an Image that loop on the screen");
  return &desc;
}

ClassDesc* ImageBlitEffectDesc() {
  static TEffectClassDesc<ImageBlitEffect> desc("ImageBlitEffect", "Options : Position, Scale, Bilinear");
  return &desc;
}
