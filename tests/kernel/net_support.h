// Helpers for the network kernel's tests: loopback stations, a bounded queue
// for events that arrive on the network thread, and raw sockets for peers that
// misbehave.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kernel/netkernel.h"

namespace vq::test {

inline TNetSettings Station(const std::string& name, const std::string& credential = "installation-secret") {
  TNetSettings s;
  s.StationName = name;
  s.Credential = credential;
  s.ListenAddress = "127.0.0.1";
  s.HandshakeTimeout = 1000;
  s.FrameTimeout = 1000;
  s.ReconnectDelay = 20;
  s.ReconnectMaxDelay = 100;
  return s;
}

inline std::string Address(const TNetKernel& k) { return "127.0.0.1:" + std::to_string(k.Port()); }

// Collects values from other threads; Pop waits at most the given time.
template <class T>
class TQueue {
 public:
  // Notifies under the lock: a waiter that wakes may destroy the queue at once.
  void Push(T v) {
    std::lock_guard lk(m_);
    q_.push_back(std::move(v));
    cv_.notify_all();
  }
  std::optional<T> Pop(int ms = 5000) {
    std::unique_lock lk(m_);
    if (!cv_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return !q_.empty(); })) return std::nullopt;
    T v = std::move(q_.front());
    q_.pop_front();
    return v;
  }
  std::size_t Size() {
    std::lock_guard lk(m_);
    return q_.size();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<T> q_;
};

struct TReceivedEvent {
  std::int32_t EventNo;
  TNetBytes Block;
};

inline TNetKernel::TEventSink SinkTo(TQueue<TReceivedEvent>& q) {
  return [&q](std::int32_t no, TNetBytes block) { q.Push({no, std::move(block)}); };
}

inline std::int32_t I32At(const TNetBytes& b, std::size_t at) {
  return static_cast<std::int32_t>(b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) |
                                   (static_cast<std::uint32_t>(b.at(at + 3)) << 24));
}

inline std::string ShortStringAt(const TNetBytes& b, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(b.data() + at + 1), b.at(at));
}

// Answers a request that ends with an empty line; a request starting with
// FAIL makes the callback throw instead.
inline TNetKernel::TExtConnectCallback AnswerRequests(TQueue<std::string>& received) {
  return [&received](std::unique_ptr<TNetExtConnection> c) {
    std::string got;
    char buf[64];
    while (got.find("\r\n\r\n") == std::string::npos) {
      std::size_t n = c->Read(buf, sizeof buf, 5000);
      if (n == 0) break;
      got.append(buf, n);
    }
    received.Push(got);
    if (got.rfind("FAIL", 0) == 0) throw Exception("the callback failed");
    const std::string answer = std::string(c->Tls() ? "HTTPS" : "HTTP") + "/1.0 200 OK\r\n\r\n";
    c->Write(answer.data(), answer.size());
  };
}

// A plain TCP socket to 127.0.0.1:port with a receive time-out.
class TRawSocket {
 public:
  // from: a loopback source address ("127.0.0.2") other than the default.
  explicit TRawSocket(std::uint16_t port, int recvTimeoutMs = 5000, const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{recvTimeoutMs / 1000, (recvTimeoutMs % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (from != nullptr) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &local.sin_addr);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~TRawSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Connected() const { return connected_; }
  int Fd() const { return fd_; }
  void Send(const void* data, std::size_t n) { (void)::send(fd_, data, n, MSG_NOSIGNAL); }
  void Send(const std::string& s) { Send(s.data(), s.size()); }
  // True when the peer closed the connection (reads end or reset) before the time-out.
  bool ClosedByPeer() {
    char buf[4096];
    for (;;) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n == 0) return true;
      if (n < 0) return errno == ECONNRESET;
    }
  }
  // Everything received until the peer closes or the time-out passes.
  std::string ReadAll() {
    std::string out;
    char buf[4096];
    for (;;) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return out;
      out.append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace vq::test
