// Objects as remote-call arguments and results: single-stream net objects
// between loopback stations, created on each side only as the class expected.
#include <gtest/gtest.h>

#include <thread>

#include "core/rpc.h"
#include "kernel/errorkernel.h"
#include "kernel/libmanager.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"
#include "netobjects.h"
#include "refs/netreader.h"
#include "refs/varobjects.h"

namespace vq {
namespace {

using namespace nettest;

class RpcObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorKernel().Reset();
    RegisterClasses({TStyled::StaticClass(), TBarList::StaticClass()});
    SetReadWritePersistentProcs(
        [](TClass expected, const std::uint8_t* data, std::size_t size, std::size_t& used) {
          return CreateObjectFromNetBytes(expected, data, size, used);
        },
        [](TObject* object, TNetBytes& out) {
          std::string bytes;
          WriteVarArrayObject(bytes, object);
          out.insert(out.end(), bytes.begin(), bytes.end());
        });
    task0_ = std::make_unique<TTask0Scope>();
    auto echo = [](const TArrayOfConst& args, TArrayOfConst& results) { SetRPCValues(args, results); };
    RegisterOwnServerFunction("Echo", echo, 100, 0xFFFC, 0, 0, "", TAutoCreatePersistent::StaticClass());
    RegisterOwnServerFunction("EchoPlain", echo);
    b_ = std::make_unique<TNetKernel>(nettest::Station("B"));
    BindNetKernel(*b_);
    b_->Start();
    a_ = std::make_unique<TNetKernel>(nettest::Station("A"));
    a_->SetServerAddress("B", nettest::Address(*b_));
    a_->Start();
    SetNetKernel(a_.get());
  }

  void TearDown() override {
    {
      TBatonRelease release;
      a_->Stop();
      b_->Stop();
    }
    SetNetKernel(nullptr);
    task0_.reset();
    ClearServerFunctions();
    SetReadWritePersistentProcs(nullptr, nullptr);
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
    TArrayOfConst results;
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
    ClearRPCValues(results);
    EXPECT_TRUE(results.empty());
  };
  check("task 0");
  TBatonRelease release;
  std::thread thread([&] { check("OS thread"); });
  thread.join();
}

TEST_F(RpcObjects, ObjectsAreCreatedOnlyWhereExpected) {
  TStyled sent;
  TArrayOfConst results;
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

}  // namespace
}  // namespace vq
