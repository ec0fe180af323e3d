// Cost of handing the baton between two tasks and of an uncontended
// task-aware section, beside a plain std::mutex lock/unlock as the baseline.
#include <benchmark/benchmark.h>

#include <mutex>

#include "core/system/tasks.h"
#include "kernel/taskkernel.h"

namespace {

constexpr int32_t kPing = 10, kPong = 11;

// One iteration = one round trip task 0 -> partner -> task 0 (two switches).
void BM_BatonRoundTrip(benchmark::State& state) {
  vq::TTask0Scope task0;
  int partner = vq::NewTask(
      [] {
        vq::TTaskSignal s;
        for (;;) {
          vq::WaitSignal(kPing, s, -1);
          vq::SendSignal(0, kPong, 0, 0);
        }
      },
      0, nullptr, "partner");
  vq::TTaskSignal s;
  for (auto _ : state) {
    vq::SendSignal(partner, kPing, 0, 0);
    vq::WaitSignal(kPong, s, -1);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_BatonRoundTrip);

void BM_TaskCriticalSectionUncontended(benchmark::State& state) {
  vq::TTask0Scope task0;
  vq::tTaskCriticalSection cs;
  for (auto _ : state) {
    vq::EnterTaskCriticalSection(cs, -1, false, true);
    vq::LeaveTaskCriticalSection(cs);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TaskCriticalSectionUncontended);

void BM_StdMutexLockUnlock(benchmark::State& state) {
  std::mutex m;
  for (auto _ : state) {
    m.lock();
    benchmark::DoNotOptimize(&m);
    m.unlock();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdMutexLockUnlock);

}  // namespace
