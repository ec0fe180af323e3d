// Remote calls between loopback stations A (the process's station) and B:
// argument kinds, calls from a task and from an OS thread, remote failures
// raised again with their inner code, event signals and the wire form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "core/system/tasks.h"
#include "core/system/varray.h"
#include "kernel/errorkernel.h"
#include "kernel/libmanager.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"
#include "rtl/streams.h"
#include "rtl/variant.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

constexpr std::int32_t kDoneKind = 0x7001;

// Runs f in a new kernel task while the test (task 0) waits in the kernel.
void RunInTask(const std::function<void()>& f) {
  int me = GetTaskHandle();
  std::exception_ptr error;
  NewTask(
      [&] {
        try {
          f();
        } catch (...) {
          error = std::current_exception();
        }
        SendSignal(me, kDoneKind, 0, 0);
      },
      0, nullptr, "rpc test task");
  TTaskSignal s;
  ASSERT_TRUE(WaitSignal(kDoneKind, s, 20000));
  if (error) std::rethrow_exception(error);
}

// Runs f in a plain OS thread; task 0 gives up the baton meanwhile.
void RunInThread(const std::function<void()>& f) {
  std::exception_ptr error;
  {
    TBatonRelease release;
    std::thread t([&] {
      try {
        f();
      } catch (...) {
        error = std::current_exception();
      }
    });
    t.join();
  }
  if (error) std::rethrow_exception(error);
}

bool SameValue(const TVarRec& a, const TVarRec& b) {
  if (a.VType != b.VType) return false;
  switch (a.VType) {
    case vtInteger:
      return a.VInteger() == b.VInteger();
    case vtBoolean:
      return a.VBoolean() == b.VBoolean();
    case vtChar:
      return a.VChar() == b.VChar();
    case vtExtended:
      return a.VExtended() == b.VExtended();
    case vtString:
    case vtPChar:
    case vtAnsiString:
      return a.VString() == b.VString();
    case vtCurrency:
      return a.VCurrency() == b.VCurrency();
    case vtInt64:
      return a.VInt64() == b.VInt64();
    case vtObject:
      return a.VObject() == b.VObject();
    default:
      return false;
  }
}

TArrayOfConst EveryKind() {
  return {TVarRec(42),
          TVarRec(std::string("text with \0 inside", 18)),
          TVarRec(static_cast<long long>(-(1LL << 40) - 3)),
          TVarRec(true),
          TVarRec('z'),
          TVarRec(1.0L / 3),
          TVarRec(Currency{123456789}),
          TVarRec::ShortString(std::string(255, 's')),
          TVarRec::PChar("pchar"),
          TVarRec(static_cast<TObject*>(nullptr))};
}

class RpcStations : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorKernel().Reset();
    task0_ = std::make_unique<TTask0Scope>();
    RegisterOwnServerFunction("Echo",
                              [](const TArrayOfConst& args, TArrayOfConst& results) { SetRPCValues(args, results); });
    RegisterOwnServerFunction("WhoCalls", [](const TArrayOfConst&, TArrayOfConst& results) {
      results = {TVarRec(CurrentRPCFromServer()), TVarRec(IsTrustedThread())};
    });
    test::RegisterFailingFunctions();
    test::StartStationPair(a_, b_);
  }

  void TearDown() override {
    test::StopStationPair(*a_, *b_);
    task0_.reset();
    a_.reset();
    b_.reset();
    ClearServerFunctions();
    ErrorKernel().Reset();
  }

  std::unique_ptr<TTask0Scope> task0_;
  std::unique_ptr<TNetKernel> a_, b_;
};

TEST_F(RpcStations, EchoFromATaskAndFromAnOsThreadComesBackEqual) {
  const TArrayOfConst args = EveryKind();
  auto check = [&](const char* where) {
    TRPCResults results;
    ASSERT_TRUE(RPCExecVarRec("B", "echo", args, results, 5000)) << where;
    ASSERT_EQ(results.size(), args.size()) << where;
    for (std::size_t i = 0; i < args.size(); ++i)
      EXPECT_TRUE(SameValue(args[i], results[i])) << where << ": element " << i;
  };
  RunInTask([&] { check("task"); });
  RunInThread([&] { check("thread"); });
  check("task 0");
}

TEST_F(RpcStations, ServerFunctionsRunAsTasksForTheAuthenticatedCaller) {
  TRPCResults results;
  ASSERT_TRUE(RPCExecVarRec("B", "WhoCalls", {}, results, 5000));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].VString(), "A");
  EXPECT_TRUE(results[1].VBoolean());
  EXPECT_EQ(ThisServer(), "A");
}

// Without the object streaming (refs' InitObjectStreams) stored arguments
// stay on B: A keeps B's text and the inner code, and stores that text.
TEST_F(RpcStations, RemoteDescriptorErrorWithoutObjectStreamsKeepsItsTextAndInnerCode) {
  auto check = [](const char* function, std::vector<std::int32_t> stack) {
    test::ExpectRemoteDescriptorFailure(function, stack, false, [](const ERPCRunCdeclException& e) {
      EXPECT_FALSE(e.Formatted);
      EXPECT_EQ(e.Message(), "Reference collection GOODS is not found.");
      ASSERT_NE(e.GetArgs(), nullptr);
      EXPECT_EQ(e.GetArgs()->Mes, "Reference collection GOODS is not found.");
      EXPECT_TRUE(e.GetArgs()->Values().empty());
    });
  };
  check("FailDescr", {232, 217, 405});
  check("Relay", {232, 217, 232, 217, 405});
  RunInThread([&] { check("FailDescr", {232, 217, 405}); });
}

TEST_F(RpcStations, KernelFailuresBecomeTheInnerCode) {
  struct Case {
    const char* server;
    const char* function;
    std::int32_t inner;
  } cases[] = {
      {"B", "NoSuchFunction", kNetErrUnknownFunction},
      {"NOWHERE", "Echo", kNetErrUnknownStation},
  };
  for (auto& c : cases) {
    TRPCResults results;
    EXPECT_FALSE(RPCExecVarRec(c.server, c.function, {}, results, 5000));
    EXPECT_EQ(GetRPCErrorCode(), c.inner) << c.function;
  }
  try {
    TRPCResults results;
    RPCExecChecked(std::string(40, 'N'), "Echo", {}, results, 5000);
    ADD_FAILURE() << "no exception";
  } catch (const ERPCRunCdeclException& e) {
    EXPECT_EQ(e.ServerName, std::string(31, 'N'));
    EXPECT_EQ(e.InnerCode, kNetErrUnknownStation);
  }
}

// Calls refused anyway (an unknown function, a right the caller's user
// lacks) are answered from the network thread: a flood of them queues no
// task, so none waits for the baton ahead of a station's good call.
TEST_F(RpcStations, CallsRefusedAnywayNeverWaitForATask) {
  RegisterOwnServerFunction(
      "Guarded", [](const TArrayOfConst&, TArrayOfConst& results) { results = {TVarRec(1)}; }, 100, 0xFFFC, 0, 77);
  RegisterOwnServerFunction(
      "Open", [](const TArrayOfConst&, TArrayOfConst& results) { results = {TVarRec(2)}; }, 100, 0xFFFC, 0, 78);
  b_->SetSecurityCheck([](std::int32_t, std::int32_t right) { return right != 77; });
  struct Case {
    const char* function;
    std::int32_t inner;  // 0: answered
  } cases[] = {
      {"NoSuchFunction", kNetErrUnknownFunction},
      {"Guarded", kNetErrRefused},
      {"Open", 0},
      {"Echo", 0},
  };
  constexpr int kRounds = 50;
  const TNetCallCounts before = b_->CallCounts();
  int good = 0, bad = 0;
  for (int round = 0; round < kRounds; ++round)
    for (const Case& c : cases) {
      TRPCResults results;
      const bool answered = RPCExecVarRec("B", c.function, {}, results, 5000);
      EXPECT_EQ(answered, c.inner == 0) << c.function;
      if (!answered) {
        EXPECT_EQ(GetRPCErrorCode(), c.inner) << c.function;
      }
      (c.inner == 0 ? good : bad)++;
    }
  const TNetCallCounts after = b_->CallCounts();
  EXPECT_EQ(after.Screened - before.Screened, std::uint64_t(bad));
  EXPECT_EQ(after.Queued - before.Queued, std::uint64_t(good));
}

TEST_F(RpcStations, EventsArriveAsTaskSignalsWithTheirBlock) {
  int me = GetTaskHandle();
  std::int32_t handle = 0, lostHandle = 0;
  ASSERT_TRUE(ListenEventSignal(300, "B", me, handle));
  ASSERT_TRUE(ListenEventSignal(kNetEventLost, ThisServer(), me, lostHandle));
  TRPCResults results;
  ASSERT_TRUE(RPCExecVarRec("B", "Echo", {}, results, 5000));  // the subscription has reached B
  std::string payload = "change";
  b_->SendEvent(300, TNetBytes(payload.begin(), payload.end()));
  TTaskSignal s;
  ASSERT_TRUE(WaitSignal(kNetEventSignalKind, s, 20000));
  EXPECT_EQ(s.Param2, 300);
  auto block = TakeEventBlock(s);
  ASSERT_TRUE(block);
  EXPECT_EQ(EventNumber(*block), 300);
  EXPECT_EQ(EventSender(*block), "B");
  EXPECT_EQ(EventDataSize(*block), payload.size());

  {
    TBatonRelease release;
    b_->Stop();
  }
  ASSERT_TRUE(WaitSignal(kNetEventSignalKind, s, 20000));
  EXPECT_EQ(s.Param2, kNetEventLost);
  block = TakeEventBlock(s);
  ASSERT_TRUE(block);
  EXPECT_EQ(ShortStringAt(*block, 82), "B");
  StopListenTaskEvents(me);
}

TEST_F(RpcStations, ServerSideEventsReachTheChosenClients) {
  // B reaches A over the connection A opened: B has no address of A.
  TRPCResults r;
  ASSERT_TRUE(RPCExecVarRec("B", "Echo", {}, r, 5000));
  TQueue<TReceivedEvent> atB;
  b_->Listen(500, "A", SinkTo(atB));
  b_->Listen(199, "A", SinkTo(atB));
  b_->Listen(510, "B", SinkTo(atB));
  b_->Call("A", "Echo", TNetBytes{0, 0, 0, 0}, 5000);  // the subscriptions have reached A
  EXPECT_EQ(GetEventClientNames(500), std::vector<std::string>{"B"});
  std::string data = "d";
  TNetBytes block = NewEventData(500, data.size(), data.data());
  AsynchSendEventToClients(block, "**NOBODY**");
  AsynchSendEventToClients(block, " , ");
  AsynchSendEventToClients(block, "C, b");
  FireEvent("B", NewEventData(510, 0, nullptr));
  int me = GetTaskHandle();
  std::int32_t handle;
  ASSERT_TRUE(ListenEventSignal(199, ThisServer(), me, handle));
  SendUserEvent(199, TNetBytes{1});
  std::vector<std::int32_t> numbers;
  for (int i = 0; i < 3; ++i) {
    auto ev = atB.Pop();
    ASSERT_TRUE(ev);
    numbers.push_back(ev->EventNo);
    if (ev->EventNo != 510) {
      EXPECT_EQ(EventSender(ev->Block), "A");
    }
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{199, 500, 510}));
  TTaskSignal s;
  ASSERT_TRUE(WaitSignal(kNetEventSignalKind, s, 20000));
  EXPECT_EQ(s.Param2, 199);
  EXPECT_TRUE(TakeEventBlock(s));
  EXPECT_EQ(atB.Size(), 0u);

  EXPECT_TRUE(IsConnected("B"));
  EXPECT_FALSE(IsConnectInfoFlagged("B"));
  Disconnect("B");
  EXPECT_FALSE(IsConnected("B"));
  std::vector<std::uint8_t> info;
  EXPECT_FALSE(NetKernGetConnectInfo("B", info));
  EXPECT_EQ(info.size(), 352u);
}

// The wire form of argument and result lists: the error kernel's "VarArray".
TEST(RpcValues, VarArrayRoundTripsAndRefusesWhatItCannotCarry) {
  TArrayOfConst values = EveryKind();
  TBytesStream bytes;
  WriteVarArray(bytes, values);
  bytes.SetPosition(0);
  std::vector<std::unique_ptr<TObject>> objects;
  TArrayOfConst back = ReadVarArray(bytes, objects, nullptr);
  EXPECT_EQ(bytes.Position(), bytes.Size());
  ASSERT_EQ(back.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(SameValue(values[i], back[i])) << i;

  for (TVarRec bad : {TVarRec(std::u16string(u"wide")), TVarRec(static_cast<const void*>(&bytes))}) {
    TBytesStream out;
    try {
      WriteVarArray(out, TArrayOfConst{bad});
      ADD_FAILURE() << "kind " << int(bad.VType) << " written";
    } catch (const ProcessErrorException& e) {
      EXPECT_EQ(e.Code, 330);
    }
  }

  struct Case {
    std::vector<std::uint8_t> input;
    bool kindError;
  } cases[] = {
      {{1, 0, 0, 0, 9, 0}, true},                         // kind 9 is not carried
      {{1, 0, 0, 0, 11, 0xff, 0xff, 0xff, 0x7f}, false},  // string longer than the data
      {{1, 0, 0, 0, 4, 0xff, 's'}, false},                // short string longer than the data
      {{0xff, 0xff, 0xff, 0x7f}, false},                  // count beyond the data
      {{0xff, 0xff, 0xff, 0xff}, false},                  // negative count
      {{2, 0, 0, 0, 0, 1, 0, 0}, false},                  // second element missing
      {{1, 0, 0, 0, 7, 0, 0}, false},                     // object cut inside its size
      {{1, 0, 0}, false},                                 // truncated count
  };
  for (auto& c : cases) {
    TBytesStream in(c.input);
    try {
      ReadVarArray(in, objects, nullptr);
      ADD_FAILURE() << "read " << c.input.size() << " bytes";
    } catch (const ProcessErrorException& e) {
      EXPECT_TRUE(c.kindError);
      EXPECT_EQ(e.Code, 331);
    } catch (const EReadError&) {
      EXPECT_FALSE(c.kindError);
    }
  }
}

TEST(RpcValues, ErrorCodeAndListHelpers) {
  ErrorKernel().Reset();
  struct Case {
    std::deque<std::int32_t> stack;
    std::int32_t inner;
  } cases[] = {{{232, 217, 405}, 405}, {{232, 217}, 217}, {{}, 0}, {{219}, 219}};
  for (auto& c : cases) {
    ErrorKernel().ErrorInfo().ErrorStack = c.stack;
    EXPECT_EQ(GetRPCErrorCode(), c.inner);
  }
  ErrorKernel().Reset();

  TArrayOfConst list{TVarRec(1), TVarRec(2)};
  AppendRPCValues({TVarRec(7), TVarRec(8)}, list, 3);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[2].VType, vtInteger);
  EXPECT_EQ(list[2].VInteger(), 0);
  EXPECT_EQ(list[4].VInteger(), 8);

  EXPECT_EQ(RPCArgToStr(TVarRec('c')), "c");
  EXPECT_EQ(RPCArgToStr(TVarRec::ShortString("short")), "short");
  EXPECT_EQ(RPCArgToStr(TVarRec(Variant(42))), "42");
  try {
    RPCArgToStr(TVarRec(5));
    ADD_FAILURE() << "integer taken as text";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "illegal type for string");
  }

  // A remote error's stored arguments are the error kernel's storage.
  tVarRecsStorage args;
  args.SetValues("Expected %d items", TArrayOfConst{TVarRec("text")});
  EXPECT_EQ(args.GetText(500), "Expected %d items** Illegal parameters **");
  tVarRecsStorage back;
  back.Assign(args);
  EXPECT_EQ(back.Mes, args.Mes);
  ASSERT_EQ(back.Values().size(), 1u);
  EXPECT_EQ(back.Values()[0].VString(), "text");
}

TEST(RpcSettings, StationAndServersComeFromTheIniFile) {
  TTempFolder folder("vqnetsettings");
  TMemIniFile ini(folder.File("absent.ini"));
  ini.WriteString("Network", "StationName", "CASH1");
  ini.WriteString("Network", "Credential", "s3cret");
  ini.WriteInteger("Network", "ListenPort", 7010);
  ini.WriteInteger("Network", "FrameTimeout", -5);  // nonsense keeps the default
  ini.WriteString("NetServers", "RefServer", "10.0.0.5:7000");
  TNetSettings s = ReadNetSettings(ini);
  EXPECT_EQ(s.StationName, "CASH1");
  EXPECT_EQ(s.Credential, "s3cret");
  EXPECT_EQ(s.ListenPort, 7010);
  EXPECT_EQ(s.FrameTimeout, TNetSettings{}.FrameTimeout);
  EXPECT_EQ(s.Servers.at("RefServer"), "10.0.0.5:7000");
  ini.WriteInteger("Network", "ListenPort", 70000);
  EXPECT_THROW(ReadNetSettings(ini), ERangeError);
}

}  // namespace
}  // namespace vq::test
