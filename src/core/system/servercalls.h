// The remote calls a model makes, by server and function name with argument
// and result lists, as one small interface of the program context: each
// program's start-up installs the network's (TNetServerCalls), a test passes a
// fake, and a model takes the one it uses when it is made.
#pragma once

#include <cstdint>
#include <string>

#include "core/system/rpcresults.h"
#include "rtl/forward.h"
#include "rtl/varrec.h"

namespace vq {

// Safe for concurrent use when the implementation is (the network's is).
class TServerCalls {
 public:
  TServerCalls() = default;
  TServerCalls(const TServerCalls&) = delete;
  TServerCalls& operator=(const TServerCalls&) = delete;
  virtual ~TServerCalls() = default;

  // Calls function of server and waits at most timeOut ms (-1: no limit; 0:
  // sends without waiting). True with results filled; objects among them are
  // created only as resultObjects and belong to results. False with the
  // failure in the calling thread's error state (GetRPCErrorCode reads it).
  virtual bool Call(const std::string& server, const std::string& function, const TArrayOfConst& args,
                    TRPCResults& results, std::int32_t timeOut, TClass resultObjects = nullptr) = 0;
  // Sends the call without waiting; the answer is dropped.
  virtual void Send(const std::string& server, const std::string& function, const TArrayOfConst& args) = 0;
  // Whether server is connected now (a model offers what needs it only then).
  virtual bool Connected(const std::string& server) = 0;

  // Call inside a protocol-stack frame; a failure raises ERPCRunCdeclException.
  void CallChecked(const std::string& server, const std::string& function, const TArrayOfConst& args,
                   TRPCResults& results, std::int32_t timeOut, TClass resultObjects = nullptr);
};

// The calls over the process's network station (core/system/rpc.h).
class TNetServerCalls final : public TServerCalls {
 public:
  bool Call(const std::string& server, const std::string& function, const TArrayOfConst& args, TRPCResults& results,
            std::int32_t timeOut, TClass resultObjects = nullptr) override;
  void Send(const std::string& server, const std::string& function, const TArrayOfConst& args) override;
  bool Connected(const std::string& server) override;
};

// The current program context's server calls; the network's when the
// program installed none (as the system's clock and random numbers are).
TServerCalls& ProgramServerCalls();

// Leaves in the calling thread's error state what a failed remote call of
// function on server leaves there when the server refused it with code and
// message: for implementations other than the network's, so that callers read
// the failure as they read a network one.
void RecordServerCallRefusal(const std::string& server, const std::string& function, std::int32_t code,
                             const std::string& message);

}  // namespace vq
