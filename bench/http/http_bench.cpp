// Requests per second of the station's HTTP server on loopback, 1 and 16
// clients:
// - HttpStatic: web GUI files (the 1 KB style sheet, the 87 KB script
//   library) over kept-alive connections and over a connection per request,
//   beside lighttpd serving the same bytes from files (HttpStaticBaseline);
// - HttpServe: the style sheet and /metrics over kept-alive connections,
//   beside a minimal Beast server that answers the same bytes (HttpServeBaseline).
// The client count is part of each case's name (clients:N): bench/ratios
// folds the thread count away.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../atend.h"
#include "../repeat.h"
#include "../tempfolder.h"
#include "http/apiv1.h"
#include "http/httproot.h"
#include "http/httpserver.h"
#include "http/metrics.h"
#include "http/prometheushttp.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

const char* const kServePaths[] = {"/webgui/css/mainpage.css", "/metrics"};
const char* const kStaticPaths[] = {"/webgui/css/mainpage.css", "/jquery/jquery-latest-v1.js"};

// The station's server with its managers, started once.
vq::Tvq7HTTPServer& StationServer() {
  static vq::THTTPContentManagers managers{std::make_shared<vq::THTTPHttpRoot>(),
                                           std::make_shared<vq::THTTPPrometheus>()};
  static vq::Tvq7HTTPServer* server = [] {
    // The station's own settings: one pool thread per core.
    auto* s = new vq::Tvq7HTTPServer(vq::THTTPSettings{}, &managers);
    s->SetBindAddress("127.0.0.1");
    s->SwitchServerMode(vq::kHTTPActive | vq::kHTTPPlain);
    return s;
  }();
  return *server;
}

// What the station answers for path: its body and its Content-Type.
std::pair<std::string, std::string> StationAnswer(const char* path) {
  vq::THTTPRequest request;
  request.Command = "GET";
  request.URI = request.Document = path;
  vq::THTTPResponse response;
  StationServer().HandleRequest(request, response);
  std::string body(response.HasContentStream ? response.ContentBytes() : std::string_view(response.ContentText));
  if (response.ResponseNo != 200 || body.empty()) std::abort();
  return {std::move(body), response.ContentType + (response.CharSet.empty() ? "" : "; charset=" + response.CharSet)};
}

// A minimal Beast server: a thread per connection answering every request with
// the bytes the station's server gives for the same path.
class TBaselineServer {
 public:
  TBaselineServer() : acceptor_(ioc_, {asio::ip::make_address("127.0.0.1"), 0}) {
    for (const char* path : kServePaths) {
      auto [body, type] = StationAnswer(path);
      bodies_.push_back(std::move(body));
      types_.push_back(std::move(type));
    }
    std::thread([this] {
      while (true) {
        asio::ip::tcp::socket socket(ioc_);
        beast::error_code ec;
        acceptor_.accept(socket, ec);
        if (ec) return;
        std::thread([this, s = std::move(socket)]() mutable { Serve(std::move(s)); }).detach();
      }
    }).detach();
  }
  int Port() const { return acceptor_.local_endpoint().port(); }

 private:
  void Serve(asio::ip::tcp::socket socket) {
    beast::flat_buffer buffer;
    beast::error_code ec;
    while (true) {
      http::request<http::string_body> req;
      http::read(socket, buffer, req, ec);
      if (ec) return;
      const std::size_t i = req.target() == kServePaths[0] ? 0 : 1;
      http::response<http::string_body> res{http::status::ok, req.version()};
      res.set(http::field::server, "ManagerStation");
      res.set(http::field::content_type, types_[i]);
      res.body() = bodies_[i];
      res.keep_alive(req.keep_alive());
      res.prepare_payload();
      http::write(socket, res, ec);
      if (ec) return;
    }
  }
  asio::io_context ioc_;
  asio::ip::tcp::acceptor acceptor_;
  std::vector<std::string> bodies_, types_;
};

TBaselineServer& BaselineServer() {
  static TBaselineServer* server = new TBaselineServer;
  return *server;
}

int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    std::abort();
  ::close(s);
  return ntohs(a.sin_port);
}

int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// lighttpd serving the station's bytes of kStaticPaths as files of a folder
// of this program's own, with its usual static-file handling (stat cache,
// small files read, large ones sent from the file); kept-alive connections
// stay open as long as the station's do. Started from the main thread (the
// cases' set-up), so that it ends with the program however that ends.
class TLighttpd {
 public:
  TLighttpd() : folder_("vq-http-bench-") {
    const std::filesystem::path root = std::filesystem::path(folder_.Path()) / "root";
    std::string types;
    for (const char* path : kStaticPaths) {
      const std::filesystem::path file = root / (path + 1);
      std::filesystem::create_directories(file.parent_path());
      auto [body, type] = StationAnswer(path);
      std::ofstream(file, std::ios::binary) << body;
      types += "\"" + file.extension().string() + "\" => \"" + type + "\", ";
    }
    for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) Start(root.string(), types);
    if (pid_ < 0) std::abort();
  }
  ~TLighttpd() { Stop(); }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int Port() const { return port_; }

 private:
  void Start(const std::string& root, const std::string& types) {
    port_ = FreeLoopbackPort();
    const std::string conf = folder_.Path() + "/lighttpd.conf";
    std::ofstream(conf, std::ios::trunc) << "server.document-root = \"" << root << "\"\n"
                                         << "server.bind = \"127.0.0.1\"\n"
                                         << "server.port = " << port_ << "\n"
                                         << "server.errorlog = \"" << folder_.Path() << "/error.log\"\n"
                                         << "server.max-keep-alive-requests = 1000000\n"
                                         << "server.max-keep-alive-idle = 60\n"
                                         << "mimetype.assign = (" << types << ")\n";
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(1);
      ::execl("/usr/sbin/lighttpd", "lighttpd", "-D", "-f", conf.c_str(), nullptr);
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (const int fd = ConnectLoopback(port_); fd >= 0) {
        ::close(fd);
        pid_ = pid;
        return;
      }
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return;  // the port was taken meanwhile: another
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  vq::bench::TProcessTempFolder folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

TLighttpd& Lighttpd() {
  static TLighttpd* server = [] {
    auto* made = new TLighttpd;
    vq::bench::AtEnd([made] { delete made; });
    return made;
  }();
  return *server;
}

// One client: sends GETs and reads each answer whole by its Content-Length.
// Kept alive, it sends them over one connection; else each goes over a
// connection of its own, asks for the close and reads to the server's close.
class TClient {
 public:
  TClient(int port, bool keepAlive) : port_(port), keepAlive_(keepAlive) {}
  ~TClient() { Drop(); }
  bool Get(const std::string& path) {
    if (fd_ < 0 && (fd_ = ConnectLoopback(port_)) < 0) return false;
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: bench\r\n" + (keepAlive_ ? "" : "Connection: close\r\n") + "\r\n";
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      return Drop(), false;
    in_.clear();
    std::size_t headerEnd = std::string::npos, total = 0;
    while (true) {
      const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
      if (n < 0 || (n == 0 && (keepAlive_ || headerEnd == std::string::npos))) return Drop(), false;
      in_.append(buffer_, static_cast<std::size_t>(n));
      if (headerEnd == std::string::npos) {
        headerEnd = in_.find("\r\n\r\n");
        if (headerEnd == std::string::npos) continue;
        const auto p = in_.find("Content-Length: ");
        if (p == std::string::npos || p > headerEnd) return Drop(), false;
        total = headerEnd + 4 + std::stoul(in_.substr(p + 16));
      }
      if (keepAlive_ ? in_.size() >= total : n == 0) break;
    }
    const bool ok = in_.size() == total && in_.compare(0, 12, "HTTP/1.1 200") == 0;
    if (!keepAlive_) Drop();
    return ok;
  }

 private:
  void Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int port_;
  bool keepAlive_;
  int fd_ = -1;
  std::string in_;
  char buffer_[65536];
};

void RunClient(benchmark::State& state, int port, const char* path, bool keepAlive) {
  const std::string target = path;
  auto client = std::make_unique<TClient>(port, keepAlive);
  for (auto _ : state)
    if (!client->Get(target)) {
      state.SkipWithError("request failed");
      break;
    }
  state.SetItemsProcessed(state.iterations());
}

// Arguments: the path (kServePaths), the clients.
void HttpServe(benchmark::State& state) {
  RunClient(state, StationServer().GetPort(), kServePaths[state.range(0)], true);
}
void HttpServeBaseline(benchmark::State& state) {
  RunClient(state, BaselineServer().Port(), kServePaths[state.range(0)], true);
}

// Arguments: the file (kStaticPaths), 1 for a connection per request, the clients.
void HttpStatic(benchmark::State& state) {
  RunClient(state, StationServer().GetPort(), kStaticPaths[state.range(0)], state.range(1) == 0);
}
void HttpStaticBaseline(benchmark::State& state) {
  RunClient(state, Lighttpd().Port(), kStaticPaths[state.range(0)], state.range(1) == 0);
}

// The servers start on the main thread, before a case's clients do.
void StartServers(const benchmark::State&) {
  StationServer();
  BaselineServer();
  Lighttpd();
}

int RegisterHttpCases() {
  for (const int clients : {1, 16}) {
    for (auto [name, function] : {std::pair{"HttpServe", &HttpServe}, {"HttpServeBaseline", &HttpServeBaseline}})
      for (const int path : {0, 1})
        benchmark::RegisterBenchmark(name, function)
            ->Setup(StartServers)
            ->ArgNames({"path", "clients"})
            ->Args({path, clients})
            ->Threads(clients)
            ->Iterations(2000)
            ->UseRealTime()
            ->Apply(vq::bench::Repeated);
    for (auto [name, function] : {std::pair{"HttpStatic", &HttpStatic}, {"HttpStaticBaseline", &HttpStaticBaseline}})
      for (const int file : {0, 1})
        for (const int close : {0, 1})
          // A connection per request leaves a closed one behind on the server's side each: fewer of them.
          benchmark::RegisterBenchmark(name, function)
              ->Setup(StartServers)
              ->ArgNames({"file", "close", "clients"})
              ->Args({file, close, clients})
              ->Threads(clients)
              ->Iterations(close ? 400 : 2000)
              ->UseRealTime()
              ->Apply(vq::bench::Repeated);
  }
  return 0;
}

const int registeredHttpCases = RegisterHttpCases();

}  // namespace
