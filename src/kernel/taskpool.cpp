#include "kernel/taskpool.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/errorkernel.h"
#include "kernel/taskkernel.h"

namespace vq {

namespace {

constexpr int32_t kWorkSignal = 0x4006;
constexpr std::size_t kKeepIdle = 4;
constexpr std::string_view kIdleName = "Pool worker";

struct TJob {
  std::uint64_t id = 0;
  std::function<void()> run;
  std::string name;
};

struct TPool {
  std::mutex m;
  std::deque<TJob> jobs;
  std::vector<int> idle;
  std::uint64_t nextId = 1;
  int workers = 0;   // alive or starting
  int starting = 0;  // started, not yet looking for a job: each takes one
};

TPool& Pool() {
  static TPool pool;
  return pool;
}

void WorkerLeft(TPool& p, int self) {
  std::deque<TJob> dropped;
  {
    std::lock_guard lk(p.m);
    std::erase(p.idle, self);
    --p.workers;
    // The kernel is shutting down: nobody is left to run what is queued.
    if (p.workers == 0 && IsInitializeFinalize()) dropped.swap(p.jobs);
  }
}

void WorkerLoop() {
  TPool& p = Pool();
  const int self = GetTaskHandle();
  {
    std::lock_guard lk(p.m);
    --p.starting;
  }
  struct TLeave {
    TPool& p;
    int self;
    ~TLeave() { WorkerLeft(p, self); }
  } leave{p, self};
  for (;;) {
    TJob job;
    {
      std::lock_guard lk(p.m);
      if (!p.jobs.empty()) {
        job = std::move(p.jobs.front());
        p.jobs.pop_front();
      } else if (p.idle.size() >= kKeepIdle) {
        return;
      } else {
        p.idle.push_back(self);
      }
    }
    if (!job.run) {
      TTaskSignal signal;
      WaitSignal(kWorkSignal, signal, -1);
      continue;
    }
    SetCurrentTaskComment(job.name);
    try {
      job.run();
    } catch (const TTaskTerminate&) {
      throw;
    } catch (const std::exception& e) {
      ErrorKernel().OutStringToLog(0, "Task \"" + job.name + "\" failed: " + e.what());
    } catch (...) {
      ErrorKernel().OutStringToLog(0, "Task \"" + job.name + "\" failed by an unknown exception");
    }
    SetCurrentTaskComment(kIdleName);
  }
}

}  // namespace

void RunInPoolTask(std::function<void()> job, std::string_view name) {
  TPool& p = Pool();
  int wake = -1;
  bool start = false;
  std::uint64_t id;
  {
    std::lock_guard lk(p.m);
    id = p.nextId++;
    p.jobs.push_back(TJob{id, std::move(job), std::string(name)});
    if (!p.idle.empty()) {
      wake = p.idle.back();
      p.idle.pop_back();
    } else if (static_cast<std::size_t>(p.starting) < p.jobs.size()) {
      start = true;
    }
    if (start) {
      ++p.starting;
      ++p.workers;
    }
  }
  if (wake >= 0 && !SendSignal(wake, kWorkSignal, 0, 0)) {
    // That worker has just ended: start another in its place.
    std::lock_guard lk(p.m);
    ++p.starting;
    ++p.workers;
    start = true;
  }
  if (!start) return;
  try {
    NewTask(WorkerLoop, 0, nullptr, kIdleName);
  } catch (...) {
    TJob unrun;
    {
      std::lock_guard lk(p.m);
      --p.starting;
      --p.workers;
      auto it = std::find_if(p.jobs.begin(), p.jobs.end(), [&](const TJob& j) { return j.id == id; });
      if (it == p.jobs.end()) return;  // a running worker took it
      unrun = std::move(*it);
      p.jobs.erase(it);
    }
    throw;
  }
}

int PoolTaskCount() {
  std::lock_guard lk(Pool().m);
  return Pool().workers;
}

}  // namespace vq
