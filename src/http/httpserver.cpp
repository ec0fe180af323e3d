#include "http/httpserver.h"

#include <malloc.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/verb.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/version.h"
#include "http/apiv1.h"
#include "http/errorpages_p.h"
#include "http/httpanswer_p.h"
#include "http/httplimits_p.h"
#include "http/httproot.h"
#include "http/httpstream_p.h"
#include "http/httptls_p.h"
#include "http/localpeer.h"
#include "http/prometheushttp.h"
#include "kernel/closeonexec.h"
#include "kernel/netkernel.h"
#include "refs/sync/versionstr.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

VQ_DECLARE_EXCEPTION(ESSLKeysFail, Exception);

// Log lines with the station's codes; never raises into a connection.
void HTTPLog(int code, std::string_view text) {
  try {
    WriteToLog(code >= 100 ? 3 : 5, "OVALISERR(" + std::to_string(code) + "):" + std::string(text));
  } catch (...) {
  }
}

// A connection that ended on an error rather than by its peer's close.
void ConnectionFailed(const std::string& peer, std::string_view step, std::string_view why) {
  HTTPLog(12, "HTTP connection with " + (peer.empty() ? std::string("?") : peer) + " failed in " + std::string(step) +
                  ": " + std::string(why));
}

// The same for an error code; a stop of the server's own (aborted operations) is no failure.
void ConnectionFailed(const std::string& peer, std::string_view step, const boost::system::error_code& ec) {
  if (ec != boost::asio::error::operation_aborted) ConnectionFailed(peer, step, ec.message());
}

bool IStartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && IEquals(text.substr(0, prefix.size()), prefix);
}

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
  if (text.find('%') == std::string_view::npos && (!plusIsSpace || text.find('+') == std::string_view::npos))
    return std::string(text);
  std::string out;
  out.reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else if (plusIsSpace && text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

void AddParams(std::string_view text, std::vector<std::pair<std::string, std::string>>& params) {
  while (!text.empty()) {
    const auto amp = text.find('&');
    const std::string_view item = text.substr(0, amp);
    if (!item.empty()) {
      const auto eq = item.find('=');
      params.emplace_back(PercentDecode(item.substr(0, eq), true),
                          eq == std::string_view::npos ? std::string() : PercentDecode(item.substr(eq + 1), true));
    }
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
}

std::string ReplaceIgnoringCase(std::string_view text, std::string_view what, const std::string& by) {
  std::string out;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t q = p;
    for (; q + what.size() <= text.size(); ++q)
      if (IEquals(text.substr(q, what.size()), what)) break;
    if (q + what.size() > text.size()) break;
    out.append(text, p, q - p).append(by);
    p = q + what.size();
  }
  out.append(text, p, std::string::npos);
  return out;
}

std::string ExceptionClassName(const std::exception& e) {
  if (const auto* ve = dynamic_cast<const Exception*>(&e)) return ve->ClassName();
  return "Exception";
}

// The message an answer may carry: a file-system failure's text names local paths, so only its reason goes out.
std::string AnswerMessage(const std::exception& e) {
  if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) return fs->code().message();
  return e.what();
}

void ExceptionAnswer(const std::exception& e, THTTPResponse& response) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  auto root = doc.append_child("messagesData");
  root.append_child("type").text() = ExceptionClassName(e).c_str();
  root.append_child("mesg").text() = AnswerMessage(e).c_str();
  root.append_child("code").text() = "-1";
  root.append_child("link").text() = kErrorPagesLink;
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  response.ResponseNo = 500;
  response.ResponseText = "Unable to do action";
  response.ContentType = "text/xml";
  response.CharSet = "utf-8";
  response.ContentText.clear();
  response.ContentEncoding.clear();
  response.SetContentStream(out.str());
}

// A connection the accepting thread took, on its way to its worker; its
// socket is closed with it unless the worker took it over.
struct TArrival {
  TArrival(int fd, bool v6, std::unique_ptr<TConnectionSlot> slot, std::string peer)
      : Fd(fd), V6(v6), Slot(std::move(slot)), Peer(std::move(peer)) {}
  TArrival(TArrival&& other) noexcept
      : Fd(std::exchange(other.Fd, -1)), V6(other.V6), Slot(std::move(other.Slot)), Peer(std::move(other.Peer)) {}
  TArrival& operator=(TArrival&&) = delete;
  ~TArrival() {
    if (Fd >= 0) ::close(Fd);
  }
  int Fd;
  bool V6;
  std::unique_ptr<TConnectionSlot> Slot;
  std::string Peer;
};

// A thread of the pool with its context: the connections it serves stay on it.
struct TWorker {
  asio::io_context Context{1};
  // Requests inside a content manager on this thread now.
  std::atomic<int> Handling{0};
  // New connections come through a mailbox and a bell (an eventfd the
  // context waits on) rather than a post: the accepting thread holds no
  // lock of the context while it rings, so the woken thread does not wait
  // on it, and connections that arrive together are taken together.
  std::mutex Lock;
  std::vector<TArrival> Arrivals;  // guarded by Lock
  std::optional<asio::posix::stream_descriptor> Bell;
  // The bell's count as read (this thread's); room for two, so that a read
  // that empties the bell tells the context not to try the next one before
  // it rings again.
  std::uint64_t Rings[2] = {};

  TWorker() {
    const int bell = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (bell < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    Bell.emplace(Context, bell);
  }
  // From the accepting thread.
  void Deliver(TArrival arrival) {
    bool ring;
    {
      std::lock_guard g(Lock);
      Arrivals.push_back(std::move(arrival));
      ring = Arrivals.size() == 1;  // else a ring is on its way and the taker finds this one too
    }
    if (ring) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(Bell->native_handle(), &one, sizeof one);
    }
  }
  std::vector<TArrival> TakeArrivals() {
    std::vector<TArrival> taken;
    std::lock_guard g(Lock);
    taken.swap(Arrivals);
    return taken;
  }
};

// The cores this process may run on (its affinity), which a pinned station has fewer of than the machine.
int CoresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

bool IsLoopback(const std::string& address) {
  boost::system::error_code ec;
  const auto a = asio::ip::make_address(address, ec);
  if (ec) return false;
  if (a.is_v6() && a.to_v6().is_v4_mapped()) return a.to_v6().to_v4().is_loopback();
  return a.is_loopback();
}

}  // namespace

std::string THTTPRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : Headers)
    if (IEquals(k, name)) return v;
  return {};
}

int HTTPPortFromArguments(const std::vector<std::string>& args, int iniPort) {
  for (const auto& arg : args) {
    if (arg.size() < 10 || (arg[0] != '-' && arg[0] != '/') ||
        !IStartsWith(std::string_view(arg).substr(1), "httpport="))
      continue;
    try {
      std::size_t used = 0;
      const int port = std::stoi(arg.substr(10), &used);
      if (used == arg.size() - 10 && port != 0) return port;
    } catch (...) {
    }
    return iniPort;
  }
  return iniPort;
}

THTTPContentManagers& HTTPContentManagers() {
  static THTTPContentManagers managers;
  return managers;
}

void RegisterHTTPContentManager(std::shared_ptr<IHTTPContentManager> manager) {
  HTTPContentManagers().push_back(std::move(manager));
}

void RegisterStationContentManagers() {
  if (!HTTPContentManagers().empty()) return;
  RegisterHTTPContentManager(std::make_shared<THTTPHttpRoot>(HTTPSettings().UseTestFileList));
  RegisterHTTPContentManager(std::make_shared<THTTPPrometheus>());
  RegisterAPIv1Endpoints();
}

THTTPSettings& HTTPSettings() {
  static THTTPSettings settings;
  return settings;
}

// -- the server ---------------------------------------------------------------

struct Tvq7HTTPServer::Impl {
  Tvq7HTTPServer* self;
  THTTPSettings settings;
  THTTPContentManagers* managers;
  std::string name = "ManagerStation";
  std::string banner;
  std::string keysFolder;
  std::string bindAddress = "0.0.0.0";
  int bindPort = 0;
  TDateTime startTime = Now();

  // One context per thread: a connection stays on its thread, no hand-offs between threads.
  std::vector<std::unique_ptr<TWorker>> workers;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> works;
  std::vector<std::thread> threads;
  // Connections are accepted on threads of their own, two of them for plain
  // HTTP. One at a time may answer the first request of the connection it
  // took itself (saving the hand-over to a pool thread) while the other
  // hands the connections it takes over at once, so a manager that takes its
  // time holds up no new connection.
  std::vector<std::thread> acceptThreads;
  std::atomic<bool> servingHere{false};  // an accepting thread answers a request
  std::atomic<bool> stopping{false};
  std::atomic<unsigned> next{0};  // where the search for the next connection's worker starts
  // The listening socket, left out of every context: registered with one,
  // each connection's arrival would wake that context's thread for nothing.
  int listener = -1;
  // The listening address when it is one address: every connection's local end.
  std::optional<tcp::endpoint> listening;
  std::optional<asio::ssl::context> tls;
  std::atomic<int> port{0};
  std::atomic<bool> active{false};
  std::shared_ptr<TConnectionCounts> counts = std::make_shared<TConnectionCounts>();
  std::shared_ptr<TBodyBudget> bodies = std::make_shared<TBodyBudget>();
  std::unique_ptr<TExternalThreads> external;

  void AcceptLoop();
  void Adopt(int fd, const sockaddr_storage& address, socklen_t length, bool serveHere);
  TWorker& PickWorker();
  void AwaitArrivals(TWorker& worker);
  void Serve(TWorker& worker, TArrival& arrival);
  void Stop();
  bool EnableTLS();
  void Dispatch(THTTPRequest& request, THTTPResponse& response, bool& answered);
  void StatusPage(THTTPResponse& response);
  void PostProcess(THTTPResponse& response);
};

namespace {

// What reading a request ended with.
enum class TReadEnd { Ok, Closed, TooLargeHeader, TooLargeBody, Malformed, Cut };

TReadEnd ClassifyReadError(const beast::error_code& ec) {
  if (!ec) return TReadEnd::Ok;
  if (ec == http::error::header_limit) return TReadEnd::TooLargeHeader;
  if (ec == http::error::body_limit) return TReadEnd::TooLargeBody;
  if (ec == http::error::end_of_stream || ec == asio::error::eof) return TReadEnd::Closed;
  if (ec.category() == beast::error_code(http::error::bad_target).category() && ec != http::error::partial_message &&
      ec != http::error::need_more && ec != http::error::need_buffer)
    return TReadEnd::Malformed;
  return TReadEnd::Cut;
}

// Parses a request straight into the form the managers take: no table of
// fields of the parser's own is made and then copied.
class TRequestParser final : public http::basic_parser<true> {
 public:
  explicit TRequestParser(const THTTPSettings& settings) {
    header_limit(static_cast<std::uint32_t>(settings.MaxHeaderSize));
    body_limit(settings.MaxBodySize);
  }
  // The request once parsed, its document, query and form fields still to be taken apart (TakeRequest).
  THTTPRequest& Request() { return request_; }
  bool IsHead() const { return head_; }
  unsigned Version() const { return version_; }

 private:
  void on_request_impl(http::verb method, beast::string_view methodText, beast::string_view target, int version,
                       beast::error_code&) override {
    request_.Command.assign(methodText.data(), methodText.size());
    request_.URI.assign(target.data(), target.size());
    head_ = method == http::verb::head;
    version_ = static_cast<unsigned>(version);
  }
  void on_response_impl(int, beast::string_view, int, beast::error_code& ec) override {
    ec = http::error::bad_version;  // a request parser never meets a status line
  }
  void on_field_impl(http::field, beast::string_view name, beast::string_view value, beast::error_code&) override {
    request_.Headers.emplace_back(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
  }
  void on_header_impl(beast::error_code&) override {}
  // The parser has held the declared length to the body limit already.
  void on_body_init_impl(const boost::optional<std::uint64_t>& length, beast::error_code&) override {
    if (length) request_.Body.reserve(static_cast<std::size_t>(*length));
  }
  std::size_t on_body_impl(beast::string_view body, beast::error_code&) override {
    request_.Body.append(body.data(), body.size());
    return body.size();
  }
  void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, beast::error_code&) override {
    request_.Body.append(body.data(), body.size());
    return body.size();
  }
  void on_finish_impl(beast::error_code&) override {}

  THTTPRequest request_;
  bool head_ = false;
  unsigned version_ = 11;
};

// The parsed request as the managers see it: document, query and form fields taken apart.
THTTPRequest TakeRequest(TRequestParser& parser, const std::string& peer) {
  THTTPRequest r = std::move(parser.Request());
  const auto q = r.URI.find('?');
  r.Document = PercentDecode(std::string_view(r.URI).substr(0, q), false);
  if (q != std::string::npos) {
    r.QueryString = r.URI.substr(q + 1);
    AddParams(r.QueryString, r.Params);
  }
  if (IStartsWith(r.Header("Content-Type"), "application/x-www-form-urlencoded")) AddParams(r.Body, r.Params);
  r.PeerAddress = peer;
  return r;
}

// Frees a handled request, its body above all, before its answer goes out.
void ReleaseRequest(THTTPRequest& request) { request = THTTPRequest(); }

// A plain connection's socket (non-blocking from its accept) read and
// written directly, without Asio's set-up: what has arrived, or what the
// socket takes now; would_block when nothing.
std::size_t ReadNow(int fd, asio::mutable_buffer buffer, beast::error_code& ec) {
  while (true) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    ec = {};
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) {
      ec = asio::error::eof;
      return 0;
    }
    if (errno == EINTR) continue;
    ec = beast::error_code(errno, asio::error::get_system_category());
    return 0;
  }
}

std::size_t WriteNow(int fd, const std::array<asio::const_buffer, 2>& buffers, beast::error_code& ec) {
  iovec parts[2];
  msghdr message{};
  message.msg_iov = parts;
  for (const asio::const_buffer& b : buffers)
    if (b.size() > 0) parts[message.msg_iovlen++] = {const_cast<void*>(b.data()), b.size()};
  while (true) {
    const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    ec = {};
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    ec = beast::error_code(errno, asio::error::get_system_category());
    return 0;
  }
}

// The answer to a request refused before any manager saw it; the connection closes after it.
void MakeRefusal(http::status status, TAnswer& out) {
  THTTPResponse r;
  r.ResponseNo = static_cast<int>(status);
  MakeAnswer(r, 11, false, false, out);
}

using http_detail::TAnyStream;

// One connection over an asynchronous stream (plain or TLS).
class TSession : public std::enable_shared_from_this<TSession> {
 public:
  // Takes over fd, a socket non-blocking from its accept.
  TSession(Tvq7HTTPServer::Impl& server, TWorker& worker, int fd, bool v6, std::unique_ptr<TConnectionSlot> slot,
           std::string peer)
      : server_(server),
        worker_(worker),
        fd_(fd),
        v6_(v6),
        tls_(server.tls.has_value()),
        idle_(worker.Context.get_executor()),
        delay_(worker.Context.get_executor()),
        slot_(std::move(slot)),
        peer_(std::move(peer)) {}
  ~TSession() {
    if (!stream_ && fd_ >= 0) ::close(fd_);
  }

  // Starts on the connection's own context: its handlers all run on that thread.
  void Start() {
    CloseWhenEvicted();
    asio::dispatch(worker_.Context.get_executor(), [self = this->shared_from_this()] { self->Run(); });
  }

  // Serves a plain connection's first request on the calling (accepting)
  // thread as far as that goes without a wait: a request answered and closed
  // never reaches the connection's own thread; whatever has to wait goes on
  // there (Handover).
  void ServeHere() {
    here_ = true;
    Begin();
  }

 private:
  // Goes on with step on the connection's own thread; this thread lets go of
  // the connection (it must touch nothing of it after).
  void Handover(void (TSession::*step)()) {
    here_ = false;
    CloseWhenEvicted();
    asio::post(worker_.Context.get_executor(), [self = this->shared_from_this(), step] {
      if (!self->closed_) (self.get()->*step)();  // an eviction's close came first
    });
  }

  void CloseWhenEvicted() {
    slot_->OnEvicted([weak = this->weak_from_this(), executor = worker_.Context.get_executor()] {
      asio::post(executor, [weak] {
        if (auto self = weak.lock()) self->Close();
      });
    });
  }

  void Run() {
    if (!tls_) {
      Begin();
    } else {
      if (!Attach()) return Close();
      Lowest().expires_after(std::chrono::milliseconds(server_.settings.RequestTimeout));
      stream_->AsyncHandshake([self = this->shared_from_this()](beast::error_code ec) {
        if (!ec) return self->Begin();
        ConnectionFailed(self->peer_, "the TLS handshake", ec);
        self->Close();
      });
    }
  }

  // A plain connection is handed to the context only when it has to wait:
  // one answered at once and closed costs the context nothing.
  bool Attach() {
    if (stream_) return true;
    tcp::socket socket(worker_.Context);
    beast::error_code ec;
    socket.assign(v6_ ? tcp::v6() : tcp::v4(), fd_, ec);
    if (ec) {
      ConnectionFailed(peer_, "setting up the socket", ec);
      return false;
    }
    beast::tcp_stream stream(std::move(socket));
    if (tls_)
      stream_.emplace(beast::ssl_stream<beast::tcp_stream>(std::move(stream), *server_.tls));
    else
      stream_.emplace(std::move(stream));
    return true;
  }

  beast::tcp_stream& Lowest() { return stream_->Lowest(); }

  void Begin() {
    if (!slot_->Granted()) return Refuse(http::status::service_unavailable);
    if (!tls_) {
      // A new connection's request has mostly arrived by now: it is read
      // here, without a round through the context or a keep-alive timer.
      beast::error_code ec;
      std::size_t n = ReadNow(fd_, buffer_.prepare(kReadSize), ec);
      // On the accepting thread a client that has just connected is given a
      // moment to send: waiting here costs less than the hand-over.
      if (here_ && (ec == asio::error::would_block || ec == asio::error::try_again) && SoonReadable())
        n = ReadNow(fd_, buffer_.prepare(kReadSize), ec);
      if (!ec) {
        buffer_.commit(n);
        return ReadHeader();
      }
      if (ec != asio::error::would_block && ec != asio::error::try_again) return Close();
    }
    Wait();
  }

  static constexpr std::size_t kReadSize = 4096;
  static constexpr int kFirstBytesWaitMs = 2;

  bool SoonReadable() const {
    pollfd p{fd_, POLLIN, 0};
    while (true) {
      const int n = ::poll(&p, 1, kFirstBytesWaitMs);
      if (n >= 0 || errno != EINTR) return n > 0;
    }
  }

  // Idle between requests: the keep-alive time-out.
  // The keep-alive deadline is checked lazily: a wait only notes its start,
  // and the idle timer, armed at most once per time-out, closes a connection
  // whose wait outlasted it (rather than setting a timer per request).
  void Wait() {
    if (buffer_.size() > 0) return ReadHeader();
    if (here_) return Handover(&TSession::Wait);
    if (!Attach()) return Close();
    Lowest().expires_never();
    waitingSince_ = std::chrono::steady_clock::now();
    waiting_ = true;
    if (!idleArmed_) ArmIdle(waitingSince_ + KeepAlive());
    stream_->async_read_some(buffer_.prepare(kReadSize),
                             [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                               self->waiting_ = false;
                               if (ec) return self->Close();
                               self->buffer_.commit(n);
                               self->ReadHeader();
                             });
  }

  std::chrono::milliseconds KeepAlive() const { return std::chrono::milliseconds(server_.settings.KeepAliveTimeout); }

  void ArmIdle(std::chrono::steady_clock::time_point at) {
    idleArmed_ = true;
    idle_.expires_at(at);
    idle_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      self->idleArmed_ = false;
      if (ec || self->closed_ || !self->waiting_) return;  // a request in progress has its own deadline
      const auto deadline = self->waitingSince_ + self->KeepAlive();
      if (std::chrono::steady_clock::now() >= deadline) return self->Close();
      self->ArmIdle(deadline);
    });
  }

  void ReadHeader() {
    parser_.emplace(server_.settings);
    // A request that arrived whole (the usual case on a kept-alive connection)
    // is parsed here, without a round through the context per step.
    beast::error_code ec;
    while (buffer_.size() > 0 && !parser_->is_done()) {
      const std::size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec || used == 0) break;
    }
    if (ec == http::error::need_more) ec = {};
    if (Failed(ec)) return;
    if (parser_->is_done()) return Answer();
    if (here_) return Handover(&TSession::ReadRest);
    ReadRest();
  }

  // The rest of a request's head and its body, read as they come.
  void ReadRest() {
    if (!Attach()) return Close();
    Lowest().expires_after(std::chrono::milliseconds(server_.settings.RequestTimeout));
    if (parser_->is_header_done()) return ReadBody();
    http::async_read_header(
        *stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
          if (self->Failed(ec)) return;
          self->Lowest().expires_after(std::chrono::milliseconds(self->server_.settings.RequestTimeout));
          self->ReadBody();
        });
  }

  // The body is read only once it fits the bodies in flight; until then the
  // request waits, at most its time-out (then 503).
  void ReadBody() {
    if (!bodyWaitArmed_) {
      bodyWaitArmed_ = true;
      bodyDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(server_.settings.RequestTimeout);
    }
    auto wake = [weak = this->weak_from_this(), executor = worker_.Context.get_executor()] {
      asio::post(executor, [weak] {
        if (auto self = weak.lock(); self && !self->closed_ && self->bodyWaitArmed_) self->ReadBody();
      });
    };
    if (!body_.TakeOrQueue(server_.bodies, BodyShareOf(*parser_, server_.settings), server_.settings.MaxBodiesInFlight,
                           std::move(wake))) {
      if (std::chrono::steady_clock::now() >= bodyDeadline_) {
        bodyWaitArmed_ = false;
        return Refuse(http::status::service_unavailable);
      }
      // Woken by the next body given back, or by this deadline.
      delay_.expires_at(bodyDeadline_);
      delay_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
        if (ec || self->closed_ || !self->bodyWaitArmed_) return;
        self->bodyWaitArmed_ = false;
        self->Refuse(http::status::service_unavailable);
      });
      return;
    }
    bodyWaitArmed_ = false;
    delay_.cancel();
    Lowest().expires_after(std::chrono::milliseconds(server_.settings.RequestTimeout));
    http::async_read(*stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (self->Failed(ec)) return;
      self->Answer();
    });
  }

  bool Failed(const beast::error_code& ec) {
    switch (ClassifyReadError(ec)) {
      case TReadEnd::Ok:
        return false;
      case TReadEnd::TooLargeHeader:
        Refuse(http::status::request_header_fields_too_large);
        break;
      case TReadEnd::TooLargeBody:
        Refuse(http::status::payload_too_large);
        break;
      case TReadEnd::Malformed:
        Refuse(http::status::bad_request);
        break;
      case TReadEnd::Cut:
        ConnectionFailed(peer_, "reading a request", ec);
        Close();
        break;
      default:
        Close();
    }
    return true;
  }

  void Answer() {
    if (stream_) Lowest().expires_never();
    slot_->Complete();
    const bool keepAlive = parser_->keep_alive();
    const bool head = parser_->IsHead();
    const unsigned version = parser_->Version();
    THTTPRequest request = TakeRequest(*parser_, peer_);
    parser_.reset();
    THTTPResponse response;
    {
      // While a manager works, new connections are given to other threads
      // (while an accepting thread answers, the other one takes them).
      const bool counted = !here_;
      if (counted) worker_.Handling.fetch_add(1, std::memory_order_relaxed);
      ScopeExit handled([this, counted] {
        if (counted) worker_.Handling.fetch_sub(1, std::memory_order_relaxed);
      });
      server_.self->HandleRequest(request, response);
    }
    ReleaseRequest(request);
    body_.Release();
    MakeAnswer(response, version, keepAlive, head, answer_);
    if (response.DelayMs <= 0) return Send();
    delayMs_ = response.DelayMs;
    if (here_) return Handover(&TSession::SendLater);
    SendLater();
  }

  void SendLater() {
    delay_.expires_after(std::chrono::milliseconds(delayMs_));
    delay_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (ec || self->closed_) return self->Close();
      self->Send();
    });
  }

  std::array<asio::const_buffer, 2> AnswerBuffers() const {
    std::array<asio::const_buffer, 2> buffers{asio::buffer(answer_.Head),
                                              asio::buffer(answer_.Body.data(), answer_.Body.size())};
    if (sent_ < buffers[0].size()) {
      buffers[0] += sent_;
    } else {
      buffers[1] += sent_ - buffers[0].size();
      buffers[0] = {};
    }
    return buffers;
  }

  // Sends answer_ (its head and body in one gathered write).
  void Send() {
    sent_ = 0;
    if (!tls_) {
      // What the socket takes at once goes out here, without a deadline or
      // a round through the context; the rest waits under the deadline.
      beast::error_code ec;
      sent_ = WriteNow(fd_, AnswerBuffers(), ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) {
        ec = {};
        sent_ = 0;
      }
      if (ec) {
        ConnectionFailed(peer_, "writing an answer", ec);
        return Close();
      }
      if (sent_ == answer_.Head.size() + answer_.Body.size()) return Sent();
      if (here_) return Handover(&TSession::SendRest);
    }
    SendRest();
  }

  // What the socket did not take at once, under the deadline.
  void SendRest() {
    const std::array<asio::const_buffer, 2> buffers = AnswerBuffers();
    if (!Attach()) return Close();
    Lowest().expires_after(std::chrono::milliseconds(server_.settings.RequestTimeout));
    asio::async_write(*stream_, buffers, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        ConnectionFailed(self->peer_, "writing an answer", ec);
        return self->Close();
      }
      self->Sent();
    });
  }

  void Sent() {
    answer_.ReleaseBody();
    if (!answer_.KeepAlive) return Close();
    // The accepting thread serves one request: the next is the connection's own thread's.
    if (here_) return Handover(&TSession::Wait);
    // Requests sent ahead go through the context, so that a long run of
    // them does not deepen the stack.
    if (buffer_.size() > 0)
      return asio::post(worker_.Context.get_executor(), [self = this->shared_from_this()] { self->Wait(); });
    Wait();
  }

  void Refuse(http::status status) {
    MakeRefusal(status, answer_);
    Send();
  }

  void Close() {
    closed_ = true;
    body_.Release();
    answer_.ReleaseBody();
    idle_.cancel();
    delay_.cancel();
    if (!stream_) {
      if (fd_ >= 0) ::close(std::exchange(fd_, -1));
      return;
    }
    beast::error_code ec;
    Lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
    Lowest().close();
    fd_ = -1;
  }

  Tvq7HTTPServer::Impl& server_;
  TWorker& worker_;
  int fd_;  // the socket; the stream's once attached
  bool v6_, tls_;
  std::optional<TAnyStream> stream_;
  asio::steady_timer idle_;
  asio::steady_timer delay_;
  std::chrono::steady_clock::time_point waitingSince_;
  bool waiting_ = false, idleArmed_ = false, closed_ = false;
  bool here_ = false;  // served on the accepting thread, not yet handed over
  int delayMs_ = 0;
  std::size_t sent_ = 0;  // bytes of answer_ sent
  std::unique_ptr<TConnectionSlot> slot_;
  std::string peer_;
  beast::flat_buffer buffer_;
  std::optional<TRequestParser> parser_;
  TBodyShare body_;
  bool bodyWaitArmed_ = false;  // waiting for room among the bodies in flight
  std::chrono::steady_clock::time_point bodyDeadline_;
  TAnswer answer_;
};

// A handed-over connection as a synchronous stream whose reads share one deadline.
class TExtStream {
 public:
  explicit TExtStream(TNetExtConnection& connection) : connection_(connection) {}
  void SetDeadline(int ms) { deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); }

  template <class Buffers>
  std::size_t read_some(const Buffers& buffers, beast::error_code& ec) {
    ec = {};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ec = beast::error::timeout;
      return 0;
    }
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
      asio::mutable_buffer b = *it;
      if (b.size() == 0) continue;
      try {
        const std::size_t n = connection_.Read(b.data(), b.size(), static_cast<int>(left.count()));
        if (n == 0) ec = asio::error::eof;
        return n;
      } catch (...) {
        ec = beast::error::timeout;
        return 0;
      }
    }
    return 0;
  }
  template <class Buffers>
  std::size_t read_some(const Buffers& buffers) {
    beast::error_code ec;
    const auto n = read_some(buffers, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& buffers, beast::error_code& ec) {
    ec = {};
    std::size_t total = 0;
    try {
      for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
        asio::const_buffer b = *it;
        connection_.Write(b.data(), b.size());
        total += b.size();
      }
    } catch (...) {
      ec = asio::error::broken_pipe;
    }
    return total;
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& buffers) {
    beast::error_code ec;
    const auto n = write_some(buffers, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }

 private:
  TNetExtConnection& connection_;
  std::chrono::steady_clock::time_point deadline_;
};

void WriteAnswer(TExtStream& stream, const TAnswer& answer, beast::error_code& ec) {
  stream.write_some(std::array<asio::const_buffer, 2>{asio::buffer(answer.Head),
                                                      asio::buffer(answer.Body.data(), answer.Body.size())},
                    ec);
}

void ServeExtConnection(Tvq7HTTPServer::Impl& server, TNetExtConnection& connection, TConnectionSlot& slot,
                        const std::string& peer) {
  TExtStream stream(connection);
  beast::error_code ec;
  TAnswer answer;
  if (!slot.Granted()) {
    MakeRefusal(http::status::service_unavailable, answer);
    WriteAnswer(stream, answer, ec);
    return;
  }
  beast::flat_buffer buffer;
  while (true) {
    if (buffer.size() == 0) {
      stream.SetDeadline(server.settings.KeepAliveTimeout);
      const std::size_t n = stream.read_some(buffer.prepare(4096), ec);
      if (ec) return;
      buffer.commit(n);
    }
    TRequestParser parser(server.settings);
    stream.SetDeadline(server.settings.RequestTimeout);
    http::read_header(stream, buffer, parser, ec);
    TBodyShare body;
    if (!ec && !body.TakeWaiting(
                   server.bodies, BodyShareOf(parser, server.settings), server.settings.MaxBodiesInFlight,
                   std::chrono::steady_clock::now() + std::chrono::milliseconds(server.settings.RequestTimeout))) {
      MakeRefusal(http::status::service_unavailable, answer);
      WriteAnswer(stream, answer, ec);
      return;
    }
    if (!ec) {
      stream.SetDeadline(server.settings.RequestTimeout);
      http::read(stream, buffer, parser, ec);
    }
    std::optional<http::status> refusal;
    switch (ClassifyReadError(ec)) {
      case TReadEnd::Ok:
        break;
      case TReadEnd::TooLargeHeader:
        refusal = http::status::request_header_fields_too_large;
        break;
      case TReadEnd::TooLargeBody:
        refusal = http::status::payload_too_large;
        break;
      case TReadEnd::Malformed:
        refusal = http::status::bad_request;
        break;
      case TReadEnd::Cut:
        ConnectionFailed(peer, "reading a request", ec);
        return;
      default:
        return;
    }
    if (refusal) {
      MakeRefusal(*refusal, answer);
      WriteAnswer(stream, answer, ec);
      return;
    }
    slot.Complete();
    const bool keepAlive = parser.keep_alive();
    const bool head = parser.IsHead();
    const unsigned version = parser.Version();
    THTTPRequest request = TakeRequest(parser, peer);
    THTTPResponse response;
    server.self->HandleRequest(request, response);
    ReleaseRequest(request);
    body.Release();
    // This thread serves this connection alone: waiting here delays nobody else.
    if (response.DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(response.DelayMs));
    MakeAnswer(response, version, keepAlive, head, answer);
    WriteAnswer(stream, answer, ec);
    answer.ReleaseBody();
    if (ec) ConnectionFailed(peer, "writing an answer", ec);
    if (ec || !answer.KeepAlive) return;
  }
}

}  // namespace

void Tvq7HTTPServer::Impl::AcceptLoop() {
  bool starved = false;  // out of descriptors or memory: logged once a spell
  while (!stopping) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Closed on exec from the start, so no program started meanwhile inherits it.
    const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      starved = false;
      const bool serveHere = !tls && !servingHere.exchange(true, std::memory_order_acquire);
      ScopeExit served([&] {
        if (serveHere) servingHere.store(false, std::memory_order_release);
      });
      try {
        Adopt(fd, address, length, serveHere);
      } catch (const std::exception& e) {
        ConnectionFailed({}, "accepting a connection", e.what());
      }
      continue;
    }
    const int error = errno;
    if (stopping) return;
    switch (error) {
      case EBADF:
      case EINVAL:
      case ENOTSOCK:
      case EFAULT:
        ConnectionFailed({}, "accepting a connection", std::strerror(error));
        return;
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
        // New connections wait in the backlog until descriptors are given back.
        if (!std::exchange(starved, true)) ConnectionFailed({}, "accepting a connection", std::strerror(error));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        break;
      default:
        break;  // the connection failed before it was taken (reset, a network error): the next one
    }
  }
}

// The next worker in turn that no manager holds at the moment; the next in
// turn when all are held.
TWorker& Tvq7HTTPServer::Impl::PickWorker() {
  const std::size_t count = workers.size();
  // Two accepting threads may pick at once: at worst both pick the same worker.
  const unsigned from = next.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < count; ++i) {
    TWorker& worker = *workers[(from + i) % count];
    if (worker.Handling.load(std::memory_order_relaxed) == 0) {
      next.store(static_cast<unsigned>((from + i + 1) % count), std::memory_order_relaxed);
      return worker;
    }
  }
  next.store(static_cast<unsigned>((from + 1) % count), std::memory_order_relaxed);
  return *workers[from % count];
}

void Tvq7HTTPServer::Impl::Adopt(int fd, const sockaddr_storage& address, socklen_t length, bool serveHere) {
  int unowned = fd;  // closed here until an arrival owns it
  ScopeExit closeUnowned([&] {
    if (unowned >= 0) ::close(unowned);
  });
  tcp::endpoint endpoint;
  std::string peer;
  if (length <= endpoint.capacity()) {
    std::memcpy(endpoint.data(), &address, length);
    endpoint.resize(length);
    peer = endpoint.address().to_string();
  }
  TConnectionPeer who;
  who.Loopback = IsLoopbackEndpoint(reinterpret_cast<const sockaddr&>(address));
  std::memcpy(&who.Remote, &address, std::min<std::size_t>(length, sizeof who.Remote));
  // The local end, for finding the client's user should it be needed.
  if (listening) {
    std::memcpy(&who.Local, listening->data(), listening->size());
  } else if (who.Loopback) {
    socklen_t localLength = sizeof who.Local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&who.Local), &localLength) != 0) who.Local = {};
  }
  who.Address = peer;
  auto slot = std::make_unique<TConnectionSlot>(counts, std::move(who), settings);
  if (serveHere) {
    auto session = std::make_shared<TSession>(*this, PickWorker(), fd, address.ss_family == AF_INET6, std::move(slot),
                                              std::move(peer));
    unowned = -1;
    session->ServeHere();
    return;
  }
  TArrival arrival(fd, address.ss_family == AF_INET6, std::move(slot), std::move(peer));
  unowned = -1;
  PickWorker().Deliver(std::move(arrival));
}

// Waits on the worker's thread for its bell, then serves what arrived.
void Tvq7HTTPServer::Impl::AwaitArrivals(TWorker& worker) {
  worker.Bell->async_read_some(asio::buffer(worker.Rings, sizeof worker.Rings),
                               [this, &worker](beast::error_code ec, std::size_t) {
                                 if (ec) return;  // the server stops
                                 for (TArrival& arrival : worker.TakeArrivals()) Serve(worker, arrival);
                                 AwaitArrivals(worker);
                               });
}

void Tvq7HTTPServer::Impl::Serve(TWorker& worker, TArrival& arrival) {
  try {
    auto session = std::make_shared<TSession>(*this, worker, arrival.Fd, arrival.V6, std::move(arrival.Slot),
                                              std::move(arrival.Peer));
    arrival.Fd = -1;
    session->Start();
  } catch (const std::exception& e) {
    ConnectionFailed(arrival.Peer, "setting up the connection", e.what());
  }
}

bool Tvq7HTTPServer::Impl::EnableTLS() {
  if (tls) return true;
  const std::string file = InstallationKeyFile(keysFolder, settings.KeyPassPhrase);
  if (file.empty()) return false;
  asio::ssl::context context(asio::ssl::context::tls_server);
  context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                      asio::ssl::context::single_dh_use);
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
  // A client that asks to renegotiate makes the server redo the costly
  // handshake at will: refused.
  SSL_CTX_set_options(context.native_handle(), SSL_OP_NO_RENEGOTIATION);
  const std::string phrase = settings.KeyPassPhrase;
  context.set_password_callback([phrase](std::size_t, asio::ssl::context::password_purpose) { return phrase; });
  beast::error_code ec;
  context.use_certificate_chain_file(file, ec);
  if (!ec) context.use_private_key_file(file, asio::ssl::context::pem, ec);
  if (ec) return false;
  tls.emplace(std::move(context));
  return true;
}

void Tvq7HTTPServer::Impl::Stop() {
  stopping = true;
  // A shut-down listening socket wakes the accepting threads out of their wait.
  if (listener >= 0) ::shutdown(listener, SHUT_RDWR);
  for (auto& t : acceptThreads) t.join();
  acceptThreads.clear();
  if (listener >= 0) ::close(std::exchange(listener, -1));
  works.clear();
  for (auto& worker : workers) worker->Context.stop();
  for (auto& t : threads) t.join();
  threads.clear();
  workers.clear();
  if (external) external->JoinAll();  // lets the handed-over connections finish
  external.reset();
  active = false;
  port = 0;
}

void Tvq7HTTPServer::Impl::StatusPage(THTTPResponse& response) {
  std::string page = "<HTML>\r\n<BODY>\r\n";
  page += "<center><font size=6>" + name + "</font></center><br>\r\n";
  page += "<center><font size=4>Uptime: " + self->UptimeText() + " (from " + DateTimeToStr(startTime) +
          ")</font></center><br>\r\n";
  if (!banner.empty())
    page += "<table width=\"100%\" border=\"0\"><tr align=\"center\" bgcolor=\"#ff0000\"><td>" + banner +
            "</td></tr></table>\r\n";
  page += "<br>\r\n<center><table width=\"100%\"><tr><td>\r\n</td></tr></table></center>\r\n<br>\r\n";
  page += "</BODY>\r\n</HTML>\r\n";
  response.ContentType = "text/html";
  response.SetContentStream(std::move(page));
}

namespace {
// "<program file> (pid <n>)" of this process.
std::string ProcessText() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::string("?") : exe.filename().string()) + " (pid " + std::to_string(getpid()) + ")";
}
}  // namespace

void Tvq7HTTPServer::Impl::PostProcess(THTTPResponse& response) {
  if (!IEquals(response.ContentType, "text/html") || !response.HasContentStream || response.ContentBytes().empty())
    return;
  std::string text =
      ReplaceIgnoringCase(response.ContentBytes(), "$VQ7DATETIME", FormatDateTime("yyyy.mm.dd hh:nn:ss", Now()));
  text = ReplaceIgnoringCase(text, "$VQ7UPTIME", self->UptimeText());
  // The pages' header line: which program, station and version answer, and its process.
  text = ReplaceIgnoringCase(text, "$VQ7APPNAME", name);
  TNetKernel* kernel = NetKernel();
  text = ReplaceIgnoringCase(text, "$VQ7NETNAME", kernel != nullptr ? kernel->StationName() : std::string());
  text = ReplaceIgnoringCase(text, "$VQ7VERTEXT", kProgramVersion);
  text = ReplaceIgnoringCase(text, "$VQ7PROCESS", ProcessText());
  response.SetContentStream(std::move(text));
}

void Tvq7HTTPServer::Impl::Dispatch(THTTPRequest& request, THTTPResponse& response, bool& answered) {
  answered = false;
  for (const auto& manager : *managers) {
    try {
      if (manager->HandleRequest(request, response)) {
        answered = true;
        break;
      }
    } catch (const std::exception& e) {
      HTTPLog(6511, "loadHTTPContent4mContentManagers: HTTP result 500. Exception processing command \"" +
                        request.Command + "\" for document \"" + request.Document + "\"");
      ExceptionAnswer(e, response);
      answered = true;
      break;
    }
  }
  if (!answered && IStartsWith(request.Document, "/vq7api/")) response.ResponseNo = 501;
}

Tvq7HTTPServer::Tvq7HTTPServer(THTTPSettings settings, THTTPContentManagers* managers)
    : impl_(std::make_unique<Impl>()) {
  FixLargeAllocationThreshold();
  impl_->self = this;
  impl_->settings = std::move(settings);
  impl_->managers = managers ? managers : &HTTPContentManagers();
}

Tvq7HTTPServer::~Tvq7HTTPServer() { impl_->Stop(); }

void Tvq7HTTPServer::SetServerName(std::string name) { impl_->name = std::move(name); }
bool Tvq7HTTPServer::UsesTLS() const { return impl_->active && impl_->tls.has_value(); }
void Tvq7HTTPServer::SetBanner(std::string banner) { impl_->banner = std::move(banner); }
void Tvq7HTTPServer::SetKeysBaseFolder(std::string folder) { impl_->keysFolder = std::move(folder); }
void Tvq7HTTPServer::SetBindAddress(std::string address) { impl_->bindAddress = std::move(address); }
void Tvq7HTTPServer::SetBindPort(int port) { impl_->bindPort = port; }
const std::string& Tvq7HTTPServer::BindAddress() const { return impl_->bindAddress; }
int Tvq7HTTPServer::BindPort() const { return impl_->bindPort; }
int Tvq7HTTPServer::GetPort() const { return impl_->active ? impl_->port.load() : 0; }
bool Tvq7HTTPServer::Active() const { return impl_->active; }

std::string Tvq7HTTPServer::UptimeText() const {
  const double span = std::max(0.0, Now() - impl_->startTime);
  const double days = std::floor(span);
  return std::to_string(static_cast<long long>(days)) + " days, " + FormatDateTime("hh:nn:ss", TDateTime(span - days));
}

void Tvq7HTTPServer::SwitchServerMode(std::uint8_t flags, int attempt) {
  Impl& d = *impl_;
  const bool activate = flags & kHTTPActive;
  try {
    if (!activate) {
      d.Stop();
      return;
    }
    if (d.active) return;
    if (!(flags & kHTTPPlain) && !d.EnableTLS()) throw ESSLKeysFail("Unable to save SSL keys/cert data file");
    if (flags & kHTTPPlain) d.tls.reset();
    const auto address = asio::ip::make_address(d.bindAddress);
    const int threads = d.settings.Threads > 0 ? d.settings.Threads : std::max(4, CoresAvailable());
    if (d.workers.empty())
      for (int i = 0; i < threads; ++i) d.workers.push_back(std::make_unique<TWorker>());
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(d.bindPort));
    const auto failed = [] {
      return beast::system_error(beast::error_code(errno, asio::error::get_system_category()));
    };
    int listener = OpenCloseOnExecSocket(endpoint.protocol().family(), SOCK_STREAM, IPPROTO_TCP);
    ScopeExit closeListener([&] {
      if (listener >= 0) ::close(listener);
    });
    const int one = 1;
    if (::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) throw failed();
    // Answers go out whole, with no waiting for the peer's acknowledgement
    // of an earlier one: the connections accepted inherit it.
    ::setsockopt(listener, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::bind(listener, endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0) {
      if (errno == EADDRINUSE && (flags & kHTTPActive) && (flags & kHTTPPortFallback) && attempt < 3) {
        d.bindPort = 0;
        ::close(std::exchange(listener, -1));
        return SwitchServerMode(flags, attempt + 1);
      }
      throw failed();
    }
    tcp::endpoint local;
    socklen_t localLength = static_cast<socklen_t>(local.capacity());
    if (::listen(listener, SOMAXCONN) != 0 || ::getsockname(listener, local.data(), &localLength) != 0) throw failed();
    local.resize(localLength);
    d.port = local.port();
    d.listening.reset();
    if (!local.address().is_unspecified()) d.listening = local;
    d.listener = std::exchange(listener, -1);
    for (auto& worker : d.workers) {
      d.works.push_back(asio::make_work_guard(worker->Context));
      d.AwaitArrivals(*worker);
      d.threads.emplace_back([c = &worker->Context] { c->run(); });
    }
    d.external = std::make_unique<TExternalThreads>();
    d.active = true;
    d.stopping = false;
    // Over TLS the handshake comes first, on a pool thread: one accepting thread does.
    for (int i = d.tls ? 1 : 2; i > 0; --i) d.acceptThreads.emplace_back([&d] { d.AcceptLoop(); });
  } catch (const ESSLKeysFail& e) {
    HTTPLog(7239, std::string("HTTP server init fail: ") + e.what());
  } catch (const std::exception& e) {
    HTTPLog(7239, "HTTP server init fail: ( IP = " + d.bindAddress + " Port = " + std::to_string(d.bindPort) + " ) " +
                      e.what());
    throw;
  }
}

void Tvq7HTTPServer::ServeExternal(std::unique_ptr<TNetExtConnection> connection) {
  Impl& d = *impl_;
  const std::string peer = connection->PeerAddress();
  // The kernel's port faces the network: only this machine's peers reach the API.
  if (!IsLoopback(peer) || !d.active || !d.external) {
    HTTPLog(12, "HTTPConnectHandler: connection from a non-loopback peer closed");
    return;
  }
  TConnectionPeer who;
  who.Address = peer;
  who.Loopback = true;
  who.Key = ConnectionShareKey(connection->Handle(), peer);
  auto slot = std::make_shared<TConnectionSlot>(d.counts, std::move(who), d.settings);
  std::shared_ptr<TNetExtConnection> shared(std::move(connection));
  // An evicted connection's blocked read wakes when its socket shuts down.
  slot->OnEvicted([weak = std::weak_ptr<TNetExtConnection>(shared)] {
    if (auto connection = weak.lock(); connection && connection->Handle() >= 0)
      ::shutdown(connection->Handle(), SHUT_RDWR);
  });
  d.external->Run([&d, shared, slot, peer] {
    try {
      ServeExtConnection(d, *shared, *slot, peer);
    } catch (const std::exception& e) {
      ConnectionFailed(peer, "a handed-over connection", e.what());
    } catch (...) {
      ConnectionFailed(peer, "a handed-over connection", "unknown error");
    }
  });
}

void Tvq7HTTPServer::HandleRequest(THTTPRequest& request, THTTPResponse& response) {
  Impl& d = *impl_;
  if (const std::string auth = request.Header("Authorization"); !auth.empty())
    request.AuthExists = ParseBasicAuthentication(auth, request.AuthUsername, request.AuthPassword);
  std::string version;
  GetBuildVersionText(version);
  if (!version.empty()) response.CustomHeaders.emplace_back("X-Tessary-Version", version);
  try {
    bool answered = false;
    d.Dispatch(request, response, answered);
    if (answered) {
      d.PostProcess(response);
      // A manager that encoded its answer itself (the web root's files, compressed once) is left as it is.
      if (response.HasContentStream && response.ContentEncoding.empty() &&
          AcceptsGzip(request.Header("Accept-Encoding"))) {
        response.ContentEncoding = "gzip";
        response.SetContentStream(GzipCompress(response.ContentBytes()));
      }
    } else if (response.ResponseNo != 501) {
      d.StatusPage(response);
    }
  } catch (const std::exception& e) {
    HTTPLog(6514, "IdHTTPServerCommandGet(no manager): HTTP result 500. Exception processing document \"" +
                      request.Document + "\"");
    response = THTTPResponse{};
    response.ResponseNo = 500;
    response.ContentText = AnswerMessage(e);
  }
}

// -- the process's server -----------------------------------------------------

namespace {

struct TGlobalServer {
  std::mutex lock;
  std::unique_ptr<Tvq7HTTPServer> server;
  std::string keysFolder, bindAddress;
  int port = 0;
  std::uint8_t flags = 0;
};

TGlobalServer& Global() {
  static TGlobalServer global;
  return global;
}

}  // namespace

Tvq7HTTPServer* HTTPServer() { return Global().server.get(); }

bool tvq7HTTPInitializer::ConfigureServer(const std::string& name, const std::string& keysBaseFolder,
                                          const std::string& bindAddress, int port, std::uint8_t flags,
                                          int& boundPort) {
  HTTPLog(33, "initHTTPDaemon, Port: " + std::to_string(port));
  TGlobalServer& g = Global();
  if (g.server && g.keysFolder == keysBaseFolder && g.bindAddress == bindAddress && g.port == port &&
      g.flags == flags) {
    boundPort = g.server->GetPort();
    return false;
  }
  g.keysFolder = keysBaseFolder;
  g.bindAddress = bindAddress;
  g.port = port;
  g.flags = flags;
  if (!g.server) g.server = std::make_unique<Tvq7HTTPServer>(HTTPSettings());
  g.server->SetServerName(name);
  g.server->SetBindAddress(bindAddress);
  g.server->SetBindPort(port);
  g.server->SetKeysBaseFolder(keysBaseFolder);
  boundPort = g.server->GetPort();
  return true;
}

int tvq7HTTPInitializer::StartServer(bool wasRunning) {
  TGlobalServer& g = Global();
  try {
    if (wasRunning) g.server->SwitchServerMode(0);
    g.server->SwitchServerMode(static_cast<std::uint8_t>(g.flags | kHTTPActive));
    const int port = g.server->GetPort();
    HTTPLog(33, "initHTTPDaemon, initialized, port: " + std::to_string(port));
    // Connections of other protocols on the station's port come here; only loopback peers are served.
    if (TNetKernel* kernel = NetKernel()) {
      const bool active = g.server->Active();
      HTTPLog(21, active ? "Tvq7HTTPServer.SwitchServerMode: SetExtConnectCallback"
                         : "Tvq7HTTPServer.SwitchServerMode: ResetExtConnectCallback");
      kernel->SetExtConnectCallback(active ? TNetKernel::TExtConnectCallback(HTTPConnectHandler) : nullptr);
    }
    return port;
  } catch (...) {
    return -1;
  }
}

void tvq7HTTPInitializer::StopServer() {
  TGlobalServer& g = Global();
  std::unique_ptr<Tvq7HTTPServer> stopped;
  {
    std::lock_guard guard(g.lock);
    if (TNetKernel* kernel = NetKernel()) kernel->SetExtConnectCallback(nullptr);
    stopped = std::move(g.server);
    g.keysFolder.clear();
    g.bindAddress.clear();
    g.port = 0;
    g.flags = 0;
  }
  // Joins the pool: requests still running finish with the managers they started with.
  stopped.reset();
  HTTPContentManagers().clear();
}

void tvq7HTTPInitializer::SetServerBanner(const std::string& text) {
  if (Global().server) Global().server->SetBanner(text);
}

int InitHTTPServer(const std::string& name, const std::string& keysBaseFolder, const std::string& bindAddress, int port,
                   std::uint8_t flags) {
  std::lock_guard guard(Global().lock);
  const bool existed = Global().server != nullptr;
  int bound = 0;
  if (!tvq7HTTPInitializer::ConfigureServer(name, keysBaseFolder, bindAddress, port, flags, bound)) return bound;
  return tvq7HTTPInitializer::StartServer(existed);
}

int StartManagerHTTPServer(const std::string&, const std::string& keysBaseFolder, const std::string& bindAddress,
                           int port, std::uint8_t flags) {
  RegisterStationContentManagers();
  return InitHTTPServer("ManagerStation", keysBaseFolder, bindAddress, port, flags);
}

void HTTPConnectHandler(std::unique_ptr<TNetExtConnection> connection) {
  HTTPLog(12, "HTTPConnectHandler: New connect from netkern.dll");
  Tvq7HTTPServer* server = HTTPServer();
  if (!server || !server->Active()) return;
  server->ServeExternal(std::move(connection));
}

}  // namespace vq
