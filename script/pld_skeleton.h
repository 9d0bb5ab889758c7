#pragma once

#include <string>
#include <vector>

namespace pld {

// The classes a new demo starts with when none are asked for.
extern const char* const kSkeletonEffects[];

// A new demo in the text form: one visual1 part of ten seconds holding one
// layer with the given effect classes in order, every parameter written out
// at its documented default with a comment saying what it means (files get
// a placeholder name to replace), and a synchro to start from. It compiles
// as it stands. false, with a problem per class that is not a registered
// effect (naming the nearest one), when a class is unknown.
bool SkeletonText(const std::vector<std::string>& effects, std::string* text, std::vector<std::string>* problems);

}  // namespace pld
