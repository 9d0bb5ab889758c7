#include "script/class_docs.h"

#include <cstring>
#include <vector>

#include "core/gcc_false_positives.h"
#include "demo/class_registry.h"
#include "demo/effect.h"
#include "demo/transition.h"
#include "script/pld_text.h"

namespace pld {

const char* const kCurveTimeAxis =
    "the part's progress: 0 at its start, 1 at its end (whatever the part lasts); keys outside 0..1 are "
    "never reached";

namespace {

constexpr int kCurveKind = 7;
constexpr int kCurvePairKind = 8;

// Shared wording of the grid effects.
constexpr const char* kPrecision =
    "edge of the mesh cells; noise moves the cell corners, pixels inside a cell are interpolated";
constexpr const char* kPrecisionRange = "a power of two, 4 to 32 (smaller: finer and slower; other values leave seams)";
constexpr const char* kSeed = "chooses the noise pattern";
constexpr const char* kFrequency =
    "how fast the noise changes (its z moves by 0.2 x frequency per second) and how densely it varies across the "
    "picture";
constexpr const char* kScale = "how far the noise moves the picture";
constexpr const char* kHeight = "fractal noise: the amplitude and the roughness (the fBm exponent) at once";
constexpr const char* kIterations = "fractal noise octaves minus one; a fraction blends in part of the next octave";
constexpr const char* kBilinear = "bilinear sampling of the picture instead of nearest-pixel";
constexpr const char* kTile = "outside the picture, wrap around instead of drawing black";
constexpr const char* kAdditive = "add the layer's previous picture, weighted by \"Additive curve\", under the result";
constexpr const char* kAdditiveCurve =
    "weight of the previous picture under the result (x 255); only with \"Use Additive blending\"; near 1 the "
    "picture smears and brightens from frame to frame";
constexpr const char* kGridImage =
    "picture drawn through the mesh; Targa, JPEG or PNG, 512 x 256 (another size warns on every frame)";
constexpr const char* kFile = "file name";
constexpr const char* kFraction = "fraction (0..1)";

const ClassDoc kClassDocs[] = {
    {"BufferClearEffect", "Fills the layer's picture with one colour, alpha included."},
    {"BufferClearZEffect", "Empties the depth buffer of the layer's device before a 3D scene draws."},
    {"FXGrid",
     "Draws a picture through a swimming 8-pixel mesh, bilinear. The swim has no parameter: every mesh corner moves "
     "by two octaves of fractal noise of its place and of 0.6 x the part's seconds, by up to about the picture's own "
     "size, and where the mesh reaches past the picture's edges it draws black (alpha 0) over the layer: black holes "
     "come and go, on average about a third of the layer (more at times). For a gentle ripple without holes use "
     "FXGridNoise with a small \"Scale\" and \"Tile\" on. Its synchro input is not read."},
    {"FXGridNoiseLayer",
     "Redraws the layer's own picture through a mesh moved by gradient noise. Its synchro input is not read."},
    {"FXGridFractalNoiseLayer",
     "Redraws the layer's own picture through a mesh moved by fractal noise. Its synchro input is not read."},
    {"FXGridNoise", "Draws a picture through a mesh moved by gradient noise. Its synchro input is not read."},
    {"FXGridFractalNoise", "Draws a picture through a mesh moved by fractal noise. Its synchro input is not read."},
    {"ImageEffect", "Copies a picture to the layer's top-left corner."},
    {"ImageLoopEffect", "Scrolls a picture endlessly, tiled, at a fixed speed."},
    {"ImageBlitEffect",
     "Places a picture by an animated centre, optionally scaled and filtered, in one of seven "
     "blending modes."},
    {"PERadialBlurEffect", "Zoom blur: smears the layer outward along rays from a fixed centre."},
    {"PEBoxBlurEffect", "Box blur of the layer, vertical then horizontal (alpha becomes 0)."},
    {"PEBlurHEffect", "Horizontal box blur of the layer (alpha blurred too)."},
    {"PEBlurVEffect", "Vertical box blur of the layer (alpha becomes 0)."},
    {"PEDepthOfField", "Blurs what lies beyond a focus distance, using the depth buffer of the layer's 3D scene."},
    {"PERadialBlurSplineEffect", "Zoom blur with animated weights and centre."},
    {"PEBlurSyncHEffect", "Horizontal blur whose radius follows a curve; the synchro value (x 255) is added to it."},
    {"PEBlurSyncVEffect", "Vertical blur whose radius follows a curve; the synchro value (x 128) is added to it."},
    {"PEFogEffect",
     "Replaces the picture by a rendering of its depth: near pixels kept, middle ones grey, far and "
     "empty ones blue (alpha is not fogged)."},
    {"PEIntensEffect", "Brightens the layer; the synchro value is added to the curve."},
    {"PEDarkEffect", "Darkens the layer; the synchro value is added to the curve."},
    {"PEInvertEffect",
     "Inverts every channel (alpha too) while its synchro value is at least 0.01; without a "
     "synchro it does nothing."},
    {"PEFadeToEffect", "Fades the layer toward a colour; the synchro value is added to the curve."},
    {"TKFPlayerEffect",
     "Plays a TKF scene on the layer's device: the part's elapsed seconds times the scene's frame "
     "rate, looping at its frame count."},
    {"TKFTimeEffect",
     "Plays a TKF scene whose time is the synchro value plus the part's elapsed seconds, times the "
     "scene's frame rate, looping at its frame count."},
    {"TRLinear", "Transition: shows the visual2 picture over visual1 while it runs."},
};

const ParamDoc kParamDocs[] = {
    {"TKFPlayerEffect", "TKF File",
     "the scene file (plain, or a member of data.pac); its textures are found the same "
     "way",
     kFile, "a .tkf file", "-"},
    {"TKFTimeEffect", "TKF File",
     "the scene file (plain, or a member of data.pac); its textures are found the same way", kFile, "a .tkf file", "-"},

    {"BufferClearEffect", "#0", "the fill colour, alpha included (alpha 0 matters to the layer's alpha blend)",
     "colour #AARRGGBB", "any", "#FF000000"},

    {"FXGrid", "Image File", "picture drawn through the mesh; any power-of-two size (others become 256 x 256)", kFile,
     "a Targa, JPEG or PNG file", "-"},

    {"FXGridNoiseLayer", "Precision", kPrecision, "pixels", kPrecisionRange, "8"},
    {"FXGridNoiseLayer", "Seed", kSeed, "-", "any integer", "0"},
    {"FXGridNoiseLayer", "Frequency", kFrequency, "per second", "0 to 10", "[[0, 1]]"},
    {"FXGridNoiseLayer", "Scale", kScale, "fraction of the picture", "0 (still) to 0.5", "[[0, 0.05]]"},
    {"FXGridNoiseLayer", "Bilinear", kBilinear, "flag", "true or false", "true"},
    {"FXGridNoiseLayer", "Tile", kTile, "flag", "true or false", "true"},
    {"FXGridNoiseLayer", "Use Additive blending", kAdditive, "flag", "true or false", "false"},
    {"FXGridNoiseLayer", "Additive curve", kAdditiveCurve, kFraction, "0 to 1", "[[0, 0]]"},

    {"FXGridFractalNoiseLayer", "Precision", kPrecision, "pixels", kPrecisionRange, "8"},
    {"FXGridFractalNoiseLayer", "Seed", kSeed, "-", "any integer", "0"},
    {"FXGridFractalNoiseLayer", "Frequency", kFrequency, "per second", "0 to 10", "[[0, 1]]"},
    {"FXGridFractalNoiseLayer", "Height", kHeight, "fraction of the picture", "0 (still) to 1", "[[0, 0.2]]"},
    {"FXGridFractalNoiseLayer", "Iterations", kIterations, "octaves", "0 to 8", "[[0, 2]]"},
    {"FXGridFractalNoiseLayer", "Bilinear", kBilinear, "flag", "true or false", "true"},
    {"FXGridFractalNoiseLayer", "Tile", kTile, "flag", "true or false", "true"},
    {"FXGridFractalNoiseLayer", "Use Additive blending", kAdditive, "flag", "true or false", "false"},
    {"FXGridFractalNoiseLayer", "Additive curve", kAdditiveCurve, kFraction, "0 to 1", "[[0, 0]]"},

    {"FXGridNoise", "File Name", kGridImage, kFile, "a Targa, JPEG or PNG file", "-"},
    {"FXGridNoise", "Precision", kPrecision, "pixels", kPrecisionRange, "8"},
    {"FXGridNoise", "Seed", kSeed, "-", "any integer", "0"},
    {"FXGridNoise", "Frequency", kFrequency, "per second", "0 to 10", "[[0, 1]]"},
    {"FXGridNoise", "Scale", kScale, "fraction of the picture", "0 (still) to 0.5", "[[0, 0.05]]"},
    {"FXGridNoise", "Bilinear", kBilinear, "flag", "true or false", "true"},
    {"FXGridNoise", "Tile", kTile, "flag", "true or false", "true"},
    {"FXGridNoise", "Use Additive blending", kAdditive, "flag", "true or false", "false"},
    {"FXGridNoise", "Additive curve", kAdditiveCurve, kFraction, "0 to 1", "[[0, 0]]"},

    {"FXGridFractalNoise", "Image File", kGridImage, kFile, "a Targa, JPEG or PNG file", "-"},
    {"FXGridFractalNoise", "Precision", kPrecision, "pixels", kPrecisionRange, "8"},
    {"FXGridFractalNoise", "Seed", kSeed, "-", "any integer", "0"},
    {"FXGridFractalNoise", "Frequency", kFrequency, "per second", "0 to 10", "[[0, 1]]"},
    {"FXGridFractalNoise", "Height", kHeight, "fraction of the picture", "0 (still) to 1", "[[0, 0.2]]"},
    {"FXGridFractalNoise", "Iterations", kIterations, "octaves", "0 to 8", "[[0, 2]]"},
    {"FXGridFractalNoise", "Bilinear", kBilinear, "flag", "true or false", "true"},
    {"FXGridFractalNoise", "Tile", kTile, "flag", "true or false", "true"},
    {"FXGridFractalNoise", "Use Additive blending", kAdditive, "flag", "true or false", "false"},
    {"FXGridFractalNoise", "Additive curve", kAdditiveCurve, kFraction, "0 to 1", "[[0, 0]]"},

    {"ImageEffect", "Image File", "picture copied to the layer's top-left corner", kFile, "a Targa, JPEG or PNG file",
     "-"},

    {"ImageLoopEffect", "Image File", "picture scrolled and tiled; at least the layer's size, or gaps show", kFile,
     "a Targa, JPEG or PNG file", "-"},
    {"ImageLoopEffect", "Speed X",
     "scroll speed to the right (negative: to the left); the offset follows the demo "
     "time, not the part's",
     "pixels per second", "any; about one picture width per second at most", "0"},
    {"ImageLoopEffect", "Speed Y", "scroll speed downward (negative: upward); the offset follows the demo time",
     "pixels per second", "any; about one picture height per second at most", "0"},

    {"ImageBlitEffect", "Image File",
     "picture to place; loaded as a texture, so a size that is not a power of two "
     "becomes 256 x 256",
     kFile, "a Targa, JPEG or PNG file", "-"},
    {"ImageBlitEffect", "Position", "where the picture's centre goes: x and y curves",
     "fractions of the layer's "
     "width and height",
     "0 to 1 on screen", "[[[0, 0.5]], [[0, 0.5]]]"},
    {"ImageBlitEffect", "Use Scale", "scale the picture by \"Scale\" (modes 0 to 6)", "flag", "true or false", "false"},
    {"ImageBlitEffect", "Scale", "horizontal and vertical scale curves; 1 is the picture's own size", "factor",
     "above 0; about 0.1 to 4", "[[[0, 1]], [[0, 1]]]"},
    {"ImageBlitEffect", "Bilinear Filtering",
     "bilinear stretching (always scaled, whatever \"Use Scale\" says); modes 5 and 6 then draw nothing", "flag",
     "true or false", "false"},
    {"ImageBlitEffect", "Blending Mode",
     "0 copy, 1 add, 2 subtract, 3 mix by the curve, 4 add weighted by the curve, 5 subtract weighted by the curve, "
     "6 alpha blend; other values draw nothing",
     "mode number", "0 to 6 (0 to 4 with bilinear filtering)", "0"},
    {"ImageBlitEffect", "Blending Curve",
     "strength of modes 3, 4 and 5 (x 255, limited to 0..255); unscaled, 1 draws the picture fully; scaled, 1 leaves "
     "the layer nearly as it was",
     kFraction, "0 to 1", "[[0, 1]]"},

    {"PERadialBlurEffect", "Blur",
     "weight of the trail (the neighbour nearer the centre); Blur + Intensity = 256 "
     "keeps the brightness",
     "1/256", "0 to 255", "128"},
    {"PERadialBlurEffect", "Intensity", "weight of the pixel itself", "1/256", "0 to 255", "128"},
    {"PERadialBlurEffect", "PositionX", "column of the blur's centre", "pixels", "0 to 511 on a 512-wide layer", "256"},
    {"PERadialBlurEffect", "PositionY", "row of the blur's centre", "pixels", "0 to 255 on a 256-high layer", "128"},

    {"PEBoxBlurEffect", "Blur",
     "blur radius (window 2r + 1); the edges fade toward half brightness. Its horizontal pass sums each channel of "
     "its 2r + 1 pixels in 16 bits and writes 255 once the sum passes 32,767: from radius 64 on, areas averaging "
     "above 32,767 / (2r + 1) turn into hard-edged bands (at 64 near-white ones, at 127 those above mid grey)",
     "pixels",
     "1 to 63 blur evenly; 64 to 127 blur too, but bright pictures saturate (below); 0 and larger radii do nothing",
     "2"},
    {"PEBlurHEffect", "Blur",
     "horizontal blur radius (window 2r + 1). Each channel of the 2r + 1 pixels is summed in 16 bits and written "
     "as 255 once the sum passes 32,767: from radius 64 on, areas averaging above 32,767 / (2r + 1) turn into "
     "hard-edged bands (at 64 near-white ones, at 127 those above mid grey, at 255 those above a quarter)",
     "pixels",
     "1 to 63 blur evenly; 64 to 255 blur too, but bright pictures saturate (below); 0 and larger radii do nothing",
     "2"},
    {"PEBlurVEffect", "Blur", "vertical blur radius (window 2r + 1)", "pixels",
     "1 to 127 (0, and larger radii, do nothing)", "2"},

    {"PEDepthOfField", "Distance", "focus distance: nearer pixels stay sharp, farther ones mix in the blurred copy",
     "scene depth units", "above 0", "100"},
    {"PEDepthOfField", "Blur", "radius of the blurred copy (a box blur, which saturates as PEBoxBlurEffect's does)",
     "pixels", "1 to 63 blur evenly; 64 to 127 saturate bright pictures; 0 and larger radii do nothing", "3"},
    {"PEDepthOfField", "TestMode",
     "true draws the depth of field; false shows the focus factor as grey instead of the picture", "flag",
     "true or false", "true"},

    {"PERadialBlurSplineEffect", "Blur", "weight of the trail (x 255); Blur + Intensity near 1 keeps the brightness",
     kFraction, "0 to 1", "[[0, 0.5]]"},
    {"PERadialBlurSplineEffect", "Intensity", "weight of the pixel itself (x 255)", kFraction, "0 to 1", "[[0, 0.5]]"},
    {"PERadialBlurSplineEffect", "Position", "the blur's centre: x and y curves",
     "fractions of the layer's width and height", "0 to 1", "[[[0, 0.5]], [[0, 0.5]]]"},

    {"PEBlurSyncHEffect", "Blur",
     "horizontal radius as a fraction of 255 pixels (plus the synchro value, limited to "
     "254); once the two reach 64 / 255 (about 0.25) a bright picture saturates into hard-edged bands, as "
     "PEBlurHEffect's radii from 64 do",
     kFraction, "0.004 to 0.25 blur evenly; above, bright pictures saturate; below 1/255 nothing", "[[0, 0.02]]"},
    {"PEBlurSyncVEffect", "Blur",
     "vertical radius as a fraction of 128 pixels (plus the synchro value, limited to "
     "127)",
     kFraction, "0.008 to 1 (below 1/128 nothing)", "[[0, 0.02]]"},

    {"PEFogEffect", "Color", "read but not drawn: the fog is grey and blue whatever it says", "colour #AARRGGBB", "any",
     "#FF000000"},
    {"PEFogEffect", "NearDistance",
     "near limit as 1 - 1/z: pixels nearer than 1 / (1 - value) keep their colour; 1 or more acts as 0.9",
     "1 - 1/depth", "0 to 0.9", "[[0, 0.5]]"},
    {"PEFogEffect", "FarDistance",
     "far limit as 1 - 1/z: pixels beyond 1 / (1 - value), and where nothing was drawn, turn blue; between the "
     "limits grey; 1 or more acts as 0.9",
     "1 - 1/depth", "0 to 0.9, at least NearDistance", "[[0, 0.9]]"},

    {"PEIntensEffect", "Intensity spline",
     "brightening level (x 255, plus the synchro value, limited to 0..254); 0 "
     "leaves the picture one level darker",
     kFraction, "0 to 1", "[[0, 0]]"},
    {"PEDarkEffect", "Darkness spline",
     "brightness kept (x 255, plus the synchro value, limited to 0..254): 1 leaves "
     "the picture nearly unchanged, 0 makes it black",
     kFraction, "0 to 1", "[[0, 1]]"},
    {"PEFadeToEffect", "Color", "the colour faded toward, alpha included", "colour #AARRGGBB", "any", "#FF000000"},
    {"PEFadeToEffect", "Fade spline",
     "how much of the picture stays (x 255, plus the synchro value): 1 the picture, "
     "0 the colour",
     kFraction, "0 to 1", "[[0, 1]]"},

    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

std::string Escaped(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (*c == '|') out += '\\';
    out.push_back(*c);
  }
  return out;
}

// Name, kind and synchro count of every parameter of a registered class.
struct ParamInfo {
  const char* name;
  int kind;
};

bool Describe(ClassDesc* desc, std::vector<ParamInfo>* params, int* synchros) {
  *synchros = 0;
  if (desc->ClassKind() == kEffectClass) {
    EffectPtr effect(static_cast<CEffect*>(desc->Create()));
    if (!effect) return false;
    *synchros = effect->SynchroCount();
    for (int i = 0; i < effect->ParamCount(); ++i) params->push_back({effect->ParamName(i), effect->ParamKind(i)});
    return true;
  }
  TransitionPtr transition(static_cast<CTransition*>(desc->Create()));
  if (!transition) return false;
  for (int i = 0; i < transition->ParamCount(); ++i)
    params->push_back({transition->ParamName(i), transition->ParamKind(i)});
  return true;
}

}  // namespace

TK_BEGIN_GCC_STRING_INSERT_RESTRICT
std::string ParamKey(const char* name, int index) { return name ? std::string(name) : "#" + std::to_string(index); }
TK_END_GCC_STRING_INSERT_RESTRICT

const ParamDoc* FindParamDoc(const std::string& className, const std::string& key) {
  for (const ParamDoc* d = kParamDocs; d->className; ++d)
    if (className == d->className && key == d->param) return d;
  return nullptr;
}

const ClassDoc* FindClassDoc(const std::string& className) {
  for (const ClassDoc& d : kClassDocs)
    if (className == d.className) return &d;
  return nullptr;
}

const ParamDoc* AllParamDocs() { return kParamDocs; }

std::string ParamDocText(const std::string& className, const char* name, int index, int kind) {
  const ParamDoc* doc = FindParamDoc(className, ParamKey(name, index));
  if (!doc) return "        (not documented)\n";
  std::string text = std::string("        meaning: ") + doc->meaning + "\n        unit: " + doc->unit +
                     "\n        range: " + doc->range + "\n        default: " + doc->defaultValue + "\n";
  if (kind == kCurveKind || kind == kCurvePairKind) text += std::string("        curve time: ") + kCurveTimeAxis + "\n";
  return text;
}

std::string ClassesMarkdown() {
  EnsureClasses();
  std::string out =
      "# Built-in classes and their parameters\n\n"
      "Generated by `pldtool classes --markdown` (build target `class_docs`); do not edit by hand.\n\n"
      "Every parameter is stored in the script; *default* is a neutral value to start from, and the one the compiler "
      "writes (with a note) for a parameter the text leaves out (`-`: a file, which must be named). The time axis of "
      "every "
      "curve is ";
  out += std::string(kCurveTimeAxis) + ".\n";
  CClassList* list = CClassList::Instance();
  for (int c = 0; c < list->Count(); ++c) {
    ClassDesc* desc = list->Get(c);
    std::vector<ParamInfo> params;
    int synchros = 0;
    if (!Describe(desc, &params, &synchros)) continue;
    const ClassDoc* classDoc = FindClassDoc(desc->ClassName());
    out += std::string("\n## ") + desc->ClassName() + "\n\n" +
           (desc->ClassKind() == kEffectClass ? "Effect" : "Transition") + ", \"" + desc->Description() + "\". " +
           (classDoc ? classDoc->summary : "(not documented)") + "\n";
    if (desc->ClassKind() == kEffectClass) out += "Synchro inputs: " + std::to_string(synchros) + ".\n";
    if (params.empty()) {
      out += "\nNo parameters.\n";
      continue;
    }
    out += "\n| # | name | kind | meaning | unit | range | default |\n|---|---|---|---|---|---|---|\n";
    for (size_t i = 0; i < params.size(); ++i) {
      const int index = static_cast<int>(i);
      const ParamDoc* doc = FindParamDoc(desc->ClassName(), ParamKey(params[i].name, index));
      const char* kind = KindName(params[i].kind);
      TK_BEGIN_GCC_STRING_INSERT_RESTRICT
      out += "| " + std::to_string(i) + " | " + (params[i].name ? params[i].name : "(no name)") + " | " +
             (*kind ? kind : "?") + " | " + (doc ? Escaped(doc->meaning) : "(not documented)") + " | " +
             (doc ? Escaped(doc->unit) : "") + " | " + (doc ? Escaped(doc->range) : "") + " | " +
             (doc ? "`" + std::string(doc->defaultValue) + "`" : "") + " |\n";
      TK_END_GCC_STRING_INSERT_RESTRICT
    }
  }
  return out;
}

}  // namespace pld
