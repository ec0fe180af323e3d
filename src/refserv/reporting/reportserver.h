// The reference server as report server: a cube's built rows
// ("RPCLoadCube2MemTbl"), a cube tree pivoted from them ("RPCBuildTree"),
// and statements run in its reporting database ("RPCSQLExecDX"), each for
// a user who holds the right to read OLAP reports in a role that lists
// this report server. Runs on the served task.
#pragma once

#include <cstdint>
#include <string>

#include "refserv/reportinghooks.h"

namespace vq {

struct tErrorDescr;

// 5116: the user's role does not list the report server; 5117: a statement
// the reporting database may not run here; 5118: a cube's rows not readable.
extern tErrorDescr eNoReportServerRight;
extern tErrorDescr eStatementRefused;
extern tErrorDescr eCubeRowsUnreadable;

// Registers the functions above and "RefRecalcCubes" (every cube of this
// report server built again, for the right to calculate cubes).
void RegisterReportServerFunctions(const TReportServerSettings& settings);

// Builds the cube's rows again from its view in the reporting database and
// stores them as its built data, for the session user as the functions
// above check it; a failed build marks the status with its error and raises.
void RecalculateCube(int32_t cube);

// Fills the reference server's reporting hooks with the functions here (the
// program's start-up does it).
void InstallReportServer();

// Whether text is one statement: no ";" but at the end and no batch line
// (delim) outside quotes and comments. A text it cannot read counts as more.
bool IsSingleStatement(const std::string& text, const std::string& delim);

}  // namespace vq
