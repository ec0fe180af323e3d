// Catch-up polling of change events: a station that holds a collection's data
// at a known version asks its reference server ("RefGetEventsFrom") for the
// events that came later, applies them, and reloads in full only what the
// server says cannot be caught up that way. InstallEventsPolling puts
// GetAndApplyEvents into the reference model's polling hook (SyncPollingHook),
// which LoadFromServer and SynchronizeWith call. Runs on the caller's task.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/system/errors.h"

namespace vq {

class TReferentCollection;

// 6001 "Exception while %s %s(%s)".
extern tErrorDescr ePollingFailed;

// Polls serverName for the events after the data versions of collections
// (each put into polling mode; the caller restores the mode) until the server
// has no more, applying them and reloading the collections it names. Fatal
// is set when the server keeps no event cache (216, 462) or an answer could
// not be applied: the caller then loads in full. A failed call or
// application is reported as 6001, never raised; an answer with fewer than
// three values raises ERangeError.
void GetAndApplyEvents(const std::string& serverName, const std::vector<TReferentCollection*>& collections,
                       bool& fatal);

// Applies the event records of events one after the other: each starts with
// its total length (32 bits, little-endian) and is an event block as the
// network kernel delivers it. An event not newer than its collection is
// skipped. A length below 4 or running past the end raises ERangeError: the
// rest cannot be trusted. Records without a sender count as serverName's.
void ApplyEvents(std::string_view events, const std::string& serverName = {});

// names: one collection name per line. Reloads every server collection of
// collections from serverName, in full for the named ones.
void LoadBadCollections(const std::string& names, const std::string& serverName,
                        const std::vector<TReferentCollection*>& collections);

// Installs GetAndApplyEvents as the polling hook. After a fatal failure the
// hook no longer polls and answers "load in full" at once, as it does for a
// collection offered again while a poll runs.
void InstallEventsPolling();
bool PollingFailedFatally();
// Forgets a fatal failure (a new login, tests).
void ResetEventsPolling();

}  // namespace vq
