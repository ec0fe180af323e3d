// Log lines per second from 8 threads: through the queued write file, beside
// its baseline, a 64 KiB buffer behind a mutex that writes when full (the
// plain buffered writer), and one unbuffered write(2) per line on an
// O_APPEND file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "../repeat.h"
#include "core/data/queuedfile.h"

namespace {

// Names of this process's own: two benchmark runs side by side keep apart.
std::string QueuedBenchFile(const char* name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base && *base ? base : "/tmp") + "/" + name + "-" + std::to_string(::getpid()) + ".log";
}
const std::string kQueuedName = QueuedBenchFile("vq_bench_queued");
const std::string kDirectName = QueuedBenchFile("vq_bench_direct");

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

// The buffered writer every program could have: one lock, one buffer.
struct BufferedWriter {
  std::mutex lock;
  std::string buffer;
  int fd = -1;
  void Write(const char* data, size_t n) {
    std::lock_guard<std::mutex> g(lock);
    buffer.append(data, n);
    if (buffer.size() >= 65536) Flush();
  }
  void Flush() {
    if (!buffer.empty()) benchmark::DoNotOptimize(::write(fd, buffer.data(), buffer.size()));
    buffer.clear();
  }
};
const std::string kBufferedName = QueuedBenchFile("vq_bench_buffered");
std::unique_ptr<BufferedWriter> buffered;

void BufferedSetup(const benchmark::State&) {
  buffered = std::make_unique<BufferedWriter>();
  buffered->buffer.reserve(65536 + 4096);
  buffered->fd = ::open(kBufferedName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC, 0644);
}

void BufferedTeardown(const benchmark::State&) {
  buffered->Flush();
  ::close(buffered->fd);
  buffered.reset();
  ::unlink(kBufferedName.c_str());
}

void BM_QueuedWriteFileBaseline(benchmark::State& state) {
  const std::string line = Line(state.thread_index());
  for (auto _ : state) buffered->Write(line.data(), line.size());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}

BENCHMARK(BM_QueuedWriteFile)
    ->Setup(QueuedSetup)
    ->Teardown(QueuedTeardown)
    ->Threads(8)
    ->UseRealTime()
    ->Apply(vq::bench::Repeated);
BENCHMARK(BM_QueuedWriteFileBaseline)
    ->Setup(BufferedSetup)
    ->Teardown(BufferedTeardown)
    ->Threads(8)
    ->UseRealTime()
    ->Apply(vq::bench::Repeated);
BENCHMARK(BM_UnbufferedWrite)->Setup(DirectSetup)->Teardown(DirectTeardown)->Threads(8)->UseRealTime();

}  // namespace
