#include "olap/sql/reportcalls.h"

#include "core/system/rpc.h"
#include "core/system/servercalls.h"
#include "core/values/varrecut.h"
#include "localdb/base/dataset.h"
#include "olap/cube/memorytable.h"
#include "olap/sql/rowsettext.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"

namespace vq {

void BuildTreeOnServer(TServerCalls& calls, int32_t cube, const std::string& cubeStruct, const std::string& dimValues,
                       const std::string& filters, std::string& tree, int32_t timeOut) {
  tree.clear();
  const std::string server = OlapServerName.empty() ? RefServerName : OlapServerName;
  TRPCResults results;
  calls.CallChecked(server, "RPCBuildTree", {TVarRec(cube), TVarRec(cubeStruct), TVarRec(dimValues), TVarRec(filters)},
                    results, timeOut > 0 ? timeOut : kDefaultTreeTimeOut);
  tree = GetConstArgStr(results, 0, "");
}

TMemoryTable SQLExecOnServer(TServerCalls& calls, const std::string& server, const std::string& text,
                             const std::string& mode) {
  TRPCResults results;
  calls.CallChecked(server, "RPCSQLExecDX", {TVarRec(text), TVarRec(mode)}, results, kSQLExecTimeOut);
  if (results.empty()) throw EDatabaseError("RPCSQLExecDX: the server answered no rows");
  TMemoryTable rows;
  LoadRowSetText(GetConstArgStr(results, 0, ""), rows);
  return rows;
}

}  // namespace vq
