#pragma once

// The text form of a demo script: JSON with comments, readable and editable,
// that compiles to exactly the binary script the engine reads and decompiles
// from it again. The engine's own readers and Save operations do the binary
// side, so the text can only say what the engine can hold.
//
// Top level: an object of sections, written to the script in the order they
// appear (within a section, in list order):
//
//   {
//     "synchros":    [ { "name": "beat", "period": 0.5,
//                        "curve": [[0, 0], [0.5, 1]], "positions": [1, 1.5, 2] } ],
//     "visual1":     [ PART, ... ],
//     "visual2":     [ PART, ... ],
//     "transitions": [ { "class": "TRLinear", "start": 8, "end": 10 } ],
//     "music":       [ { "file": "music.ogg", "start": 0, "end": 50 } ]
//   }
//
// When records of different kinds interleave in a script, the top level is an
// array of one-section objects instead: [ {"visual1": [...]}, {"music": [...]}, ... ].
//
//   PART   = { "name": "intro", "start": 0, "end": 10, "layers": [ LAYER, ... ] }
//   LAYER  = { "name": "logo", "blend": "mix-curve", "amount": 0,
//              "curve": [[0, 0], [1, 1]], "effects": [ EFFECT, ... ] }
//   EFFECT = { "class": "ImageEffect", "params": { "Image File": "backdrop.jpg" },
//              "synchros": ["beat"] }
//
// Parameters are given by name (an object, in any order, each value read as
// the kind the class declares for that name) or as a list in index order
// whose entries are { "name"?: N, "kind"?: K, "value": V } (the list form
// also reaches parameters without a name, and values of other kinds).
//
// Values by kind: 0 "position" and 1 "integer": integers; 2 "bool": true or
// false; 3 "float": a number; 4 "color": "#AARRGGBB"; 5 "string" and 6 "file":
// strings; 7 "curve": [[time, value], ...]; 8 "curve2": [CURVE, CURVE].
// Kinds above 8 hold nothing and only keep their place: { "kind": 9 }.
// Floats that are not finite are written as their bits: "0x7fc00000".
//
// Layer and synchro curves are key tracks: [[t, v], ...], a key may add an
// object of its other fields: [t, v, {"tension": 0.5, "bias": 0, ...}];
// { "sampled": [[t, v], ...] } is a sampled track.
//
// Blend kinds: "none" 0, "add" 10, "sub" 11, "mix" 12 (fixed 120),
// "mix-amount" 13, "alpha" 14, "add-amount" 15, "add-curve" 16,
// "sub-curve" 17, "mix-curve" 18, "add-curve-skip" 19, or any integer.
//
// Compiling checks what the engine would reject when the demo loads: an
// unknown class, a parameter of the wrong kind, a missing parameter, an
// extra one, an end before its start. An object marked "unchecked": true
// (with everything inside it) is written as given; decompiling marks the
// objects that need it so that every script round-trips.

#include <cstdint>
#include <string>
#include <vector>

namespace pld {

// Registers the built-in classes once for this process.
void EnsureClasses();

// A script as text. false (with the problems) when the bytes are not a script
// the engine reads. Records the player skips are left out with a warning.
bool Decompile(const std::vector<uint8_t>& script, std::string* text, std::vector<std::string>* problems,
               std::vector<std::string>* warnings);

// Text to script bytes. Every problem is reported as "SOURCE:LINE: PATH: what";
// on any problem the result is false and *script is left empty. Warnings
// (a link to a synchro the script does not define, a span that is never
// current) do not stop compiling.
bool Compile(const std::string& text, const std::string& sourceName, std::vector<uint8_t>* script,
             std::vector<std::string>* problems, std::vector<std::string>* warnings);

// A script's bytes as the player takes them from path: the file itself, or
// its text form (first byte '{', '[' or '/' after blanks) compiled. false
// with the problems (the compiler's, or that the file cannot be read); the
// compiler's warnings are added to warnings.
bool LoadScriptBytes(const std::string& path, std::vector<uint8_t>* bytes, std::vector<std::string>* problems,
                     std::vector<std::string>* warnings);

// The text form's first byte after blanks: '{', '[' or '/' (a comment).
bool LooksLikeText(const std::vector<uint8_t>& bytes);

// Names of the parameter kinds ("position", "integer", ... "curve2"); "" beyond 8.
const char* KindName(int kind);

}  // namespace pld
