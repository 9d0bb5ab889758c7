#pragma once

// Pieces shared by the text compiler and the decompiler of the script's text
// form; not part of the tools' interface (see pld_text.h).

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "demo/effect.h"
#include "demo/layer.h"
#include "demo/script_records.h"
#include "demo/transition.h"

namespace pld {

using Json = nlohmann::ordered_json;

namespace detail {

// ---- names ------------------------------------------------------------------

inline constexpr const char* kKindNames[9] = {"position", "integer", "bool",  "float", "color",
                                              "string",   "file",    "curve", "curve2"};

struct BlendName {
  int32_t kind;
  const char* name;
};
inline constexpr BlendName kBlendNames[] = {
    {kBlendNone, "none"},
    {kBlendAdd, "add"},
    {kBlendSub, "sub"},
    {kBlendMix120, "mix"},
    {kBlendMixAmount, "mix-amount"},
    {kBlendAlpha, "alpha"},
    {kBlendAddAmount, "add-amount"},
    {kBlendAddCurve, "add-curve"},
    {kBlendSubCurve, "sub-curve"},
    {kBlendMixCurve, "mix-curve"},
    {kBlendAddCurveSkip, "add-curve-skip"},
};

// The text sections, indexed by the record id they hold (ScriptRecordId).
inline constexpr const char* kSectionNames[5] = {"visual1", "visual2", "transitions", "music", "synchros"};

// ---- numbers ------------------------------------------------------------------

uint32_t FloatBits(float f);

// The shortest decimal that reads back as exactly this float (through a
// double, as the JSON reader does); non-finite values as their bits.
Json FloatToJson(float f);

}  // namespace detail
}  // namespace pld
