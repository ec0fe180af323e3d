#include "core/system/notifications.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>

#include "core/system/errors.h"
#include "kernel/errorkernel.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr errNotifyFailed{
    .Code = 2343, .Raise = 1, .Format = "TSysNotification.Notify exception: %s (name=%s, kind=%d, RoutingKey=%s"};

struct Listeners {
  std::recursive_mutex lock;
  std::vector<std::shared_ptr<ISysNotificationListener>> slots;
  bool everRegistered = false;
};

// everRegistered, readable without the lock on the hot path of every trace.
std::atomic<bool> gListened{false};

Listeners& TheListeners() {
  static Listeners listeners;
  return listeners;
}

struct TestValues {
  std::once_flag read;
  // Set once the values are known: every trace asks for them, so the asking
  // skips the once-call then.
  std::atomic<bool> known{false};
  bool testMode = false;
  uint16_t port = 0;
};

// Constant-initialised: read without a guard.
constinit TestValues gTestValues;

TestValues& Values() { return gTestValues; }

std::vector<std::string> OwnCommandLine() {
  std::vector<std::string> params;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string arg;
  bool first = true;
  while (std::getline(in, arg, '\0')) {
    if (!first) params.push_back(arg);
    first = false;
  }
  return params;
}

void ReadOnce() {
  if (Values().known.load(std::memory_order_acquire)) return;
  std::call_once(Values().read, [] {
    auto params = OwnCommandLine();
    Values().testMode = TTestSupp::ParseTestMode(params);
    Values().port = TTestSupp::ParseTestPort(params);
  });
  Values().known.store(true, std::memory_order_release);
}

// The built-in sink: one connection to the harness, opened on demand and
// dropped on any failure.
class TestSink {
 public:
  ~TestSink() { Close(); }
  void Send(uint16_t port, const std::string& line) {
    std::lock_guard lock(mutex_);
    if (port != port_) Close();  // the harness moved: never keep talking to the old one
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd_ < 0 && !Open(port)) return;
      if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) return;
      Close();  // the harness may have restarted: one new connection
    }
  }

 private:
  bool Open(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      Close();
      return false;
    }
    port_ = port;
    return true;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    port_ = 0;
  }
  std::mutex mutex_;
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace

int RegisterSysNotificationListener(std::shared_ptr<ISysNotificationListener> listener) {
  Listeners& l = TheListeners();
  std::lock_guard lock(l.lock);
  l.everRegistered = true;
  gListened.store(true, std::memory_order_relaxed);
  for (size_t i = 0; i < l.slots.size(); ++i) {
    if (!l.slots[i]) {
      l.slots[i] = std::move(listener);
      return static_cast<int>(i);
    }
  }
  l.slots.push_back(std::move(listener));
  return static_cast<int>(l.slots.size()) - 1;
}

void SendSysNotification(uint8_t kind, const std::string& routingKey, TObject* sender, const std::string& payload) {
  Listeners& l = TheListeners();
  std::optional<std::string> failure;
  {
    std::lock_guard lock(l.lock);
    if (!l.everRegistered) return;
    // By index: a listener may register another one while it is called.
    for (size_t i = 0; i < l.slots.size(); ++i) {
      std::shared_ptr<ISysNotificationListener> listener = l.slots[i];
      if (!listener) continue;
      try {
        listener->Notify(kind, routingKey, sender, payload);
      } catch (const Exception& e) {
        failure = Format(errNotifyFailed.Format,
                         {e.Message(), listener->GetListenerName(), static_cast<int>(kind), routingKey});
        break;
      }
    }
  }
  if (failure) {
    tErrorDescr report = errNotifyFailed;
    report.Format = failure->c_str();
    ProcessErrorDescrNoArgs(report);
  }
}

void DoneSysNotifications() {
  Listeners& l = TheListeners();
  std::lock_guard lock(l.lock);
  l.slots.clear();
  l.everRegistered = false;
  gListened.store(false, std::memory_order_relaxed);
}

[[gnu::hot]] bool SysNotificationsListened() { return gListened.load(std::memory_order_relaxed); }

bool TTestSupp::ParseTestMode(const std::vector<std::string>& params) {
  for (const auto& p : params)
    if (p.size() > 1 && (p[0] == '-' || p[0] == '/') && SameText(std::string_view(p).substr(1), "testMode"))
      return true;
  return false;
}

uint16_t TTestSupp::ParseTestPort(const std::vector<std::string>& params) {
  for (const auto& p : params) {
    std::string lower = LowerCase(p);
    auto at = lower.find("testport:");
    if (at == std::string::npos) continue;
    int32_t port = StrToIntDef(lower.substr(at + 9), 0);
    return port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
  }
  return 0;
}

void TTestSupp::SetCommandLine(const std::vector<std::string>& params) {
  std::call_once(Values().read, [] {});
  Values().testMode = ParseTestMode(params);
  Values().port = ParseTestPort(params);
  Values().known.store(true, std::memory_order_release);
}

[[gnu::hot]] bool TTestSupp::TestMode() {
  ReadOnce();
  return Values().testMode;
}

uint16_t TTestSupp::TestPort() {
  ReadOnce();
  return Values().port;
}

void SendTestMessage(int32_t code, const std::string& message) {
  if (!TTestSupp::TestMode() || TTestSupp::TestPort() == 0) return;
  if (code != 43 && !ErrorKernel().NeedProcessForCode(code)) return;
  try {
    static TestSink sink;
    sink.Send(TTestSupp::TestPort(),
              LogTimestamp(TTimestampLayout::TestHarness) + " " + std::to_string(code) + ": " + message + "\n");
  } catch (...) {
  }
}

int ClampInt(int value, int minimum, int maximum) {
  if (value > maximum) return maximum;
  if (value < minimum) return minimum;
  return value;
}

uint32_t FadeColor(uint32_t colour, uint32_t target, int steps, int step) {
  if (steps == 0 || step == 0) return colour;
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    int b = (colour >> shift) & 0xFF;
    int t = (target >> shift) & 0xFF;
    int moved = b - static_cast<int>(std::trunc(static_cast<double>(b - t) / steps * step));
    out |= static_cast<uint32_t>(ClampInt(moved, 0, 255)) << shift;
  }
  return out;
}

}  // namespace vq
