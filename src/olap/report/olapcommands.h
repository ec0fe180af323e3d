// The OLAP commands of the reference editor's action menu: run a report,
// view a cube as a report, hand a cube to the external cube viewer, ask the
// report server to recalculate cubes, and show a cube's SQL query.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/hook.h"

namespace vq {

class TReferentItem;
class Tvq7OlapCube;

// Opens the report window for an OLAP report or cube on the connected
// report server, with the shell's role and privilege checks; the manager's
// start-up sets it.
inline Hook<bool(TReferentItem* item)> ShowOLAPReportHook{[](TReferentItem*) { return false; }};
// The report server the program works with.
inline Hook<int32_t()> ConnectedOlapServerHook{[] { return int32_t{1}; }};

// The external cube viewer's program ([REFEDIT] PivraViewer); empty: the
// program folder's pivrabld/pivragui.
std::string& PivraViewerProgram();

// The cube-info file of this process: Tessary 7/vqTempCube/<pid as
// %08X>.xml under $XDG_RUNTIME_DIR, else under a private folder of ours.
std::string CubeInfoFileName();
// Writes the cube-info XML of cube (its data file and structure) to the
// cube-info file, replacing it; answers its name.
std::string WriteCubeInfoFile(Tvq7OlapCube& cube, const std::string& dataFile);

// Registers the five commands once.
void RegisterOlapItemCommands();

}  // namespace vq
