#pragma once

#include <memory>

#include "maths/float_controller.h"
#include "maths/point_controller.h"
#include "maths/rotation_controller.h"

// Controller records: a chunk tagged 209 (sampled) or 210 (TCB) around the
// controller's own key chunk. Each reader walks every chunk of the current
// level of `stream`; a tagged chunk creates the controller of that kind,
// stores it in `controller` and loads it; other chunks are skipped. A later
// tagged chunk replaces one created earlier by the same call; with no tagged
// chunk `controller` is left as it was. Return 0.
int ReadFloatController(CStream& stream, std::unique_ptr<CFloatController>& controller);
int ReadPointController(CStream& stream, std::unique_ptr<CPointController>& controller);
int ReadRotationController(CStream& stream, std::unique_ptr<CRotationController>& controller);

// Writes the record of any controller: 0, or 1 (error box, nothing written)
// for a type other than 0 or 4.
int WriteController(FileSaver& saver, CController* controller);
