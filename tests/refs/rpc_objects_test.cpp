// Remote calls between loopback stations with the object streams installed:
// objects as arguments and results, created on each side only as the class
// expected, and remote errors whose stored arguments are formatted here.
#include <gtest/gtest.h>

#include <thread>

#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "core/system/varray.h"
#include "kernel/errorkernel.h"
#include "kernel/libmanager.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"
#include "netobjects.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/streams/varobjects.h"

namespace vq::test {
namespace {

using test::NotFound;

class RpcObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorKernel().Reset();
    RegisterClasses({TStyled::StaticClass(), TBarList::StaticClass()});
    task0_ = std::make_unique<TTask0Scope>();
    auto echo = [](const TArrayOfConst& args, TArrayOfConst& results) { SetRPCValues(args, results); };
    RegisterOwnServerFunction("Echo", echo, 100, 0xFFFC, 0, 0, "", TAutoCreatePersistent::StaticClass());
    RegisterOwnServerFunction("EchoPlain", echo);
    test::RegisterFailingFunctions(TAutoCreatePersistent::StaticClass());
    test::StartStationPair(a_, b_);
  }

  void TearDown() override {
    test::StopStationPair(*a_, *b_);
    task0_.reset();
    ClearServerFunctions();
    SetErrorObjectStreaming({});
    ErrorKernel().Reset();
  }

  std::unique_ptr<TTask0Scope> task0_;
  std::unique_ptr<TNetKernel> a_, b_;
};

TEST_F(RpcObjects, ObjectComesBackEqualBesideOtherKinds) {
  TStyled sent;
  sent.Code = 4711;
  sent.Name = "Espresso";
  sent.Tags = {"hot", "small"};
  auto check = [&](const char* where) {
    TRPCResults results;
    ASSERT_TRUE(RPCExecVarRec("B", "Echo",
                              {TVarRec(42), TVarRec("text"), TVarRec(static_cast<long long>(1) << 40), TVarRec(&sent)},
                              results, 5000, TAutoCreatePersistent::StaticClass()))
        << where;
    ASSERT_EQ(results.size(), 4u) << where;
    EXPECT_EQ(results[0].VInteger(), 42);
    EXPECT_EQ(results[1].VString(), "text");
    EXPECT_EQ(results[2].VInt64(), 1LL << 40);
    ASSERT_EQ(results[3].VType, vtObject);
    auto* back = dynamic_cast<TStyled*>(results[3].VObject());
    ASSERT_NE(back, nullptr) << where;
    EXPECT_NE(back, &sent);
    EXPECT_EQ(back->Code, 4711);
    EXPECT_EQ(back->Name, "Espresso");
    EXPECT_EQ(back->Tags, sent.Tags);
    results.Clear();
    EXPECT_TRUE(results.empty());
  };
  check("task 0");
  TBatonRelease release;
  std::thread thread([&] { check("OS thread"); });
  thread.join();
}

TEST_F(RpcObjects, ObjectsAreCreatedOnlyWhereExpected) {
  TStyled sent;
  TRPCResults results;
  // The server function did not declare objects: its side refuses to create one.
  EXPECT_FALSE(RPCExecVarRec("B", "EchoPlain", {TVarRec(&sent)}, results, 5000, TAutoCreatePersistent::StaticClass()));
  EXPECT_EQ(GetRPCErrorCode(), 335);
  // The caller did not declare objects among the results.
  try {
    RPCExecVarRec("B", "Echo", {TVarRec(&sent)}, results, 5000);
    ADD_FAILURE() << "result object created";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 335);
  }
  // A class outside the expected one.
  TBarList list;
  EXPECT_FALSE(RPCExecVarRec("B", "Echo", {TVarRec(&list)}, results, 5000, TAutoCreatePersistent::StaticClass()));
  EXPECT_EQ(GetRPCErrorCode(), 335);
}

TEST_F(RpcObjects, RemoteDescriptorErrorIsFormattedHereWithItsInnerCode) {
  // The translation is this side's: B only sends the format and the arguments.
  ErrorKernel().SetTranslator([](std::int32_t code, const std::string& fmt) {
    return code == 405 ? std::string("Collection %s is missing") : fmt;
  });
  auto check = [](const char* function, std::vector<std::int32_t> stack) {
    test::ExpectRemoteDescriptorFailure(function, stack, true, [](const ERPCRunCdeclException& e) {
      EXPECT_TRUE(e.Formatted);
      EXPECT_EQ(e.Message(), "B: Collection GOODS is missing");
      const tVarRecsStorage* args = e.GetArgs();
      ASSERT_NE(args, nullptr);
      EXPECT_EQ(args->Mes, NotFound.Format);
      ASSERT_EQ(args->Values().size(), 1u);
      EXPECT_EQ(args->Values()[0].VString(), "GOODS");
      ASSERT_GT(args->ErrorStack.Count(), 0);
      // B's own line (B shares this process's translator here).
      EXPECT_EQ(args->ErrorStack[args->ErrorStack.Count() - 1], "405=Collection GOODS is missing");
    });
  };
  check("FailDescr", {232, 217, 405});
  check("Relay", {232, 217, 232, 217, 405});
  TBatonRelease release;
  std::thread thread([&] { check("FailDescr", {232, 217, 405}); });
  thread.join();
}

TEST_F(RpcObjects, RemoteErrorArgumentsCarryTheirObjects) {
  TStyled sent;
  sent.Code = 17;
  sent.Name = "Ristretto";
  TRPCResults results;
  try {
    RPCExecChecked("B", "FailDescr", {TVarRec("GOODS"), TVarRec(&sent)}, results, 5000);
    ADD_FAILURE() << "no exception";
  } catch (const ERPCRunCdeclException& e) {
    EXPECT_EQ(e.InnerCode, 405);
    const tVarRecsStorage* args = e.GetArgs();
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->Values().size(), 2u);
    auto* back = ObjectAs<TStyled>(args->Values()[1].VObject());
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, &sent);
    EXPECT_EQ(back->Code, 17);
    EXPECT_EQ(back->Name, "Ristretto");
  }
}

TEST_F(RpcObjects, AnUnreadableErrorBlockLeavesTheRemoteText) {
  // A block naming a class that may not be created (not a storage) is not
  // trusted: the message stays B's own and the caller still gets its codes.
  TStyled other;
  const std::string bytes = ObjectToNetString(&other);
  RegisterOwnServerFunction("FailBadBlock", [bytes](const TArrayOfConst&, TArrayOfConst&) {
    ProcessErrorException e(406,
                            "\x01"
                            "Bad block here");
    e.SetArgsData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    throw e;
  });
  TRPCResults results;
  ASSERT_FALSE(RPCExecVarRec("B", "FailBadBlock", {}, results, 5000));
  EXPECT_FALSE(ReadParamObjMem().empty());
  ERPCRunCdeclException e("B");
  EXPECT_EQ(e.InnerCode, 406);
  EXPECT_FALSE(e.Formatted);
  EXPECT_EQ(e.Message(), "Bad block here");
  ASSERT_NE(e.GetArgs(), nullptr);
  EXPECT_EQ(e.GetArgs()->Mes, "Bad block here");
  auto& block = ErrorKernel().ErrorInfo().ErrorStack;
  EXPECT_EQ(std::vector<std::int32_t>(block.begin(), block.end()), (std::vector<std::int32_t>{232, 217, 406}))
      << "reading the block left the failure the current error";
}

}  // namespace
}  // namespace vq::test
