#include "domain/olap/schedulereplan.h"

#include <atomic>

#include "core/system/tasks.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/scheduledreports.h"
#include "refs/items/refcollection.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

std::atomic<int> syncsUnderway{0};

}  // namespace

void ScheduledReportsChanged(void*, const TNotifyArgs& args) {
  if (args.ChangeType != nUpdated) return;
  // A station without statuses of its own (a manager whose statuses follow
  // its server) has nothing to plan: no task is started for it.
  TReferentCollection* statuses = CollectionByRefNo(kOlapCubeStatusesRefNo);
  if (statuses == nullptr || statuses->IsServerSynchronised()) return;
  ++syncsUnderway;
  RunInTrustedTaskNoWait("Sync scheduled reports", TTaskParams{}, [](TTaskParams&) {
    ScopeExit done([] { --syncsUnderway; });
    TShedulerReportsSyncer::SyncScheduledReports(kScheduledReportsServer);
  });
}

int ScheduledReportSyncsUnderway() { return syncsUnderway.load(); }

}  // namespace vq
