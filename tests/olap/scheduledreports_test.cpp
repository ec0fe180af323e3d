// Scheduled reports as events of "MainSheduler", on the manual clock: which
// reports get an "RR" event and with what period, the firing 30 s after the
// sync that marks the status processed with no data and registers the next
// firing, no events where the statuses are synchronised with a server, and
// the names the event's job refuses.
#include "domain/olap/scheduledreports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/system/eventssheduler.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/reportitems.h"
#include "kernel/taskkernel.h"
#include "refs/items/refregistry.h"
#include "refs/storage/memprovider.h"
#include "refs/sync/synchronizer.h"
#include "rtl/clock.h"
#include "rtl/sysutils.h"
#include "support/loadeditems.h"
#include "support/spinuntil.h"

namespace vq::test {
namespace {

constexpr int64_t kDayMs = 86400000;

class ScheduledReports : public ::testing::Test {
 protected:
  ScheduledReports()
      : clockScope_(clock_), task0_(std::make_unique<TTask0Scope>()), sheduler_(std::make_unique<TEventsSheduler>()) {
    StartBaseReferenceManager(true, "STATION1");
    statuses_ = RegisterLoaded(new Tvq7OLAPCubeStatuses, kOlapCubeStatusesRefNo, "OLAPCUBESTATUSES");
    statuses_->EnsureBlobFields().SetCaseSensitive(false);
    statuses_->GetBlobFields()->Add("Data");
    reports_ = RegisterLoaded(new TScheduledReports, kScheduledReportsRefNo, "SCHEDULEDREPORTS");
  }
  ~ScheduledReports() override {
    {
      TBatonRelease release;  // a worker still running may want the baton
      sheduler_.reset();
    }
    StopBaseReferenceManager();
    task0_.reset();
  }

  TEventsSheduler& Sheduler() { return *sheduler_; }
  void Sync() { TShedulerReportsSyncer::SyncScheduledReports(kScheduledReportsServer, *sheduler_); }

  TScheduledReport* Report(int32_t ident, const std::string& name, TOlapCubePeriodicity period,
                           TRecordStatus status = rsActive) {
    return LoadedItem<TScheduledReport>(reports_, ident, [&](TScheduledReport* r) {
      r->SetName(dynstr040(name));
      r->FScheduledPeriod = period;
      r->SetStatus(status);
    });
  }
  Tvq7OLAPCubeStatus* StatusOf(int32_t report) {
    return statuses_->FindStatus(kScheduledReportsServer, kScheduledReportsRefNo, report);
  }
  std::vector<std::string> ScheduledEventNames() {
    std::vector<std::string> names;
    for (const std::string& name : Sheduler().EventNames())
      if (name.rfind("RR", 0) == 0) names.push_back(name);
    return names;
  }
  // Gives the baton to other tasks until done() holds (checked with the
  // baton held), at most 20 s of real time.
  bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      TBatonRelease release;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  ManualClock clock_;
  ScopedClock clockScope_;
  std::unique_ptr<TTask0Scope> task0_;  // the test thread is the trusted one
  // Its own scheduler, which waits on the manual clock and is gone before it.
  std::unique_ptr<TEventsSheduler> sheduler_;
  Tvq7OLAPCubeStatuses* statuses_ = nullptr;
  TScheduledReports* reports_ = nullptr;
};

TEST_F(ScheduledReports, OnlyUsableScheduledReportsGetAnEvent) {
  struct Case {
    int32_t ident;
    TOlapCubePeriodicity period;
    TRecordStatus status;
    bool hasStatus;
    bool scheduled;
  } cases[] = {
      {1, cpDay, rsActive, true, true},
      {2, cpNever, rsActive, false, false},
      {3, cpHour, rsInactive, false, false},
      {4, cpWeek, rsDeleted, false, false},
      {5, cpMonth, rsActive, true, true},
      {6, cpOnDemand, rsActive, true, false},  // no next time: it would fire every 30 s
      {7, cpNewData, rsActive, true, false},
  };
  for (const Case& c : cases) Report(c.ident, "Report " + std::to_string(c.ident), c.period, c.status);
  Sheduler().AddEvent("RR999", nullptr, std::make_unique<TIntervalPeriod>(0));  // left by an earlier sync
  Sheduler().AddEvent("OtherJob", nullptr, std::make_unique<TIntervalPeriod>(kDayMs));

  Sync();

  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ident);
    Tvq7OLAPCubeStatus* status = StatusOf(c.ident);
    ASSERT_EQ(status != nullptr, c.hasStatus) << "a status is made only for a scheduled report";
    if (!c.scheduled) continue;
    const std::string name = "RR" + std::to_string(status->GetIdent());
    expected.push_back(name);
    auto event = Sheduler().FindEvent(name);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Description, "Generate report 'Report " + std::to_string(c.ident) + "'");
    EXPECT_EQ(event->LastTime, status->FLastTime) << "the base time is the status's last time";
  }
  EXPECT_EQ(ScheduledEventNames(), expected) << "the old RR event is gone";
  EXPECT_NE(Sheduler().FindEvent("OtherJob"), nullptr) << "events of other names stay";

  // Turned off: its event goes at the next sync, its status stays.
  reports_->Find<TScheduledReport>(5)->FScheduledPeriod = cpNever;
  Sync();
  EXPECT_EQ(ScheduledEventNames(), std::vector<std::string>{expected.front()});
  EXPECT_NE(StatusOf(5), nullptr);
}

TEST_F(ScheduledReports, PeriodRunsUntilTheStatusNextTime) {
  Report(1, "Daily", cpDay);
  Report(2, "Hourly", cpHour);
  Sync();  // makes the statuses
  struct Case {
    int32_t report;
    double lastTryAgoDays;  // before now
    int64_t minMs, maxMs;
  } cases[] = {
      {1, 0.5, kDayMs / 2 - 1000, kDayMs / 2},  // due in half a day
      {2, 3.0, 0, 0},                           // long past: at once
  };
  for (const Case& c : cases) {
    Tvq7OLAPCubeStatus* status = StatusOf(c.report);
    ASSERT_NE(status, nullptr);
    status->FLastTryTime = TDateTime(Now().Value() - c.lastTryAgoDays);
  }
  Sync();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    auto event = Sheduler().FindEvent(ScheduledReportEventName(StatusOf(c.report)->GetIdent()));
    ASSERT_NE(event, nullptr);
    auto* period = dynamic_cast<TIntervalPeriod*>(event->Period.get());
    ASSERT_NE(period, nullptr);
    EXPECT_GE(period->Period, c.minMs);
    EXPECT_LE(period->Period, c.maxMs);
  }
}

TEST_F(ScheduledReports, PastNextTimeFiresThirtySecondsAfterTheSyncAndMarksTheStatus) {
  Report(4, "Takings", cpDay);
  Sync();
  Tvq7OLAPCubeStatus* status = StatusOf(4);
  ASSERT_NE(status, nullptr);
  const std::string name = ScheduledReportEventName(status->GetIdent());
  status->SetBlobString("Data", "old data");

  const int64_t due = clock_.NowMs() + 30000;
  ASSERT_TRUE(clock_.WaitForWaiterUntil(due)) << "the scheduler never waited for the firing 30 s after the sync";
  clock_.Advance(29000);
  ASSERT_TRUE(clock_.WaitForWaiterUntil(due)) << "the scheduler's wait did not go on after 29 s";
  EXPECT_EQ(status->FLastStopTime, TDateTime(0.0)) << "not before 30 s";

  clock_.Advance(1000);
  ASSERT_TRUE(WaitFor([&] {
    auto event = Sheduler().FindEvent(name);
    return status->FLastStopTime != TDateTime(0.0) && event && event->LastTime == status->FLastTime;
  })) << "the event fired, the status was stored and the sync registered the next firing";
  EXPECT_FALSE(status->FWasError);
  EXPECT_EQ(std::string(status->FLastError), "");
  EXPECT_EQ(status->FLastTime, status->FLastStopTime);
  EXPECT_NE(status->FLastTryTime, TDateTime(0.0));
  EXPECT_NE(status->FDataVer, 0u);
  EXPECT_EQ(status->GetBlobString("Data"), "") << "stored with no data";
  EXPECT_EQ(status->FRecalcTime.size(), std::string("hh:nn:ss:zzz").size());
  auto event = Sheduler().FindEvent(name);
  auto* period = dynamic_cast<TIntervalPeriod*>(event->Period.get());
  ASSERT_NE(period, nullptr);
  EXPECT_GT(period->Period, kDayMs - 60000) << "next firing a day after the try";
}

TEST_F(ScheduledReports, NoEventsWhereTheStatusesAreSynchronisedWithAServer) {
  Report(1, "Daily", cpDay);
  statuses_->SetSynchronizer(std::make_unique<TRefSynchronizer>(statuses_));
  statuses_->SetSyncModeValue(TReferentCollection::smEvents);
  Sync();
  EXPECT_TRUE(ScheduledEventNames().empty());
  EXPECT_EQ(StatusOf(1), nullptr) << "no status is made either";
}

TEST_F(ScheduledReports, JobByEventName) {
  Report(1, "Daily", cpDay);
  Sync();
  const int32_t existing = StatusOf(1)->GetIdent();
  enum Outcome { Nothing, ConvertError, MissingStatus, Stored };
  struct Case {
    std::string name;
    Outcome outcome;
  } cases[] = {
      {"OtherJob", Nothing},
      {"RRx12", ConvertError},
      {"RR", ConvertError},
      {"RR77777", MissingStatus},
      {"rr" + std::to_string(existing), Stored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEventExecuteSheduledReport job(c.name, 0, sheduler_.get());
    switch (c.outcome) {
      case Nothing:
        EXPECT_NO_THROW(job.DoEvent());
        break;
      case ConvertError:
        EXPECT_THROW(job.DoEvent(), EConvertError);
        break;
      case MissingStatus:
        EXPECT_THROW(job.DoEvent(), Exception);
        break;
      case Stored:
        job.DoEvent();
        break;
    }
    EXPECT_EQ(StatusOf(1)->FLastStopTime != TDateTime(0.0), c.outcome == Stored);
  }
}

// The process-wide scheduler's thread must not keep a program from ending.
TEST(MainSheduler, AProgramThatUsedItEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // On a clock of the child's own, to see the scheduler's thread wait; exit unwinds nothing.
        ManualClock clock;
        ScopedClock scoped(clock);
        GetSheduler(kMainShedulerName).AddEvent("Idle", nullptr, std::make_unique<TIntervalPeriod>(kDayMs));
        if (!SpinUntil([&] { return clock.TimedWaiters() > 0; })) {
          std::fputs("the scheduler's thread never waited\n", stderr);
          std::exit(3);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vq::test
