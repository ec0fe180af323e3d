// Our cube engine behind the binding: the entry table the OLAP reports load
// as "CubeDLL.dll". Cubes are numbered from 1 (0 is "no cube"), pivot in
// memory over the rows handed to them, and report failures as codes whose
// text the error entry gives. All calls come from the GUI thread.
#pragma once

#include "olap/cubedll.h"

namespace vq {

// The engine's entries under their export names.
const TCubeLibrary& CubeEngineLibrary();
// Registers the engine under "CubeDLL.dll" (the manager's start-up does it).
void InstallCubeEngine();

}  // namespace vq
