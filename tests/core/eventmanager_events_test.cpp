// The event manager between loopback stations: callbacks on the GUI thread
// (task 0) for their own server's events only, the task's life with its
// registrations, and subscriptions the kernel drops.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/rpc_support.h"
#include "core/system/eventmanager.h"
#include "core/system/rpc.h"
#include "kernel/errorkernel.h"
#include "kernel/libmanager.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"

namespace vq::test {
namespace {

class EventManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorKernel().Reset();
    task0_ = std::make_unique<TTask0Scope>();
    SetSynchroNotify([this] {
      std::lock_guard lk(m_);
      ++queued_;
      cv_.notify_all();
    });
    RegisterOwnServerFunction("Echo", [](const TArrayOfConst& a, TArrayOfConst& r) { SetRPCValues(a, r); });
    test::StartStationPair(a_, b_);
  }

  void TearDown() override {
    StopListenForObject(&ownerB_);
    StopListenForObject(&ownerA_);
    test::StopStationPair(*a_, *b_);
    SetSynchroNotify(nullptr);
    task0_.reset();
    ClearServerFunctions();
    ErrorKernel().Reset();
  }

  // Runs the deliveries queued for the GUI thread until done() holds, at
  // most five seconds; between rounds it waits for queued work or 20 ms.
  bool PumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      ExecuteSynchroProcs();
      if (done()) return true;
      TBatonRelease release;
      std::unique_lock lk(m_);
      cv_.wait_for(lk, std::chrono::milliseconds(20), [&] { return queued_ > 0; });
      queued_ = 0;
    }
    return done();
  }

  // Makes sure B has seen everything A sent before.
  void RoundTrip() {
    TRPCResults r;
    ASSERT_TRUE(RPCExecVarRec("B", "Echo", {}, r, 5000));
  }

  std::unique_ptr<TTask0Scope> task0_;
  std::unique_ptr<TNetKernel> a_, b_;
  std::mutex m_;
  std::condition_variable cv_;
  int queued_ = 0;
  int ownerA_ = 0, ownerB_ = 0;
};

std::string Payload(const TNetBytes& block) { return std::string(block.begin() + kNetEventHeaderSize, block.end()); }

TEST_F(EventManagerTest, EachRegistrationHearsOnlyItsOwnServer) {
  std::vector<std::string> fromB, fromA;
  ASSERT_TRUE(ListenNetEvent(300, "B", &ownerB_, [&](const TNetBytes& b) { fromB.push_back(Payload(b)); }));
  ASSERT_TRUE(ListenNetEvent(300, "A", &ownerA_, [&](const TNetBytes& b) { fromA.push_back(Payload(b)); }));
  EXPECT_GE(EventManagerTask(), 0);
  RoundTrip();
  std::string b = "from B", a = "from A";
  b_->SendEvent(300, TNetBytes(b.begin(), b.end()));
  a_->FireEvent("A", 300, TNetBytes(a.begin(), a.end()));
  ASSERT_TRUE(PumpUntil([&] { return fromB.size() == 1 && fromA.size() == 1; }));
  EXPECT_EQ(fromB[0], b);
  EXPECT_EQ(fromA[0], a);
}

TEST_F(EventManagerTest, LastRegistrationEndsTheTaskAndANewOneStartsAnother) {
  ASSERT_TRUE(ListenNetEvent(310, "B", &ownerB_, [](const TNetBytes&) {}));
  int first = EventManagerTask();
  ASSERT_GE(first, 0);
  StopListenObjectEvents(&ownerB_);
  EXPECT_EQ(EventManagerTask(), -1);
  EXPECT_EQ(EventManagerRegistrations(), 0u);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (FindTaskByComment("WinNeti task - event manager") != -1 && std::chrono::steady_clock::now() < deadline) {
    TBatonRelease release;
    std::this_thread::yield();
  }
  EXPECT_EQ(FindTaskByComment("WinNeti task - event manager"), -1);

  ASSERT_TRUE(ListenNetEvent(310, "B", &ownerB_, [](const TNetBytes&) {}));
  EXPECT_GE(EventManagerTask(), 0);
  EXPECT_NE(EventManagerTask(), first);
  EXPECT_FALSE(ListenNetEvent(311, "NOWHERE", &ownerB_, [](const TNetBytes&) {}));
  EXPECT_EQ(EventManagerRegistrations(), 1u);
}

TEST_F(EventManagerTest, DroppedSubscriptionGoesWithoutACall) {
  int calls = 0;
  ASSERT_TRUE(ListenNetEvent(320, "B", &ownerB_, [&](const TNetBytes&) { ++calls; }));
  {
    TBatonRelease release;
    b_->Stop();
  }
  ASSERT_TRUE(PumpUntil([] { return EventManagerRegistrations() == 0; }));
  EXPECT_EQ(EventManagerTask(), -1);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace vq::test
