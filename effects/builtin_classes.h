#pragma once

class CClassList;

// Appends every built-in class descriptor to the list, in the order of the
// built-in table; each call appends all of them again. The engine's front
// door (engine/) hands it to the demo's plug-in step (CDemo::RegisterClasses),
// which lives below the effects and cannot name them itself.
void RegisterBuiltinClasses(CClassList& list);
