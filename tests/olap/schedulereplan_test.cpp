// A station re-plans its scheduled reports when one is updated: the
// collection change notificator's handler of collection 175 syncs the "RR"
// events of "MainSheduler"; other change kinds and statuses synchronised
// with a server make none. The whole chain, to the firing 30 s later on the
// manual clock, runs in a child: the process-wide scheduler's thread waits
// on whatever clock is current, which must not be another test's.
#include "domain/olap/schedulereplan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "core/system/eventssheduler.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/olapstatuses.h"
#include "domain/olap/reportitems.h"
#include "domain/olap/scheduledreports.h"
#include "domain/sync/collnotify.h"
#include "kernel/taskkernel.h"
#include "refs/items/refregistry.h"
#include "refs/sync/synchronizer.h"
#include "rtl/clock.h"
#include "support/loadeditems.h"

namespace vq::test_schedulereplan {

using test::LoadedItem;
using test::RegisterLoaded;

// The collections a station keeps, with the notificator every station makes.
struct TStation {
  TStation() {
    StartBaseReferenceManager(true, "STATION1");
    statuses = RegisterLoaded(new Tvq7OLAPCubeStatuses, kOlapCubeStatusesRefNo, "OLAPCUBESTATUSES");
    statuses->EnsureBlobFields().SetCaseSensitive(false);
    statuses->GetBlobFields()->Add("Data");
    reports = RegisterLoaded(new TScheduledReports, kScheduledReportsRefNo, "SCHEDULEDREPORTS");
    CreateCollChangesNotificator();
  }
  ~TStation() {
    FreeCollChangesNotificator();
    StopBaseReferenceManager();
  }
  TScheduledReport* Report(int32_t ident, const std::string& name) {
    return LoadedItem<TScheduledReport>(reports, ident, [&](TScheduledReport* r) {
      r->SetName(dynstr040(name));
      r->FScheduledPeriod = cpDay;
      r->SetStatus(rsActive);
    });
  }
  Tvq7OLAPCubeStatus* StatusOf(int32_t report) {
    return statuses->FindStatus(kScheduledReportsServer, kScheduledReportsRefNo, report);
  }
  void Notify(TScheduledReport* report, TNotifyChangeType kind) {
    reports->NotifyAfter(report->GetIdent(), report, 0, nullptr, 0, kind);
  }
  // Gives the baton to the other tasks until done holds, at most 20 s.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      TBatonRelease release;
      std::this_thread::yield();
    }
    return true;
  }

  Tvq7OLAPCubeStatuses* statuses = nullptr;
  TScheduledReports* reports = nullptr;
};

// Nothing is planned, nor any task started, for other change kinds or where
// the statuses follow a server. (The process-wide scheduler is left alone
// here: its thread would wait on other tests' manual clocks.)
TEST(ScheduledReportsReplan, OnlyAnUpdateOnAStationWithItsOwnStatusesPlans) {
  struct Case {
    const char* name;
    TNotifyChangeType kind;
    bool synchronised;
  } cases[] = {
      {"an insertion", nInserted, false},
      {"a deletion", nDeleted, false},
      {"an update where the statuses follow a server", nUpdated, true},
  };
  for (const Case& c : cases) {
    TTask0Scope task0;
    TStation station;
    TScheduledReport* report = station.Report(4, "Takings");
    if (c.synchronised) {
      station.statuses->SetSynchronizer(std::make_unique<TRefSynchronizer>(station.statuses));
      station.statuses->SetSyncModeValue(TReferentCollection::smEvents);
    }
    station.Notify(report, c.kind);
    EXPECT_EQ(ScheduledReportSyncsUnderway(), 0) << c.name;
    EXPECT_EQ(station.StatusOf(4), nullptr) << c.name;
  }
}

TEST(ScheduledReportsReplan, AnUpdatedReportFiresThirtySecondsLaterAndIsMarked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ManualClock clock;
        ScopedClock scoped(clock);
        TTask0Scope task0;
        TStation station;
        TScheduledReport* report = station.Report(4, "Takings");
        auto fail = [](const char* what) {
          std::fputs(what, stderr);
          std::exit(3);
        };
        station.Notify(report, nUpdated);
        if (!TStation::WaitFor([] { return ScheduledReportSyncsUnderway() == 0; })) fail("the sync never ended\n");
        Tvq7OLAPCubeStatus* status = station.StatusOf(4);
        if (status == nullptr) fail("no status was made\n");
        auto event = GetSheduler(kMainShedulerName).FindEvent(ScheduledReportEventName(status->GetIdent()));
        if (event == nullptr) fail("no event was planned\n");
        if (event->Description != "Generate report 'Takings'") fail("the event is not described\n");
        const int64_t due = clock.NowMs() + 30000;
        if (!clock.WaitForWaiterUntil(due)) fail("the scheduler never waited for the firing\n");
        clock.Advance(29000);
        if (status->FLastStopTime != TDateTime(0.0)) fail("fired before 30 s\n");
        clock.Advance(1000);
        if (!TStation::WaitFor([&] { return status->FLastStopTime != TDateTime(0.0); }))
          fail("the status was not marked processed\n");
        if (status->GetBlobString("Data") != "") fail("the status holds data\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace vq::test_schedulereplan
