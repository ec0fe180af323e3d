#include "core/system/servercalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system/rpc.h"
#include "kernel/programcontext.h"
#include "support/fakeservercalls.h"

namespace vq::test {
namespace {

// A model asks the current program for its calls only through the context:
// the installed calls while it lives, the network's where none is installed,
// and the outer program's again once an inner context ends.
TEST(ServerCalls, TheProgramsCallsAreTheContextsWhileItLives) {
  TServerCalls& network = ProgramServerCalls();
  EXPECT_NE(dynamic_cast<TNetServerCalls*>(&network), nullptr);
  TFakeServerCalls fake;
  {
    TProgramContext program(nullptr, nullptr, nullptr, nullptr, nullptr, &fake);
    EXPECT_EQ(&ProgramServerCalls(), &fake);
    {
      TProgramContext tool(nullptr);
      EXPECT_EQ(&ProgramServerCalls(), &network);
    }
    EXPECT_EQ(&ProgramServerCalls(), &fake);
  }
  EXPECT_EQ(&ProgramServerCalls(), &network);
}

// A call refused by another implementation than the network's reads as a
// network refusal: the code the server gave is the call's error code and the
// checked call raises it under the server's name; an answered call leaves
// its results.
TEST(ServerCalls, ARefusalReadsAsTheNetworksAndACheckedCallRaisesIt) {
  TFakeServerCalls calls;
  calls.Answer("Echo", [](const TArrayOfConst& args, TRPCResults& results) { results.Reset(args); });
  calls.Answer("Refuse", [](const TArrayOfConst&, TRPCResults&) { throw TServerRefusal{5132, "no such template"}; });
  const struct {
    const char* function;
    std::int32_t code;
  } refusals[] = {{"Refuse", 5132}, {"Missing", TFakeServerCalls::kUnknownFunctionCode}};
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.function);
    TRPCResults results;
    EXPECT_FALSE(calls.Call("REFSRV", c.function, {TVarRec(1)}, results, 1000));
    EXPECT_EQ(GetRPCErrorCode(), c.code);
    try {
      calls.CallChecked("REFSRV", c.function, {}, results, 1000);
      ADD_FAILURE() << "a refused checked call returned";
    } catch (const ERPCRunCdeclException& e) {
      EXPECT_EQ(e.InnerCode, c.code);
      EXPECT_EQ(e.ServerName, "REFSRV");
    }
  }
  TRPCResults results;
  calls.CallChecked("REFSRV", "Echo", {TVarRec(7), TVarRec(std::string("seven"))}, results, 1000);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].VInteger(), 7);
  calls.Send("REFSRV", "Echo", {TVarRec(8)});
  ASSERT_EQ(calls.Calls.size(), 6u);
  EXPECT_FALSE(calls.Calls.back().Waited);
  EXPECT_EQ(calls.Calls.back().Args, std::vector<std::string>{"8"});
}

}  // namespace
}  // namespace vq::test
