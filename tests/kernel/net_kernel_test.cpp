// Loopback stations A and B of the network kernel: calls, failures carried
// home, events, connection events, refusals and peers that misbehave.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "core/log_capture.h"
#include "kernel/errorkernel.h"
#include "kernel/netdefer.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "kernel/taskpool.h"
#include "net_support.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "support/socketfds.h"
#include "support/spinuntil.h"

namespace vq::test {
namespace {

TNetBytes Bytes(const std::string& s) { return TNetBytes(s.begin(), s.end()); }
std::string Text(const TNetBytes& b) { return std::string(b.begin(), b.end()); }

class NetStations : public ::testing::Test {
 protected:
  void SetUp() override {
    b_ = std::make_unique<TNetKernel>(Station("B"));
    b_->SetCallHandler([this](const std::string& function, const TNetBytes& args) { return Serve(function, args); });
    b_->Start();
    a_ = std::make_unique<TNetKernel>(Station("A"));
    a_->SetServerAddress("B", Address(*b_));
    a_->Start();
  }

  void RestartB(TNetSettings settings) {
    std::uint16_t port = b_->Port();
    b_.reset();
    settings.ListenPort = port;
    b_ = std::make_unique<TNetKernel>(settings);
    b_->SetCallHandler([this](const std::string& function, const TNetBytes& args) { return Serve(function, args); });
    b_->Start();
  }

  TNetBytes Serve(const std::string& function, const TNetBytes& args) {
    if (function == "Echo") return args;
    if (function == "WhoCalls") return Bytes(TNetKernel::CurrentRPCFromServer());
    if (function == "Connection") return Bytes(std::to_string(TNetKernel::CurrentRPCConnection()));
    if (function == "Fail") {
      TNetErrorInfo info;
      info.Code = 405;
      info.Message = "Reference collection X is not found.";
      info.Stack = {405, 17};
      info.Args = Bytes("stored-arguments");
      throw ENetRemoteError("B", info);
    }
    if (function == "Throw") throw Exception("plain failure");
    if (function == "Notify") {
      b_->SendEvent(320, args);
      return args;
    }
    if (function == "AskBack") return b_->Call("A", "Echo", args, 5000);
    if (function == "Lock" || function == "Change" || function == "Unlock") {
      {
        std::lock_guard lk(servedMutex_);
        served_.push_back(function + " " + Text(args));
      }
      // The serving task gives the baton up for a while: the calls behind
      // this one start meanwhile, each in a task of its own.
      if (function == "Change" && changeWaits_) {
        TTaskSignal s;
        WaitSignal(kNeverSignalKind, s, 1);
      }
      return args;
    }
    if (function == "Later") {
      auto reply = DeferCurrentReply();
      std::lock_guard lk(laterMutex_);
      secondDeferral_ = DeferCurrentReply() != nullptr;
      later_.emplace_back(Text(args), std::move(reply));
      return Bytes("the handler's own answer is dropped");
    }
    if (function == "Block") {
      ++blocking_;
      // Blocks outside the task kernel, so it lets the other calls' tasks run.
      TBatonRelease release;
      std::unique_lock lk(blockMutex_);
      blockCv_.wait_for(lk, std::chrono::seconds(10), [&] { return released_; });
      return {};
    }
    throw ENetError(kNetErrUnknownFunction, "Function " + function + " is not registered");
  }

  void TearDown() override {
    {
      std::lock_guard lk(blockMutex_);
      released_ = true;
    }
    blockCv_.notify_all();
    a_.reset();
    b_.reset();
  }

  std::unique_ptr<TNetKernel> a_, b_;
  std::mutex blockMutex_;
  std::condition_variable blockCv_;
  bool released_ = false;
  std::atomic<int> blocking_{0};
  // The deferred calls of "Later", with their arguments.
  std::mutex laterMutex_;
  std::vector<std::pair<std::string, std::shared_ptr<TDeferredReply>>> later_;
  bool secondDeferral_ = false;
  // Lock, Change and Unlock as they started on B, with their arguments.
  std::mutex servedMutex_;
  std::vector<std::string> served_;
  std::atomic<bool> changeWaits_{false};

  std::size_t LaterCount() {
    std::lock_guard lk(laterMutex_);
    return later_.size();
  }
};

TEST_F(NetStations, EchoFromManyThreadsComesBackEqual) {
  // Payloads around the edges of the length fields, from several threads at once.
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t n : {0, 1, 255, 256, 65536, 1 << 20}) {
        TNetBytes args(n);
        for (std::size_t i = 0; i < n; ++i) args[i] = static_cast<std::uint8_t>(i * 7 + t);
        if (a_->Call("b", "Echo", args, 5000) == args) ++good;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good, 24);
  EXPECT_TRUE(a_->IsConnected("B"));
  EXPECT_EQ(a_->PeerAddress("B"), "127.0.0.1");
}

TEST_F(NetStations, FramesAroundAReplyReachTheirListenerOrServerFunction) {
  // An event the peer sends about the time of a reply is neither lost nor
  // held back until later traffic, and a call from the peer on the
  // connection a caller waits on is served meanwhile.
  TQueue<TReceivedEvent> atA;
  a_->Listen(320, "B", SinkTo(atA));
  a_->SetCallHandler([](const std::string&, const TNetBytes& args) { return args; });
  for (int i = 0; i < 50; ++i) {
    TNetBytes payload = Bytes("event " + std::to_string(i));
    ASSERT_EQ(a_->Call("B", "Notify", payload, 5000), payload);
    auto ev = atA.Pop(2000);
    ASSERT_TRUE(ev) << "the event of call " << i << " did not come";
    EXPECT_EQ(Text(TNetBytes(ev->Block.begin() + 44, ev->Block.end())), Text(payload));
    payload = Bytes("asked back " + std::to_string(i));
    ASSERT_EQ(a_->Call("B", "AskBack", payload, 5000), payload);
  }
}

// A station's calls start on the server in the order it sent them: a lock
// answered, changes and the unlock sent without waiting, then the next lock.
// Also when the caller is a task, when a change's task waits (the next calls
// start meanwhile) and when another caller of the station reads answers too.
TEST_F(NetStations, AStationsCallsStartInTheOrderSent) {
  struct Case {
    const char* name;
    bool callerIsTask;
    bool changeWaits;
    bool otherCaller;
  } cases[] = {
      {"thread caller", false, false, false},
      {"task caller", true, false, false},
      {"waiting change", true, true, false},
      {"second caller", false, false, true},
      {"task caller beside a second caller", true, true, true},
  };
  for (const Case& c : cases) {
    changeWaits_ = c.changeWaits;
    {
      std::lock_guard lk(servedMutex_);
      served_.clear();
    }
    std::atomic<bool> done{false};
    std::thread other;
    if (c.otherCaller)
      other = std::thread([&] {
        while (!done) a_->Call("B", "Echo", Bytes("beside"), 5000);
      });
    std::vector<std::string> sent;
    auto run = [&] {
      for (int i = 0; i < 150; ++i) {
        const std::string n = std::to_string(i);
        sent.push_back("Lock " + n);
        a_->Call("B", "Lock", Bytes(n), 5000);
        for (const char* part : {"a", "b"}) {
          sent.push_back("Change " + n + part);
          a_->CallNoWait("B", "Change", Bytes(n + part));
        }
        sent.push_back("Unlock " + n);
        a_->CallNoWait("B", "Unlock", Bytes(n));
      }
      sent.push_back("Lock end");
      a_->Call("B", "Lock", Bytes("end"), 5000);
    };
    if (c.callerIsTask) {
      std::promise<void> finished;
      NewTask(
          [&] {
            run();
            finished.set_value();
          },
          0, nullptr, "Ordered caller");
      finished.get_future().wait();
    } else {
      run();
    }
    done = true;
    if (other.joinable()) other.join();
    // The last lock is answered once it started; what came before it started earlier.
    std::lock_guard lk(servedMutex_);
    EXPECT_EQ(served_, sent) << c.name;
  }
}

TEST_F(NetStations, CallerIsTheAuthenticatedStation) {
  EXPECT_EQ(Text(a_->Call("B", "WhoCalls", {}, 5000)), "A");
  EXPECT_EQ(TNetKernel::CurrentRPCFromServer(), "");
  EXPECT_TRUE(b_->CheckSecurity(1, "A"));
  EXPECT_FALSE(b_->CheckSecurity(1, "C"));  // never connected
  b_->SetSecurityCheck([](std::int32_t user, std::int32_t right) { return user == 7 && right == 3; });
  b_->SetStationUserId("a", 7);
  EXPECT_EQ(b_->StationUserId("A"), 7);
  EXPECT_TRUE(b_->CheckSecurity(3, "A"));
  EXPECT_FALSE(b_->CheckSecurity(4, "A"));
}

TEST_F(NetStations, RemoteFailureComesHomeWithStackAndArguments) {
  try {
    a_->Call("B", "Fail", {}, 5000);
    FAIL() << "no exception";
  } catch (const ENetRemoteError& e) {
    EXPECT_EQ(e.Code, kNetErrRemoteFailed);
    EXPECT_EQ(e.Server, "B");
    EXPECT_EQ(e.Info.Code, 405);
    EXPECT_EQ(e.Info.Message, "Reference collection X is not found.");
    EXPECT_EQ(e.Info.Stack, (std::vector<std::int32_t>{405, 17}));
    EXPECT_EQ(Text(e.Info.Args), "stored-arguments");
  }
  try {
    a_->Call("B", "Throw", {}, 5000);
    FAIL() << "no exception";
  } catch (const ENetRemoteError& e) {
    EXPECT_EQ(e.Info.Message, "plain failure");
  }
  try {
    a_->Call("B", "Missing", {}, 5000);
    FAIL() << "no exception";
  } catch (const ENetRemoteError& e) {
    EXPECT_EQ(e.Info.Code, kNetErrUnknownFunction);
  }
  // The connection survives failures.
  EXPECT_EQ(a_->Call("B", "Echo", Bytes("x"), 5000), Bytes("x"));
}

// The call screen answers a refused call itself, on the network thread: the
// call never becomes a job, and a screen that fails lets the call run.
TEST_F(NetStations, TheCallScreenAnswersRefusalsWithoutAJob) {
  std::atomic<int> screened{0};
  b_->SetCallScreen([&](const TNetScreenedCall& call) -> std::optional<TNetErrorInfo> {
    ++screened;
    EXPECT_EQ(call.Caller, "A");
    EXPECT_NE(call.Connection, 0u);
    if (call.Function == "ScreenFails") throw Exception("screen out of order");
    if (call.Function != "Refused") return std::nullopt;
    return TNetErrorInfo{.Code = 221, .Message = "Station A has not logged in", .Stack = {221}, .Args = {}};
  });
  struct Case {
    const char* function;
    const char* answer;  // null: refused by the screen
  } cases[] = {{"Refused", nullptr}, {"Echo", "x"}, {"ScreenFails", nullptr}};
  const TNetCallCounts before = b_->CallCounts();
  for (const Case& c : cases) {
    try {
      const std::string answer = Text(a_->Call("B", c.function, Bytes("x"), 5000));
      EXPECT_NE(c.answer, nullptr) << c.function;
      if (c.answer) {
        EXPECT_EQ(answer, c.answer);
      }
    } catch (const ENetRemoteError& e) {
      EXPECT_EQ(c.answer, nullptr) << c.function;
      // The screen's refusal, or for a failing screen the handler's own.
      EXPECT_EQ(e.Info.Code, std::string(c.function) == "Refused" ? 221 : kNetErrUnknownFunction) << e.Message();
    }
  }
  // A refused call without a reply sends nothing and leaves nothing in flight.
  for (int i = 0; i < 100; ++i) a_->CallNoWait("B", "Refused", Bytes("x"));
  EXPECT_EQ(Text(a_->Call("B", "Echo", Bytes("after"), 5000)), "after");
  const TNetCallCounts after = b_->CallCounts();
  EXPECT_EQ(after.Screened - before.Screened, 101u);
  EXPECT_EQ(after.Queued - before.Queued, 3u) << "Echo twice and the call the failing screen let through";
  EXPECT_EQ(screened.load(), 104);
}

TEST_F(NetStations, FailuresBeforeTheCallAreConnectionErrors) {
  struct Case {
    const char* server;
    const char* function;
    int code;
  } cases[] = {
      {"NOWHERE", "Echo", kNetErrUnknownStation},
      {"B", "", kNetErrUnknownFunction},
      {"B", "AFunctionNameLongerThanThirtyOneChars", kNetErrUnknownFunction},
  };
  for (auto& c : cases) {
    try {
      a_->Call(c.server, c.function, {}, 2000);
      ADD_FAILURE() << c.server << "/" << c.function;
    } catch (const ENetError& e) {
      EXPECT_EQ(e.Code, c.code) << c.server << "/" << c.function << ": " << e.Message();
    }
  }
  // A port where nobody listens.
  std::uint16_t deadPort;
  {
    TNetKernel gone(Station("GONE"));
    gone.Start();
    deadPort = gone.Port();
  }
  a_->SetServerAddress("GONE", "127.0.0.1:" + std::to_string(deadPort));
  try {
    a_->Call("GONE", "Echo", {}, 2000);
    ADD_FAILURE() << "called a dead port";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code, kNetErrConnection) << e.Message();
  }
}

TEST_F(NetStations, TimeOutAndLostConnectionEndTheCallWhileOthersAreServed) {
  {
    ManualClock clock;
    ScopedClock scope(clock);
    std::thread mover([&] {
      clock.WaitForTimedWaiters(1);
      clock.Advance(30000);
    });
    try {
      a_->Call("B", "Block", {}, 30000);
      ADD_FAILURE() << "no time-out";
    } catch (const ENetError& e) {
      EXPECT_EQ(e.Code, kNetErrTimeout);
    }
    mover.join();
  }
  EXPECT_EQ(a_->Call("B", "Echo", Bytes("still"), 5000), Bytes("still"));

  // B drops A while A waits without a time-out: A hears of it at once.
  int before = blocking_;
  std::thread dropper([&] {
    EXPECT_TRUE(SpinUntil([&] { return blocking_ != before; })) << "A's blocking call never reached B";
    b_->Disconnect("A");
  });
  try {
    a_->Call("B", "Block", {}, -1);
    ADD_FAILURE() << "call survived the disconnect";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code, kNetErrConnection) << e.Message();
  }
  dropper.join();
}

// While a caller waits for a long answer, an event on its connection still
// reaches its listener at once, the answer still comes home, and the caller's
// own station closing the connection under it ends the call.
TEST_F(NetStations, ACallerReadingItsAnswerLetsOtherFramesAndClosesThrough) {
  TQueue<TReceivedEvent> atA;
  a_->Listen(320, "B", SinkTo(atA));
  ASSERT_EQ(a_->Call("B", "Echo", Bytes("open"), 5000), Bytes("open"));
  auto blocked = std::async(std::launch::async, [&] { return a_->Call("B", "Block", {}, 10000); });
  ASSERT_TRUE(SpinUntil([&] { return blocking_ == 1; })) << "the blocking call never reached B";
  b_->SendEvent(320, Bytes("while blocked"));
  auto ev = atA.Pop(2000);
  ASSERT_TRUE(ev) << "the event waited for the call";
  EXPECT_EQ(Text(TNetBytes(ev->Block.begin() + 44, ev->Block.end())), "while blocked");
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(blocked.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  {
    std::lock_guard lk(blockMutex_);
    released_ = true;
  }
  blockCv_.notify_all();
  EXPECT_EQ(blocked.get(), TNetBytes{});

  {
    std::lock_guard lk(blockMutex_);
    released_ = false;
  }
  auto dropped = std::async(std::launch::async, [&] { return a_->Call("B", "Block", {}, -1); });
  ASSERT_TRUE(SpinUntil([&] { return blocking_ == 2; })) << "the second blocking call never reached B";
  a_->Disconnect("B");
  ASSERT_EQ(dropped.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the call outlived its connection";
  try {
    dropped.get();
    ADD_FAILURE() << "call survived the disconnect";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code, kNetErrConnection) << e.Message();
  }
  a_->Connect("B", 5000);
  EXPECT_EQ(a_->Call("B", "Echo", Bytes("again"), 5000), Bytes("again"));
}

TEST_F(NetStations, EventsTravelToListenersWithTheHeader) {
  TQueue<TReceivedEvent> atA, atB;
  std::int32_t h = a_->Listen(300, "B", SinkTo(atA));
  ASSERT_GT(h, 0);
  // The Listen frame reaches B before anything sent after it on the same connection.
  a_->Call("B", "Echo", {}, 5000);
  EXPECT_EQ(b_->EventClientNames(300), std::vector<std::string>{"A"});
  b_->SendEvent(300, Bytes("payload"));
  b_->SendEvent(301, Bytes("not for A"));
  auto ev = atA.Pop();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->EventNo, 300);
  EXPECT_EQ(I32At(ev->Block, 0), static_cast<std::int32_t>(kNetEventHeaderSize + 7));
  EXPECT_EQ(ShortStringAt(ev->Block, 4), "B");
  EXPECT_EQ(I32At(ev->Block, 36), 300);
  EXPECT_EQ(I32At(ev->Block, 40), h);
  EXPECT_EQ(Text(TNetBytes(ev->Block.begin() + 44, ev->Block.end())), "payload");

  // Fired at B: listeners of B's own name receive it, with A as sender.
  b_->Listen(310, "B", SinkTo(atB));
  a_->FireEvent("B", 310, Bytes("fired"));
  ev = atB.Pop();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ShortStringAt(ev->Block, 4), "A");
  EXPECT_EQ(Text(TNetBytes(ev->Block.begin() + 44, ev->Block.end())), "fired");

  // Registered by the server itself, listened to without telling it.
  TQueue<TReceivedEvent> quiet;
  b_->RegisterServerEvent(320, "A");
  a_->Listen(320, "B", SinkTo(quiet), false);
  b_->SendEvent(320, Bytes("q"), {"a"});
  ASSERT_TRUE(quiet.Pop());

  EXPECT_TRUE(a_->StopListen(h));
  EXPECT_FALSE(a_->StopListen(h));
  a_->Call("B", "Echo", {}, 5000);
  EXPECT_TRUE(b_->EventClientNames(300).empty());
  b_->SendEvent(320, Bytes("q2"));
  ASSERT_TRUE(quiet.Pop());
  EXPECT_EQ(atA.Size(), 0u);
}

// A station's own commands do not wait for its network thread while that
// delivers events (a backlog that takes long): a connect to the station it
// is connected to, and a listen there, answer at once.
TEST_F(NetStations, ConnectingToAConnectedStationDoesNotWaitForTheEventsItDelivers) {
  std::mutex m;
  std::condition_variable cv;
  bool delivering = false, release = false;
  a_->Listen(330, "B", [&](std::int32_t, TNetBytes) {
    std::unique_lock lk(m);
    delivering = true;
    cv.notify_all();
    cv.wait(lk, [&] { return release; });
  });
  const auto letGo = [&] {
    {
      std::lock_guard lk(m);
      release = true;
    }
    cv.notify_all();
  };
  ScopeExit released(letGo);
  a_->Call("B", "Echo", {}, 5000);
  b_->SendEvent(330, Bytes("delivered slowly"));
  {
    std::unique_lock lk(m);
    ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(10), [&] { return delivering; }));
  }
  EXPECT_NO_THROW(a_->Connect("B", 1000));
  TQueue<TReceivedEvent> other;
  EXPECT_NO_THROW(a_->Listen(331, "B", SinkTo(other)));
  letGo();
  EXPECT_EQ(a_->Call("B", "Echo", Bytes("after"), 5000), Bytes("after"));
}

TEST_F(NetStations, APeerCannotRaiseTheStationsOwnKernelEvents) {
  TQueue<TReceivedEvent> atB;
  std::vector<std::int32_t> handles;
  for (std::int32_t no : {kNetEventStopped, kNetEventLost, kNetEventDropped, kNetEventConnected, 400})
    handles.push_back(b_->Listen(no, "B", SinkTo(atB)));
  for (std::int32_t no : {kNetEventStopped, kNetEventLost, kNetEventDropped, kNetEventConnected})
    a_->FireEvent("B", no, TNetBytes(40, 1));
  // Frames of one connection arrive in order: when 400 is in, the others were handled.
  a_->FireEvent("B", 400, Bytes("ordinary"));
  auto ev = atB.Pop();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->EventNo, 400);
  EXPECT_EQ(atB.Size(), 0u);
  EXPECT_TRUE(b_->IsConnected("A"));
  for (std::int32_t h : handles) b_->StopListen(h);
}

TEST_F(NetStations, HelloUnderTheAcceptingStationsOwnNameIsRefused) {
  TNetKernel impostor(Station("b"));
  impostor.SetServerAddress("X", Address(*b_));
  impostor.Start();
  try {
    impostor.Call("X", "WhoCalls", {}, 3000);
    ADD_FAILURE() << "B welcomed a station under its own name";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code, kNetErrRefused) << e.Message();
  }
  EXPECT_EQ(a_->Call("B", "WhoCalls", {}, 5000), Bytes("A"));
}

TEST_F(NetStations, ALiveStationKeepsItsNameAndAGoneOneGivesItUp) {
  const TNetBytes first = a_->Call("B", "Connection", {}, 5000);
  EXPECT_NE(Text(first), "0");
  EXPECT_EQ(TNetKernel::CurrentRPCConnection(), 0u);
  // A second process under A's name, while A is connected.
  TNetKernel twin(Station("A"));
  twin.SetServerAddress("B", Address(*b_));
  twin.Start();
  try {
    twin.Call("B", "WhoCalls", {}, 3000);
    ADD_FAILURE() << "B let a second station take A's name";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code, kNetErrRefused) << e.Message();
    EXPECT_NE(e.Message().find("station name in use"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(a_->Call("B", "Connection", {}, 5000), first);
  // A goes: the name is free, and the twin's calls come on a new connection.
  a_.reset();
  TNetBytes second;
  for (int i = 0; i < 200 && second.empty(); ++i) {
    try {
      second = twin.Call("B", "Connection", {}, 3000);
    } catch (const ENetError&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  EXPECT_EQ(Text(twin.Call("B", "WhoCalls", {}, 3000)), "A");
}

TEST_F(NetStations, OneBusyPeerNeitherStarvesAnotherNorExceedsItsShare) {
  // A sends far more waiting calls than its share; B takes its share only.
  TNetSettings limited = Station("B");
  limited.MaxCallsInFlight = 16;
  RestartB(limited);
  a_->Call("B", "Echo", {}, 5000);
  for (int i = 0; i < 300; ++i) a_->CallNoWait("B", "Block", {});
  ASSERT_TRUE(SpinUntil([&] { return blocking_ >= 16; })) << "B never took its share of 16 blocking calls";
  try {
    a_->Call("B", "Echo", {}, 5000);
    ADD_FAILURE() << "A got more than its share";
  } catch (const ENetRemoteError& e) {
    EXPECT_EQ(e.Info.Code, kNetErrBusy) << e.Message();
  }
  // Another station is served at once all the same.
  TNetKernel c(Station("C"));
  c.SetServerAddress("B", Address(*b_));
  c.Start();
  EXPECT_EQ(c.Call("B", "Echo", Bytes("served"), 1000), Bytes("served"));
  EXPECT_EQ(blocking_.load(), 16);
}

TEST_F(NetStations, AnAnsweredCallNoLongerCountsAgainstItsPeersShare) {
  // With a share of one call, a peer that has its answer may call again at
  // once: the call stops counting before its reply leaves.
  TNetSettings single = Station("B");
  single.MaxCallsInFlight = 1;
  RestartB(single);
  int refused = 0;
  for (int i = 0; i < 300; ++i) {
    try {
      a_->Call("B", "Echo", Bytes("x"), 5000);
    } catch (const ENetRemoteError& e) {
      EXPECT_EQ(e.Info.Code, kNetErrBusy);
      ++refused;
    }
  }
  EXPECT_EQ(refused, 0);
}

// A call answered later holds no task while it waits: many wait at once on
// few workers, and each gets its own answer, sent from another thread.
TEST_F(NetStations, DeferredRepliesHoldNoTaskAndReachTheirOwnCallers) {
  constexpr int kCalls = 24;
  // Workers of earlier tests' blocked calls end on their own: wait until
  // only the few idle ones the pool keeps are left.
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       PoolTaskCount() >= kCalls / 4 && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_LT(PoolTaskCount(), kCalls / 4);
  std::vector<std::thread> callers;
  std::vector<std::string> answers(kCalls);
  for (int i = 0; i < kCalls; ++i)
    callers.emplace_back([&, i] { answers[i] = Text(a_->Call("B", "Later", Bytes(std::to_string(i)), 10000)); });
  // No return before the callers are joined: their replies follow below.
  EXPECT_TRUE(SpinUntil([&] { return LaterCount() >= kCalls; })) << "not every call reached B";
  // Calls that came at once each got a worker; a worker whose call waits for
  // its answer elsewhere is free again, so all but the few idle ones end.
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       PoolTaskCount() >= kCalls / 2 && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LT(PoolTaskCount(), kCalls / 2) << "a waiting call held a worker task";
  {
    std::lock_guard lk(laterMutex_);
    EXPECT_FALSE(secondDeferral_) << "a reply is deferred once";
    for (auto& [arg, reply] : later_) {
      EXPECT_TRUE(reply->ConnectionOpen());
      reply->Reply(true, Bytes("answer " + arg));
      reply->Reply(true, Bytes("a second answer is dropped"));
    }
    later_.clear();
  }
  for (auto& t : callers) t.join();
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(answers[i], "answer " + std::to_string(i));
}

// A deferred reply ends with its connection; one never sent frees the
// call's place in its peer's share all the same.
TEST_F(NetStations, ADeferredReplyOutlivesItsConnectionHarmlessly) {
  TNetSettings single = Station("B");
  single.MaxCallsInFlight = 1;
  RestartB(single);
  EXPECT_THROW(a_->Call("B", "Later", Bytes("x"), 300), ENetError);
  ASSERT_EQ(LaterCount(), 1u);
  {
    std::lock_guard lk(laterMutex_);
    later_.clear();  // destroyed unanswered
  }
  // The unanswered call no longer counts: the next one is taken, not refused as busy.
  std::atomic<int> code{-1};
  std::thread caller([&] {
    try {
      a_->Call("B", "Later", Bytes("y"), 10000);
      code = 0;
    } catch (const ENetRemoteError& e) {
      code = e.Info.Code;
    } catch (const ENetError& e) {
      code = kNetErrConnection;
    }
  });
  for (int i = 0; i < 2000 && LaterCount() < 1 && code < 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(LaterCount(), 1u) << "refused with " << code;
  a_->Disconnect("B");
  caller.join();
  EXPECT_EQ(code, kNetErrConnection);
  std::lock_guard lk(laterMutex_);
  auto reply = later_.front().second;
  for (int i = 0; i < 1000 && reply->ConnectionOpen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(reply->ConnectionOpen());
  reply->Reply(true, Bytes("to nobody"));
  reply->Fail(TNetErrorInfo{});
}

TEST_F(NetStations, WrongCredentialsAreLoggedWithThePeerAddress) {
  auto log = std::make_shared<LogCapture>();
  ErrorKernel().SetLogFileInterface(0, log);
  TNetKernel intruder(Station("C", "guessed"));
  intruder.SetServerAddress("B", Address(*b_));
  intruder.Start();
  EXPECT_THROW(intruder.Call("B", "Echo", {}, 3000), ENetError);
  ErrorKernel().Reset();
  EXPECT_EQ(log->Count("refused station C from 127.0.0.1: wrong credential"), 1);
}

TEST_F(NetStations, PendingHandshakesAreCappedAndTheOldestSilentOneGivesWay) {
  TNetSettings limited = Station("B");
  limited.MaxPendingHandshakes = 2;
  // Only the cap may close the silent sockets here, no time-out.
  limited.SilentHelloTimeout = 60000;
  limited.HandshakeTimeout = 60000;
  RestartB(limited);
  a_->Call("B", "Echo", {}, 5000);
  a_->Disconnect("B");
  auto silent1 = std::make_unique<TRawSocket>(b_->Port());
  auto silent2 = std::make_unique<TRawSocket>(b_->Port());
  TRawSocket third(b_->Port());
  // The newest is taken; the oldest that has sent nothing makes room.
  EXPECT_TRUE(silent1->ClosedByPeer());
  // A station gets in while the cap is full of silent sockets.
  EXPECT_EQ(a_->Call("B", "Echo", Bytes("in"), 5000), Bytes("in"));
  EXPECT_TRUE(silent2->ClosedByPeer());
}

// Half-sent hellos ("VQNK" without its version byte) from four addresses
// take every pending place; a station still gets in at once, whether its own
// address's share or only the whole is full.
TEST_F(NetStations, HalfSentHellosHoldingEveryPlaceLockNoStationOut) {
  const std::vector<std::vector<const char*>> attacks = {
      {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"},
      {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"},
  };
  for (const auto& addresses : attacks) {
    SCOPED_TRACE(addresses.front());
    // Evictions alone free places here: with the tests' usual second, the
    // first hellos on busy cores time out before the last are read.
    TNetSettings patient = Station("B");
    patient.HandshakeTimeout = patient.SilentHelloTimeout = 60000;
    RestartB(patient);
    const TNetSettings limits;
    std::vector<std::unique_ptr<TRawSocket>> attackers;
    for (const char* address : addresses)
      for (int i = 0; i < limits.MaxPendingPerAddress; ++i) {
        attackers.push_back(std::make_unique<TRawSocket>(b_->Port(), 5000, address));
        ASSERT_TRUE(attackers.back()->Connected()) << address;
        attackers.back()->Send("VQNK", 4);
      }
    ASSERT_EQ(static_cast<int>(attackers.size()), limits.MaxPendingHandshakes);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (b_->HandshakeCounts().Heard < limits.MaxPendingHandshakes && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(b_->HandshakeCounts().Heard, limits.MaxPendingHandshakes) << "the half-sent hellos were not all read";
    EXPECT_EQ(a_->Call("B", "Echo", Bytes("in"), 2000), Bytes("in"));
    EXPECT_LE(b_->HandshakeCounts().Pending, limits.MaxPendingHandshakes);
    a_->Disconnect("B");
  }
}

TEST_F(NetStations, ASilentPeerHasAShorterTimeThanOneThatSpoke) {
  TNetSettings quick = Station("B");
  quick.SilentHelloTimeout = 200;
  quick.HandshakeTimeout = 10000;
  RestartB(quick);
  TRawSocket silent(b_->Port());
  TRawSocket speaking(b_->Port(), 1000);
  speaking.Send("V", 1);
  EXPECT_TRUE(silent.ClosedByPeer());
  // The one that sent a byte still waits within the whole handshake time.
  EXPECT_FALSE(speaking.ClosedByPeer());
}

TEST_F(NetStations, StoppingBIsReportedAndAReconnects) {
  TQueue<TReceivedEvent> kernel;
  a_->Listen(kNetEventConnected, "A", SinkTo(kernel));
  a_->Listen(kNetEventLost, "A", SinkTo(kernel));
  a_->Listen(kNetEventDropped, "A", SinkTo(kernel));
  a_->Connect("B");
  auto ev = kernel.Pop();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->EventNo, kNetEventConnected);
  EXPECT_EQ(ShortStringAt(ev->Block, 52), "B");

  TQueue<TReceivedEvent> fromB;
  std::int32_t h = a_->Listen(400, "B", SinkTo(fromB));

  TQueue<TReceivedEvent> bStopped;
  b_->Listen(kNetEventStopped, "B", SinkTo(bStopped));
  TNetSettings again = Station("B");
  RestartB(again);
  ASSERT_TRUE(bStopped.Pop());

  ev = kernel.Pop();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->EventNo, kNetEventLost);
  EXPECT_EQ(ShortStringAt(ev->Block, 82), "B");
  ev = kernel.Pop();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->EventNo, kNetEventDropped);
  EXPECT_EQ(I32At(ev->Block, 44), h);
  EXPECT_FALSE(a_->StopListen(h));

  // A reconnects by itself and says so.
  ev = kernel.Pop();
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->EventNo, kNetEventConnected);
  EXPECT_EQ(ShortStringAt(ev->Block, 52), "B");
  EXPECT_EQ(a_->Call("B", "Echo", Bytes("back"), 5000), Bytes("back"));
}

TEST_F(NetStations, WrongCredentialIsRefusedAndBKeepsServing) {
  TNetKernel intruder(Station("C", "guessed"));
  intruder.SetServerAddress("B", Address(*b_));
  intruder.Start();
  try {
    intruder.Call("B", "Echo", {}, 3000);
    ADD_FAILURE() << "wrong credential accepted";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code, kNetErrRefused) << e.Message();
  }
  EXPECT_FALSE(b_->IsConnected("C"));

  // A station the server does not know is refused as well.
  TNetKernel d(Station("D"));
  d.Start();
  RestartB([&] {
    TNetSettings s = Station("B");
    s.PeerCredential = [](const std::string& station) {
      return station == "A" ? std::string("installation-secret") : std::string();
    };
    return s;
  }());
  d.SetServerAddress("B", Address(*b_));
  try {
    d.Call("B", "Echo", {}, 3000);
    ADD_FAILURE() << "unknown station accepted";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code, kNetErrRefused) << e.Message();
  }
  EXPECT_EQ(a_->Call("B", "Echo", Bytes("ok"), 5000), Bytes("ok"));
}

TEST_F(NetStations, ServerThatAnswersUnderAnotherNameIsRejected) {
  a_->SetServerAddress("Z", Address(*b_));
  try {
    a_->Call("Z", "Echo", {}, 3000);
    ADD_FAILURE() << "accepted B as Z";
  } catch (const ENetError& e) {
    EXPECT_EQ(e.Code, kNetErrConnection);
  }
}

TEST_F(NetStations, MisbehavingPeersAreDroppedWithoutHarm) {
  // The stalled and the silent peer are dropped by B's time-outs: short ones
  // here, so the test does not wait out the usual second twice.
  TNetSettings quick = Station("B");
  quick.HandshakeTimeout = 250;
  quick.FrameTimeout = 250;
  RestartB(quick);
  std::mt19937 rng(12345);
  std::string random(4096, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  random[0] = 'x';  // not the preface

  std::string oversizedHello(netframe::kPreface, netframe::kPrefaceSize);
  oversizedHello += std::string("\xff\xff\xff\x7f", 4);
  std::string emptyFrame(netframe::kPreface, netframe::kPrefaceSize);
  emptyFrame += std::string(4, '\0');
  std::string truncatedHello(netframe::kPreface, netframe::kPrefaceSize);
  truncatedHello += std::string("\x03\x00\x00\x00\x01\x05Q", 7);  // name of 5 in a 3-byte body
  std::string wrongKind(netframe::kPreface, netframe::kPrefaceSize);
  wrongKind += std::string("\x01\x00\x00\x00\x0a", 5);  // a call before the hello
  std::string stalled(netframe::kPreface, netframe::kPrefaceSize);
  stalled += std::string("\x40\x00\x00\x00\x01", 5);  // 64 bytes promised, one sent

  for (const std::string* input : {&random, &oversizedHello, &emptyFrame, &truncatedHello, &wrongKind, &stalled}) {
    TRawSocket raw(b_->Port());
    ASSERT_TRUE(raw.Connected());
    raw.Send(*input);
    EXPECT_TRUE(raw.ClosedByPeer()) << "input of " << input->size() << " bytes";
  }
  // A connection that says nothing at all is closed after the hello time-out.
  {
    TRawSocket silent(b_->Port());
    EXPECT_TRUE(silent.ClosedByPeer());
  }
  EXPECT_EQ(a_->Call("B", "Echo", Bytes("alive"), 5000), Bytes("alive"));
}

TEST_F(NetStations, OtherProtocolsGoToTheExternalCallback) {
  TQueue<std::string> received;
  b_->SetExtConnectCallback(AnswerRequests(received));
  TRawSocket http(b_->Port());
  http.Send("GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(http.ReadAll(), "HTTP/1.0 200 OK\r\n\r\n");
  EXPECT_EQ(received.Pop(), "GET / HTTP/1.0\r\n\r\n");

  // Bytes that start like the kernel's preface: the kernel waits for the rest
  // before it decides, and hands over everything it read.
  TRawSocket lookalike(b_->Port());
  lookalike.Send("VQN");
  lookalike.Send("X\r\n\r\n");
  EXPECT_EQ(lookalike.ReadAll(), "HTTP/1.0 200 OK\r\n\r\n");
  EXPECT_EQ(received.Pop(), "VQNX\r\n\r\n");

  // A callback that throws still closes the connection.
  TRawSocket failing(b_->Port());
  failing.Send("FAIL\r\n\r\n");
  EXPECT_TRUE(failing.ClosedByPeer());
  EXPECT_EQ(received.Pop(), "FAIL\r\n\r\n");
  EXPECT_EQ(a_->Call("B", "Echo", Bytes("kernel"), 5000), Bytes("kernel"));
}

// Event sinks that hold their stations' network threads until the holder's
// scope ends, however the test ends (an assertion returns early); the sinks
// share the state, so a thread still waking after the end finds it alive.
class THeldSinks {
 public:
  THeldSinks() = default;
  THeldSinks(const THeldSinks&) = delete;
  THeldSinks& operator=(const THeldSinks&) = delete;
  ~THeldSinks() {
    {
      std::lock_guard lk(state_->mu);
      state_->released = true;
    }
    state_->cv.notify_all();
  }
  auto Sink() const {
    return [state = state_](std::int32_t, TNetBytes) {
      std::unique_lock lk(state->mu);
      ++state->holding;
      state->cv.notify_all();
      state->cv.wait(lk, [&] { return state->released; });
    };
  }
  // Waits until n sinks hold their threads; false when they did not within a minute.
  bool WaitHolding(int n) const {
    std::unique_lock lk(state_->mu);
    return state_->cv.wait_for(lk, std::chrono::minutes(1), [&] { return state_->holding >= n; });
  }

 private:
  struct TState {
    std::mutex mu;
    std::condition_variable cv;
    int holding = 0;
    bool released = false;
  };
  std::shared_ptr<TState> state_ = std::make_shared<TState>();
};

// Stations that stop reading (their network thread held in an event sink)
// while the server queues events for them: the stations of one user share
// one budget of unread bytes, so four of them are cut off where one alone,
// of another user, with as much waiting, is not. Only what the socket buffers
// do not take is queued and counted: a station stopped by a large event reads
// part of it first and its receive buffer grows with what it reads (to 8 MiB
// on a busy machine), which can leave the four under their budget together.
TEST(NetUnreadBudget, TheStationsOfOneUserShareOneBudget) {
  TNetSettings server = Station("B");
  server.MaxFrameSize = 4u << 20;  // one connection alone may leave 17 MiB unread
  server.MaxUnreadPerUser = 16u << 20;
  // Budgets, not stalls, close these stations: a write held for the tests'
  // usual second on a busy machine would close one first.
  server.FrameTimeout = 60000;
  TNetKernel b(server);
  b.SetCallHandler([](const std::string&, const TNetBytes& args) { return args; });
  b.Start();
  auto log = std::make_shared<LogCapture>();
  ErrorKernel().SetLogFileInterface(0, log);
  const struct {
    const char* name;
    std::int32_t user;
  } stations[] = {{"A1", 7}, {"A2", 7}, {"A3", 7}, {"A4", 7}, {"C", 8}};
  std::vector<std::unique_ptr<TNetKernel>> clients;
  THeldSinks held;  // after the clients: released before they go
  for (const auto& st : stations) {
    clients.push_back(std::make_unique<TNetKernel>(Station(st.name)));
    TNetKernel& client = *clients.back();
    client.SetServerAddress("B", Address(b));
    client.Start();
    client.Listen(500, "B", held.Sink());
    b.SetStationUserId(st.name, st.user);
  }
  for (auto& client : clients) client->Call("B", "Echo", {}, 5000);  // the subscriptions are in
  // A small event stops each station reading while its receive buffer is at
  // its first size: the socket buffers then hold the server's send buffer and
  // little more (4 MiB by default).
  for (const auto& st : stations) b.SendEvent(500, Bytes("stop"), {st.name});
  ASSERT_TRUE(held.WaitHolding(static_cast<int>(std::size(stations)))) << "every station holds its first event";
  // 15 MiB each: under any one budget, and well beyond what the socket buffers take.
  const TNetBytes block(1u << 20, 'x');
  for (int i = 0; i < 15; ++i)
    for (const auto& st : stations) b.SendEvent(500, block, {st.name});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto cutOff = [&] {
    int n = 0;
    for (const char* name : {"A1", "A2", "A3", "A4"}) n += b.IsConnected(name) ? 0 : 1;
    return n;
  };
  while (cutOff() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(cutOff(), 1) << "a station of the user over its budget";
  EXPECT_GE(log->Count("bytes unread"), 1);
  EXPECT_EQ(log->Count("the connection of station C "), 0) << "the other user's station is within its budget";
  ErrorKernel().Reset();
}

// Stations that never read their events (16 of one user, one of its own)
// are each closed once a backlog of events waits for them, well before
// their user's budget of unread bytes runs out: reconnecting, a station
// catches up by polling the server's events. A station that reads keeps
// getting every event.
TEST(NetUnreadBudget, AStationThatDoesNotReadItsEventsIsClosedAtItsBacklog) {
  TNetSettings server = Station("B");
  server.MaxUnreadEvents = 4u << 20;
  server.FrameTimeout = 60000;  // as above: the backlog closes them, not a stall
  TNetKernel b(server);
  b.SetCallHandler([](const std::string&, const TNetBytes& args) { return args; });
  b.Start();
  auto log = std::make_shared<LogCapture>();
  ErrorKernel().SetLogFileInterface(0, log);
  std::atomic<int> readByC{0};
  std::vector<std::unique_ptr<TNetKernel>> clients;
  THeldSinks held;  // after the clients: released before they go
  auto silent = [&](const std::string& name, std::int32_t user) {
    clients.push_back(std::make_unique<TNetKernel>(Station(name)));
    clients.back()->SetServerAddress("B", Address(b));
    clients.back()->Start();
    clients.back()->Listen(500, "B", held.Sink());
    b.SetStationUserId(name, user);
  };
  for (int i = 0; i < 16; ++i) silent("A" + std::to_string(i), 7);
  silent("D", 9);
  TNetKernel c(Station("C"));
  c.SetServerAddress("B", Address(b));
  c.Start();
  c.Listen(500, "B", [&](std::int32_t, TNetBytes) { ++readByC; });
  b.SetStationUserId("C", 8);
  for (auto& client : clients) client->Call("B", "Echo", {}, 5000);
  c.Call("B", "Echo", {}, 5000);

  // 64 MiB of events in all, as a server's commits bring them: the reading station keeps up.
  const TNetBytes block(256u << 10, 'x');
  for (int i = 0; i < 256; ++i) {
    b.SendEvent(500, block);
    if (i % 8 == 7) {
      ASSERT_TRUE(SpinUntil([&] { return readByC.load() > i - 8; }, std::chrono::seconds(10)));
    }
  }
  EXPECT_TRUE(SpinUntil([&] { return readByC.load() == 256; }, std::chrono::seconds(10))) << readByC.load();
  EXPECT_TRUE(b.IsConnected("C"));
  EXPECT_EQ(log->Count("the connection of station C "), 0);
  EXPECT_GE(
      log->Count("the connection of station D from 127.0.0.1: it leaves more than 4194304 bytes unread in events"), 1)
      << "a station alone, far below its budget of unread bytes";
  EXPECT_GE(log->Count("bytes unread in events"), 17);
  ErrorKernel().Reset();
}

TEST(NetStationStop, StoppingWithACallInFlightEndsItsTaskAndTheKernelShutsDown) {
  auto task0 = std::make_unique<TTask0Scope>();
  TQueue<int> entered;
  auto b = std::make_unique<TNetKernel>(Station("B"));
  b->SetCallHandler([&](const std::string&, const TNetBytes&) -> TNetBytes {
    entered.Push(GetTaskHandle());
    TTaskSignal s;
    WaitSignal(kNeverSignalKind, s, -1);
    return Bytes("answered after the stop");
  });
  b->Start();
  TNetKernel a(Station("A"));
  a.SetServerAddress("B", Address(*b));
  a.Start();
  int code = 0;
  std::thread caller([&] {
    try {
      a.Call("B", "Wait", {}, -1);
    } catch (const ENetError& e) {
      code = e.Code;
    }
  });
  std::optional<int> serving;
  {
    TBatonRelease release;
    serving = entered.Pop();
  }
  ASSERT_TRUE(serving);
  b->Stop();
  b.reset();
  {
    TBatonRelease release;
    caller.join();
  }
  EXPECT_EQ(code, kNetErrConnection);
  // Hangs when a worker swallowed its termination and waits for good.
  task0.reset();
}

// A program a station starts inherits none of its sockets: neither the
// listening one, which would keep the port open after the station stops, nor
// a dialled or an accepted connection.
TEST(NetStationSockets, StartedProgramsInheritNone) {
  const std::set<int> before = OpenSocketFds();
  TNetKernel b(Station("B"));
  b.SetCallHandler([](const std::string&, const TNetBytes& args) { return args; });
  b.Start();
  TNetKernel a(Station("A"));
  a.SetServerAddress("B", Address(b));
  a.Start();
  // Answered: A's dialled socket and B's accepted one are both set up.
  ASSERT_EQ(Text(a.Call("B", "Echo", Bytes("ping"), 5000)), "ping");
  std::size_t opened = 0;
  const std::set<int> inheritable = InheritableSocketsSince(before, {}, opened);
  EXPECT_GE(opened, 3u) << "B's listening socket, A's dialled and B's accepted connection";
  EXPECT_TRUE(inheritable.empty()) << "not closed on exec: " << FdList(inheritable);
}

TEST(NetKernelSettings, StationNameMustBeShortAndPrintable) {
  for (const char* bad : {"", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", "A\nB"})
    EXPECT_THROW(TNetKernel{Station(bad)}, ENetError) << bad;
}

}  // namespace
}  // namespace vq::test
