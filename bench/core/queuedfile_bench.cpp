// Log lines per second from 8 threads: through the queued write file, and
// with one unbuffered write(2) per line on an O_APPEND file as the baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "core/queuedfile.h"

namespace {

const std::string kQueuedName = "/tmp/vq_bench_queued.log";
const std::string kDirectName = "/tmp/vq_bench_direct.log";

std::unique_ptr<vq::TQueuedWriteFile> queued;
int direct = -1;

std::string Line(int thread) {
  return "2026-01-01 12:00:00.000 thread " + std::to_string(thread) +
         " reports a line of ordinary length for the error log\n";
}

void QueuedSetup(const benchmark::State&) {
  ::unlink(kQueuedName.c_str());
  // The error manager's settings: 1 MiB ring, no rotation here.
  queued = std::make_unique<vq::TQueuedWriteFile>(kQueuedName, 0, 0, 1 << 20, vq::qwfKeepOpen | vq::qwfDropOnError);
}

void QueuedTeardown(const benchmark::State&) {
  queued.reset();
  ::unlink(kQueuedName.c_str());
}

void DirectSetup(const benchmark::State&) {
  direct = ::open(kDirectName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC, 0644);
}

void DirectTeardown(const benchmark::State&) {
  ::close(direct);
  ::unlink(kDirectName.c_str());
}

void BM_QueuedWriteFile(benchmark::State& state) {
  const std::string line = Line(state.thread_index());
  for (auto _ : state) queued->Write(line.data(), static_cast<int32_t>(line.size()));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}

void BM_UnbufferedWrite(benchmark::State& state) {
  const std::string line = Line(state.thread_index());
  for (auto _ : state) benchmark::DoNotOptimize(::write(direct, line.data(), line.size()));
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}

BENCHMARK(BM_QueuedWriteFile)->Setup(QueuedSetup)->Teardown(QueuedTeardown)->Threads(8)->UseRealTime();
BENCHMARK(BM_UnbufferedWrite)->Setup(DirectSetup)->Teardown(DirectTeardown)->Threads(8)->UseRealTime();

}  // namespace
