#include "kernel/netkernel.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "kernel/clock.h"
#include "kernel/nettls_p.h"
#include "kernel/taskkernel.h"

namespace vq {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using namespace netframe;

namespace {

thread_local std::string tCurrentCaller;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

using TNonce = std::array<std::uint8_t, kNonceSize>;
using TProof = std::array<std::uint8_t, kProofSize>;

TNonce NewNonce() {
  TNonce n;
  if (RAND_bytes(n.data(), static_cast<int>(n.size())) != 1)
    throw ENetError(kNetErrConnection, "No random bytes for the hello");
  return n;
}

TProof MakeProof(const std::string& credential, char side, const TNonce& client, const TNonce& server,
                 const std::string& clientName, const std::string& serverName) {
  auto p = HelloProof(credential, side, client.data(), server.data(), clientName, serverName);
  TProof out{};
  std::copy(p.begin(), p.end(), out.begin());
  return out;
}

bool SameProof(const TProof& a, const std::uint8_t* b) { return CRYPTO_memcmp(a.data(), b, a.size()) == 0; }

// Threads that run incoming calls when no runner is installed; grows on demand.
class TWorkerPool {
 public:
  explicit TWorkerPool(int max) : max_(max < 1 ? 1 : max) {}
  ~TWorkerPool() { Stop(); }

  void Run(std::function<void()> job) {
    std::lock_guard lk(m_);
    if (stop_) return;
    q_.push_back(std::move(job));
    if (idle_ == 0 && static_cast<int>(threads_.size()) < max_)
      threads_.emplace_back([this] { Loop(); });
    else
      cv_.notify_one();
  }

  void Stop() {
    {
      std::lock_guard lk(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_)
      if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    for (auto& t : threads_)
      if (t.joinable()) t.detach();
    threads_.clear();
    std::lock_guard lk(m_);
    stop_ = false;
    q_.clear();
  }

 private:
  void Loop() {
    std::unique_lock lk(m_);
    for (;;) {
      ++idle_;
      cv_.wait(lk, [this] { return stop_ || !q_.empty(); });
      --idle_;
      if (q_.empty()) return;
      auto job = std::move(q_.front());
      q_.pop_front();
      lk.unlock();
      try {
        job();
      } catch (...) {
      }
      lk.lock();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
  std::vector<std::thread> threads_;
  int idle_ = 0;
  int max_;
  bool stop_ = false;
};

// One call waiting for its answer.
struct TPendingCall {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  TNetBytes result;
  std::exception_ptr error;

  void Finish(TNetBytes r, std::exception_ptr e) {
    std::lock_guard lk(m);
    if (done) return;
    done = true;
    result = std::move(r);
    error = e;
    cv.notify_all();
  }
};

class TConnection;
using TConnectionPtr = std::shared_ptr<TConnection>;
using TConnectWaiter = std::function<void(TConnectionPtr, std::exception_ptr)>;

void PutName32(TNetBytes& b, std::size_t at, const std::string& name) {
  std::string n = name.substr(0, kMaxNameLength);
  b[at] = static_cast<std::uint8_t>(n.size());
  std::memcpy(b.data() + at + 1, n.data(), n.size());
}

}  // namespace

ENetRemoteError::ENetRemoteError(std::string server, TNetErrorInfo info)
    : ENetError(kNetErrRemoteFailed, info.Message), Server(std::move(server)), Info(std::move(info)) {}

TNetBytes NetEventBlock(const std::string& sender, std::int32_t eventNo, std::int32_t handle,
                        const std::uint8_t* data, std::size_t size) {
  TNetBytes b(kNetEventHeaderSize, 0);
  std::uint32_t total = static_cast<std::uint32_t>(kNetEventHeaderSize + size);
  for (int i = 0; i < 4; ++i) {
    b[i] = static_cast<std::uint8_t>(total >> (8 * i));
    b[36 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(eventNo) >> (8 * i));
    b[40 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(handle) >> (8 * i));
  }
  PutName32(b, 4, sender);
  if (size) b.insert(b.end(), data, data + size);
  return b;
}

struct TNetKernel::Impl {
  explicit Impl(TNetSettings settings) : s(std::move(settings)), pool(s.MaxWorkers) {
    self = Upper(s.StationName);
    for (auto& [name, addr] : s.Servers) servers[Upper(name)] = addr;
  }

  TNetSettings s;
  std::string self;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::thread ioThread;
  std::unique_ptr<tcp::acceptor> acceptor;
  ssl::context plainContext{ssl::context::tls};
  std::unique_ptr<ssl::context> serverTls, clientTls;
  bool tls = false;
  std::atomic<std::uint16_t> port{0};
  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};
  TWorkerPool pool;

  mutable std::mutex mu;
  std::map<std::string, std::string> servers;
  std::map<std::string, TConnectionPtr> peers;  // authenticated, by upper-case name
  std::set<TConnectionPtr> all;
  std::map<std::string, TConnectionPtr> dialing;
  std::map<std::string, std::vector<TConnectWaiter>> dialWaiters;
  std::set<std::string> noReconnect;
  std::map<std::string, int> reconnectDelay;
  std::vector<std::shared_ptr<asio::steady_timer>> reconnectTimers;
  struct TSub {
    std::int32_t eventNo;
    std::string server;  // upper case
    TEventSink sink;
  };
  std::map<std::int32_t, TSub> subs;
  std::int32_t nextHandle = 1;
  std::map<std::int32_t, std::set<std::string>> registrations;
  std::map<std::string, std::int32_t> users;
  std::function<bool(std::int32_t, std::int32_t)> securityCheck;
  TCallHandler handler;
  TCallRunner runner;
  TExtConnectCallback ext;

  ssl::context& ContextFor(bool server) { return tls ? (server ? *serverTls : *clientTls) : plainContext; }

  void DoAccept();
  void GetConnection(const std::string& upper, TConnectWaiter waiter);
  void Dial(const std::string& upper);
  void FinishDial(const std::string& upper, TConnectionPtr conn, std::exception_ptr error);
  void OnAuthenticated(const TConnectionPtr& conn);
  void OnClosed(const TConnectionPtr& conn);
  void ScheduleReconnect(const std::string& upper);
  void DeliverLocal(std::int32_t eventNo, const std::string& serverUpper, const std::string& sender,
                    const TNetBytes& data);
  void RunJob(std::function<void()> job);
  void HandleFrame(const TConnectionPtr& conn, TNetBytes body);
  TNetBytes RunHandler(const std::string& caller, const std::string& function, const TNetBytes& args,
                       bool& ok);
};

namespace {

// One TCP (or TLS) connection to a peer station. All its I/O runs on the
// kernel's network thread.
class TConnection : public std::enable_shared_from_this<TConnection> {
 public:
  enum class TState { Handshake, Open, Closed };

  TConnection(TNetKernel::Impl* k, tcp::socket socket, bool outgoing)
      : k_(k),
        stream_(std::move(socket), k->ContextFor(!outgoing)),
        timer_(k->io),
        watchdog_(k->io),
        outgoing_(outgoing) {}

  TNetKernel::Impl* k_;
  ssl::stream<tcp::socket> stream_;
  asio::steady_timer timer_;
  // Checks a few times per frame time-out whether a started frame or write
  // is overdue; cheaper than a timer per frame.
  asio::steady_timer watchdog_;
  bool outgoing_;
  TState state = TState::Handshake;
  std::string peerName;   // as the peer spelled it
  std::string peerUpper;  // the key in the kernel's maps
  std::string peerAddress;
  std::uint32_t nextCallId = 1;                                     // guarded by k_->mu
  std::map<std::uint32_t, std::shared_ptr<TPendingCall>> calls;     // guarded by k_->mu
  int closeCode = kNetErrConnection;  // what a dialler's waiters are told
  bool handedOver = false;

  tcp::socket& Socket() { return stream_.next_layer(); }

  // -- reading ---------------------------------------------------------------

  template <class Handler>
  void AsyncReadSome(asio::mutable_buffer b, Handler&& h) {
    if (k_->tls)
      stream_.async_read_some(b, std::forward<Handler>(h));
    else
      Socket().async_read_some(b, std::forward<Handler>(h));
  }

  template <class Handler>
  void AsyncReadExactly(asio::mutable_buffer b, Handler&& h) {
    if (k_->tls)
      asio::async_read(stream_, b, std::forward<Handler>(h));
    else
      asio::async_read(Socket(), b, std::forward<Handler>(h));
  }

  // Reads one frame body of at most limit bytes. After authentication a frame
  // that has started must complete within the frame time-out.
  void ReadFrame(std::uint32_t limit, std::function<void(TNetBytes)> onFrame) {
    headerGot_ = 0;
    ReadHeader(limit, std::move(onFrame));
  }

  void ReadHeader(std::uint32_t limit, std::function<void(TNetBytes)> onFrame) {
    auto self = shared_from_this();
    AsyncReadSome(asio::buffer(header_.data() + headerGot_, kHeaderSize - headerGot_),
                  [this, self, limit, onFrame = std::move(onFrame)](error_code ec, std::size_t n) mutable {
                    if (ec) return Close("connection closed by peer");
                    if (headerGot_ == 0 && state == TState::Open) readStartedMs_ = NowMs();
                    headerGot_ += n;
                    if (headerGot_ < kHeaderSize) return ReadHeader(limit, std::move(onFrame));
                    std::uint32_t len;
                    try {
                      len = CheckedFrameLength(header_.data(), limit);
                    } catch (const ENetProtocolError& e) {
                      return Close(e.Message());
                    }
                    auto body = std::make_shared<TNetBytes>(len);
                    AsyncReadExactly(asio::buffer(*body),
                                     [this, self, body, onFrame = std::move(onFrame)](error_code ec2, std::size_t) {
                                       if (ec2) return Close("connection closed by peer");
                                       readStartedMs_ = 0;
                                       onFrame(std::move(*body));
                                     });
                  });
  }

  void ReadLoop() {
    auto self = shared_from_this();
    ReadFrame(k_->s.MaxFrameSize, [this, self](TNetBytes body) {
      if (state != TState::Open) return;
      try {
        k_->HandleFrame(self, std::move(body));
      } catch (const std::exception& e) {
        return Close(std::string("protocol error: ") + e.what());
      }
      if (state == TState::Open) ReadLoop();
    });
  }

  // -- timers ----------------------------------------------------------------

  void ArmTimer(int ms, const char* reason) {
    std::uint64_t seq = ++timerSeq_;
    timer_.expires_after(std::chrono::milliseconds(ms));
    auto self = shared_from_this();
    timer_.async_wait([this, self, seq, reason](error_code ec) {
      if (ec || seq != timerSeq_) return;
      Close(reason);
    });
  }

  static std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void Watch() {
    int tick = std::clamp(k_->s.FrameTimeout / 4, 1, 1000);
    watchdog_.expires_after(std::chrono::milliseconds(tick));
    auto self = shared_from_this();
    watchdog_.async_wait([this, self](error_code ec) {
      if (ec || state != TState::Open) return;
      std::int64_t now = NowMs();
      if (readStartedMs_ && now - readStartedMs_ > k_->s.FrameTimeout) return Close("stalled frame");
      if (writeStartedMs_ && now - writeStartedMs_ > k_->s.FrameTimeout) return Close("write stalled");
      Watch();
    });
  }

  void DisarmTimer() {
    ++timerSeq_;
    timer_.cancel();
  }

  // -- writing ---------------------------------------------------------------

  // Sends a frame from any thread. A plain connection with nothing queued
  // writes at once from the calling thread, which saves a hand-over to the
  // network thread per call; the rest queues for the network thread.
  void Send(std::shared_ptr<TNetBytes> frame) {
    std::unique_lock lk(writeMutex_);
    if (writeClosed_) return;
    std::size_t offset = 0;
    if (!k_->tls && !writing_ && out_.empty()) {
      ssize_t n = ::send(Socket().native_handle(), frame->data(), frame->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n == static_cast<ssize_t>(frame->size())) return;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        lk.unlock();
        return PostClose("write failed");
      }
      if (n > 0) offset = static_cast<std::size_t>(n);
    }
    if (offset) frame = std::make_shared<TNetBytes>(frame->begin() + static_cast<std::ptrdiff_t>(offset), frame->end());
    queued_ += frame->size();
    out_.push_back(std::move(frame));
    // A peer that reads nothing while we queue without bound is as good as gone.
    if (queued_ > 4ull * k_->s.MaxFrameSize + (1u << 20)) {
      lk.unlock();
      return PostClose("peer does not read");
    }
    if (!writing_) {
      writing_ = true;
      auto self = shared_from_this();
      asio::post(k_->io, [this, self] { WriteNext(); });
    }
  }

  void SendFrame(TNetBytes frame) { Send(std::make_shared<TNetBytes>(std::move(frame))); }

  void PostClose(const char* reason) {
    auto self = shared_from_this();
    asio::post(k_->io, [this, self, reason] { Close(reason); });
  }

  // Network thread: writes the queue's first frame.
  void WriteNext() {
    std::shared_ptr<TNetBytes> front;
    {
      std::lock_guard lk(writeMutex_);
      if (writeClosed_) return;
      if (out_.empty()) {
        writing_ = false;
      } else {
        front = out_.front();
      }
    }
    if (!front) {
      if (closeAfterWrite_) Close(closeReason_);
      return;
    }
    auto self = shared_from_this();
    writeStartedMs_ = NowMs();
    auto done = [this, self, front](error_code ec, std::size_t) {
      writeStartedMs_ = 0;
      if (ec) return Close("write failed");
      {
        std::lock_guard lk(writeMutex_);
        queued_ -= front->size();
        if (!out_.empty()) out_.pop_front();
      }
      WriteNext();
    };
    if (k_->tls)
      asio::async_write(stream_, asio::buffer(*front), done);
    else
      asio::async_write(Socket(), asio::buffer(*front), done);
  }

  // Network thread: sends the frame, then closes.
  void SendAndClose(TNetBytes frame, std::string reason) {
    closeAfterWrite_ = true;
    closeReason_ = std::move(reason);
    SendFrame(std::move(frame));
    bool pending;
    {
      std::lock_guard lk(writeMutex_);
      pending = writing_;
    }
    if (!pending) return Close(closeReason_);
    ArmTimer(1000, "closing");
  }

  // -- life ------------------------------------------------------------------

  void Close(const std::string& reason) {
    if (state == TState::Closed) return;
    state = TState::Closed;
    {
      // No thread may write to the descriptor once it is closed (its number may be reused).
      std::lock_guard lk(writeMutex_);
      writeClosed_ = true;
    }
    closeReason_ = reason;
    DisarmTimer();
    watchdog_.cancel();
    error_code ignored;
    // A handed-over socket lives on in its duplicate: closing our descriptor is enough.
    if (!handedOver) Socket().shutdown(tcp::socket::shutdown_both, ignored);
    Socket().close(ignored);
    k_->OnClosed(shared_from_this());
  }

  const std::string& CloseReason() const { return closeReason_; }

  // -- accepting side ----------------------------------------------------------

  void StartInbound() {
    error_code ec;
    auto ep = Socket().remote_endpoint(ec);
    if (!ec) peerAddress = ep.address().to_string();
    Socket().set_option(tcp::no_delay(true), ec);
    ArmTimer(k_->s.HandshakeTimeout, "hello timed out");
    Peek();
  }

  // Looks at the first bytes without taking them: the kernel's preface, a TLS
  // handshake, or another protocol for the external-connection callback.
  void Peek() {
    auto self = shared_from_this();
    Socket().async_wait(tcp::socket::wait_read, [this, self](error_code ec) {
      if (state == TState::Closed) return;
      if (ec) return Close("connection closed before hello");
      std::array<char, kPrefaceSize> buf{};
      std::size_t n = Socket().receive(asio::buffer(buf), tcp::socket::message_peek, ec);
      if (ec || n == 0) return Close("connection closed before hello");
      if (k_->tls && static_cast<std::uint8_t>(buf[0]) == 0x16) return StartServerTls();
      if (std::memcmp(buf.data(), kPreface, n) != 0) return HandOver();
      if (n < kPrefaceSize) {
        // Part of the preface has arrived; look again shortly.
        auto t = std::make_shared<asio::steady_timer>(k_->io, std::chrono::milliseconds(2));
        t->async_wait([this, self, t](error_code) { Peek(); });
        return;
      }
      if (k_->tls) return Close("plain connection refused: TLS is required");
      Socket().receive(asio::buffer(buf), 0, ec);
      if (ec) return Close("connection closed before hello");
      ReadHello();
    });
  }

  void HandOver() {
    TNetKernel::TExtConnectCallback cb;
    {
      std::lock_guard lk(k_->mu);
      cb = k_->ext;
    }
    if (!cb) return Close("not a kernel connection");
    int fd = ::dup(Socket().native_handle());
    handedOver = true;
    Close("handed to the external-connection callback");
    if (fd >= 0) {
      try {
        cb(fd);
      } catch (...) {
      }
    }
  }

  void StartServerTls() {
    auto self = shared_from_this();
    stream_.async_handshake(ssl::stream_base::server, [this, self](error_code ec) {
      if (ec) return Close("TLS handshake failed");
      auto pre = std::make_shared<std::array<char, kPrefaceSize>>();
      asio::async_read(stream_, asio::buffer(*pre), [this, self, pre](error_code ec2, std::size_t) {
        if (ec2 || std::memcmp(pre->data(), kPreface, kPrefaceSize) != 0) return Close("bad preface");
        ReadHello();
      });
    });
  }

  void ReadHello() {
    auto self = shared_from_this();
    ReadFrame(kMaxHelloFrame, [this, self](TNetBytes body) {
      std::string name;
      try {
        TReader r(body);
        if (r.U8() != static_cast<std::uint8_t>(TFrameKind::Hello)) throw ENetProtocolError("hello expected");
        name = r.Name();
        std::memcpy(clientNonce_.data(), r.Take(kNonceSize), kNonceSize);
        r.ExpectEnd();
      } catch (const ENetProtocolError& e) {
        return Close(e.Message());
      }
      if (!ValidName(name)) return Refuse("bad station name");
      credential_ = k_->s.PeerCredential ? k_->s.PeerCredential(name) : k_->s.Credential;
      if (credential_.empty()) return Refuse("unknown station");
      peerName = name;
      peerUpper = Upper(name);
      serverNonce_ = NewNonce();
      TNetBytes f;
      auto start = BeginFrame(f, TFrameKind::Challenge);
      TWriter w(f);
      w.ShortString(k_->s.StationName);
      w.Bytes(serverNonce_.data(), kNonceSize);
      FinishFrame(f, start);
      SendFrame(std::move(f));
      ReadAuth();
    });
  }

  void ReadAuth() {
    auto self = shared_from_this();
    ReadFrame(kMaxHelloFrame, [this, self](TNetBytes body) {
      try {
        TReader r(body);
        if (r.U8() != static_cast<std::uint8_t>(TFrameKind::Auth)) throw ENetProtocolError("auth expected");
        const std::uint8_t* proof = r.Take(kProofSize);
        r.ExpectEnd();
        auto expected = MakeProof(credential_, 'C', clientNonce_, serverNonce_, peerName, k_->s.StationName);
        if (!SameProof(expected, proof)) return Refuse("wrong credential");
      } catch (const ENetProtocolError& e) {
        return Close(e.Message());
      }
      auto proof = MakeProof(credential_, 'S', clientNonce_, serverNonce_, peerName, k_->s.StationName);
      credential_.assign(credential_.size(), '\0');
      TNetBytes f;
      auto start = BeginFrame(f, TFrameKind::Welcome);
      TWriter(f).Bytes(proof.data(), proof.size());
      FinishFrame(f, start);
      SendFrame(std::move(f));
      Opened();
    });
  }

  void Refuse(const std::string& reason) {
    TNetBytes f;
    auto start = BeginFrame(f, TFrameKind::Refused);
    TWriter(f).ShortString(reason);
    FinishFrame(f, start);
    SendAndClose(std::move(f), "refused: " + reason);
  }

  // -- dialling side -----------------------------------------------------------

  void StartOutbound(const std::string& upper, const std::string& host, const std::string& portText) {
    peerUpper = upper;
    peerName = upper;
    ArmTimer(k_->s.HandshakeTimeout, "connect timed out");
    auto self = shared_from_this();
    auto resolver = std::make_shared<tcp::resolver>(k_->io);
    resolver->async_resolve(host, portText, [this, self, resolver](error_code ec, tcp::resolver::results_type res) {
      if (state == TState::Closed) return;
      if (ec) return Close("can not resolve address");
      asio::async_connect(Socket(), res, [this, self](error_code ec2, const tcp::endpoint& ep) {
        if (state == TState::Closed) return;
        if (ec2) return Close("connection refused");
        peerAddress = ep.address().to_string();
        error_code ignored;
        Socket().set_option(tcp::no_delay(true), ignored);
        if (!k_->tls) return SendHello();
        stream_.async_handshake(ssl::stream_base::client, [this, self](error_code ec3) {
          if (state == TState::Closed) return;
          if (ec3) return Close("TLS handshake failed");
          SendHello();
        });
      });
    });
  }

  void SendHello() {
    clientNonce_ = NewNonce();
    TNetBytes f(kPreface, kPreface + kPrefaceSize);
    auto start = BeginFrame(f, TFrameKind::Hello);
    TWriter w(f);
    w.ShortString(k_->s.StationName);
    w.Bytes(clientNonce_.data(), kNonceSize);
    FinishFrame(f, start);
    SendFrame(std::move(f));
    auto self = shared_from_this();
    ReadFrame(kMaxHelloFrame, [this, self](TNetBytes body) {
      try {
        TReader r(body);
        auto kind = static_cast<TFrameKind>(r.U8());
        if (kind == TFrameKind::Refused) return Refused(r.ShortString());
        if (kind != TFrameKind::Challenge) throw ENetProtocolError("challenge expected");
        std::string name = r.Name();
        std::memcpy(serverNonce_.data(), r.Take(kNonceSize), kNonceSize);
        r.ExpectEnd();
        if (Upper(name) != peerUpper) return Close("station answered as " + name);
        peerName = name;
      } catch (const ENetProtocolError& e) {
        return Close(e.Message());
      }
      auto proof = MakeProof(k_->s.Credential, 'C', clientNonce_, serverNonce_, k_->s.StationName, peerName);
      TNetBytes a;
      auto st = BeginFrame(a, TFrameKind::Auth);
      TWriter(a).Bytes(proof.data(), proof.size());
      FinishFrame(a, st);
      SendFrame(std::move(a));
      ReadWelcome();
    });
  }

  void ReadWelcome() {
    auto self = shared_from_this();
    ReadFrame(kMaxHelloFrame, [this, self](TNetBytes body) {
      try {
        TReader r(body);
        auto kind = static_cast<TFrameKind>(r.U8());
        if (kind == TFrameKind::Refused) return Refused(r.ShortString());
        if (kind != TFrameKind::Welcome) throw ENetProtocolError("welcome expected");
        const std::uint8_t* proof = r.Take(kProofSize);
        r.ExpectEnd();
        auto expected = MakeProof(k_->s.Credential, 'S', clientNonce_, serverNonce_, k_->s.StationName, peerName);
        if (!SameProof(expected, proof)) return Refused("station " + peerName + " could not prove the credential");
      } catch (const ENetProtocolError& e) {
        return Close(e.Message());
      }
      Opened();
    });
  }

  void Refused(const std::string& reason) {
    closeCode = kNetErrRefused;
    Close("refused: " + reason);
  }

  void Opened() {
    DisarmTimer();
    state = TState::Open;
    Watch();
    k_->OnAuthenticated(shared_from_this());
    if (state == TState::Open) ReadLoop();
  }

 private:
  std::array<std::uint8_t, kHeaderSize> header_{};
  std::size_t headerGot_ = 0;
  std::uint64_t timerSeq_ = 0;
  std::int64_t readStartedMs_ = 0;   // network thread: when the current frame began
  std::int64_t writeStartedMs_ = 0;  // network thread: when the current queued write began
  std::deque<std::shared_ptr<TNetBytes>> out_;
  std::size_t queued_ = 0;    // guarded by writeMutex_
  bool writing_ = false;      // guarded by writeMutex_: the network thread owns the queue's head
  bool writeClosed_ = false;  // guarded by writeMutex_
  std::mutex writeMutex_;
  bool closeAfterWrite_ = false;
  std::string closeReason_;
  TNonce clientNonce_{};
  TNonce serverNonce_{};
  std::string credential_;
};

std::exception_ptr ConnectionError(const std::string& server, const std::string& reason,
                                   int code = kNetErrConnection) {
  return std::make_exception_ptr(ENetError(code, "Connection to station " + server + " failed: " + reason));
}

TNetBytes EventFrame(TFrameKind kind, std::int32_t eventNo, const TNetBytes* data) {
  TNetBytes f;
  auto start = BeginFrame(f, kind);
  TWriter w(f);
  w.I32(eventNo);
  if (data) w.Bytes(data->data(), data->size());
  FinishFrame(f, start);
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Impl

void TNetKernel::Impl::DoAccept() {
  acceptor->async_accept([this](error_code ec, tcp::socket socket) {
    if (stopping || !acceptor->is_open()) return;
    if (!ec) {
      auto conn = std::make_shared<TConnection>(this, std::move(socket), false);
      {
        std::lock_guard lk(mu);
        all.insert(conn);
      }
      conn->StartInbound();
    }
    DoAccept();
  });
}

void TNetKernel::Impl::GetConnection(const std::string& upper, TConnectWaiter waiter) {
  std::unique_lock lk(mu);
  if (stopping) {
    lk.unlock();
    return waiter(nullptr, ConnectionError(upper, "the station is stopping"));
  }
  auto it = peers.find(upper);
  if (it != peers.end()) {
    auto conn = it->second;
    lk.unlock();
    return waiter(conn, nullptr);
  }
  dialWaiters[upper].push_back(std::move(waiter));
  bool start = !dialing.count(upper);
  lk.unlock();
  if (start) Dial(upper);
}

void TNetKernel::Impl::Dial(const std::string& upper) {
  std::string addr;
  {
    std::lock_guard lk(mu);
    auto it = servers.find(upper);
    if (it != servers.end()) addr = it->second;
  }
  auto colon = addr.rfind(':');
  if (addr.empty() || colon == std::string::npos || colon == 0 || colon + 1 == addr.size()) {
    return FinishDial(upper, nullptr,
                      std::make_exception_ptr(ENetError(kNetErrUnknownStation,
                                                        "No address is configured for station " + upper)));
  }
  auto conn = std::make_shared<TConnection>(this, tcp::socket(io), true);
  {
    std::lock_guard lk(mu);
    dialing[upper] = conn;
    all.insert(conn);
  }
  conn->StartOutbound(upper, addr.substr(0, colon), addr.substr(colon + 1));
}

void TNetKernel::Impl::FinishDial(const std::string& upper, TConnectionPtr conn, std::exception_ptr error) {
  std::vector<TConnectWaiter> waiters;
  {
    std::lock_guard lk(mu);
    auto d = dialing.find(upper);
    if (d != dialing.end() && (!conn || d->second == conn)) dialing.erase(d);
    auto w = dialWaiters.find(upper);
    if (w != dialWaiters.end()) {
      waiters = std::move(w->second);
      dialWaiters.erase(w);
    }
  }
  for (auto& w : waiters) w(error ? nullptr : conn, error);
}

void TNetKernel::Impl::OnAuthenticated(const TConnectionPtr& conn) {
  TConnectionPtr replaced;
  {
    std::lock_guard lk(mu);
    if (stopping) {
      conn->state = TConnection::TState::Handshake;
    } else {
      auto it = peers.find(conn->peerUpper);
      if (it != peers.end() && it->second != conn) replaced = it->second;
      peers[conn->peerUpper] = conn;
      if (conn->outgoing_) {
        reconnectDelay.erase(conn->peerUpper);
        noReconnect.erase(conn->peerUpper);
      }
    }
  }
  if (stopping) return conn->Close("the station is stopping");
  // A station that connects again replaces its old connection.
  if (replaced) replaced->Close("replaced by a new connection");
  if (conn->outgoing_) {
    FinishDial(conn->peerUpper, conn, nullptr);
    TNetBytes data(40, 0);
    PutName32(data, 8, conn->peerName);
    DeliverLocal(kNetEventConnected, self, s.StationName, data);
  }
}

void TNetKernel::Impl::OnClosed(const TConnectionPtr& conn) {
  std::map<std::uint32_t, std::shared_ptr<TPendingCall>> calls;
  std::vector<std::pair<std::int32_t, std::int32_t>> dropped;  // handle, event number
  bool lost = false, wasDialing = false, reconnect = false;
  {
    std::lock_guard lk(mu);
    all.erase(conn);
    calls.swap(conn->calls);
    auto d = dialing.find(conn->peerUpper);
    wasDialing = conn->outgoing_ && d != dialing.end() && d->second == conn;
    auto it = peers.find(conn->peerUpper);
    if (it != peers.end() && it->second == conn) {
      lost = true;
      peers.erase(it);
      for (auto s = subs.begin(); s != subs.end();) {
        if (s->second.server == conn->peerUpper) {
          dropped.emplace_back(s->first, s->second.eventNo);
          s = subs.erase(s);
        } else {
          ++s;
        }
      }
      for (auto& [no, stations] : registrations) stations.erase(conn->peerUpper);
      users.erase(conn->peerUpper);
      reconnect = conn->outgoing_ && !stopping && s.ReconnectDelay > 0 && !noReconnect.count(conn->peerUpper);
    }
  }
  for (auto& [id, call] : calls)
    call->Finish({}, ConnectionError(conn->peerName, conn->CloseReason()));
  if (wasDialing)
    FinishDial(conn->peerUpper, conn, ConnectionError(conn->peerName, conn->CloseReason(), conn->closeCode));
  if (lost && !stopping) {
    TNetBytes data(70, 0);
    PutName32(data, 38, conn->peerName);
    DeliverLocal(kNetEventLost, self, s.StationName, data);
    for (auto [handle, eventNo] : dropped) {
      TNetBytes d(40, 0);
      TNetBytes tmp;
      TWriter w(tmp);
      w.I32(handle);
      w.I32(eventNo);
      std::copy(tmp.begin(), tmp.end(), d.begin());
      PutName32(d, 8, conn->peerName);
      DeliverLocal(kNetEventDropped, self, s.StationName, d);
    }
  }
  if (reconnect) ScheduleReconnect(conn->peerUpper);
}

void TNetKernel::Impl::ScheduleReconnect(const std::string& upper) {
  int delay;
  {
    std::lock_guard lk(mu);
    int& d = reconnectDelay[upper];
    if (d <= 0) d = s.ReconnectDelay;
    delay = d;
    d = std::min(d * 2, std::max(s.ReconnectMaxDelay, s.ReconnectDelay));
  }
  auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(delay));
  {
    std::lock_guard lk(mu);
    reconnectTimers.push_back(timer);
  }
  timer->async_wait([this, upper, timer](error_code ec) {
    {
      std::lock_guard lk(mu);
      std::erase(reconnectTimers, timer);
      if (ec || stopping || noReconnect.count(upper) || peers.count(upper)) return;
    }
    GetConnection(upper, [this, upper](TConnectionPtr conn, std::exception_ptr) {
      if (!conn && !stopping) ScheduleReconnect(upper);
    });
  });
}

void TNetKernel::Impl::DeliverLocal(std::int32_t eventNo, const std::string& serverUpper,
                                    const std::string& sender, const TNetBytes& data) {
  std::vector<std::pair<std::int32_t, TEventSink>> targets;
  {
    std::lock_guard lk(mu);
    for (auto& [handle, sub] : subs)
      if (sub.eventNo == eventNo && sub.server == serverUpper) targets.emplace_back(handle, sub.sink);
  }
  for (auto& [handle, sink] : targets) {
    try {
      sink(eventNo, NetEventBlock(sender, eventNo, handle, data.data(), data.size()));
    } catch (...) {
      // A listener's failure must not stop delivery to the others.
    }
  }
}

void TNetKernel::Impl::RunJob(std::function<void()> job) {
  TCallRunner r;
  {
    std::lock_guard lk(mu);
    r = runner;
  }
  if (r)
    r(std::move(job));
  else
    pool.Run(std::move(job));
}

TNetBytes TNetKernel::Impl::RunHandler(const std::string& caller, const std::string& function,
                                       const TNetBytes& args, bool& ok) {
  struct TCallerScope {
    std::string saved;
    explicit TCallerScope(const std::string& c) : saved(std::exchange(tCurrentCaller, c)) {}
    ~TCallerScope() { tCurrentCaller = std::move(saved); }
  } scope(caller);
  TCallHandler h;
  {
    std::lock_guard lk(mu);
    h = handler;
  }
  TNetErrorInfo info;
  try {
    if (!h) throw ENetError(kNetErrUnknownFunction, "Function " + function + " is not registered");
    TNetBytes result = h(function, args);
    ok = true;
    return result;
  } catch (const ENetRemoteError& e) {
    info = e.Info;
  } catch (const ENetError& e) {
    info.Code = e.Code;
    info.Message = e.Message();
    info.Stack = {e.Code};
  } catch (const Exception& e) {
    info.Message = e.Message();
  } catch (const std::exception& e) {
    info.Message = e.what();
  } catch (...) {
    info.Message = "Unknown exception";
  }
  ok = false;
  TNetBytes out;
  TWriter w(out);
  w.I32(info.Code);
  w.LongString(info.Message);
  std::size_t n = std::min(info.Stack.size(), kMaxErrorStack);
  w.U8(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) w.I32(info.Stack[i]);
  w.LongBytes(info.Args.data(), info.Args.size());
  return out;
}

namespace {

TNetErrorInfo ReadErrorInfo(TReader& r) {
  TNetErrorInfo info;
  info.Code = r.I32();
  info.Message = r.LongString();
  std::size_t n = r.U8();
  if (n > kMaxErrorStack) throw ENetProtocolError("Error stack too deep");
  for (std::size_t i = 0; i < n; ++i) info.Stack.push_back(r.I32());
  info.Args = r.LongBytes();
  r.ExpectEnd();
  return info;
}

}  // namespace

void TNetKernel::Impl::HandleFrame(const TConnectionPtr& conn, TNetBytes body) {
  TReader r(body);
  auto kind = static_cast<TFrameKind>(r.U8());
  switch (kind) {
    case TFrameKind::Call: {
      std::uint32_t id = r.U32();
      std::uint8_t flags = r.U8();
      r.I32();  // the caller's time-out; the caller enforces it
      std::string function = r.Name();
      auto args = std::make_shared<TNetBytes>(r.Rest());
      std::weak_ptr<TConnection> weak = conn;
      std::string caller = conn->peerName;
      RunJob([this, weak, id, flags, function, args, caller] {
        bool ok = false;
        TNetBytes payload = RunHandler(caller, function, *args, ok);
        if (flags & kCallNoReply) return;
        TNetBytes f;
        auto start = BeginFrame(f, TFrameKind::Reply);
        TWriter w(f);
        w.U32(id);
        w.U8(ok ? kReplyOk : kReplyError);
        w.Bytes(payload.data(), payload.size());
        FinishFrame(f, start);
        if (auto c = weak.lock()) c->Send(std::make_shared<TNetBytes>(std::move(f)));
      });
      return;
    }
    case TFrameKind::Reply: {
      std::uint32_t id = r.U32();
      std::uint8_t status = r.U8();
      std::shared_ptr<TPendingCall> call;
      {
        std::lock_guard lk(mu);
        auto it = conn->calls.find(id);
        if (it != conn->calls.end()) {
          call = it->second;
          conn->calls.erase(it);
        }
      }
      if (status == kReplyOk) {
        TNetBytes result = r.Rest();
        if (call) call->Finish(std::move(result), nullptr);
      } else if (status == kReplyError) {
        TNetErrorInfo info = ReadErrorInfo(r);
        if (call) call->Finish({}, std::make_exception_ptr(ENetRemoteError(conn->peerName, std::move(info))));
      } else {
        throw ENetProtocolError("Bad reply status");
      }
      return;
    }
    case TFrameKind::Listen:
    case TFrameKind::Unlisten: {
      std::int32_t no = r.I32();
      r.ExpectEnd();
      std::lock_guard lk(mu);
      if (kind == TFrameKind::Listen)
        registrations[no].insert(conn->peerUpper);
      else if (auto it = registrations.find(no); it != registrations.end())
        it->second.erase(conn->peerUpper);
      return;
    }
    case TFrameKind::Event:
    case TFrameKind::Fire: {
      std::int32_t no = r.I32();
      TNetBytes data = r.Rest();
      DeliverLocal(no, kind == TFrameKind::Event ? conn->peerUpper : self, conn->peerName, data);
      return;
    }
    case TFrameKind::Bye:
      conn->Close("station " + conn->peerName + " stopped");
      return;
    default:
      throw ENetProtocolError("Unknown frame kind");
  }
}

// ---------------------------------------------------------------------------
// TNetKernel

TNetKernel::TNetKernel(TNetSettings settings) : d_(std::make_shared<Impl>(std::move(settings))) {
  if (!ValidName(d_->s.StationName))
    throw ENetError(kNetErrUnknownStation, "Station name must have 1 to 31 printable characters");
}

TNetKernel::~TNetKernel() { Stop(); }

void TNetKernel::Start() {
  if (d_->running) return;
  d_->stopping = false;
  if (nettls::Enabled(d_->s)) {
    d_->serverTls = nettls::MakeContext(d_->s, true);
    d_->clientTls = nettls::MakeContext(d_->s, false);
    d_->tls = true;
  }
  if (d_->s.Listen) {
    try {
      auto addr = asio::ip::make_address(d_->s.ListenAddress);
      auto acc = std::make_unique<tcp::acceptor>(d_->io);
      tcp::endpoint ep(addr, d_->s.ListenPort);
      acc->open(ep.protocol());
      acc->set_option(tcp::acceptor::reuse_address(true));
      acc->bind(ep);
      acc->listen();
      d_->port = acc->local_endpoint().port();
      d_->acceptor = std::move(acc);
    } catch (const boost::system::system_error& e) {
      throw ENetError(kNetErrConnection, "Station " + d_->s.StationName + " can not listen on " +
                                             d_->s.ListenAddress + ":" + std::to_string(d_->s.ListenPort) +
                                             ": " + e.what());
    }
    d_->DoAccept();
  }
  d_->io.restart();
  d_->work.emplace(d_->io.get_executor());
  d_->running = true;
  d_->ioThread = std::thread([d = d_.get()] { d->io.run(); });
}

void TNetKernel::Stop() {
  if (!d_->running.exchange(false)) return;
  TBatonRelease release;
  TNetBytes data(40, 0);
  PutName32(data, 8, d_->s.StationName);
  d_->DeliverLocal(kNetEventStopped, d_->self, d_->s.StationName, data);
  d_->stopping = true;
  auto finished = std::make_shared<std::promise<void>>();
  asio::post(d_->io, [d = d_.get(), finished] {
    error_code ignored;
    if (d->acceptor) d->acceptor->close(ignored);
    std::vector<TConnectionPtr> conns;
    std::vector<std::shared_ptr<asio::steady_timer>> timers;
    {
      std::lock_guard lk(d->mu);
      conns.assign(d->all.begin(), d->all.end());
      timers.swap(d->reconnectTimers);
    }
    for (auto& t : timers) t->cancel();
    for (auto& c : conns) {
      if (c->state == TConnection::TState::Open) {
        TNetBytes f;
        auto start = BeginFrame(f, TFrameKind::Bye);
        FinishFrame(f, start);
        c->SendAndClose(std::move(f), "the station is stopping");
      } else {
        c->Close("the station is stopping");
      }
    }
    finished->set_value();
  });
  finished->get_future().wait();
  // Give the goodbyes a moment to leave; connections that do not drain are cut.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  for (;;) {
    {
      std::lock_guard lk(d_->mu);
      if (d_->all.empty()) break;
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  asio::post(d_->io, [d = d_.get()] {
    std::vector<TConnectionPtr> conns;
    {
      std::lock_guard lk(d->mu);
      conns.assign(d->all.begin(), d->all.end());
    }
    for (auto& c : conns) c->Close("the station is stopping");
    d->acceptor.reset();
  });
  d_->work.reset();
  d_->ioThread.join();
  d_->pool.Stop();
  std::lock_guard lk(d_->mu);
  d_->peers.clear();
  d_->all.clear();
  d_->dialing.clear();
  d_->dialWaiters.clear();
  for (auto it = d_->subs.begin(); it != d_->subs.end();)
    it = it->second.server == d_->self ? std::next(it) : d_->subs.erase(it);
  d_->registrations.clear();
  d_->users.clear();
}

bool TNetKernel::Running() const { return d_->running; }
const std::string& TNetKernel::StationName() const { return d_->s.StationName; }
std::uint16_t TNetKernel::Port() const { return d_->port; }

void TNetKernel::SetServerAddress(const std::string& station, const std::string& hostPort) {
  std::lock_guard lk(d_->mu);
  d_->servers[Upper(station)] = hostPort;
}

void TNetKernel::SetCallHandler(TCallHandler handler) {
  std::lock_guard lk(d_->mu);
  d_->handler = std::move(handler);
}

void TNetKernel::SetCallRunner(TCallRunner runner) {
  std::lock_guard lk(d_->mu);
  d_->runner = std::move(runner);
}

void TNetKernel::SetExtConnectCallback(TExtConnectCallback callback) {
  std::lock_guard lk(d_->mu);
  d_->ext = std::move(callback);
}

std::string TNetKernel::CurrentRPCFromServer() { return tCurrentCaller; }

namespace {

void CheckFunctionName(const std::string& function) {
  if (function.empty() || function.size() > kMaxNameLength)
    throw ENetError(kNetErrUnknownFunction, "Function name must have 1 to 31 characters: " + function);
}

TNetBytes CallFrame(std::uint8_t flags, int timeoutMs, const std::string& function, const TNetBytes& args) {
  TNetBytes f;
  auto start = BeginFrame(f, TFrameKind::Call);
  TWriter w(f);
  w.U32(0);  // the call id, set on the network thread
  w.U8(flags);
  w.I32(timeoutMs);
  w.ShortString(function);
  w.Bytes(args.data(), args.size());
  FinishFrame(f, start);
  return f;
}

void PatchCallId(TNetBytes& f, std::uint32_t id) {
  for (int i = 0; i < 4; ++i) f[kHeaderSize + 1 + i] = static_cast<std::uint8_t>(id >> (8 * i));
}

}  // namespace

TNetBytes TNetKernel::Call(const std::string& server, const std::string& function, const TNetBytes& args,
                           int timeoutMs) {
  CheckFunctionName(function);
  if (!d_->running) throw ENetError(kNetErrConnection, "Network kernel of " + d_->s.StationName + " is not running");
  std::string upper = Upper(server);
  if (upper == d_->self) {
    bool ok = false;
    TNetBytes payload = d_->RunHandler(d_->s.StationName, function, args, ok);
    if (ok) return payload;
    TReader r(payload);
    throw ENetRemoteError(d_->s.StationName, ReadErrorInfo(r));
  }
  if (args.size() + 64 > d_->s.MaxFrameSize)
    throw ENetError(kNetErrCallFailed, "Arguments of " + function + " exceed the frame size limit");
  auto call = std::make_shared<TPendingCall>();
  auto frame = std::make_shared<TNetBytes>(CallFrame(0, timeoutMs, function, args));
  auto placed = std::make_shared<std::pair<std::weak_ptr<TConnection>, std::uint32_t>>();
  Impl* d = d_.get();
  TConnectionPtr open;
  {
    // An open connection takes the call from this thread; otherwise the
    // network thread connects first.
    std::lock_guard lk(d->mu);
    auto it = d->peers.find(upper);
    if (it != d->peers.end()) {
      open = it->second;
      std::uint32_t id = open->nextCallId++;
      if (id == 0) id = open->nextCallId++;
      open->calls[id] = call;
      *placed = {open, id};
      PatchCallId(*frame, id);
    }
  }
  if (open)
    open->Send(frame);
  else
  asio::post(d->io, [d, upper, call, frame, placed] {
    d->GetConnection(upper, [d, call, frame, placed](TConnectionPtr conn, std::exception_ptr err) {
      if (err) return call->Finish({}, err);
      {
        std::lock_guard lk(d->mu);
        {
          std::lock_guard g(call->m);
          if (call->done) return;
        }
        std::uint32_t id = conn->nextCallId++;
        if (id == 0) id = conn->nextCallId++;
        conn->calls[id] = call;
        *placed = {conn, id};
        PatchCallId(*frame, id);
      }
      conn->Send(frame);
    });
  });
  // A task waiting for its answer lets the other tasks run. The time-out runs
  // on the process clock, so tests can move it.
  TBatonRelease release;
  Clock& clock = CurrentClock();
  std::int64_t deadline = timeoutMs < 0 ? -1 : clock.NowMs() + timeoutMs;
  std::unique_lock lk(call->m);
  if (!clock.WaitUntil(lk, call->cv, deadline, [&] { return call->done; })) {
    call->done = true;
    lk.unlock();
    asio::post(d->io, [d, placed] {
      std::lock_guard g(d->mu);
      if (auto c = placed->first.lock()) c->calls.erase(placed->second);
    });
    throw ENetError(kNetErrTimeout, "Remote call " + function + " to " + server + " timed out after " +
                                        std::to_string(timeoutMs) + " ms");
  }
  if (call->error) std::rethrow_exception(call->error);
  return std::move(call->result);
}

void TNetKernel::CallNoWait(const std::string& server, const std::string& function, const TNetBytes& args) {
  CheckFunctionName(function);
  if (!d_->running) return;
  std::string upper = Upper(server);
  if (upper == d_->self) {
    auto a = std::make_shared<TNetBytes>(args);
    Impl* d = d_.get();
    d->RunJob([d, function, a] {
      bool ok;
      d->RunHandler(d->s.StationName, function, *a, ok);
    });
    return;
  }
  auto frame = std::make_shared<TNetBytes>(CallFrame(kCallNoReply, 0, function, args));
  Impl* d = d_.get();
  asio::post(d->io, [d, upper, frame] {
    d->GetConnection(upper, [frame](TConnectionPtr conn, std::exception_ptr err) {
      if (!err) conn->Send(frame);
    });
  });
}

void TNetKernel::Connect(const std::string& server, int timeoutMs) {
  if (!d_->running) throw ENetError(kNetErrConnection, "Network kernel of " + d_->s.StationName + " is not running");
  std::string upper = Upper(server);
  if (upper == d_->self) return;
  auto result = std::make_shared<std::promise<void>>();
  auto future = result->get_future();
  Impl* d = d_.get();
  asio::post(d->io, [d, upper, result] {
    d->GetConnection(upper, [result](TConnectionPtr, std::exception_ptr err) {
      if (err)
        result->set_exception(err);
      else
        result->set_value();
    });
  });
  int limit = timeoutMs < 0 ? d_->s.HandshakeTimeout + 1000 : timeoutMs;
  TBatonRelease release;
  if (future.wait_for(std::chrono::milliseconds(limit)) != std::future_status::ready)
    throw ENetError(kNetErrTimeout, "Connecting to station " + server + " timed out");
  future.get();
}

bool TNetKernel::IsConnected(const std::string& station) const {
  std::string upper = Upper(station);
  std::lock_guard lk(d_->mu);
  return upper == d_->self ? d_->running.load() : d_->peers.count(upper) > 0;
}

void TNetKernel::Disconnect(const std::string& station) {
  std::string upper = Upper(station);
  {
    std::lock_guard lk(d_->mu);
    d_->noReconnect.insert(upper);
  }
  if (!d_->running) return;
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  Impl* d = d_.get();
  asio::post(d->io, [d, upper, done] {
    std::vector<TConnectionPtr> conns;
    {
      std::lock_guard lk(d->mu);
      for (auto& c : d->all)
        if (c->peerUpper == upper) conns.push_back(c);
    }
    for (auto& c : conns) c->Close("disconnected by " + d->s.StationName);
    done->set_value();
  });
  TBatonRelease release;
  future.wait();
}

std::string TNetKernel::PeerAddress(const std::string& station) const {
  std::lock_guard lk(d_->mu);
  auto it = d_->peers.find(Upper(station));
  return it == d_->peers.end() ? std::string() : it->second->peerAddress;
}

std::int32_t TNetKernel::Listen(std::int32_t eventNo, const std::string& server, TEventSink sink, bool tellServer) {
  std::string upper = Upper(server);
  if (upper != d_->self) Connect(server);
  std::int32_t handle;
  TConnectionPtr conn;
  {
    std::lock_guard lk(d_->mu);
    if (upper != d_->self) {
      auto it = d_->peers.find(upper);
      if (it == d_->peers.end())
        throw ENetError(kNetErrConnection, "Connection to station " + server + " was lost");
      conn = it->second;
    }
    handle = d_->nextHandle++;
    if (d_->nextHandle <= 0) d_->nextHandle = 1;
    d_->subs[handle] = Impl::TSub{eventNo, upper, std::move(sink)};
  }
  if (conn && tellServer) {
    auto frame = std::make_shared<TNetBytes>(EventFrame(TFrameKind::Listen, eventNo, nullptr));
    conn->Send(frame);
  }
  return handle;
}

bool TNetKernel::StopListen(std::int32_t handle) {
  TConnectionPtr conn;
  std::int32_t eventNo;
  {
    std::lock_guard lk(d_->mu);
    auto it = d_->subs.find(handle);
    if (it == d_->subs.end()) return false;
    eventNo = it->second.eventNo;
    std::string server = it->second.server;
    d_->subs.erase(it);
    if (server == d_->self) return true;
    for (auto& [h, sub] : d_->subs)
      if (sub.eventNo == eventNo && sub.server == server) return true;
    auto p = d_->peers.find(server);
    if (p != d_->peers.end()) conn = p->second;
  }
  if (conn) {
    auto frame = std::make_shared<TNetBytes>(EventFrame(TFrameKind::Unlisten, eventNo, nullptr));
    conn->Send(frame);
  }
  return true;
}

void TNetKernel::RegisterServerEvent(std::int32_t eventNo, const std::string& station) {
  std::lock_guard lk(d_->mu);
  d_->registrations[eventNo].insert(Upper(station));
}

void TNetKernel::SendEvent(std::int32_t eventNo, const TNetBytes& data, const std::vector<std::string>& stations) {
  std::set<std::string> only;
  for (auto& s : stations) only.insert(Upper(s));
  std::vector<TConnectionPtr> targets;
  {
    std::lock_guard lk(d_->mu);
    auto it = d_->registrations.find(eventNo);
    if (it == d_->registrations.end()) return;
    for (auto& st : it->second) {
      if (!only.empty() && !only.count(st)) continue;
      auto p = d_->peers.find(st);
      if (p != d_->peers.end()) targets.push_back(p->second);
    }
  }
  if (targets.empty()) return;
  auto frame = std::make_shared<TNetBytes>(EventFrame(TFrameKind::Event, eventNo, &data));
  asio::post(d_->io, [targets, frame] {
    for (auto& c : targets) c->Send(frame);
  });
}

void TNetKernel::FireEvent(const std::string& server, std::int32_t eventNo, const TNetBytes& data) {
  std::string upper = Upper(server);
  if (upper == d_->self) return d_->DeliverLocal(eventNo, d_->self, d_->s.StationName, data);
  if (!d_->running) return;
  auto frame = std::make_shared<TNetBytes>(EventFrame(TFrameKind::Fire, eventNo, &data));
  Impl* d = d_.get();
  asio::post(d->io, [d, upper, frame] {
    d->GetConnection(upper, [frame](TConnectionPtr conn, std::exception_ptr err) {
      if (!err) conn->Send(frame);
    });
  });
}

std::vector<std::string> TNetKernel::EventClientNames(std::int32_t eventNo) const {
  std::lock_guard lk(d_->mu);
  auto it = d_->registrations.find(eventNo);
  if (it == d_->registrations.end()) return {};
  return {it->second.begin(), it->second.end()};
}

void TNetKernel::SetStationUserId(const std::string& station, std::int32_t userId) {
  std::lock_guard lk(d_->mu);
  d_->users[Upper(station)] = userId;
}

std::int32_t TNetKernel::StationUserId(const std::string& station) const {
  std::lock_guard lk(d_->mu);
  auto it = d_->users.find(Upper(station));
  return it == d_->users.end() ? 0 : it->second;
}

void TNetKernel::SetSecurityCheck(std::function<bool(std::int32_t, std::int32_t)> check) {
  std::lock_guard lk(d_->mu);
  d_->securityCheck = std::move(check);
}

bool TNetKernel::CheckSecurity(std::int32_t right, const std::string& station) const {
  std::string upper = Upper(station);
  std::function<bool(std::int32_t, std::int32_t)> check;
  std::int32_t user = 0;
  {
    std::lock_guard lk(d_->mu);
    if (upper != d_->self && !d_->peers.count(upper)) return false;
    check = d_->securityCheck;
    auto it = d_->users.find(upper);
    if (it != d_->users.end()) user = it->second;
  }
  return !check || check(user, right);
}

}  // namespace vq
