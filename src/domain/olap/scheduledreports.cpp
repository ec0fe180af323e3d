#include "domain/olap/scheduledreports.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "core/system/eventssheduler.h"
#include "core/system/tasks.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/olapstatuses.h"
#include "domain/olap/reportitems.h"
#include "domain/staff/access.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr const char* kCalculateReportTask = "Calculate report ";

// One event to register: worked out before the scheduler's list is held,
// since finding or creating a status may post and so wait for other tasks.
struct PlannedEvent {
  std::string Name;
  int64_t PeriodMs = 0;
  TDateTime BaseTime{};
  std::string Description;
};

bool IsScheduledReportEvent(const std::string& name) {
  return name.size() >= 2 && SameText(name.substr(0, 2), kScheduledReportEventPrefix);
}

// Milliseconds from now until next, truncated; 0 when next is not ahead.
int64_t MsUntil(TDateTime next) {
  const double days = next.Value() - Now().Value();
  if (days <= 0) return 0;
  return static_cast<int64_t>(std::trunc(days * MSecsPerDay));
}

template <class C>
C* LoadedCollection(int32_t refNo) {
  return ObjectAs<C>(static_cast<TObject*>(GetCollectionByRefNo(refNo, true, true)));
}

// Ends the scheduler's update on every path.
class SchedulerUpdate {
 public:
  explicit SchedulerUpdate(TEventsSheduler& sheduler) : sheduler_(sheduler) { sheduler_.BeginUpdate(); }
  ~SchedulerUpdate() { sheduler_.EndUpdate(); }
  SchedulerUpdate(const SchedulerUpdate&) = delete;
  SchedulerUpdate& operator=(const SchedulerUpdate&) = delete;

 private:
  TEventsSheduler& sheduler_;
};

std::mutex& SyncTurns() {
  static std::mutex turns;
  return turns;
}

}  // namespace

std::string ScheduledReportEventName(int32_t statusIdent) {
  return Format("%s%d", {TVarRec(std::string(kScheduledReportEventPrefix)), statusIdent});
}

void TShedulerReportsSyncer::SyncScheduledReports(int32_t server) {
  SyncScheduledReports(server, GetSheduler(kMainShedulerName));
}

void TShedulerReportsSyncer::SyncScheduledReports(int32_t server, TEventsSheduler& sheduler) {
  auto* statuses = LoadedCollection<Tvq7OLAPCubeStatuses>(kOlapCubeStatusesRefNo);
  auto* reports = LoadedCollection<TScheduledReports>(kScheduledReportsRefNo);
  if (statuses == nullptr || reports == nullptr || statuses->IsServerSynchronised()) return;

  std::vector<PlannedEvent> planned;
  for (int32_t i = 0; i < reports->GetCount(); ++i) {
    auto* report = ObjectAs<TScheduledReport>(static_cast<TObject*>(reports->Item(i)));
    if (!IsItemUsable(report) || report->FScheduledPeriod == cpNever) continue;
    Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(server, kScheduledReportsRefNo, true, report->GetIdent());
    if (status == nullptr) continue;
    // The status names its report; one gone meanwhile gets no event.
    auto* scheduled = ObjectAs<TScheduledReport>(FindItemByRefNo(status->FrefNo, status->FobjID.Value(), false));
    if (scheduled == nullptr) continue;
    // New-data and on-demand reports have no next time at all: read as "not
    // in the future" they would fire every 30 seconds for ever.
    const TDateTime next = status->GetNextTime();
    if (next == TDateTime(0.0)) continue;
    planned.push_back({ScheduledReportEventName(status->GetIdent()), MsUntil(next), status->FLastTime,
                       Format("Generate report '%s'", {TVarRec(scheduled->FName.Value())})});
  }

  // Two syncs at once would each remove the other's events half-way.
  std::lock_guard turn(SyncTurns());
  SchedulerUpdate update(sheduler);
  for (const std::string& name : sheduler.EventNames())
    if (IsScheduledReportEvent(name)) sheduler.RemoveEvent(name);
  auto workerClass = [s = &sheduler](const std::string& name, uint32_t options) {
    return std::make_unique<TEventExecuteSheduledReport>(name, options, s);
  };
  for (const PlannedEvent& p : planned) {
    auto event = sheduler.AddEvent(p.Name, workerClass, std::make_unique<TIntervalPeriod>(p.PeriodMs));
    event->LastTime = p.BaseTime;
    event->Description = p.Description;
  }
}

void RemoveScheduledReportEvents() {
  std::lock_guard turn(SyncTurns());
  TEventsSheduler& sheduler = GetSheduler(kMainShedulerName);
  SchedulerUpdate update(sheduler);
  for (const std::string& name : sheduler.EventNames())
    if (IsScheduledReportEvent(name)) sheduler.RemoveEvent(name);
}

void TEventExecuteSheduledReport::DoEvent() {
  if (!IsScheduledReportEvent(EventName)) return;
  const int32_t ident = StrToInt(EventName.substr(2));
  TEventsSheduler& sheduler = sheduler_ != nullptr ? *sheduler_ : GetSheduler(kMainShedulerName);
  RunInTrustedTask(kCalculateReportTask, TTaskParams{}, [ident, &sheduler](TTaskParams&) {
    auto* statuses = LoadedCollection<Tvq7OLAPCubeStatuses>(kOlapCubeStatusesRefNo);
    auto* status = statuses != nullptr ? statuses->Find<Tvq7OLAPCubeStatus>(ident) : nullptr;
    if (status == nullptr) throw EReferentError(Format("Scheduled report status %d not found", {ident}));
    MarkBuildStarted(status);
    SaveBuiltData(status, std::string());
    TShedulerReportsSyncer::SyncScheduledReports(kScheduledReportsServer, sheduler);
  });
}

}  // namespace vq
