#include "core/system/eventssheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rtl/clock.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

// Collects what workers and the scheduler report, and lets a test wait for it.
struct Recorder {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int64_t> runs;  // clock time of each job
  std::vector<std::string> lines;
  int fires = 0;

  void Run() {
    std::lock_guard lock(mutex);
    runs.push_back(CurrentClock().NowMs());
    cv.notify_all();
  }
  void Fired() {
    std::lock_guard lock(mutex);
    ++fires;
    cv.notify_all();
  }
  void WaitRuns(size_t n) {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return runs.size() >= n; });
  }
  void WaitFires(int n) {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return fires >= n; });
  }
  size_t RunCount() {
    std::lock_guard lock(mutex);
    return runs.size();
  }
};

class RecordingThread : public TEventsThread {
 public:
  RecordingThread(const std::string& name, uint32_t options, Recorder* rec) : TEventsThread(name, options), rec_(rec) {}
  void DoEvent() override { rec_->Run(); }

 private:
  Recorder* rec_;
};

TEventsThreadClass RecordingClass(Recorder* rec) {
  return [rec](const std::string& name, uint32_t options) {
    return std::make_unique<RecordingThread>(name, options, rec);
  };
}

class Lines : public iEventsInfoProcessor {
 public:
  void ProcessInfo(TEventsThread*, uint8_t level, const std::string& text) override {
    std::lock_guard lock(mutex);
    lines.push_back(std::to_string(level) + " " + text);
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST(EventsSheduler, IntervalsFireNoSoonerThanThirtySeconds) {
  struct Case {
    int64_t interval;
    int64_t firesAfter;
  } cases[] = {{0, 30000}, {20000, 30000}, {60000, 60000}};
  for (const auto& c : cases) {
    ManualClock clock;
    ScopedClock scoped(clock);
    Recorder rec;
    TEventsSheduler s;
    const int64_t start = clock.NowMs();
    s.AddEvent("Interval", RecordingClass(&rec), std::make_unique<TIntervalPeriod>(c.interval));
    // A wait lasts 30 s at most: a longer interval is waited out in turns.
    ASSERT_TRUE(clock.WaitForWaiterUntil(start + 30000)) << c.interval << ": the scheduler never waited";
    clock.Advance(c.firesAfter - 1);
    ASSERT_TRUE(clock.WaitForWaiterUntil(start + c.firesAfter)) << c.interval << ": the wait did not go on";
    EXPECT_EQ(rec.RunCount(), 0u) << c.interval;
    clock.Advance(1);
    rec.WaitRuns(1);
    EXPECT_EQ(rec.runs[0] - start, c.firesAfter) << c.interval;
  }
}

TEST(EventsSheduler, NextTimeIsNeverWithinThirtySecondsOfTheLastRun) {
  TSheduledEvent e;
  e.LastTime = TDateTime(45000.0);
  struct Case {
    std::unique_ptr<TSheduledPeriod> period;
    double expectedMs;  // from LastTime; negative: NextTime 0
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<TIntervalPeriod>(0), 30000});
  cases.push_back({std::make_unique<TIntervalPeriod>(29999), 30000});
  cases.push_back({std::make_unique<TIntervalPeriod>(90000), 90000});
  cases.push_back({std::make_unique<TSheduledPeriod>(), -1});
  for (auto& c : cases) {
    e.Period = std::move(c.period);
    TEventsSheduler::ComputeNextTime(e);
    if (c.expectedMs < 0)
      EXPECT_EQ(e.NextTime, TDateTime(0.0));
    else
      EXPECT_NEAR((e.NextTime - e.LastTime) * 86400000.0, c.expectedMs, 0.01);
  }
}

TEST(EventsSheduler, EventBasedPeriodsFireWhenSignalledAndQuickFiresDelayTheTimer) {
  ManualClock clock;
  ScopedClock scoped(clock);
  Recorder rec;
  TEventsSheduler s;
  s.OnEventFired = [&](TEventsSheduler*, TSheduledEvent*) { rec.Fired(); };
  const int64_t start = clock.NowMs();
  s.AddEvent("Timed", RecordingClass(&rec), std::make_unique<TIntervalPeriod>(60000));
  auto period = std::make_unique<TEvtBasedPeriod>();
  TEvtBasedPeriod* signal = period.get();
  // The new event is waited on at once, without any time passing.
  s.AddEvent("OnSignal", nullptr, std::move(period));
  for (int i = 1; i <= 11; ++i) {
    signal->SetEvent();
    rec.WaitFires(i);
  }
  EXPECT_EQ(s.QuickFires(), TEventsSheduler::MaxQuickFires);
  ASSERT_TRUE(clock.WaitForWaiterUntil(start + 30000)) << "the scheduler never waited for the timer";
  clock.Advance(60000);
  ASSERT_TRUE(clock.WaitForWaiterUntil(start + 61000)) << "the quick fires did not put the timer off by a second";
  EXPECT_EQ(rec.RunCount(), 0u);
  clock.Advance(1000);
  rec.WaitRuns(1);
  EXPECT_EQ(rec.runs[0] - start, 61000);
}

TEST(EventsSheduler, RemoveEventIgnoresCaseAndFiringARemovedEventFails) {
  TEventsSheduler s;
  auto e = s.AddEvent("RR17", nullptr, std::make_unique<TSheduledPeriod>());
  EXPECT_EQ(s.FindEvent("rr17"), e);
  s.RemoveEvent("rR17");
  EXPECT_EQ(s.FindEvent("RR17"), nullptr);
  EXPECT_THROW(s.FireEvent(e), EAssertionFailed);
}

class BlockingThread : public TEventsThread {
 public:
  BlockingThread(const std::string& name, std::promise<void>* started, std::shared_future<void> release)
      : TEventsThread(name, 0), started_(started), release_(std::move(release)) {}
  void DoEvent() override {
    if (started_) started_->set_value();
    release_.wait();
    if (EventName == "Failing") throw Exception("boom");
  }

 private:
  std::promise<void>* started_;
  std::shared_future<void> release_;
};

TEST(EventsThread, ASecondInstanceOfAnEventDoesNoJob) {
  auto lines = std::make_shared<Lines>();
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  BlockingThread first("Report", &started, released);
  first.InfoProcessor = lines;
  std::thread runner([&] { first.Execute(); });
  started.get_future().wait();

  BlockingThread second("Report", nullptr, released);
  second.InfoProcessor = lines;
  std::thread([&] { second.Execute(); }).join();  // workers name their thread: keep the test's own
  EXPECT_EQ(second.LogText(), "Event 'Report' log: other event instance is runnig, no job will be done");
  release.set_value();
  runner.join();
  EXPECT_EQ(lines->lines, (std::vector<std::string>{
                              "2 Event 'Report' log: event mutex acquired",
                              "2 Event 'Report' log: started",
                              "2 Event 'Report' log: other event instance is runnig, no job will be done",
                              "2 Event 'Report' log: finished",
                              "2 Event 'Report' log: event mutex released",
                          }));
  // Released: the name is free again.
  lines->lines.clear();
  BlockingThread failing("Failing", nullptr, released);
  failing.InfoProcessor = lines;
  bool done = false;
  failing.OnEventDone = [&](TEventsThread*) { done = true; };
  std::thread([&] { failing.Execute(); }).join();
  EXPECT_TRUE(done);
  EXPECT_EQ(lines->lines.at(2), "1 Event 'Failing' log: scheduledEvent exception: boom");
  EXPECT_EQ(lines->lines.at(3), "2 Event 'Failing' log: finished");
  EXPECT_THROW(BlockingThread("", nullptr, released), EAssertionFailed);
}

// The scheduler asks a worker to stop from whichever thread drops its event,
// while the worker's own thread may be logging at that very moment.
TEST(EventsThread, AShutdownFromAnotherThreadWhileTheWorkerLogsKeepsEveryLineWhole) {
  class ChattyThread : public TEventsThread {
   public:
    ChattyThread() : TEventsThread("Chatty", kEventsNoMutex) {}
    std::atomic<bool> started{false};
    std::atomic<bool> asked{false};

   protected:
    void DoEvent() override {
      started = true;
      while (!asked) Log(3, "a step of the job long enough to live on the heap");
    }
  };
  constexpr int kRequests = 20000;
  auto lines = std::make_shared<Lines>();
  ChattyThread worker;
  worker.InfoProcessor = lines;
  std::thread runner([&] { worker.Execute(); });
  while (!worker.started) std::this_thread::yield();
  for (int i = 0; i < kRequests; ++i) worker.Shutdown();
  worker.asked = true;
  runner.join();

  const std::string prefix = "Event 'Chatty' log: ";
  int requests = 0;
  for (const std::string& line : lines->lines) {
    if (line == "2 " + prefix + "Shutdown request")
      ++requests;
    else
      ASSERT_TRUE(line == "3 " + prefix + "a step of the job long enough to live on the heap" ||
                  line == "2 " + prefix + "started" || line == "2 " + prefix + "finished")
          << line;
  }
  EXPECT_EQ(requests, kRequests);
  EXPECT_EQ(worker.LogText(), prefix + "finished");
  EXPECT_EQ(worker.LogLevel(), 2);
}

}  // namespace
}  // namespace vq
