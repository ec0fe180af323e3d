// The HTTP server's tests' common part: helper managers, a log capture and a
// fixture with a server on 127.0.0.1 and raw-socket clients.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <type_traits>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "core/values/version.h"
#include "http/apiv1.h"
#include "http/httproot.h"
#include "http/httpserver.h"
#include "http/localpeer.h"
#include "http/metrics.h"
#include "http/prometheushttp.h"
#include "kernel/errorkernel.h"
#include "kernel/netkernel.h"
#include "support/socketfds.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

inline std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

inline std::string Gunzip(const std::string& data) {
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "<broken gzip>";
}

// A manager answering one path with a fixed answer, or raising.
class TFixedManager : public IHTTPContentManager {
 public:
  TFixedManager(std::string path, std::string type, std::string body, bool raise = false)
      : path_(std::move(path)), type_(std::move(type)), body_(std::move(body)), raise_(raise) {}
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override {
    if (request.Document != path_) return false;
    if (raise_) throw Exception(body_);
    response.ContentType = type_;
    response.SetContentStream(body_);
    return true;
  }

 private:
  std::string path_, type_, body_;
  bool raise_;
};

// A manager whose file access fails with the path in its message.
class TFileFailureManager : public IHTTPContentManager {
 public:
  bool HandleRequest(const THTTPRequest& request, THTTPResponse&) override {
    if (request.Document != "/file") return false;
    throw fs::filesystem_error("cannot open", fs::path("/srv/private/station.key"),
                               std::make_error_code(std::errc::permission_denied));
  }
};

// Holds every request to /hold until opened, counting how many it holds at
// once (each held request holds its connection's thread).
class THoldingManager : public IHTTPContentManager {
 public:
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override {
    if (request.Document != "/hold") return false;
    std::unique_lock g(lock_);
    most_ = std::max(most_, ++held_);
    changed_.notify_all();
    changed_.wait(g, [&] { return open_; });
    --held_;
    response.ContentType = "text/plain";
    response.SetContentStream(std::to_string(request.Body.size()));
    return true;
  }
  // Waits (at most 10 s) until count requests are held.
  bool Holds(int count) {
    std::unique_lock g(lock_);
    return changed_.wait_for(g, std::chrono::seconds(10), [&] { return held_ >= count; });
  }
  void Open() {
    std::lock_guard g(lock_);
    open_ = true;
    changed_.notify_all();
  }
  int Most() {
    std::lock_guard g(lock_);
    return most_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int held_ = 0, most_ = 0;
  bool open_ = false;
};

// Answers /fields with fields of its own (some naming the server's), and
// /status with a status HTTP has no room for.
class TFieldsManager : public IHTTPContentManager {
 public:
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override {
    if (request.Document == "/status") {
      response.ResponseNo = 1000;
      response.SetContentStream("odd");
      return true;
    }
    if (request.Document != "/fields") return false;
    response.ContentType = "text/plain";
    response.CustomHeaders = {{"Content-Type", "text/x-own"},
                              {"X-Twice", "first"},
                              {"X-Twice", "second"},
                              {"Content-Length", "1"},
                              {"Connection", "close"},
                              {"X-Split", "a\r\nSet-Cookie: b"},
                              {"X-Kept", "kept"}};
    response.SetContentStream("fields");
    return true;
  }
};

// Answers a request to /echo... with what it saw of it, one part a line.
class TEchoManager : public IHTTPContentManager {
 public:
  bool HandleRequest(const THTTPRequest& request, THTTPResponse& response) override {
    if (request.Document.rfind("/echo", 0) != 0) return false;
    std::string text =
        request.Command + "\n" + request.URI + "\n" + request.Document + "\n" + request.QueryString + "\n";
    for (const auto& [name, value] : request.Params) text += name + "=" + value + ";";
    text += "\n";
    for (const auto& [name, value] : request.Headers) text += name + ": " + value + ";";
    text += "\n" + std::string(request.Body.data(), request.Body.size());
    response.ContentType = "text/plain";
    response.SetContentStream(std::move(text));
    return true;
  }
};

// An endpoint that wants credentials it never accepts.
class TLockedEndpoint : public TAPIv1 {
 public:
  using TAPIv1::TAPIv1;
  bool HandleAPIRequest(const THTTPRequest& request, THTTPResponse&) override {
    if (!IsPath(request, "/vq7api/v1/locked.xml")) return false;
    throw EAPIv1("Wrong credentials for \"" + request.AuthUsername + "\"", 401, 7);
  }
};

// Collects log lines of every level, to look for leaked secrets.
class TLogCapture : public ILogWriter {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard g(lock);
    lines += std::string(line) + "\n";
  }
  std::mutex lock;
  std::string lines;
};

// A server on 127.0.0.1 with the station's managers in a registry of its own.
class HttpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    managers_.push_back(std::make_shared<THTTPHttpRoot>());
    managers_.push_back(std::make_shared<THTTPPrometheus>());
    managers_.push_back(std::make_shared<TFixedManager>(
        "/page.htm", "text/html", "up $vq7uptime at $VQ7DATETIME, $VQ7APPNAME $VQ7VERTEXT [$VQ7PROCESS]"));
    managers_.push_back(std::make_shared<TFixedManager>("/plain.htm", "text/html; charset=utf-8", "$VQ7UPTIME"));
    managers_.push_back(std::make_shared<TFixedManager>("/raise", "text/plain", "broken manager", true));
    managers_.push_back(std::make_shared<TFileFailureManager>());
    for (auto endpoint : {std::shared_ptr<TAPIv1>(std::make_shared<TAPIv1guiLanguages>(&api_)),
                          std::shared_ptr<TAPIv1>(std::make_shared<TAPIv1serverStatus>(&api_)),
                          std::shared_ptr<TAPIv1>(std::make_shared<TLockedEndpoint>(&api_))})
      RegisterAPIv1Handler(endpoint, api_, managers_);
    static int serial = 0;
    keys_ = fs::temp_directory_path() / ("vq_httpkeys_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    log_ = std::make_shared<TLogCapture>();
    for (int level = 0; level < TErrorKernel::kLogLevels; ++level) SetLogWriter(level, log_);
  }
  void TearDown() override {
    server_.reset();
    for (int level = 0; level < TErrorKernel::kLogLevels; ++level) SetLogWriter(level, nullptr);
    fs::remove_all(keys_);
  }
  int Start(THTTPSettings settings = {}, bool tls = false) {
    if (settings.Threads == 0) settings.Threads = 4;
    server_ = std::make_unique<Tvq7HTTPServer>(settings, &managers_);
    server_->SetBindAddress("127.0.0.1");
    server_->SetBindPort(0);
    server_->SetKeysBaseFolder(keys_.string());
    server_->SwitchServerMode(tls ? kHTTPActive : kHTTPActive | kHTTPPlain);
    return server_->GetPort();
  }
  THTTPResponse Ask(const std::string& document, std::vector<std::pair<std::string, std::string>> headers = {}) {
    THTTPRequest request;
    request.Command = "GET";
    request.URI = request.Document = document;
    request.Headers = std::move(headers);
    THTTPResponse response;
    server_->HandleRequest(request, response);
    return response;
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server_->GetPort()) + path; }
  // Sends raw bytes and reads what comes back until the server closes or time runs out.
  std::string Raw(const std::string& bytes, int readMs = 3000) {
    const int fd = Connect();
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string out = ReadAll(fd, readMs);
    ::close(fd);
    return out;
  }
  int Connect() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(server_->GetPort()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  }
  static std::string ReadAll(int fd, int readMs) {
    timeval tv{readMs / 1000, (readMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  // Waits until the socket's queue that request reads (FIONREAD: bytes
  // received and not yet read; SIOCOUTQ: bytes sent and not yet acknowledged
  // by the peer) satisfies reached; false when it has not within 10 s.
  template <class Reached>
  static bool QueueReaches(int fd, unsigned long request, Reached reached) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int queued = 0;; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
      if (::ioctl(fd, request, &queued) == 0 && reached(queued)) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
  }
  // A kept-alive connection that has had one request answered.
  int Served() {
    const int fd = Connect();
    const std::string request = "GET /x HTTP/1.1\r\nHost: a\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[4096];
    EXPECT_GT(::recv(fd, buf, sizeof buf, 0), 0) << "no answer to the first request";
    return fd;
  }
  // One answer read by its length (none after a HEAD), or to the server's close.
  static std::string ReadAnswer(int fd, bool head = false) {
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    char buf[4096];
    while (true) {
      const std::size_t end = out.find("\r\n\r\n");
      if (end != std::string::npos) {
        const std::size_t length = out.find("\r\nContent-Length: ");
        if (length != std::string::npos && length < end &&
            out.size() >= end + 4 + (head ? 0 : std::stoul(out.substr(length + 18))))
          return out;
      }
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return out;
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
  bool StillServes() {
    return Raw("GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n").rfind("HTTP/1.1 200", 0) == 0;
  }

  THTTPContentManagers managers_;
  TAPIv1Handlers api_;
  fs::path keys_;
  std::shared_ptr<TLogCapture> log_;
  std::unique_ptr<Tvq7HTTPServer> server_;
};

}  // namespace
}  // namespace vq
