// Round trips of a small remote call between loopback stations, beside its
// baseline, a bare blocking TCP echo of the same request bytes: the ratio of
// the two is what the kernel's framing, hello-free steady state and threads
// cost. Each case counts the process's voluntary context switches per round
// trip ("waits"): every hand-over from one thread to another is a wait, two
// per echo (server and client), and those beyond the echo's set the floor of
// the ratio.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

#include "../repeat.h"
#include "kernel/netkernel.h"

namespace vq {
namespace {

constexpr std::size_t kPayload = 24;
// Call frame: length 4, kind 1, id 4, flags 1, time-out 4, "Echo" 5, payload.
constexpr std::size_t kRequestBytes = 4 + 1 + 4 + 1 + 4 + 5 + kPayload;

TNetSettings Station(const std::string& name) {
  TNetSettings s;
  s.StationName = name;
  s.Credential = "bench";
  s.ReconnectDelay = 0;
  return s;
}

// The machine's one-minute load average, beside each figure: round trips
// swing with what else runs.
void RecordLoad(benchmark::State& state) {
  double load[1] = {0};
  if (::getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
}

// The process's voluntary context switches so far: a thread that blocks.
long VoluntarySwitches() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

// Waits per round trip, counted from start (taken just before the loop).
void RecordWaits(benchmark::State& state, long start) {
  state.counters["waits"] = double(VoluntarySwitches() - start) / double(std::max<std::int64_t>(state.iterations(), 1));
}

// quick: the handler runs on the server's network thread; otherwise in a
// pooled worker task holding the baton, as ordinary server functions do.
void KernelCall(benchmark::State& state, bool quick) {
  TNetKernel b(Station("B"));
  b.SetCallHandler([](const std::string&, const TNetBytes& args) { return args; });
  if (quick) b.SetQuickFunctions({"Echo"});
  b.Start();
  TNetKernel a(Station("A"));
  a.SetServerAddress("B", "127.0.0.1:" + std::to_string(b.Port()));
  a.Start();
  TNetBytes args(kPayload, 0x5A);
  a.Call("B", "Echo", args, 5000);
  const long switches = VoluntarySwitches();
  for (auto _ : state) benchmark::DoNotOptimize(a.Call("B", "Echo", args, 5000));
  RecordWaits(state, switches);
  state.SetItemsProcessed(state.iterations());
  RecordLoad(state);
}
BENCHMARK_CAPTURE(KernelCall, quick, true)->UseRealTime()->Apply(bench::Repeated);
BENCHMARK_CAPTURE(KernelCall, task, false)->UseRealTime()->Apply(bench::Repeated);

int Loopback(int fd, std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
}

bool ReadFull(int fd, char* buf, std::size_t n) {
  while (n > 0) {
    ssize_t got = ::recv(fd, buf, n, 0);
    if (got <= 0) return false;
    buf += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

void KernelCallBaseline(benchmark::State& state) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listener, 1);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  int one = 1;
  std::thread server([listener, one] {
    int c = ::accept(listener, nullptr, nullptr);
    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buf[kRequestBytes];
    while (ReadFull(c, buf, sizeof buf)) ::send(c, buf, sizeof buf, MSG_NOSIGNAL);
    ::close(c);
  });
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  Loopback(client, ntohs(addr.sin_port));
  char buf[kRequestBytes] = {};
  const long switches = VoluntarySwitches();
  for (auto _ : state) {
    ::send(client, buf, sizeof buf, MSG_NOSIGNAL);
    ReadFull(client, buf, sizeof buf);
  }
  RecordWaits(state, switches);
  state.SetItemsProcessed(state.iterations());
  RecordLoad(state);
  ::close(client);
  server.join();
  ::close(listener);
}
BENCHMARK(KernelCallBaseline)->UseRealTime()->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
