// Latencies of the GUI bridge, each beside a baseline of the same hand-over
// between two plain threads through a condition variable (the least any
// cross-thread round trip costs):
// - a synchronised procedure posted by a task, run on the GUI thread, and the
//   task woken with its result;
// - a kernel signal that wakes the idle GUI loop, answered by a signal back.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/system/tasks.h"
#include "kernel/taskkernel.h"
#include "ui/guibridge.h"
#include "ui/vqapplication.h"

namespace {

using namespace vq;
constexpr int kBatch = 1000;
constexpr int32_t kPing = 7001, kAck = 7002;

struct GuiScope {
  GuiScope() {
    // Runs without a display, as the other GUI benchmarks do.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureApplication();
    SetCurrentThreadAsNewTask0();
    InstallGuiBridge();
  }
  ~GuiScope() {
    RemoveGuiBridge();
    ShutdownTaskKernel();
  }
};

// Runs body in a kernel task while the GUI loop serves it; returns seconds.
template <class Body>
double TimeInTask(Body body) {
  double seconds = 0;
  RunInKernelTask(
      [&] {
        auto start = std::chrono::steady_clock::now();
        body();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      },
      0, "bench");
  return seconds;
}

void BM_SynchroRoundTrip_TaskToGui(benchmark::State& state) {
  GuiScope gui;
  long ran = 0;
  for (auto _ : state) {
    state.SetIterationTime(TimeInTask([&] {
      for (int i = 0; i < kBatch; ++i) RunSynchroProc({}, true, nullptr, [&](TTaskParams&) { ++ran; });
    }));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_SynchroRoundTrip_TaskToGui)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SignalWakesIdleGui(benchmark::State& state) {
  GuiScope gui;
  int worker = -1;
  SetGuiSignalHandler([&](const TTaskSignal& s) {
    if (s.Kind == kPing) SendSignal(static_cast<int>(s.Param1), kAck, 0, 0);
  });
  for (auto _ : state) {
    state.SetIterationTime(TimeInTask([&] {
      worker = GetTaskHandle();
      TTaskSignal s;
      for (int i = 0; i < kBatch; ++i) {
        SendSignal(0, kPing, worker, 0);
        WaitSignal(kAck, s, -1);
      }
    }));
  }
  SetGuiSignalHandler(nullptr);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SignalWakesIdleGui)->UseManualTime()->Unit(benchmark::kMillisecond);

// Baseline: the same ping and answer between two plain threads.
void BM_Baseline_ConditionVariablePingPong(benchmark::State& state) {
  std::mutex m;
  std::condition_variable cv;
  int turn = 0;  // 1: the server's turn, 2: the client's, -1: stop
  std::thread server([&] {
    std::unique_lock lock(m);
    for (;;) {
      cv.wait(lock, [&] { return turn != 0 && turn != 2; });
      if (turn < 0) return;
      turn = 2;
      cv.notify_all();
    }
  });
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) {
      std::unique_lock lock(m);
      turn = 1;
      cv.notify_all();
      cv.wait(lock, [&] { return turn == 2; });
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  {
    std::lock_guard lock(m);
    turn = -1;
  }
  cv.notify_all();
  server.join();
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Baseline_ConditionVariablePingPong)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
