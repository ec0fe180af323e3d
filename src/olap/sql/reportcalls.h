// The manager's calls to a report server: the cube tree the server pivots
// ("RPCBuildTree") and the rows of a statement it runs in its reporting
// database ("RPCSQLExecDX"), made through the server calls the caller was
// given. A failed call raises ERPCRunCdeclException. Called on a task (they
// wait for the answer).
#pragma once

#include <cstdint>
#include <string>

namespace vq {

class TMemoryTable;
class TServerCalls;

// The report server of the tree request: the OLAP report window sets it
// before the call and clears it after; empty: the reference server.
inline std::string OlapServerName;

// The default wait of a tree request when its time-out is not above 0.
inline constexpr int32_t kDefaultTreeTimeOut = 120000;
// The wait of a statement run on the server (24 hours).
inline constexpr int32_t kSQLExecTimeOut = 86400000;

// RPCBuildTree(cube, structure text, dimension-value bytes, filter items
// text): the cube tree stream, into tree (cleared first).
void BuildTreeOnServer(TServerCalls& calls, int32_t cube, const std::string& cubeStruct, const std::string& dimValues,
                       const std::string& filters, std::string& tree, int32_t timeOut);
// RPCSQLExecDX(text, mode) on server: the rows of its answer. A call that
// answers nothing raises EDatabaseError; an unreadable answer MTError.
TMemoryTable SQLExecOnServer(TServerCalls& calls, const std::string& server, const std::string& text,
                             const std::string& mode);

}  // namespace vq
