// The remote failure that the remote-call suites of core and refs both
// provoke between loopback stations: B's "FailDescr" reports descriptor 405
// with its arguments, "Relay" calls FailDescr in turn so the error stack nests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/system/rpc.h"
#include "kernel/errorkernel.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"

namespace vq::test {

// Starts the loopback pair the remote-call suites use: B serves (bound as the
// process's server), A knows B's address and is the process's calling kernel.
inline void StartStationPair(std::unique_ptr<TNetKernel>& a, std::unique_ptr<TNetKernel>& b) {
  b = std::make_unique<TNetKernel>(test::Station("B"));
  BindNetKernel(*b);
  b->Start();
  a = std::make_unique<TNetKernel>(test::Station("A"));
  a->SetServerAddress("B", test::Address(*b));
  a->Start();
  SetNetKernel(a.get());
}

// Stops both stations without holding the baton (their workers may need it
// to finish) and unbinds A.
inline void StopStationPair(TNetKernel& a, TNetKernel& b) {
  {
    TBatonRelease release;
    a.Stop();
    b.Stop();
  }
  SetNetKernel(nullptr);
}

inline tErrorDescr NotFound{
    .Code = 405, .Raise = 1, .NoLastError = 1, .Format = "Reference collection %s is not found."};

// Registers FailDescr (objects among its arguments created as argObjects) and Relay.
inline void RegisterFailingFunctions(TClass argObjects = nullptr) {
  RegisterOwnServerFunction(
      "FailDescr", [](const TArrayOfConst& args, TArrayOfConst&) { ProcessErrorDescr(NotFound, args); }, 100, 0xFFFC, 0,
      0, "", argObjects);
  RegisterOwnServerFunction("Relay", [](const TArrayOfConst& args, TArrayOfConst&) {
    TRPCResults relayed;
    RPCExecChecked("B", "FailDescr", args, relayed, 5000);
  });
}

// Calls function of B with "GOODS": the plain call fails with inner code 405,
// the error stack given and an argument block when withBlock; the checked
// call raises ERPCRunCdeclException (232, inner 405, server "B"), which
// inspect examines further.
inline void ExpectRemoteDescriptorFailure(const char* function, const std::vector<std::int32_t>& stack, bool withBlock,
                                          const std::function<void(const ERPCRunCdeclException&)>& inspect) {
  TRPCResults results;
  EXPECT_FALSE(RPCExecVarRec("B", function, {TVarRec("GOODS")}, results, 5000));
  EXPECT_EQ(GetRPCErrorCode(), 405) << function;
  EXPECT_EQ(!ReadParamObjMem().empty(), withBlock) << function;
  auto& block = ErrorKernel().ErrorInfo().ErrorStack;
  EXPECT_EQ(std::vector<std::int32_t>(block.begin(), block.end()), stack) << function;
  try {
    RPCExecChecked("B", function, {TVarRec("GOODS")}, results, 5000);
    ADD_FAILURE() << "no exception from " << function;
  } catch (const ERPCRunCdeclException& e) {
    EXPECT_EQ(e.Code, kRPCCallFailedCode);
    EXPECT_EQ(e.InnerCode, 405);
    EXPECT_EQ(e.ServerName, "B");
    SCOPED_TRACE(function);
    inspect(e);
  }
}

}  // namespace vq::test
