// lighttpd serving a publish folder read-only over WebDAV on a loopback port,
// started by scripts/dbsync-webdav as a child and stopped with the object. Its
// access log records each request line, status and Range header.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/childprocess.h"

extern const char DBSYNC_WEBDAV_SCRIPT[];

namespace vq::test {

// A loopback port nobody listens on now.
inline int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(s);
    throw std::runtime_error("no free port");
  }
  ::close(s);
  return ntohs(a.sin_port);
}

inline bool LoopbackPortOpen(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool open = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return open;
}

class TWebDAVPeer {
 public:
  // login: "user:password" the server accepts.
  TWebDAVPeer(std::string publishFolder, std::string workFolder, std::string login, int port = 0)
      : publish_(std::move(publishFolder)),
        work_(std::move(workFolder)),
        login_(std::move(login)),
        port_(port != 0 ? port : FreeLoopbackPort()) {
    Start();
  }

  void Start() {
    process_ = std::make_unique<TChildProcess>(DBSYNC_WEBDAV_SCRIPT,
                                               std::vector<std::string>{publish_, work_, std::to_string(port_)});
    // The entries end at an empty line: the pipe stays open.
    process_->Send(login_);
    process_->Send("");
    // Waits for the real server to listen; it starts within a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!LoopbackPortOpen(port_)) {
      if (std::chrono::steady_clock::now() > deadline || !process_->Alive())
        throw std::runtime_error("lighttpd did not start: " + ErrorLog());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void Stop() { process_.reset(); }

  int Port() const { return port_; }
  // The WebDAV root that stations are given as their source URL.
  std::string SourceURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/vq7api/v1/dbsync/"; }
  // The access log with every request answered so far: a request of its own
  // goes last, and once a hang-up has made lighttpd write that one out, the
  // ones before it are there too. Raises when the mark never shows.
  std::string AccessLog() const {
    if (!process_) return Read(work_ + "/access.log");
    const std::string mark = "/access-log-mark-" + std::to_string(++marks_) + " ";
    Get(mark);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      process_->Signal(SIGHUP);
      std::string log = Read(work_ + "/access.log");
      if (log.find(mark) != std::string::npos) return log;
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("lighttpd's access log never showed " + mark + ":\n" + log);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::string ErrorLog() const { return Read(work_ + "/error.log"); }
  // The Range headers of the logged requests whose line contains text, once
  // at least count of them are there: lighttpd writes its log in batches.
  std::vector<std::string> Ranges(const std::string& text, std::size_t count = 1) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      // A hang-up makes lighttpd write out and reopen its logs.
      if (process_) process_->Signal(SIGHUP);
      std::vector<std::string> ranges = LoggedRanges(text);
      if (ranges.size() >= count || std::chrono::steady_clock::now() > deadline) return ranges;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  std::vector<std::string> LoggedRanges(const std::string& text) const {
    std::vector<std::string> ranges;
    std::ifstream in(work_ + "/access.log");
    for (std::string line; std::getline(in, line);) {
      if (line.find(text) == std::string::npos) continue;
      const std::size_t close = line.rfind('"');
      const std::size_t open = close == std::string::npos ? close : line.rfind('"', close - 1);
      if (open != std::string::npos) ranges.push_back(line.substr(open + 1, close - open - 1));
    }
    return ranges;
  }

  // Sends a GET of path and reads the answer to its end.
  void Get(const std::string& path) const {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const std::string request = "GET " + path + "HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buf[4096];
      while (::recv(s, buf, sizeof buf, 0) > 0) {
      }
    }
    ::close(s);
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string publish_, work_, login_;
  int port_;
  mutable int marks_ = 0;
  std::unique_ptr<TChildProcess> process_;
};

}  // namespace vq::test
