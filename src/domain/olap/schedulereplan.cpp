#include "domain/olap/schedulereplan.h"

#include <atomic>

#include "core/system/tasks.h"
#include "domain/olap/scheduledreports.h"
#include "refs/items/refnotify.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

std::atomic<int> syncsUnderway{0};

}  // namespace

void ScheduledReportsChanged(void*, const TNotifyArgs& args) {
  if (args.ChangeType != nUpdated) return;
  ++syncsUnderway;
  RunInTrustedTaskNoWait("Sync scheduled reports", TTaskParams{}, [](TTaskParams&) {
    ScopeExit done([] { --syncsUnderway; });
    TShedulerReportsSyncer::SyncScheduledReports(kScheduledReportsServer);
  });
}

int ScheduledReportSyncsUnderway() { return syncsUnderway.load(); }

}  // namespace vq
