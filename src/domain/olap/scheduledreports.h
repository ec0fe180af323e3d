// Scheduled reports (collection 175) as timed events of "MainSheduler": the
// syncer gives each usable, scheduled report a status of report server 1 and
// an "RR<status ident>" event due at the status's next time; the event marks
// the status processed and syncs again, which registers its next firing.
// Scheduling runs only where the statuses are not synchronised with a server.
#pragma once

#include <cstdint>
#include <string>

#include "core/system/eventsthread.h"

namespace vq {

class TEventsSheduler;

// The report server whose statuses are scheduled here.
inline constexpr int32_t kScheduledReportsServer = 1;
// Events whose names begin so belong to the scheduled reports alone.
inline constexpr const char* kScheduledReportEventPrefix = "RR";
inline constexpr const char* kMainShedulerName = "MainSheduler";

// "RR" followed by the status ident.
std::string ScheduledReportEventName(int32_t statusIdent);

class TShedulerReportsSyncer {
 public:
  // Waits for collections 153 and 175 to load; unless 153 is synchronised
  // with a server, replaces every "RR" event of "MainSheduler" with one per
  // usable report whose ScheduledPeriod is not cpNever (creating its status of
  // server when missing); a status without any next time (new-data and
  // on-demand reports) gets none. The scheduler's list is changed in one update.
  // Runs in the caller's thread; calls from several threads take turns.
  static void SyncScheduledReports(int32_t server);
  // The same with the events in sheduler, whose firings sync back into it.
  static void SyncScheduledReports(int32_t server, TEventsSheduler& sheduler);
};

// Removes every "RR" event of "MainSheduler" (a program stopping its references).
void RemoveScheduledReportEvents();

// The worker of an "RR" event. Its job, in the trusted task "Calculate report ",
// marks the status started, stores it with no data and syncs the scheduler
// that fired it again; a status that is gone raises, and a name whose rest is
// not a number raises EConvertError. Workers of other names do nothing.
class TEventExecuteSheduledReport : public TEventsThread {
 public:
  // A null sheduler means "MainSheduler".
  TEventExecuteSheduledReport(const std::string& eventName, uint32_t options, TEventsSheduler* sheduler = nullptr)
      : TEventsThread(eventName, options), sheduler_(sheduler) {}
  void DoEvent() override;

 private:
  TEventsSheduler* sheduler_;
};

}  // namespace vq
