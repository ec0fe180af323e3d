// The reference server as report server: a cube's built rows
// ("RPCLoadCube2MemTbl"), a cube tree pivoted from them ("RPCBuildTree"),
// and statements run in its reporting database ("RPCSQLExecDX"), each for
// a user who holds the right to read OLAP reports in a role that lists
// this report server. Runs on the served task.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

struct tErrorDescr;

// 5116: the user's role does not list the report server; 5117: a statement
// the reporting database may not run here; 5118: a cube's rows not readable.
extern tErrorDescr eNoReportServerRight;
extern tErrorDescr eStatementRefused;
extern tErrorDescr eCubeRowsUnreadable;

struct TReportServerSettings {
  // This server's network name: the report-server item that carries it is
  // the one served.
  std::string StationName;
  // The reporting database's connection parameters ([RefServer]
  // SQLServerLink) for the report server item's configuration; empty: none.
  // Never logged.
  std::string SQLServerLink;
};

void RegisterReportServerFunctions(const TReportServerSettings& settings);

// Whether text is one statement: no ";" but at the end and no batch line
// (delim) outside quotes and comments. A text it cannot read counts as more.
bool IsSingleStatement(const std::string& text, const std::string& delim);

}  // namespace vq
