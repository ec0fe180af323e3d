// The re-planning of the scheduled reports that every station's collection
// change notificator asks for when a scheduled report (collection 175) is
// updated: the "RR" events of "MainSheduler" are synchronised again for
// report server 1. Where the statuses are synchronised with a server (a
// manager connected to its reference server) the sync makes no events.
#pragma once

namespace vq {

struct TNotifyArgs;

// A notification procedure of collection 175: on nUpdated, where the
// station keeps statuses (collection 153) not synchronised with a server,
// runs the sync in a trusted task of its own, since it may post statuses,
// which a change notification is no place for. Other change kinds, and
// stations without such statuses, change nothing.
void ScheduledReportsChanged(void* object, const TNotifyArgs& args);
// The syncs asked for that have not ended yet (tests wait for 0).
int ScheduledReportSyncsUnderway();

}  // namespace vq
