#include "core/system/servercalls.h"

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "kernel/errorkernel.h"
#include "kernel/programcontext.h"

namespace vq {

namespace {

std::string CutRefusalText(const std::string& text, std::size_t length) {
  return text.size() > length ? text.substr(0, length) : text;
}

}  // namespace

void TServerCalls::CallChecked(const std::string& server, const std::string& function, const TArrayOfConst& args,
                               TRPCResults& results, std::int32_t timeOut, TClass resultObjects) {
  TProtocolFrame frame("RPCExecChecked " + function + " in " + server);
  if (!Call(server, function, args, results, timeOut, resultObjects)) throw ERPCRunCdeclException(server);
}

bool TNetServerCalls::Call(const std::string& server, const std::string& function, const TArrayOfConst& args,
                           TRPCResults& results, std::int32_t timeOut, TClass resultObjects) {
  return RPCExecVarRec(server, function, args, results, timeOut, resultObjects);
}

void TNetServerCalls::Send(const std::string& server, const std::string& function, const TArrayOfConst& args) {
  RPCExecNoWait(server, function, args);
}

bool TNetServerCalls::Connected(const std::string& server) { return IsConnected(server); }

TServerCalls& ProgramServerCalls() {
  if (TServerCalls* installed = ProgramContext().ServerCalls()) return *installed;
  static TNetServerCalls network;
  return network;
}

void RecordServerCallRefusal(const std::string& server, const std::string& function, std::int32_t code,
                             const std::string& message) {
  const std::string text = "Remote call " + function + " to " + server + " failed: " + message;
  TNewErrorInfo rec;
  rec.Code = kRPCCallFailedCode;
  rec.MessageFormat = CutRefusalText(text, 255);
  rec.FullMessage = CutRefusalText(text, 4096);
  rec.Level = 3;
  bool raise = false;
  TErrorKernel& kernel = ErrorKernel();
  kernel.ProcessFormatErrorRec(rec, raise);
  TErrorBlock& block = kernel.ErrorInfo();
  block.LastCode = kRPCCallFailedCode;
  block.LastMessage = message;
  block.ErrorStack.assign({kRPCCallFailedCode, kRPCRemoteFailedCode, code});
}

}  // namespace vq
