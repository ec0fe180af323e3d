// The event manager: one kernel task that subscribes to network events on
// behalf of window code and hands each event's block to the registered
// callback on the GUI thread (task 0). Registrations belong to an owner
// object; when the owner stops listening they go, and the task ends with the last.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kernel/netframe.h"

namespace vq {

// Receives a copy of an event block on the GUI thread.
using TNetEventCallback = std::function<void(const TNetBytes& block)>;

// One registration: the event, its server and the owner's callback.
class tEventCallBack {
 public:
  std::int32_t EventNo = 0;
  std::string ServerName;  // at most 31 characters
  const void* Owner = nullptr;
  TNetEventCallback Callback;
  std::int32_t ListenHandle = 0;
  // Copies handed to the GUI thread and not yet delivered.
  std::vector<std::shared_ptr<TNetBytes>> Pending;
};

// Subscribes the event manager (started when needed) to event eventNo of
// serverName on behalf of owner. The result is the kernel's: false when the
// server cannot be reached, and nothing is registered then.
bool ListenNetEvent(std::int32_t eventNo, const std::string& serverName, const void* owner, TNetEventCallback callback);

// Drops every registration of owner (last to first), then stops the manager
// when none remain. Installed as the stop-listening hook while the manager runs.
void StopListenForObject(const void* owner);

// Frees the list and ends the manager's task when no registration remains.
void CheckStopEventManager();

// The manager's task number, -1 when it does not run; its registrations.
int EventManagerTask();
std::size_t EventManagerRegistrations();

}  // namespace vq
