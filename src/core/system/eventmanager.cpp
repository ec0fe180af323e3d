#include "core/system/eventmanager.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/system/rpc.h"
#include "core/system/tasks.h"
#include "kernel/taskkernel.h"

namespace vq {

namespace {

using TRegistration = std::shared_ptr<tEventCallBack>;

constexpr std::int32_t kStopSignal = 2;
constexpr const char* kTaskComment = "WinNeti task - event manager";

// The list and the task number change only in short sections under this
// mutex; no kernel call is made while it is held.
std::mutex gMutex;
std::unique_ptr<std::vector<TRegistration>> gList;  // by event number, equal numbers in arrival order
int gTask = -1;

bool SameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return up(x) == up(y);
  });
}

// Removes the registrations that match, last to first; the caller destroys them.
std::vector<TRegistration> TakeWhere(const std::function<bool(const tEventCallBack&)>& match) {
  std::vector<TRegistration> taken;
  std::lock_guard lk(gMutex);
  if (!gList) return taken;
  for (auto i = gList->size(); i-- > 0;) {
    if (match(*(*gList)[i])) {
      taken.push_back((*gList)[i]);
      gList->erase(gList->begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return taken;
}

// Queued deliveries for a registration are cancelled before it goes.
void Destroy(const TRegistration& reg) {
  ObjectDestroied(reg.get());
  std::lock_guard lk(gMutex);
  reg->Pending.clear();
}

void DeliverEvent(const std::weak_ptr<tEventCallBack>& weak, const std::shared_ptr<TNetBytes>& copy) {
  TRegistration reg = weak.lock();
  if (!reg) return;
  {
    std::lock_guard lk(gMutex);
    if (std::find(reg->Pending.begin(), reg->Pending.end(), copy) == reg->Pending.end()) return;
  }
  try {
    reg->Callback(*copy);
  } catch (...) {
    // The copy is dropped whether or not the callback succeeded.
  }
  std::lock_guard lk(gMutex);
  std::erase(reg->Pending, copy);
}

void Dispatch(std::int32_t eventNo, const TNetBytes& block) {
  std::string sender = EventSender(block);
  std::vector<TRegistration> targets;
  {
    std::lock_guard lk(gMutex);
    if (!gList) return;
    for (auto& reg : *gList)
      if (reg->EventNo == eventNo && SameName(reg->ServerName, sender)) targets.push_back(reg);
  }
  for (auto& reg : targets) {
    auto copy = std::make_shared<TNetBytes>(block);
    {
      std::lock_guard lk(gMutex);
      reg->Pending.push_back(copy);
    }
    std::weak_ptr<tEventCallBack> weak = reg;
    RunSynchroMethod(
        {}, false, [weak, copy](TTaskParams&) { DeliverEvent(weak, copy); }, reg.get());
  }
}

void EventManagerProc() {
  int self = GetTaskHandle();
  try {
    for (;;) {
      {
        std::lock_guard lk(gMutex);
        if (!gList) break;
      }
      TTaskSignal signal;
      if (!TaskGetSignal(signal)) continue;
      std::shared_ptr<TNetBytes> block = TakeEventBlock(signal);
      {
        std::lock_guard lk(gMutex);
        if (!gList) break;
      }
      if (!block || block->size() < kNetEventHeaderSize) continue;
      auto eventNo = static_cast<std::int32_t>(signal.Param2);
      if (eventNo == kNetEventDropped) {
        if (block->size() < kNetEventHeaderSize + 4) continue;
        netframe::TReader r(block->data() + kNetEventHeaderSize, 4);
        std::int32_t handle = r.I32();
        for (auto& reg : TakeWhere([handle](const tEventCallBack& e) { return e.ListenHandle == handle; }))
          Destroy(reg);
        CheckStopEventManager();
        continue;
      }
      Dispatch(eventNo, *block);
    }
  } catch (const TTaskTerminate&) {
    // Ending the task ends the loop; the clean-up below still runs.
  } catch (const std::exception&) {
  }
  StopListenTaskEvents(self);
  {
    std::lock_guard lk(gMutex);
    if (gTask == self) gTask = -1;
  }
  CheckStopEventManager();
}

}  // namespace

bool ListenNetEvent(std::int32_t eventNo, const std::string& serverName, const void* owner,
                    TNetEventCallback callback) {
  int task;
  bool started = false;
  {
    std::lock_guard lk(gMutex);
    if (!gList) {
      gList = std::make_unique<std::vector<TRegistration>>();
      gList->reserve(10);
      gTask = NewTask(EventManagerProc, 0, nullptr, kTaskComment);
      started = true;
    }
    task = gTask;
  }
  if (started) {
    // Subscribed on the task's behalf before it first runs, so that no
    // dropped subscription goes unnoticed.
    std::int32_t dropHandle = 0;
    ListenEventSignal(kNetEventDropped, ThisServer(), task, dropHandle);
  }
  SetStopListenHook(StopListenForObject);
  std::int32_t handle = 0;
  if (!ListenEventSignal(eventNo, serverName, task, handle)) {
    CheckStopEventManager();
    return false;
  }
  auto reg = std::make_shared<tEventCallBack>();
  reg->EventNo = eventNo;
  reg->ServerName = serverName.substr(0, netframe::kMaxNameLength);
  reg->Owner = owner;
  reg->Callback = std::move(callback);
  reg->ListenHandle = handle;
  std::lock_guard lk(gMutex);
  if (!gList) gList = std::make_unique<std::vector<TRegistration>>();
  auto at = std::upper_bound(gList->begin(), gList->end(), eventNo,
                             [](std::int32_t no, const TRegistration& r) { return no < r->EventNo; });
  gList->insert(at, std::move(reg));
  return true;
}

void StopListenForObject(const void* owner) {
  for (auto& reg : TakeWhere([owner](const tEventCallBack& e) { return e.Owner == owner; })) {
    StopListenEvent(reg->EventNo, reg->ServerName, reg->ListenHandle);
    Destroy(reg);
  }
  CheckStopEventManager();
}

void CheckStopEventManager() {
  int task = -1;
  {
    std::lock_guard lk(gMutex);
    if (!gList || !gList->empty()) return;
    gList.reset();
    task = gTask;
    gTask = -1;
  }
  if (task >= 0) SendSignal(task, kStopSignal, 0, 0);
  SetStopListenHook(nullptr);
}

int EventManagerTask() {
  std::lock_guard lk(gMutex);
  return gTask;
}

std::size_t EventManagerRegistrations() {
  std::lock_guard lk(gMutex);
  return gList ? gList->size() : 0;
}

}  // namespace vq
