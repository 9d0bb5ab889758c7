#pragma once

// Appends every built-in class descriptor to the class list, in the order of
// the built-in table; each call appends all of them again. Defined with the
// effects, which it has to name; the plug-in step calls it.
void RegisterBuiltinClasses();
