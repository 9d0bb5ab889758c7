/*
 * Finds what a script would load without complaint but never show, such as covered parts, layers
 * that draw nothing and blurs with no effect, by reading parameter values and initialising no
 * effect. LintScript turns away bytes of the wrong shape, opens the rest in an engine and hands
 * its demo to LintParts. That walks the timeline once to learn which spans ever become current,
 * then goes down through parts, layers and effects, each check adding sentences to one list. The
 * synchro checks look names up in the class registry, so they run only after the script has been
 * opened. Findings end as warnings; only loading and shape troubles can make LintScript return
 * false.
 */
#include "demo_tools/pld_lint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/error_log.h"
#include "core/gcc_false_positives.h"
#include "demo/class_registry.h"
#include "demo/demo.h"
#include "demo/effect.h"
#include "demo/layer.h"
#include "demo/part.h"
#include "demo/synchro.h"
#include "demo/transition.h"
#include "demo/script_shape.h"
#include "engine/engine.h"
#include "maths/float_controller.h"
#include "script/pld_text.h"

namespace pld {

namespace {

// --- visibility over the timeline -------------------------------------------------

std::string Seconds(float s) {
  char buf[32];
  // %g keeps at most six significant digits, so the longest float with its sign, exponent and unit
  // fits well within 32 bytes; 2.50 comes out as "2.5 s".
  std::snprintf(buf, sizeof buf, "%g s", static_cast<double>(s));
  return buf;
}

TK_BEGIN_GCC_STRING_INSERT_RESTRICT
std::string Quoted(const char* name) { return name && *name ? "\"" + std::string(name) + "\"" : "(unnamed)"; }
TK_END_GCC_STRING_INSERT_RESTRICT

std::string Spanned(const std::string& what, const CPartTime& t) {
  return what + " (" + Seconds(t.start) + " to " + Seconds(t.end) + ")";
}

// The first span in list order wins, not the one that starts last, and a span holds its start but
// not its end. With spans 0 to 10 and 5 to 15, time 7 gives 0 and time 10 gives 1. Returns -1 when
// no span holds t.
int FirstContaining(const std::vector<const CPartTime*>& list, float t) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->start <= t && t < list[i]->end) return static_cast<int>(i);
  return -1;
}

// The spans are borrowed from the demo, which must outlive this. Their order is the demo's own, so
// an index here is also the index of the part or transition.
struct Lanes {
  std::vector<const CPartTime*> visual1, visual2, transitions;
};

// Per record: current somewhere, and shown somewhere (the player's choice of
// the first current record of each list, and of what it draws).
struct Seen {
  // shown2 is narrower than current2, and usedT narrower than currentT; LintParts words its
  // message by which of the two fails. For visual1 being current is enough.
  std::vector<bool> current1, current2, currentT, shown2, usedT;
};

// Tries one instant in every stretch between neighbouring starts and ends. With visual1 from 0 to
// 10 and visual2 from 5 to 15 the edges are 0, 5, 10, 15 and the instants 2.5, 7.5, 12.5: without
// a transition, visual2 is current at 7.5 but shown only at 12.5.
Seen Walk(const Lanes& lanes) {
  // The sizes are given in the order the fields of Seen are declared, so reordering those fields
  // means reordering these.
  Seen seen{std::vector<bool>(lanes.visual1.size()), std::vector<bool>(lanes.visual2.size()),
            std::vector<bool>(lanes.transitions.size()), std::vector<bool>(lanes.visual2.size()),
            std::vector<bool>(lanes.transitions.size())};
  std::vector<float> edges;
  for (const auto* list : {&lanes.visual1, &lanes.visual2, &lanes.transitions})
    for (const CPartTime* t : *list) edges.insert(edges.end(), {t->start, t->end});
  std::sort(edges.begin(), edges.end());
  // Between two neighbouring edges nothing changes: the middle speaks for all.
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    // Spans that share a start or an end leave equal edges, with no stretch between them to test.
    if (!(edges[i] < edges[i + 1])) continue;
    const float middle = edges[i] + (edges[i + 1] - edges[i]) * 0.5f;
    const int v1 = FirstContaining(lanes.visual1, middle);
    const int v2 = FirstContaining(lanes.visual2, middle);
    const int tr = FirstContaining(lanes.transitions, middle);
    if (v1 >= 0) seen.current1[v1] = true;
    if (v2 >= 0) seen.current2[v2] = true;
    if (tr >= 0) seen.currentT[tr] = true;
    // A current visual1 part hides visual2 unless a transition is running.
    if (v2 >= 0 && (v1 < 0 || tr >= 0)) seen.shown2[v2] = true;
    if (tr >= 0 && v1 >= 0 && v2 >= 0) seen.usedT[tr] = true;
  }
  return seen;
}

// --- layers and effects --------------------------------------------------------------

constexpr int kLayerWidth = 512;
constexpr int kLayerHeight = 256;
constexpr int kCurveSamples = 64;
constexpr float kByteScale = 255.0f;

// The largest value of a curve over the part's progress, sampled.
float CurveMaximum(const CFloatController& curve) {
  // Starting from a real reading rather than 0 lets a curve that stays negative report a negative
  // maximum. The loop adds 1/64 up to 64/64, so both ends are read.
  float most = curve.Evaluate(0.0f);
  for (int i = 1; i <= kCurveSamples; ++i)
    most = std::max(most, curve.Evaluate(static_cast<float>(i) / static_cast<float>(kCurveSamples)));
  return most;
}

// Names only the kinds that depend on an amount or a curve. The rest give an empty string, never
// null, because LintLayer looks at the first character without a test.
const char* BlendName(int32_t kind) {
  switch (kind) {
    case kBlendMixAmount:
      return "mix-amount";
    case kBlendAddAmount:
      return "add-amount";
    case kBlendAddCurve:
      return "add-curve";
    case kBlendSubCurve:
      return "sub-curve";
    case kBlendMixCurve:
      return "mix-curve";
    case kBlendAddCurveSkip:
      return "add-curve-skip";
    default:
      return "";
  }
}

// Relies on the kinds from kBlendAdd to kBlendAddCurveSkip being numbered without gaps; kBlendNone
// is tested apart from that range.
bool KnownBlend(int32_t kind) { return kind == kBlendNone || (kind >= kBlendAdd && kind <= kBlendAddCurveSkip); }

// Reports at most one reason per layer. Unknown kinds are sorted out first, so the last branch
// sees only the curve kinds although it has no upper bound of its own.
void LintLayer(const CLayer& layer, const std::string& name, std::vector<std::string>* out) {
  const int32_t kind = layer.blendKind;
  const std::string kindText =
      "blend kind " + std::to_string(kind) + (*BlendName(kind) ? std::string(" (") + BlendName(kind) + ")" : "");
  if (!KnownBlend(kind)) {
    out->push_back(name + ": " + kindText + " draws nothing: the layer never shows");
  } else if ((kind == kBlendMixAmount || kind == kBlendAddAmount) && layer.amount == 0) {
    out->push_back(name + ": " + kindText + " with amount 0: the layer never shows");
  } else if (kind >= kBlendAddCurve) {
    // The key count is tested before the curve is evaluated. A peak of 0.003 makes 0.765 of a
    // 1/255 step and is reported; 0.004 makes 1.02 and passes.
    if (!layer.curve || layer.curve->KeyCount() == 0)
      out->push_back(name + ": " + kindText + " without a curve: the layer never shows");
    else if (CurveMaximum(*layer.curve) * kByteScale < 1.0f)
      out->push_back(name + ": " + kindText + ": the curve never reaches 1/255: the layer never shows");
  }
}

// Parameters may have no name, hence the null test before the comparison. Callers pass a result of
// -1 straight on to GetParam and then test for null, so GetParam has to accept it.
int ParamIndex(CEffect& effect, const char* name) {
  for (int i = 0; i < effect.ParamCount(); ++i) {
    const char* n = effect.ParamName(i);
    if (n && std::strcmp(n, name) == 0) return i;
  }
  return -1;
}

// Null stands for a missing parameter as well as one of another kind, and callers then skip their
// check. The cast rests on both accepted kinds being held as CIntValue.
const CIntValue* IntParam(CEffect& effect, const char* name) {
  const int i = ParamIndex(effect, name);
  const CParamValue* v = effect.GetParam(i);
  return v && (v->kind == kParamPosition || v->kind == kParamInt) ? static_cast<const CIntValue*>(v) : nullptr;
}

// Having a link is not enough: its name must match a registered synchro. A link to an unknown name
// counts as none, so LintBlur still checks such an effect.
bool Linked(const CEffect& effect) {
  const CSynchroLink* link = effect.GetSynchroLink(0);
  if (!link) return false;
  for (const auto& synchro : CClassRegistry::Instance()->Synchros())
    if (synchro->name == link->name) return true;
  return false;
}

// A parameter that holds a pair of curves is reported as soon as either of them has no keys, and
// only once if both are empty.
void LintCurves(CEffect& effect, const std::string& name, std::vector<std::string>* out) {
  for (int i = 0; i < effect.ParamCount(); ++i) {
    const CParamValue* v = effect.GetParam(i);
    if (!v) continue;
    bool empty = false;
    if (v->kind == kParamCurve) empty = static_cast<const CCurveValue*>(v)->curve->KeyCount() == 0;
    if (v->kind == kParamCurve2) {
      const auto* pair = static_cast<const CCurve2Value*>(v);
      empty = pair->first->KeyCount() == 0 || pair->second->KeyCount() == 0;
    }
    if (empty)
      out->push_back(name + ": parameter " + std::to_string(i) + " " + Quoted(effect.ParamName(i)) +
                     " is an empty curve: it reads 0 throughout");
  }
}

void LintImageBlit(CEffect& effect, const std::string& name, std::vector<std::string>* out) {
  const CIntValue* mode = IntParam(effect, "Blending Mode");
  const int bilinearIndex = ParamIndex(effect, "Bilinear Filtering");
  const CParamValue* b = effect.GetParam(bilinearIndex);
  // A missing or differently typed filter parameter counts as off, which leaves the wider range of
  // modes. Mode 5 passes without the filter and is reported with it.
  const bool bilinear = b && b->kind == kParamBool && static_cast<const CBoolValue*>(b)->value != 0;
  if (!mode) return;
  constexpr int kLastMode = 6, kLastBilinearMode = 4;
  const int last = bilinear ? kLastBilinearMode : kLastMode;
  if (mode->value < 0 || mode->value > last)
    out->push_back(name + ": \"Blending Mode\" " + std::to_string(mode->value) + " draws nothing" +
                   (bilinear ? " with \"Bilinear Filtering\" (modes 0 to 4 do)" : " (modes 0 to 6 do)"));
}

void LintGrid(CEffect& effect, const std::string& name, std::vector<std::string>* out) {
  const CIntValue* precision = IntParam(effect, "Precision");
  if (!precision) return;
  const int p = precision->value;
  if (p <= 0 || p > kLayerHeight) {
    out->push_back(name + ": \"Precision\" " + std::to_string(p) + " makes no cells (1 to " +
                   std::to_string(kLayerHeight) + "): nothing is drawn");
    return;
  }
  // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32. For
  // 48 the message gives 512 % 48 = 32 columns and 256 % 48 = 16 rows. The range test above has to
  // come first, as the remainders need a positive divisor.
  if ((p & (p - 1)) != 0) {
    const int columnsLeft = kLayerWidth % p, rowsLeft = kLayerHeight % p;
    out->push_back(name + ": \"Precision\" " + std::to_string(p) +
                   " is not a power of two: the cells overshoot their neighbours and leave seams" +
                   (columnsLeft || rowsLeft ? ", and " + std::to_string(columnsLeft) + " columns and " +
                                                  std::to_string(rowsLeft) + " rows of pixels are not drawn"
                                            : std::string()));
  }
}

// A blur of radius r covers 2r + 1 pixels, which must fit the window. For 256 the largest radius
// is (256 - 1) / 2 = 127, covering 255 pixels; 128 would need 257.
struct BlurRule {
  const char* className;
  int window;  // the layer size the window must fit
};
constexpr BlurRule kIntegerBlurs[] = {
    {"PEBoxBlurEffect", kLayerHeight},
    {"PEBlurHEffect", kLayerWidth},
    {"PEBlurVEffect", kLayerHeight},
    {"PEDepthOfField", kLayerHeight},
};
struct SyncBlurRule {
  const char* className;
  float scale;  // radius per unit of curve (and synchro) value
};
// The scale decides whether a weak curve counts: a peak of 0.005 gives a radius of 1.275 at 255
// but only 0.64 at 128.
constexpr SyncBlurRule kSyncBlurs[] = {{"PEBlurSyncHEffect", 255.0f}, {"PEBlurSyncVEffect", 128.0f}};

// The horizontal pass sums each channel of its 2r + 1 pixels in 16 bits and
// writes 255 once the sum passes 32,767: from this radius on, a bright
// picture turns into hard-edged bands.
constexpr int kFirstSaturatingRadius = 64;
// At radius 63 a white row sums to 127 * 255 = 32,385 and stays below this; at radius 64 it sums
// to 129 * 255 = 32,895 and passes it.
constexpr int kSaturatingSum = 32767;
// The blurs with a horizontal pass, and their largest radius.
struct SaturatingBlur {
  const char* className;
  int largest;
};
// PEBlurVEffect and PEBlurSyncVEffect stand in the tables above but not here, so they get no
// saturation warning.
constexpr SaturatingBlur kSaturatingBlurs[] = {
    {"PEBoxBlurEffect", (kLayerHeight - 1) / 2},
    {"PEBlurHEffect", (kLayerWidth - 1) / 2},
    {"PEDepthOfField", (kLayerHeight - 1) / 2},
    {"PEBlurSyncHEffect", 254},
};

// For radius 100 the text speaks of 201 pixels and an average above 32767 / 201 = 163.
std::string SaturationWarning(const std::string& name, int radius) {
  return name + ": \"Blur\" reaches a radius of " + std::to_string(radius) +
         ", where a bright picture saturates into hard-edged bands (a channel whose " + std::to_string(2 * radius + 1) +
         " pixels average above " + std::to_string(kSaturatingSum / (2 * radius + 1)) + " turns 255); radii up to " +
         std::to_string(kFirstSaturatingRadius - 1) + " never saturate";
}

// The largest value the synchro linked to input 0 takes: the top of its event
// curve, unbounded (the largest radius) when its events add up.
constexpr float kNeverAddsUp = 1.0e-6f;  // an event's end value below this adds nothing to speak of
// Large enough to exceed every radius limit, yet still finite after the multiplication by 255;
// LintSaturation cuts it down to the class's largest radius.
constexpr float kUnbounded = 1.0e9f;
float LinkedSynchroMaximum(const CEffect& effect) {
  const CSynchroLink* link = effect.GetSynchroLink(0);
  if (!link) return 0.0f;
  float most = 0.0f;
  for (const auto& synchro : CClassRegistry::Instance()->Synchros()) {
    if (synchro->name != link->name || !synchro->curve || synchro->curve->KeyCount() == 0) continue;
    const CFloatController& curve = *synchro->curve;
    const float first = curve.GetKey(0)->time;
    const float last = curve.GetKey(curve.KeyCount() - 1)->time;
    // A curve that ends above zero leaves something behind after each event, so repeated events
    // can pile up. A single key is left to the sampling below, where first and last are the same
    // time.
    if (curve.KeyCount() > 1 && curve.Evaluate(last) > kNeverAddsUp) return kUnbounded;
    for (int i = 0; i <= kCurveSamples; ++i)
      most = std::max(
          most, curve.Evaluate(first + (last - first) * static_cast<float>(i) / static_cast<float>(kCurveSamples)));
  }
  // Stays 0 without a link, a matching synchro or any keys, and also when the curve never rises
  // above 0. If several synchros share the name, the highest counts.
  return most;
}

// "Blur" may be an integer, taken as the radius itself, or a curve, whose peak is scaled and
// raised by the linked synchro's peak. A curve without keys is skipped here, as LintCurves reports
// it.
void LintSaturation(CEffect& effect, const std::string& className, const std::string& name,
                    std::vector<std::string>* out) {
  for (const SaturatingBlur& rule : kSaturatingBlurs) {
    if (className != rule.className) continue;
    int radius = 0;
    if (const CIntValue* value = IntParam(effect, "Blur")) {
      radius = value->value;
    } else {
      const CParamValue* v = effect.GetParam(ParamIndex(effect, "Blur"));
      if (!v || v->kind != kParamCurve || static_cast<const CCurveValue*>(v)->curve->KeyCount() == 0) continue;
      // The two peaks are added even if they fall at different moments, so this is an upper
      // estimate. Peaks of 0.2 and 0.1 give 51 + 25.5, a radius of 76, which is reported; 51 alone
      // is not.
      const float most =
          CurveMaximum(*static_cast<const CCurveValue*>(v)->curve) * 255.0f + LinkedSynchroMaximum(effect) * 255.0f;
      // The limit is applied before the conversion, since a float as large as kUnbounded * 255
      // does not fit an int.
      radius = most >= static_cast<float>(rule.largest) ? rule.largest : static_cast<int>(most);
    }
    // An integer radius above the largest does nothing at all and LintBlur says so; a second
    // message about saturation would contradict it.
    if (radius >= kFirstSaturatingRadius && radius <= rule.largest) out->push_back(SaturationWarning(name, radius));
  }
}

void LintBlur(CEffect& effect, const std::string& className, const std::string& name, std::vector<std::string>* out) {
  for (const BlurRule& rule : kIntegerBlurs) {
    if (className != rule.className) continue;
    const CIntValue* radius = IntParam(effect, "Blur");
    const int largest = (rule.window - 1) / 2;
    if (radius && (radius->value < 1 || radius->value > largest))
      out->push_back(name + ": \"Blur\" " + std::to_string(radius->value) + " does nothing (radii 1 to " +
                     std::to_string(largest) + " blur)");
  }
  // An effect with a matching synchro is passed over, because the synchro can lift the radius
  // above what the curve alone reaches.
  for (const SyncBlurRule& rule : kSyncBlurs) {
    if (className != rule.className || Linked(effect)) continue;
    const CParamValue* v = effect.GetParam(ParamIndex(effect, "Blur"));
    if (!v || v->kind != kParamCurve) continue;
    const auto& curve = *static_cast<const CCurveValue*>(v)->curve;
    if (curve.KeyCount() > 0 && CurveMaximum(curve) * rule.scale < 1.0f)
      out->push_back(name +
                     ": the \"Blur\" curve never reaches a radius of 1 and no synchro adds to it: it does "
                     "nothing");
  }
}

void LintEffect(CEffect& effect, const std::string& name, std::vector<std::string>* out) {
  const std::string className = effect.ClassNameText();
  LintCurves(effect, name, out);
  if (className == "ImageBlitEffect") LintImageBlit(effect, name, out);
  // Tests for a prefix: rfind from position 0 can match only at the very start, so every class
  // whose name begins with FXGrid is checked.
  if (className.rfind("FXGrid", 0) == 0) LintGrid(effect, name, out);
  LintBlur(effect, className, name, out);
  LintSaturation(effect, className, name, out);
}

void LintParts(const CDemo& demo, const std::string& prefix, std::vector<std::string>* out) {
  Lanes lanes;
  for (const auto& p : demo.Visual1Parts()) lanes.visual1.push_back(&p->time);
  for (const auto& p : demo.Visual2Parts()) lanes.visual2.push_back(&p->time);
  for (const auto& t : demo.Transitions()) lanes.transitions.push_back(&t->time);
  // The lanes were filled in list order just above, so the flags can be read below with the plain
  // part and transition indices.
  const Seen seen = Walk(lanes);

  const char* listNames[2] = {"visual1", "visual2"};
  for (int l = 0; l < 2; ++l) {
    const auto& parts = l == 0 ? demo.Visual1Parts() : demo.Visual2Parts();
    const std::vector<bool>& current = l == 0 ? seen.current1 : seen.current2;
    for (size_t i = 0; i < parts.size(); ++i) {
      CPart& part = *parts[i];
      const std::string partName =
          prefix +
          Spanned(std::string(listNames[l]) + " part " + std::to_string(i) + " " + Quoted(part.Name()), part.time);
      // An empty or backward span is never current for a reason of its own, so blaming earlier
      // parts would mislead. Its layers and effects are still checked below.
      if (part.time.start < part.time.end) {
        if (!current[i])
          out->push_back(partName + ": earlier " + listNames[l] + " parts cover its whole span: it never shows");
        else if (l == 1 && !seen.shown2[i])
          out->push_back(partName +
                         ": a visual1 part plays throughout and no transition runs over it: it never "
                         "shows");
      }
      for (size_t y = 0; y < part.layers.size(); ++y) {
        CLayer& layer = *part.layers[y];
        const std::string layerName =
            partName + ", layer " + std::to_string(y) + " " + Quoted(layer.hasName ? layer.name.c_str() : nullptr);
        LintLayer(layer, layerName, out);
        for (size_t k = 0; k < layer.effects.size(); ++k) {
          CEffect& effect = *layer.effects[k];
          LintEffect(effect, layerName + ", effect " + std::to_string(k) + " \"" + effect.ClassNameText() + "\"", out);
        }
      }
    }
  }
  const auto& transitions = demo.Transitions();
  for (size_t i = 0; i < transitions.size(); ++i) {
    const CTransition& t = *transitions[i];
    // Skipped for the same reason as empty part spans.
    if (!(t.time.start < t.time.end)) continue;
    const std::string name =
        prefix + Spanned("transition " + std::to_string(i) + " \"" + t.ClassNameText() + "\"", t.time);
    if (!seen.currentT[i])
      out->push_back(name + ": earlier transitions cover its whole span: it never runs");
    else if (!seen.usedT[i])
      out->push_back(name + ": no visual1 and visual2 parts play together under it: it draws nothing");
  }
}

}  // namespace

bool LintScript(const std::string& file, std::vector<std::string>* problems, std::vector<std::string>* warnings) {
  std::vector<uint8_t> bytes;
  // The checks run only if loading succeeded; otherwise the result is false, as it is for a bad
  // shape.
  return LoadScriptBytes(file, &bytes, problems, warnings) && LintScript(file, bytes, problems, warnings);
}

bool LintScript(const std::string& file, const std::vector<uint8_t>& bytes, std::vector<std::string>* problems,
                std::vector<std::string>* warnings) {
  // An empty script counts as a success with a warning, and returns before the shape test, which
  // would otherwise have to judge no bytes.
  if (bytes.empty()) {
    warnings->push_back("warning: " + file + ": the script is empty: the demo shows nothing");
    return true;
  }
  const std::string shape = ScriptShapeProblem(bytes);
  if (!shape.empty()) {
    problems->push_back(file + ": " + shape);
    return false;
  }
  std::vector<std::string> found;
  {
    // A script the reader refuses is reported by the load that follows.
    ErrorLogCapture capture;
    // Declared after the capture, so it is destroyed first and the capture is still in place while
    // it goes. The demo and the borrowed spans live only inside this block; the findings are plain
    // strings and outlast it.
    CEngine engine;
    if (engine.OpenBytes(bytes, file.c_str()) == 0) LintParts(engine.Demo(), file + ": ", &found);
  }
  for (const std::string& f : found) warnings->push_back("warning: " + f);
  // True even when the engine refused the script: the list is then empty, and the caller's own
  // load has to bring up the failure.
  return true;
}

}  // namespace pld
