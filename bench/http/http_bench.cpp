// Requests per second over keep-alive connections (1 and 16 clients) for a
// cached web GUI resource and for /metrics: the station's server (HttpServe)
// beside a minimal Beast server that answers the same bytes (HttpServeBaseline).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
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
#include <memory>
#include <string>
#include <thread>

#include "http/apiv1.h"
#include "http/httproot.h"
#include "http/httpserver.h"
#include "http/metrics.h"
#include "http/prometheushttp.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

const char* const kPaths[] = {"/webgui/css/mainpage.css", "/metrics"};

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

// A minimal Beast server: a thread per connection answering every request with
// the bytes the station's server gives for the same path.
class TBaselineServer {
 public:
  TBaselineServer() : acceptor_(ioc_, {asio::ip::make_address("127.0.0.1"), 0}) {
    for (const char* path : kPaths) {
      vq::THTTPRequest request;
      request.Command = "GET";
      request.URI = request.Document = path;
      vq::THTTPResponse response;
      StationServer().HandleRequest(request, response);
      bodies_.push_back(response.ContentStream);
      types_.push_back(response.ContentType + (response.CharSet.empty() ? "" : "; charset=" + response.CharSet));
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
      const std::size_t i = req.target() == kPaths[0] ? 0 : 1;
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

// One keep-alive client: sends a GET and reads the whole answer by its Content-Length.
class TClient {
 public:
  explicit TClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~TClient() { ::close(fd_); }
  bool Get(const std::string& path) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: bench\r\n\r\n";
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
    std::string in;
    char buf[16384];
    std::size_t headerEnd = std::string::npos, total = 0;
    while (true) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return false;
      in.append(buf, static_cast<std::size_t>(n));
      if (headerEnd == std::string::npos) {
        headerEnd = in.find("\r\n\r\n");
        if (headerEnd == std::string::npos) continue;
        const auto p = in.find("Content-Length: ");
        total = headerEnd + 4 + std::stoul(in.substr(p + 16));
      }
      if (in.size() >= total) return in.compare(0, 12, "HTTP/1.1 200") == 0;
    }
  }

 private:
  int fd_;
};

void Serve(benchmark::State& state, int port) {
  const std::string path = kPaths[state.range(0)];
  TClient client(port);
  for (auto _ : state)
    if (!client.Get(path)) state.SkipWithError("request failed");
  state.SetItemsProcessed(state.iterations());
}

void HttpServe(benchmark::State& state) { Serve(state, StationServer().GetPort()); }
void HttpServeBaseline(benchmark::State& state) { Serve(state, BaselineServer().Port()); }

// Argument 0: the cached resource, 1: /metrics.
BENCHMARK(HttpServe)->Arg(0)->Arg(1)->Threads(1)->Threads(16)->Iterations(5000)->UseRealTime();
BENCHMARK(HttpServeBaseline)->Arg(0)->Arg(1)->Threads(1)->Threads(16)->Iterations(5000)->UseRealTime();

}  // namespace
