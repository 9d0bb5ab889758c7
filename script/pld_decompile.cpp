// Decompiling: a script read by the engine's own readers, written as text.

#include "script/pld_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/error_log.h"
#include "core/stream.h"
#include "demo/class_registry.h"
#include "demo/effect.h"
#include "demo/layer.h"
#include "demo/music_part.h"
#include "demo/param_value.h"
#include "demo/part.h"
#include "demo/part_time.h"
#include "demo/synchro.h"
#include "demo/transition.h"
#include "maths/float_controller.h"
#include "script/pld_text_internal.h"
#include "script/synchro_tempo.h"

namespace pld {

using namespace detail;

namespace {

// ---- strings -------------------------------------------------------------------

// Well-formed UTF-8 as the JSON writer takes it: no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool ValidUtf8(const std::string& s) {
  // Each pass takes one whole character: the lead byte fixes how many bytes follow and the range
  // of the first of them, then i moves past all of them.
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Continuation bytes follow; the first of them has its own narrower range.
    size_t more = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;   // overlong below U+10000
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // The lead byte and its followers need more + 1 bytes. A string ending in E2 82 has 2 bytes
    // left with more = 2, so it is refused before s[i + k] could read past the end.
    if (s.size() - i <= more) return false;
    for (size_t k = 1; k <= more; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[i + k]);
      // The narrowed range holds for the first follower only. E0 80 80 fails because 80 is below
      // A0, while ED 9F BF passes.
      if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return false;
    }
    i += more + 1;
  }
  return true;
}

// Two lowercase digits per byte, high half first: the byte 0xE9 becomes "e9".
std::string ToHex(const uint8_t* bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Strings that are not UTF-8 (old file names) keep their bytes.
Json StringToJson(const std::string& s) {
  // The check has to come first, because dump() throws on a string that is not UTF-8. A lone byte
  // E9 becomes {"bytes": "e9"}.
  if (ValidUtf8(s)) return Json(s);
  Json j = Json::object();
  j["bytes"] = ToHex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  return j;
}

// Leading zeros are kept so that there are always eight digits: 0x00FF8000 gives "#00FF8000".
std::string ColorText(uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%08" PRIX32, c);
  return buf;
}

// ---- pretty printing ----------------------------------------------------------

std::string Compact(const Json& j) {
  // Puts a whole value on one line with a space after each comma and colon, which dump() alone
  // would not do. Keys and plain values still go through dump() for their quotes and escapes.
  if (j.is_array()) {
    std::string s = "[";
    for (size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + Compact(j[i]);
    return s + "]";
  }
  if (j.is_object()) {
    std::string s = "{";
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      s += (first ? "" : ", ") + Json(it.key()).dump() + ": " + Compact(it.value());
      first = false;
    }
    return s + "}";
  }
  return j.dump();
}

// Counts the objects on the deepest path; arrays add nothing. [{"a": [{"b": 1}]}] gives 2.
int ObjectDepth(const Json& j) {
  int inner = 0;
  if (j.is_object() || j.is_array())
    for (const Json& e : j) inner = std::max(inner, ObjectDepth(e));
  return inner + (j.is_object() ? 1 : 0);
}

// Looks through nested arrays, so a track key such as [0, 1, {"tension": 0.5}] counts as holding
// an object.
bool HasContainerObject(const Json& j) {
  if (j.is_object()) return true;
  if (j.is_array())
    for (const Json& e : j)
      if (HasContainerObject(e)) return true;
  return false;
}

// Appends to out. The caller has already written whatever stands before the value on its line, so
// the first line gets no padding; the contents go at indent + 2 and the closing bracket back at
// indent.
void Pretty(const Json& j, int indent, std::string& out) {
  const int kWidth = 100;
  const std::string pad(static_cast<size_t>(indent), ' ');
  const std::string inner(static_cast<size_t>(indent + 2), ' ');
  if (!j.is_array() && !j.is_object()) {
    out += j.dump();
    return;
  }
  const std::string compact = Compact(j);
  // An effect with plain parameters has depth 2 and may stay on one line, while a part holding
  // such effects is deeper and is broken up however short it is.
  const bool small = ObjectDepth(j) <= 2;
  // Empty containers stop here as [] or {}, so the code below can count on at least one element.
  if (j.empty() || (small && static_cast<int>(compact.size()) + indent <= kWidth)) {
    out += compact;
    return;
  }
  if (j.is_array()) {
    // Lists of numbers or of small keys fill lines; others take a line each.
    bool fill = true;
    // One item with an object or more than 30 characters turns off filling for the whole list, so
    // a track with one extended key gets a line per key.
    for (const Json& e : j)
      if (HasContainerObject(e) || Compact(e).size() > 30) fill = false;
    out += "[\n";
    if (fill) {
      std::string line;
      for (size_t i = 0; i < j.size(); ++i) {
        // The comma is joined to the item before measuring, so it counts towards the width.
        std::string item = Compact(j[i]) + (i + 1 < j.size() ? "," : "");
        // The test for an empty line keeps an item that is too wide by itself from writing a blank
        // line before it.
        if (!line.empty() && static_cast<int>(line.size() + 1 + item.size()) + indent + 2 > kWidth) {
          out += inner + line + "\n";
          line.clear();
        }
        line += (line.empty() ? "" : " ") + item;
      }
      if (!line.empty()) out += inner + line + "\n";
    } else {
      for (size_t i = 0; i < j.size(); ++i) {
        out += inner;
        Pretty(j[i], indent + 2, out);
        out += (i + 1 < j.size() ? ",\n" : "\n");
      }
    }
    out += pad + "]";
    return;
  }
  out += "{\n";
  size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    out += inner + Json(it.key()).dump() + ": ";
    Pretty(it.value(), indent + 2, out);
    out += (i + 1 < j.size() ? ",\n" : "\n");
  }
  out += pad + "}";
}

// Parameter curves are written as time and value only; the further key fields are the business of
// TrackToJson.
Json ParamCurveToJson(const CTCBFloatController& curve) {
  Json keys = Json::array();
  for (int i = 0; i < curve.KeyCount(); ++i) {
    const TCBFloatKey* k = curve.Key(i);
    keys.push_back(Json::array({FloatToJson(k->time), FloatToJson(k->value)}));
  }
  return keys;
}

// The kind chooses the expected value class and the cast confirms it. When the two disagree, or
// the kind is unknown, the result is null.
Json ValueToJson(const CParamValue& p) {
  switch (p.kind) {
    case kParamPosition:
    case kParamInt:
      if (auto* v = dynamic_cast<const CIntValue*>(&p)) return Json(v->value);
      break;
    case kParamBool:
      if (auto* v = dynamic_cast<const CBoolValue*>(&p)) {
        // Only 0 and 1 become false and true. Another stored value, such as 2, is written as that
        // number so that it is not flattened to true.
        if (v->value <= 1) return Json(v->value == 1);
        return Json(static_cast<int>(v->value));
      }
      break;
    case kParamFloat:
      if (auto* v = dynamic_cast<const CFloatValue*>(&p)) return FloatToJson(v->value);
      break;
    case kParamColor:
      if (auto* v = dynamic_cast<const CColorValue*>(&p)) return Json(ColorText(v->value));
      break;
    case kParamString:
    case kParamFile:
      if (auto* v = dynamic_cast<const CStringValue*>(&p)) return StringToJson(v->value);
      break;
    case kParamCurve:
      if (auto* v = dynamic_cast<const CCurveValue*>(&p)) return ParamCurveToJson(*v->curve);
      break;
    case kParamCurve2:
      if (auto* v = dynamic_cast<const CCurve2Value*>(&p))
        return Json::array({ParamCurveToJson(*v->first), ParamCurveToJson(*v->second)});
      break;
    default:
      break;
  }
  return Json();
}

// Parameters by name when the list is exactly what the class declares (or a
// prefix of it); the list form otherwise. *needsUnchecked when the compile
// checks would refuse the list as it is.
Json ParamsToJson(CClassInstance& object, bool* needsUnchecked) {
  // The two results are independent. With three declared parameters, a list of two with the right
  // kinds is still written by name but needs the mark; a full list with a nameless parameter takes
  // the list form without the mark.
  const std::vector<std::unique_ptr<CParamValue>>& params = object.parameters;
  const int count = object.ParamCount();
  const int n = static_cast<int>(params.size());
  bool byName = n <= count;
  std::set<std::string> names;
  *needsUnchecked = n != count;
  for (int i = 0; i < n; ++i) {
    const int kind = params[static_cast<size_t>(i)]->kind;
    const int declared = i < count ? object.ParamKind(i) : -1;
    if (kind != declared) {
      byName = false;
      *needsUnchecked = true;
    }
    const char* name = i < count ? object.ParamName(i) : nullptr;
    // A name that occurs twice also forces the list form, since the second value would replace the
    // first under the same key.
    if (!name || !names.insert(name).second) byName = false;
  }
  if (byName) {
    Json obj = Json::object();
    // byName still being true means that each index is below count and has a name, so ParamName
    // cannot be null here.
    for (int i = 0; i < n; ++i) obj[object.ParamName(i)] = ValueToJson(*params[static_cast<size_t>(i)]);
    return obj;
  }
  Json list = Json::array();
  for (int i = 0; i < n; ++i) {
    const CParamValue& p = *params[static_cast<size_t>(i)];
    Json entry = Json::object();
    const char* name = i < count ? object.ParamName(i) : nullptr;
    if (name) entry["name"] = name;
    if (p.kind <= kParamCurve2) {
      entry["kind"] = kKindNames[p.kind];
      entry["value"] = ValueToJson(p);
    } else {
      // A kind the engine does not know keeps only its place in the list.
      entry["kind"] = static_cast<int>(p.kind);
    }
    list.push_back(entry);
  }
  return list;
}

Json EffectToJson(CEffect& e) {
  Json j = Json::object();
  j["class"] = StringToJson(e.ClassNameText());
  bool unchecked = false;
  Json params = ParamsToJson(e, &unchecked);
  // The key is left out only when the class declares no parameters and none are stored. A class
  // that declares some but holds none shows "params": {} together with the mark.
  if (!params.empty() || e.ParamCount() > 0) j["params"] = params;
  if (!e.synchroLinks.empty()) {
    Json links = Json::array();
    for (const auto& link : e.synchroLinks) links.push_back(StringToJson(link->name));
    j["synchros"] = links;
    // Only surplus links need the mark; having fewer links than inputs does not set it.
    if (static_cast<int>(e.synchroLinks.size()) > e.SynchroCount()) unchecked = true;
  }
  if (unchecked) j["unchecked"] = true;
  return j;
}

// A sampled track becomes an object and a key track a bare array, which is how the two are told
// apart in the text. Any other track gives an empty array.
Json TrackToJson(const CFloatController* track) {
  if (auto* sampled = dynamic_cast<const CSampledFloatController*>(track)) {
    Json keys = Json::array();
    for (int i = 0; i < sampled->KeyCount(); ++i) {
      const SampledFloatKey* k = sampled->Key(i);
      keys.push_back(Json::array({FloatToJson(k->time), FloatToJson(k->value)}));
    }
    Json j = Json::object();
    j["sampled"] = keys;
    return j;
  }
  const auto* tcb = dynamic_cast<const CTCBFloatController*>(track);
  Json keys = Json::array();
  if (!tcb) return keys;
  // The same keys without their tangents, to see which stored tangent
  // elements the track does not recompute.
  CTCBFloatController plain;
  // Each copy gets the tangents of a fresh key before it is added, so whatever plain holds
  // afterwards does not come from the stored tangents.
  for (int i = 0; i < tcb->KeyCount(); ++i) {
    TCBFloatKey k = *tcb->Key(i);
    const TCBFloatKey fresh;
    std::memcpy(k.inTangent, fresh.inTangent, sizeof k.inTangent);
    std::memcpy(k.outTangent, fresh.outTangent, sizeof k.outTangent);
    plain.AddKey(k);
  }
  for (int i = 0; i < tcb->KeyCount(); ++i) {
    const TCBFloatKey* k = tcb->Key(i);
    Json key = Json::array({FloatToJson(k->time), FloatToJson(k->value)});
    Json extra = Json::object();
    const std::pair<const char*, float> fields[] = {{"tension", k->tension}, {"continuity", k->continuity},
                                                    {"bias", k->bias},       {"easeIn", k->easeIn},
                                                    {"easeOut", k->easeOut}, {"spin", k->spin}};
    // Comparing bits leaves out only +0. A stored -0 equals 0 as a number but has its sign bit
    // set, so it is written.
    for (const auto& [name, value] : fields)
      if (FloatBits(value) != 0) extra[name] = FloatToJson(value);
    // Keys are matched by index. One beyond the end of plain has no reference and gets its
    // tangents written out.
    const TCBFloatKey* ref = i < plain.KeyCount() ? plain.Key(i) : nullptr;
    // A bytewise comparison lets a NaN match the same NaN and tells -0 from 0. If either tangent
    // differs, both are written with all four elements.
    if (!ref || std::memcmp(ref->inTangent, k->inTangent, sizeof k->inTangent) != 0 ||
        std::memcmp(ref->outTangent, k->outTangent, sizeof k->outTangent) != 0) {
      Json in = Json::array(), out = Json::array();
      for (int c = 0; c < 4; ++c) {
        in.push_back(FloatToJson(k->inTangent[c]));
        out.push_back(FloatToJson(k->outTangent[c]));
      }
      extra["in"] = in;
      extra["out"] = out;
    }
    // An ordinary key stays [t, v]; the third element appears only when there is something to put
    // in it.
    if (!extra.empty()) key.push_back(extra);
    keys.push_back(key);
  }
  return keys;
}

// Adds the times to the object the caller has begun. *unchecked is only ever raised, so a caller
// may pass in a flag that is already set, as MusicToJson does.
Json SpanToJson(Json j, const CPartTime& time, bool* unchecked) {
  j["start"] = FloatToJson(time.start);
  j["end"] = FloatToJson(time.end);
  // Comparisons with NaN are false, so the first test alone would let a NaN time through unmarked.
  // A span whose end equals its start is not marked.
  if (time.end < time.start || std::isnan(time.start) || std::isnan(time.end)) *unchecked = true;
  return j;
}

Json PartToJson(CPart& part) {
  Json j = Json::object();
  bool unchecked = false;
  if (part.hasName) j["name"] = StringToJson(part.name);
  j = SpanToJson(j, part.time, &unchecked);
  Json layers = Json::array();
  for (const auto& layer : part.layers) {
    Json l = Json::object();
    if (layer->hasName) l["name"] = StringToJson(layer->name);
    const BlendName* named = nullptr;
    for (const BlendName& b : kBlendNames)
      if (b.kind == layer->blendKind) named = &b;
    // A blend kind without a name in the table is written as its number, so no value is lost.
    if (named)
      l["blend"] = named->name;
    else
      l["blend"] = layer->blendKind;
    if (layer->amount != 0) l["amount"] = layer->amount;
    if (layer->curve) l["curve"] = TrackToJson(layer->curve.get());
    Json effects = Json::array();
    for (const auto& e : layer->effects) effects.push_back(EffectToJson(*e));
    l["effects"] = effects;
    layers.push_back(l);
  }
  j["layers"] = layers;
  // This flag comes from the part's own span. An effect that needs the mark carries it itself,
  // which keeps the checks on for the rest of the part.
  if (unchecked) j["unchecked"] = true;
  return j;
}

Json TransitionToJson(CTransition& t) {
  Json j = Json::object();
  j["class"] = StringToJson(t.ClassNameText());
  bool unchecked = false;
  j = SpanToJson(j, t.time, &unchecked);
  // A second flag is needed because ParamsToJson assigns its result outright and would wipe out
  // what SpanToJson found.
  bool paramsUnchecked = false;
  Json params = ParamsToJson(t, &paramsUnchecked);
  if (!params.empty() || t.ParamCount() > 0) j["params"] = params;
  if (unchecked || paramsUnchecked) j["unchecked"] = true;
  return j;
}

Json MusicToJson(CMusicPart& music) {
  Json j = Json::object();
  // A music record without a name has no "file" to write, so it needs the mark whatever its span
  // is.
  bool unchecked = !music.hasName;
  if (music.hasName) j["file"] = StringToJson(music.name);
  j = SpanToJson(j, music.time, &unchecked);
  if (unchecked) j["unchecked"] = true;
  return j;
}

Json SynchroToJson(CSynchro& s) {
  Json j = Json::object();
  j["name"] = StringToJson(s.name);
  j["period"] = FloatToJson(s.period);
  if (s.curve) j["curve"] = TrackToJson(s.curve.get());
  // Positions on a steady beat read better as their tempo.
  Tempo tempo;
  // The early return keeps the two forms exclusive: a synchro gets either bpm, from and to, or its
  // list of positions.
  if (TempoOf(s.positions, &tempo)) {
    j["bpm"] = FloatToJson(tempo.bpm);
    j["from"] = FloatToJson(tempo.from);
    j["to"] = FloatToJson(tempo.to);
    return j;
  }
  Json positions = Json::array();
  for (float p : s.positions) positions.push_back(FloatToJson(p));
  j["positions"] = positions;
  return j;
}

}  // namespace

bool Decompile(const std::vector<uint8_t>& script, std::string* text, std::vector<std::string>* problems,
               std::vector<std::string>* warnings) {
  EnsureClasses();
  // Must exist before the first read, so that errors raised while reading can be taken as problems
  // below.
  ErrorLogCapture capture;
  CStream stream;
  stream.SetData(script);
  struct Record {
    int id;
    Json value;
  };
  std::vector<Record> records;
  bool ok = true;
  // Each record is turned into JSON while its object is alive; records keeps only the id and the
  // JSON, in script order.
  while (stream.OpenChunk() == 0) {
    const int id = stream.ChunkId();
    switch (id) {
      case kRecordVisual1Part:
      case kRecordVisual2Part: {
        CPartSoft part;
        if (part.Read(stream) != 0) {
          AddError(0, id == kRecordVisual1Part ? "LibDemo : Cannot read part on visual1 layer"
                                               : "LibDemo : Cannot read part on visual2 layer");
          // The break leaves only the switch. The chunk is still closed, and the test after
          // CloseChunk then ends the loop.
          ok = false;
          break;
        }
        records.push_back({id, PartToJson(part)});
        break;
      }
      case kRecordTransition: {
        TransitionPtr t;
        // A null result counts as a failure even with a zero return, because t is dereferenced
        // below.
        if (CreateTransition(stream, &t) != 0 || !t) {
          AddError(0, "LibDemo : Cannot read transition");
          ok = false;
          break;
        }
        records.push_back({id, TransitionToJson(*t)});
        break;
      }
      case kRecordMusicPart: {
        CMusicPart music;
        music.Read(stream);
        records.push_back({id, MusicToJson(music)});
        break;
      }
      case kRecordSynchro: {
        CSynchro s;
        s.Read(stream);
        records.push_back({id, SynchroToJson(s)});
        break;
      }
      default:
        warnings->push_back("warning: record id " + std::to_string(id) + " at byte " +
                            std::to_string(stream.Tell() - 8) + " is skipped (the player does not read it)");
        break;
    }
    // Runs for read, skipped and failed records alike, so each opened chunk is closed.
    stream.CloseChunk();
    if (!ok) break;
  }
  // Captured messages are handed over on success too, so problems may be filled although the
  // result is true.
  for (std::string& message : capture.TakeMessages()) problems->push_back(std::move(message));
  if (!ok) return false;

  // Sections in the order of first appearance; the array form when a kind
  // comes back after another one.
  std::vector<std::pair<int, Json>> runs;
  for (Record& r : records) {
    // Neighbouring records of one kind share a run. The kinds visual1, visual1, music, visual1
    // give three runs, of two, one and one records.
    if (runs.empty() || runs.back().first != r.id) runs.push_back({r.id, Json::array()});
    runs.back().second.push_back(std::move(r.value));
  }
  std::set<int> seen;
  bool grouped = true;
  // The insert fails for an id seen before, so the second visual1 run in that example clears
  // grouped. An object cannot hold the same section twice, and merging the runs would change the
  // record order.
  for (const auto& run : runs) grouped = seen.insert(run.first).second && grouped;
  Json doc;
  if (grouped) {
    // A script without records has no runs and ends up here, giving an empty object.
    doc = Json::object();
    // Only ids with a case in the switch above reach records, so the index is one of the known
    // record kinds.
    for (auto& [id, list] : runs) doc[kSectionNames[id]] = std::move(list);
  } else {
    doc = Json::array();
    for (auto& [id, list] : runs) {
      Json one = Json::object();
      one[kSectionNames[id]] = std::move(list);
      doc.push_back(std::move(one));
    }
  }
  // Pretty only appends, so old contents must go first. On failure the function has returned
  // before this and the caller's text is untouched.
  text->clear();
  Pretty(doc, 0, *text);
  *text += "\n";
  return true;
}

}  // namespace pld
