// Round trips of a small remote call between loopback stations, beside its
// baseline, a bare blocking TCP echo of the same request bytes: the ratio of
// the two is what the kernel's framing, hello-free steady state and threads
// cost. Each case counts the process's voluntary context switches per round
// trip ("waits"): every hand-over from one thread to another is a wait, two
// per echo (server and client), and those beyond the echo's set the floor of
// the ratio. The floor cases measure that floor itself: the echo's bytes
// through the kernel's threads and hand-overs, without the kernel.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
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

// A loopback listener on an ephemeral port; answers its port.
int Listen(std::uint16_t& port) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listener, 1);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return listener;
}

// One request or reply handed from the thread that read it to the thread
// that acts on it, as the kernel hands a call to its serving task and a reply
// to its caller.
class THandOver {
 public:
  void Give(const char* bytes) {
    {
      std::lock_guard lk(m_);
      std::memcpy(bytes_.data(), bytes, kRequestBytes);
      full_ = true;
    }
    cv_.notify_one();
  }
  // Waits for the next bytes; false once Close was called and none are left.
  bool Take(char* bytes) {
    std::unique_lock lk(m_);
    cv_.wait(lk, [&] { return full_ || closed_; });
    if (!full_) return false;
    std::memcpy(bytes, bytes_.data(), kRequestBytes);
    full_ = false;
    return true;
  }
  void Close() {
    {
      std::lock_guard lk(m_);
      closed_ = true;
    }
    cv_.notify_one();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::array<char, kRequestBytes> bytes_{};
  bool full_ = false;
  bool closed_ = false;
};

// A network thread's read: waits on epoll for fd, then takes the bytes.
bool ReadWhenReady(int epoll, int fd, char* buf) {
  epoll_event ev{};
  int n;
  do n = ::epoll_wait(epoll, &ev, 1, -1);
  while (n < 0 && errno == EINTR);
  return n == 1 && ReadFull(fd, buf, kRequestBytes);
}

int EpollFor(int fd, std::uint32_t events = EPOLLIN) {
  int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = fd;
  ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
  return epoll;
}

// The kernel's thread layout without the kernel: the echo's bytes, read on
// each side by a thread that waits on epoll, as a station's network thread
// does; the server's reader answers itself (quick) or hands the request to a
// serving thread (task), and the client's reader hands the reply to the
// waiting caller. Its ratio to the echo is what the hand-overs alone cost:
// the floor of KernelCall's ratio with one network thread per station.
// Who reads the client's replies: its network thread, handing each to the
// caller; the caller itself while the network thread still watches the
// socket, registered for every arrival as the network thread's event loop
// registers each connection; or the caller alone, the network thread
// watching no socket the caller reads.
enum class TReplyReader { Network, CallerWatched, Caller };

void KernelCallFloor(benchmark::State& state, bool quick, TReplyReader reader) {
  const bool callerReads = reader != TReplyReader::Network;
  std::uint16_t port = 0;
  int listener = Listen(port);
  int one = 1;
  THandOver toServer, toCaller;
  std::thread serverReader([&] {
    int c = ::accept(listener, nullptr, nullptr);
    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int epoll = EpollFor(c);
    std::thread serving;
    if (!quick)
      serving = std::thread([&toServer, c] {
        char buf[kRequestBytes];
        while (toServer.Take(buf)) ::send(c, buf, sizeof buf, MSG_NOSIGNAL);
      });
    char buf[kRequestBytes];
    while (ReadWhenReady(epoll, c, buf)) {
      if (quick)
        ::send(c, buf, sizeof buf, MSG_NOSIGNAL);
      else
        toServer.Give(buf);
    }
    toServer.Close();
    if (serving.joinable()) serving.join();
    ::close(epoll);
    ::close(c);
  });
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  Loopback(client, port);
  std::thread clientReader([&] {
    if (reader == TReplyReader::Caller) return;
    if (callerReads) {
      // Woken by each reply, as the event loop's thread is, with nothing to do.
      int epoll = EpollFor(client, EPOLLIN | EPOLLRDHUP | EPOLLET);
      for (;;) {
        epoll_event ev{};
        int n = ::epoll_wait(epoll, &ev, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || (ev.events & (EPOLLHUP | EPOLLRDHUP | EPOLLERR))) break;
      }
      ::close(epoll);
      return;
    }
    int epoll = EpollFor(client);
    char buf[kRequestBytes];
    while (ReadWhenReady(epoll, client, buf)) toCaller.Give(buf);
    toCaller.Close();
    ::close(epoll);
  });
  char buf[kRequestBytes] = {};
  const long switches = VoluntarySwitches();
  for (auto _ : state) {
    ::send(client, buf, sizeof buf, MSG_NOSIGNAL);
    if (callerReads)
      ReadFull(client, buf, sizeof buf);
    else
      toCaller.Take(buf);
  }
  RecordWaits(state, switches);
  state.SetItemsProcessed(state.iterations());
  RecordLoad(state);
  ::shutdown(client, SHUT_RDWR);
  clientReader.join();
  serverReader.join();
  ::close(client);
  ::close(listener);
}

void KernelCallBaseline(benchmark::State& state) {
  std::uint16_t port = 0;
  int listener = Listen(port);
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
  Loopback(client, port);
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
// Named under KernelCall so that bench/ratios sets them beside the echo too.
const auto* const kFloorQuick =
    benchmark::RegisterBenchmark("KernelCall/floor_quick", KernelCallFloor, true, TReplyReader::Network)
        -> UseRealTime() -> Apply(bench::Repeated);
const auto* const kFloorTask =
    benchmark::RegisterBenchmark("KernelCall/floor_task", KernelCallFloor, false, TReplyReader::Network)
        -> UseRealTime() -> Apply(bench::Repeated);
const auto* const kFloorTaskCallerReads =
    benchmark::RegisterBenchmark("KernelCall/floor_task_caller_reads", KernelCallFloor, false,
                                 TReplyReader::CallerWatched) -> UseRealTime() -> Apply(bench::Repeated);
const auto* const kFloorTaskCallerAlone =
    benchmark::RegisterBenchmark("KernelCall/floor_task_caller_alone", KernelCallFloor, false, TReplyReader::Caller)
        -> UseRealTime() -> Apply(bench::Repeated);
// The fewest hand-overs a station can have: the server's network thread
// answers and the caller reads its own reply, one wake-up per side as in the echo.
const auto* const kFloorQuickCallerAlone =
    benchmark::RegisterBenchmark("KernelCall/floor_quick_caller_alone", KernelCallFloor, true, TReplyReader::Caller)
        -> UseRealTime() -> Apply(bench::Repeated);

}  // namespace
}  // namespace vq
