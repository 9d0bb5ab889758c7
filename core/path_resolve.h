#pragma once

#include <functional>
#include <string>

// Demos name their files as a case-insensitive file system with `\`
// separators saw them. ResolvePath finds the file such a name meant here:
// the name itself when it exists; otherwise `\` and `/` both separate, and
// each component that is missing as written is matched without regard to
// ASCII letter case. Several entries differing only in case: the byte-wise
// smallest wins, so every run picks the same one. `.` and `..` are taken as
// they stand. A name that cannot be resolved comes back unchanged, so the
// caller's open fails and reports the name as the demo wrote it.
std::string ResolvePath(const char* name);

// Hears every name ResolvePath is given, before it is resolved: how a tool
// learns which files loading a demo asks for. Returns the observer it
// replaces; an empty one hears nothing.
using PathRequestObserver = std::function<void(const std::string& name)>;
PathRequestObserver SetPathRequestObserver(PathRequestObserver observer);
