#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <system_error>

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include "kernel/closeonexec.h"
#include "kernel/netkernel_p.h"
#include "kernel/nettls_p.h"
#include "kernel/taskkernel.h"

namespace vq::netimpl {

using namespace netframe;

namespace {

// How long a caller's blocking read for its reply waits at most before it
// looks at its deadline again; a whole number of seconds.
constexpr std::int64_t kBlockingReadSliceMs = 1000;
// What a read asks for at least, and what the buffer shrinks back to.
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::size_t kKeptBuffer = 256 * 1024;
// First byte of a TLS handshake record.
constexpr std::uint8_t kTlsHandshake = 0x16;

std::uint64_t NextConnectionSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

// An accepted station whose host vanished without closing its end would hold
// its name until the next write; keep-alive probes close such a connection
// within about a minute of silence.
void KeepAlive(tcp::socket& socket) {
  const int fd = socket.native_handle();
  int on = 1, idle = 30, interval = 10, count = 3;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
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

// A connection of another protocol, owned by whoever the callback gives it
// to. The kernel no longer touches its socket; the kernel's state stays alive
// as long as the socket, which is registered with the kernel's I/O context.
class TExtConnection final : public TNetExtConnection {
 public:
  TExtConnection(std::shared_ptr<TNetKernel::Impl> kernel, TConnectionPtr conn, bool tls, TNetBytes received)
      : kernel_(std::move(kernel)), conn_(std::move(conn)), tls_(tls), received_(std::move(received)) {}
  ~TExtConnection() override {
    error_code ignored;
    conn_->Socket().shutdown(tcp::socket::shutdown_both, ignored);
    conn_->Socket().close(ignored);
    conn_.reset();
  }

  std::size_t Read(void* data, std::size_t size, int timeoutMs) override {
    if (size == 0) return 0;
    if (taken_ < received_.size()) {
      std::size_t n = std::min(size, received_.size() - taken_);
      std::memcpy(data, received_.data() + taken_, n);
      taken_ += n;
      return n;
    }
    TBatonRelease release;
    if (!(tls_ && SSL_pending(conn_->stream_.native_handle()) > 0)) {
      pollfd p{conn_->Socket().native_handle(), POLLIN, 0};
      int rc;
      do rc = ::poll(&p, 1, timeoutMs);
      while (rc < 0 && errno == EINTR);
      if (rc == 0) throw ENetError(kNetErrTimeout, "No data from " + PeerAddress() + " in time");
      if (rc < 0) throw ENetError(kNetErrConnection, std::string("Waiting for data failed: ") + std::strerror(errno));
    }
    error_code ec;
    std::size_t n = tls_ ? conn_->stream_.read_some(asio::buffer(data, size), ec)
                         : conn_->Socket().read_some(asio::buffer(data, size), ec);
    if (ec == asio::error::eof || ec == ssl::error::stream_truncated) return 0;
    if (ec) throw ENetError(kNetErrConnection, "Reading from " + PeerAddress() + " failed: " + ec.message());
    return n;
  }

  void Write(const void* data, std::size_t size) override {
    TBatonRelease release;
    error_code ec;
    if (tls_)
      asio::write(conn_->stream_, asio::buffer(data, size), ec);
    else
      asio::write(conn_->Socket(), asio::buffer(data, size), ec);
    if (ec) throw ENetError(kNetErrConnection, "Writing to " + PeerAddress() + " failed: " + ec.message());
  }

  bool Tls() const override { return tls_; }
  std::string PeerAddress() const override { return conn_->peerAddress; }
  int Handle() const override { return conn_->Socket().native_handle(); }
  bool Buffered() const override {
    return taken_ < received_.size() || (tls_ && SSL_pending(conn_->stream_.native_handle()) > 0);
  }

 private:
  std::shared_ptr<TNetKernel::Impl> kernel_;
  TConnectionPtr conn_;
  bool tls_;
  TNetBytes received_;
  std::size_t taken_ = 0;
};

}  // namespace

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

bool IsKernelEvent(std::int32_t no) {
  return no == kNetEventStopped || no == kNetEventLost || no == kNetEventDropped || no == kNetEventConnected;
}

void PutName32(TNetBytes& b, std::size_t at, const std::string& name) {
  std::string n = name.substr(0, kMaxNameLength);
  b[at] = static_cast<std::uint8_t>(n.size());
  std::memcpy(b.data() + at + 1, n.data(), n.size());
}

TNetBytes EventFrame(TFrameKind kind, std::int32_t eventNo, const TNetBytes* data) {
  TNetBytes f;
  f.reserve(kHeaderSize + 1 + 4 + (data ? data->size() : 0));
  auto start = BeginFrame(f, kind);
  TWriter w(f);
  w.I32(eventNo);
  if (data) w.Bytes(data->data(), data->size());
  FinishFrame(f, start);
  return f;
}

std::int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::exception_ptr ConnectionError(const std::string& server, const std::string& reason, int code) {
  return std::make_exception_ptr(ENetError(code, "Connection to station " + server + " failed: " + reason));
}

TConnection::TConnection(TNetKernel::Impl* k, tcp::socket socket, bool outgoing)
    : k_(k),
      stream_(std::move(socket), k->ContextFor(!outgoing)),
      timer_(k->io),
      watchdog_(k->io),
      outgoing_(outgoing),
      serial(NextConnectionSerial()) {}

bool TConnection::PeerAlive() {
  if (state != TState::Open) return false;
  const int fd = Fd();
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) < 0) return false;
  if (p.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL)) return false;
  if (p.revents & POLLIN) {
    char c;
    // Zero bytes ready to read means the peer has closed its end.
    if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return false;
  }
  return true;
}

// -- reading -------------------------------------------------------------------

template <class Handler>
void TConnection::AsyncReadSome(asio::mutable_buffer b, Handler&& h) {
  if (secured_)
    stream_.async_read_some(b, std::forward<Handler>(h));
  else
    Socket().async_read_some(b, std::forward<Handler>(h));
}

bool TConnection::TakeFrame(std::uint32_t limit, TNetBytes& body) {
  std::size_t have = rlen_ - rpos_;
  if (have < kHeaderSize) return false;
  const std::uint8_t* p = rbuf_.data() + rpos_;
  std::uint32_t len = CheckedFrameLength(p, limit);
  if (have < kHeaderSize + len) {
    wanted_ = kHeaderSize + len;
    return false;
  }
  body.assign(p + kHeaderSize, p + kHeaderSize + len);
  rpos_ += kHeaderSize + len;
  wanted_ = 0;
  if (rpos_ == rlen_) rpos_ = rlen_ = 0;
  return true;
}

asio::mutable_buffer TConnection::ReadRoom() {
  std::size_t have = rlen_ - rpos_;
  if (rpos_ > 0 && rbuf_.size() - rlen_ < kReadChunk) {
    std::memmove(rbuf_.data(), rbuf_.data() + rpos_, have);
    rpos_ = 0;
    rlen_ = have;
  }
  // A long frame's buffer grows with what has arrived of it, never to the
  // declared length up front: a peer that only announces pins nothing.
  std::size_t missing = wanted_ > have ? wanted_ - have : 0;
  std::size_t room = std::max(kReadChunk, std::min(missing, have));
  if (rbuf_.size() - rlen_ < room) rbuf_.resize(rlen_ + room);
  return asio::buffer(rbuf_.data() + rlen_, rbuf_.size() - rlen_);
}

void TConnection::ReadMore(std::function<void()> then) {
  auto self = shared_from_this();
  AsyncReadSome(ReadRoom(), [this, self, then = std::move(then)](error_code ec, std::size_t n) {
    if (state == TState::Closed) return;
    if (ec) return Close(state == TState::Open ? "connection closed by peer" : "connection closed before hello");
    if (state == TState::Open && readStartedMs_ == 0) readStartedMs_ = SteadyNowMs();
    if (n > 0 && !heardFrom.exchange(true) && state == TState::Handshake)
      ArmTimer(k_->s.HandshakeTimeout, "hello timed out");
    rlen_ += n;
    then();
  });
}

// Reads one frame body of at most limit bytes (the hello's frames).
void TConnection::ReadFrame(std::uint32_t limit, std::function<void(TNetBytes)> onFrame) {
  TNetBytes body;
  try {
    if (TakeFrame(limit, body)) return onFrame(std::move(body));
  } catch (const ENetProtocolError& e) {
    return Close(e.Message());
  }
  auto self = shared_from_this();
  ReadMore([this, self, limit, onFrame = std::move(onFrame)]() mutable { ReadFrame(limit, std::move(onFrame)); });
}

// Handles every whole frame in the buffer, then reads on. A started frame must
// complete within the frame time-out (see Watch).
void TConnection::ReadLoop() {
  if (!TakeReadsForNetwork()) return;
  bool took = false;
  for (;;) {
    TNetBytes body;
    try {
      if (!TakeFrame(k_->s.MaxFrameSize, body)) break;
      took = true;
      k_->HandleFrame(shared_from_this(), std::move(body));
    } catch (const std::exception& e) {
      return Close(std::string("protocol error: ") + e.what());
    }
    if (state != TState::Open) return;
  }
  if (rpos_ == rlen_) {
    readStartedMs_ = 0;
    if (rbuf_.size() > kKeptBuffer) TNetBytes(kReadChunk).swap(rbuf_);
  } else if (took || readStartedMs_ == 0) {
    // A frame begun (here, or by a caller that read for its reply) must
    // complete within the frame time-out.
    readStartedMs_ = SteadyNowMs();
  }
  if (!CallerMayRead()) {
    // ReadMore's handler holds the connection until this runs: capturing
    // only `this` keeps the callback within std::function's own storage.
    return ReadMore([this] { ReadLoop(); });
  }
  std::lock_guard lk(roleMu_);
  reader_ = TReadRole::None;
  WaitReadableLocked();
}

bool TConnection::TakeReadsForNetwork() {
  if (!CallerMayRead()) return true;
  std::lock_guard lk(roleMu_);
  // A caller reading for its reply asks for readability again when it is done.
  if (reader_ == TReadRole::Caller) {
    if (std::exchange(netWaiting_, false)) SetInterest(EPOLLIN | EPOLLRDHUP, false);
    return false;
  }
  reader_ = TReadRole::Network;
  return true;
}

// The network thread waits for the socket to become readable, then reads
// what is there itself (not inside the event loop's read), so that a caller
// can hold the reads. Whoever leaves the reads asks for readability again,
// the network thread or a caller; none once the socket is closed.
void TConnection::WaitReadableLocked() {
  if (netWaiting_ || readsClosed_) return;
  netWaiting_ = true;
  SetInterest(EPOLLIN | EPOLLRDHUP, true);
}

void TConnection::SetInterest(std::uint32_t events, bool on) {
  std::lock_guard lk(watchMu_);
  const std::uint32_t next = on ? interest_ | events : interest_ & ~events;
  if (next == interest_ || pollFd_ < 0) return;
  interest_ = next;
  epoll_event ev{};
  ev.events = next;
  ev.data.fd = fd_;
  ::epoll_ctl(pollFd_, EPOLL_CTL_MOD, fd_, &ev);
}

void TConnection::Detach() {
  if (!outgoing_ || k_->tls || secured_) return;
  {
    // A write the reactor still holds keeps the connection there.
    std::lock_guard lk(writeMutex_);
    if (writing_) return;
  }
  const int set = ::epoll_create1(EPOLL_CLOEXEC);
  if (set < 0) return;
  auto watched = std::make_unique<asio::posix::stream_descriptor>(k_->io);
  error_code ec;
  watched->assign(set, ec);
  if (ec) {
    ::close(set);
    return;
  }
  const int fd = Socket().native_handle();
  epoll_event ev{};
  ev.data.fd = fd;
  if (::epoll_ctl(set, EPOLL_CTL_ADD, fd, &ev) != 0) return;
  // Every read and write but a waiting caller's says MSG_DONTWAIT; the
  // caller's read blocks, a slice at most, so that it waits and reads in one.
  const timeval slice{kBlockingReadSliceMs / 1000, 0};
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice) != 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return;
  {
    // Send takes the descriptor under the write lock.
    std::lock_guard lk(writeMutex_);
    // Nothing is pending on the socket here (the hello's reads are done).
    Socket().release(ec);
    if (ec) return;
    fd_ = fd;
    detached_ = true;
  }
  pollSet_ = std::move(watched);
  {
    std::lock_guard lk(watchMu_);
    pollFd_ = set;
  }
  WatchPollSet();
}

void TConnection::WatchPollSet() {
  auto self = shared_from_this();
  pollSet_->async_wait(asio::posix::descriptor_base::wait_read, [this, self](error_code ec) {
    if (ec || state == TState::Closed) return;
    OnPollSet();
    if (state != TState::Closed) WatchPollSet();
  });
}

void TConnection::OnPollSet() {
  epoll_event ev{};
  int n;
  do n = ::epoll_wait(pollFd_, &ev, 1, 0);
  while (n < 0 && errno == EINTR);
  if (n != 1) return;
  if (ev.events & EPOLLOUT) WriteDetached();
  if (state != TState::Closed && (ev.events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) OnReadable(ev.events);
}

void TConnection::OnReadable(std::uint32_t events) {
  if (!TakeReadsForNetwork()) {
    // The reading caller meets the end or the failure itself and hands it
    // back; until then the poll set, which reports them whatever it asks
    // for, stays quiet.
    if (events & (EPOLLHUP | EPOLLERR)) SetInterest(EPOLLOUT, false);
    return;
  }
  const asio::mutable_buffer room = ReadRoom();
  ssize_t n;
  do n = ::recv(fd_, room.data(), room.size(), MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return Close("connection closed by peer");
  if (n > 0) {
    if (readStartedMs_ == 0) readStartedMs_ = SteadyNowMs();
    rlen_ += static_cast<std::size_t>(n);
  }
  ReadLoop();
}

// -- a caller reading for its reply ------------------------------------------------

TConnection::~TConnection() {
  if (callerFd_ >= 0) ::close(callerFd_);
  if (detached_ && !fdClosed_) ::close(fd_);
}

bool TConnection::TakeReplies() {
  for (;;) {
    const std::size_t have = rlen_ - rpos_;
    if (have <= kHeaderSize) return true;
    if (rbuf_[rpos_ + kHeaderSize] != static_cast<std::uint8_t>(TFrameKind::Reply)) return false;
    TNetBytes body;
    try {
      if (!TakeFrame(k_->s.MaxFrameSize, body)) return true;
      k_->HandleFrame(shared_from_this(), std::move(body));
    } catch (const std::exception&) {
      // The network thread meets the same bytes and closes for them.
      return false;
    }
  }
}

bool TConnection::TakeReadsForCaller() {
  if (!CallerMayRead()) return false;
  std::lock_guard lk(roleMu_);
  if (readsClosed_ || reader_ != TReadRole::None) return false;
  if (callerFd_ < 0) callerFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (callerFd_ < 0) return false;
  reader_ = TReadRole::Caller;
  // The reply wakes this caller alone: the network thread stops watching.
  if (std::exchange(netWaiting_, false)) SetInterest(EPOLLIN | EPOLLRDHUP, false);
  return true;
}

void TConnection::ReadForReply(TPendingCall& call, std::int64_t deadlineMs) {
  auto done = [&] {
    std::lock_guard g(call.m);
    return call.done;
  };
  bool forNetwork = false;
  for (;;) {
    if (!TakeReplies()) {
      forNetwork = true;
      break;
    }
    if (done()) break;
    // A frame that came in part: the network thread times it (a peer that
    // stalls mid-frame is cut off), and takes it over.
    if (rpos_ < rlen_) {
      forNetwork = true;
      break;
    }
    const std::int64_t left = deadlineMs - SteadyNowMs();
    if (left <= 0) break;
    if (left < kBlockingReadSliceMs) {
      // The last piece of the time allowed: a wait that ends on time.
      pollfd p{callerFd_, POLLIN | POLLRDHUP, 0};
      const int rc = ::poll(&p, 1, static_cast<int>(left));
      if (rc < 0 && errno == EINTR) continue;
      if (rc < 0) break;
      if (rc == 0) continue;
    }
    // A detached socket blocks (its other users ask not to): the reply is
    // waited for and taken in one call, a slice of time at most.
    const asio::mutable_buffer room = ReadRoom();
    const ssize_t n = ::recv(callerFd_, room.data(), room.size(), left < kBlockingReadSliceMs ? MSG_DONTWAIT : 0);
    if (n > 0) {
      rlen_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    // The end of the stream or a failure: the network thread meets it and closes.
    forNetwork = true;
    break;
  }
  GiveReadsBack(forNetwork);
}

void TConnection::GiveReadsBack(bool forNetwork) {
  std::lock_guard lk(roleMu_);
  reader_ = TReadRole::None;
  if (readsClosed_) return;
  if (forNetwork || rpos_ < rlen_) {
    // Bytes left over are the network thread's to take now.
    auto self = shared_from_this();
    asio::post(k_->io, [this, self] {
      if (state == TState::Open) ReadLoop();
    });
    return;
  }
  // The network thread watches again from here, without a wake-up of its
  // own; the socket is open (Close sets readsClosed_ under roleMu_ before
  // it closes).
  WaitReadableLocked();
}

// -- timers ----------------------------------------------------------------------

void TConnection::ArmTimer(int ms, const char* reason) {
  std::uint64_t seq = ++timerSeq_;
  timer_.expires_after(std::chrono::milliseconds(ms));
  auto self = shared_from_this();
  timer_.async_wait([this, self, seq, reason](error_code ec) {
    if (ec || seq != timerSeq_) return;
    Close(reason);
  });
}

void TConnection::Watch() {
  int tick = std::clamp(k_->s.FrameTimeout / 4, 1, 1000);
  watchdog_.expires_after(std::chrono::milliseconds(tick));
  auto self = shared_from_this();
  watchdog_.async_wait([this, self](error_code ec) {
    if (ec || state != TState::Open) return;
    std::int64_t now = SteadyNowMs();
    if (readStartedMs_ && now - readStartedMs_ > k_->s.FrameTimeout) return Close("stalled frame");
    if (writeStartedMs_ && now - writeStartedMs_ > k_->s.FrameTimeout) return Close("write stalled");
    Watch();
  });
}

void TConnection::DisarmTimer() {
  ++timerSeq_;
  timer_.cancel();
}

// -- writing -----------------------------------------------------------------------

// A plain connection with nothing queued writes at once from the calling
// thread, which saves a hand-over to the network thread per call; the rest
// queues for the network thread.
void TConnection::Send(std::shared_ptr<TNetBytes> frame, bool event) {
  std::unique_lock lk(writeMutex_);
  if (writeClosed_) return;
  std::size_t offset = 0;
  if (!k_->tls && !writing_ && out_.empty()) {
    ssize_t n = ::send(Fd(), frame->data(), frame->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n == static_cast<ssize_t>(frame->size())) return;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      lk.unlock();
      return PostClose("write failed");
    }
    if (n > 0) offset = static_cast<std::size_t>(n);
  }
  if (offset) frame = std::make_shared<TNetBytes>(frame->begin() + static_cast<std::ptrdiff_t>(offset), frame->end());
  queued_ += frame->size();
  if (event) queuedEvents_ += frame->size();
  const bool withinBudget = CountUnread(frame->size());
  out_.push_back({std::move(frame), event});
  // A peer that reads nothing while we queue without bound is as good as gone.
  if (queued_ > 4ull * k_->s.MaxFrameSize + (1u << 20)) {
    lk.unlock();
    return PostClose("peer does not read");
  }
  if (queuedEvents_ > k_->s.MaxUnreadEvents) {
    if (std::exchange(overBudget_, true)) return;
    lk.unlock();
    k_->Log("Station " + k_->s.StationName + " closed the connection of station " + peerName + " from " + peerAddress +
            ": it leaves more than " + std::to_string(k_->s.MaxUnreadEvents) +
            " bytes unread in events (it catches up by polling when it reconnects)");
    return PostClose("it does not read its events");
  }
  if (!withinBudget) {
    if (std::exchange(overBudget_, true)) return;
    lk.unlock();
    k_->Log("Station " + k_->s.StationName + " closed the connection of station " + peerName + " from " + peerAddress +
            ": its user's stations leave more than " + std::to_string(k_->s.MaxUnreadPerUser) + " bytes unread");
    return PostClose("its user's stations do not read");
  }
  if (!writing_) {
    writing_ = true;
    auto self = shared_from_this();
    asio::post(k_->io, [this, self] { WriteNext(); });
  }
}

std::string TConnection::BudgetKeyLocked() const { return budgetKey_.empty() ? "station " + peerUpper : budgetKey_; }

bool TConnection::CountUnread(std::size_t bytes) {
  std::lock_guard lk(k_->unreadMu);
  unreadCounted_ += bytes;
  return (k_->unread[BudgetKeyLocked()] += bytes) <= k_->s.MaxUnreadPerUser;
}

void TConnection::UncountUnread(std::size_t bytes) {
  std::lock_guard lk(k_->unreadMu);
  bytes = std::min(bytes, unreadCounted_);
  if (bytes == 0) return;
  unreadCounted_ -= bytes;
  auto it = k_->unread.find(BudgetKeyLocked());
  if (it == k_->unread.end()) return;
  it->second -= std::min(bytes, it->second);
  if (it->second == 0) k_->unread.erase(it);
}

void TConnection::SetBudgetKey(const std::string& key) {
  std::lock_guard lk(k_->unreadMu);
  const std::size_t counted = unreadCounted_;
  if (counted > 0) {
    auto it = k_->unread.find(BudgetKeyLocked());
    if (it != k_->unread.end() && (it->second -= std::min(counted, it->second)) == 0) k_->unread.erase(it);
  }
  budgetKey_ = key;
  if (counted > 0) k_->unread[BudgetKeyLocked()] += counted;
}

void TConnection::PostClose(const char* reason) {
  auto self = shared_from_this();
  asio::post(k_->io, [this, self, reason] { Close(reason); });
}

bool TConnection::DoneWithQueueHead(const TNetBytes& front, bool event) {
  std::lock_guard lk(writeMutex_);
  if (writeClosed_) return false;  // the queue went with the close
  queued_ -= front.size();
  if (event) queuedEvents_ -= std::min(front.size(), queuedEvents_);
  UncountUnread(front.size());
  if (!out_.empty()) out_.pop_front();
  return true;
}

void TConnection::WriteNext() {
  if (detached_) return WriteDetached();
  std::shared_ptr<TNetBytes> front;
  bool event = false;
  {
    std::lock_guard lk(writeMutex_);
    if (writeClosed_) return;
    if (out_.empty()) {
      writing_ = false;
    } else {
      front = out_.front().Frame;
      event = out_.front().Event;
    }
  }
  if (!front) {
    if (closeAfterWrite_) Close(closeReason_);
    return;
  }
  auto self = shared_from_this();
  writeStartedMs_ = SteadyNowMs();
  auto done = [this, self, front, event](error_code ec, std::size_t) {
    writeStartedMs_ = 0;
    if (ec) return Close("write failed");
    if (DoneWithQueueHead(*front, event)) WriteNext();
  };
  if (secured_)
    asio::async_write(stream_, asio::buffer(*front), done);
  else
    asio::async_write(Socket(), asio::buffer(*front), done);
}

// The queue of a detached connection, written from the network thread as
// far as the socket takes it; the poll set wakes it when there is room again.
void TConnection::WriteDetached() {
  for (;;) {
    std::shared_ptr<TNetBytes> front;
    bool event = false;
    {
      std::lock_guard lk(writeMutex_);
      if (writeClosed_) return;
      if (out_.empty()) {
        writing_ = false;
        SetInterest(EPOLLOUT, false);
        break;
      }
      front = out_.front().Frame;
      event = out_.front().Event;
    }
    if (writeStartedMs_ == 0) writeStartedMs_ = SteadyNowMs();
    const ssize_t n = ::send(fd_, front->data() + frontSent_, front->size() - frontSent_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return SetInterest(EPOLLOUT, true);
    if (n < 0) return Close("write failed");
    frontSent_ += static_cast<std::size_t>(n);
    if (frontSent_ < front->size()) continue;
    frontSent_ = 0;
    writeStartedMs_ = 0;
    if (!DoneWithQueueHead(*front, event)) return;
  }
  if (closeAfterWrite_) Close(closeReason_);
}

void TConnection::SendAndClose(TNetBytes frame, std::string reason) {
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

// -- life --------------------------------------------------------------------------

void TConnection::Close(const std::string& reason) {
  if (state == TState::Closed) return;
  state = TState::Closed;
  std::size_t dropped = 0;
  {
    // No thread may write to the descriptor once it is closed (its number may be reused).
    std::lock_guard lk(writeMutex_);
    writeClosed_ = true;
    UncountUnread(queued_);
    // What it never read goes now, not when the last handler lets the connection go.
    dropped = queued_;
    out_.clear();
    queued_ = queuedEvents_ = 0;
  }
  // A large backlog freed goes back to the system rather than staying with the allocator.
  if (dropped >= (1u << 20)) ::malloc_trim(0);
  closeReason_ = reason;
  DisarmTimer();
  watchdog_.cancel();
  if (!handedOver) {
    // A caller reading for its reply wakes from the shutdown; its own
    // descriptor keeps the socket until the connection goes.
    std::lock_guard lk(roleMu_);
    readsClosed_ = true;
    error_code ignored;
    if (detached_) {
      {
        std::lock_guard w(watchMu_);
        pollFd_ = -1;
      }
      pollSet_->close(ignored);
      ::shutdown(fd_, SHUT_RDWR);
      ::close(fd_);
      fdClosed_ = true;
    } else {
      Socket().shutdown(tcp::socket::shutdown_both, ignored);
      Socket().close(ignored);
    }
  }
  k_->OnClosed(shared_from_this());
}

// -- accepting side ------------------------------------------------------------------

void TConnection::StartInbound() {
  error_code ec;
  auto ep = Socket().remote_endpoint(ec);
  if (!ec) peerAddress = ep.address().to_string();
  Socket().set_option(tcp::no_delay(true), ec);
  // A peer that sends nothing at all gets a shorter time; its first bytes
  // give it the whole handshake time.
  ArmTimer(std::min(k_->s.SilentHelloTimeout, k_->s.HandshakeTimeout), "nothing sent");
  if (!k_->tls) return DetectProtocol();
  // A TLS client speaks first with a handshake record; one byte tells, and it
  // stays in the socket for the handshake.
  auto self = shared_from_this();
  Socket().async_wait(tcp::socket::wait_read, [this, self](error_code ec2) {
    if (state == TState::Closed) return;
    if (ec2) return Close("connection closed before hello");
    std::uint8_t first = 0;
    std::size_t n = Socket().receive(asio::buffer(&first, 1), tcp::socket::message_peek, ec2);
    if (ec2 || n == 0) return Close("connection closed before hello");
    if (!heardFrom.exchange(true)) ArmTimer(k_->s.HandshakeTimeout, "hello timed out");
    if (first == kTlsHandshake) return StartServerTls();
    DetectProtocol();
  });
}

// Reads until the first bytes show whether the peer speaks the kernel's
// protocol; the bytes read stay in the buffer for the hello or the hand-over.
void TConnection::DetectProtocol() {
  std::size_t have = rlen_ - rpos_;
  if (have > 0 && std::memcmp(rbuf_.data() + rpos_, kPreface, std::min(have, kPrefaceSize)) != 0) return HandOver();
  if (have < kPrefaceSize) {
    return ReadMore([this] { DetectProtocol(); });
  }
  if (k_->tls && !secured_) return Close("plain connection refused: TLS is required");
  rpos_ += kPrefaceSize;
  if (rpos_ == rlen_) rpos_ = rlen_ = 0;
  ReadHello();
}

void TConnection::HandOver() {
  TNetBytes received(rbuf_.begin() + static_cast<std::ptrdiff_t>(rpos_),
                     rbuf_.begin() + static_cast<std::ptrdiff_t>(rlen_));
  auto self = shared_from_this();
  auto ext = std::make_unique<TExtConnection>(k_->weakSelf.lock(), self, secured_, std::move(received));
  handedOver = true;
  Close("handed to the external-connection callback");
  if (!k_->HandOver(std::move(ext)))
    k_->Log("Station " + k_->s.StationName + " dropped a connection from " + peerAddress +
            ": not the kernel's protocol");
}

void TConnection::StartServerTls() {
  auto self = shared_from_this();
  stream_.async_handshake(ssl::stream_base::server, [this, self](error_code ec) {
    if (state == TState::Closed) return;
    if (ec) {
      std::string reason = "TLS handshake failed: " + nettls::HandshakeFailure(stream_.native_handle(), ec);
      k_->Log("Station " + k_->s.StationName + " refused a connection from " + peerAddress + ": " + reason);
      return Close(reason);
    }
    secured_ = true;
    DetectProtocol();
  });
}

void TConnection::ReadHello() {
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
    // A connection under this station's own name would make its calls look local.
    if (Upper(name) == k_->self) {
      k_->Log("Station " + k_->s.StationName + " refused a hello under its own name from " + peerAddress);
      return Refuse("station name in use");
    }
    if (k_->tls && !nettls::CertificateNames(stream_.native_handle(), name)) {
      k_->Log("Station " + k_->s.StationName + " refused station " + name + " from " + peerAddress +
              (nettls::HasPeerCertificate(stream_.native_handle()) ? ": its certificate names another station"
                                                                   : ": it presented no certificate"));
      return Refuse("the certificate does not name station " + name);
    }
    credential_ = k_->s.PeerCredential ? k_->s.PeerCredential(name) : k_->s.Credential;
    if (credential_.empty()) {
      k_->Log("Station " + k_->s.StationName + " refused unknown station " + name + " from " + peerAddress);
      return Refuse("unknown station");
    }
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

void TConnection::ReadAuth() {
  auto self = shared_from_this();
  ReadFrame(kMaxHelloFrame, [this, self](TNetBytes body) {
    try {
      TReader r(body);
      if (r.U8() != static_cast<std::uint8_t>(TFrameKind::Auth)) throw ENetProtocolError("auth expected");
      const std::uint8_t* proof = r.Take(kProofSize);
      r.ExpectEnd();
      auto expected = MakeProof(credential_, 'C', clientNonce_, serverNonce_, peerName, k_->s.StationName);
      if (!SameProof(expected, proof)) {
        k_->Log("Station " + k_->s.StationName + " refused station " + peerName + " from " + peerAddress +
                ": wrong credential");
        // Repeated guesses from one address wait longer for their answer.
        int delay = k_->AuthFailed(peerAddress);
        if (delay <= 0) return Refuse("wrong credential");
        auto t = std::make_shared<asio::steady_timer>(k_->io, std::chrono::milliseconds(delay));
        t->async_wait([this, self, t](error_code) {
          if (state != TState::Closed) Refuse("wrong credential");
        });
        return;
      }
    } catch (const ENetProtocolError& e) {
      return Close(e.Message());
    }
    k_->AuthSucceeded(peerAddress);
    if (k_->NameHeldByLiveStation(shared_from_this())) {
      k_->Log("Station " + k_->s.StationName + " refused station " + peerName + " from " + peerAddress +
              ": a live connection holds that name");
      return Refuse("station name in use");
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

void TConnection::Refuse(const std::string& reason) {
  TNetBytes f;
  auto start = BeginFrame(f, TFrameKind::Refused);
  TWriter(f).ShortString(reason);
  FinishFrame(f, start);
  SendAndClose(std::move(f), "refused: " + reason);
}

// -- dialling side -------------------------------------------------------------------

void TConnection::StartOutbound(const std::string& upper, const std::string& host, const std::string& portText) {
  peerUpper = upper;
  peerName = upper;
  ArmTimer(k_->s.HandshakeTimeout, "connect timed out");
  auto self = shared_from_this();
  auto resolver = std::make_shared<tcp::resolver>(k_->io);
  resolver->async_resolve(host, portText, [this, self, resolver](error_code ec, tcp::resolver::results_type res) {
    if (state == TState::Closed) return;
    if (ec) return Close("can not resolve address");
    ConnectNext(res, res.begin(), [this, self](error_code ec2, const tcp::endpoint& ep) {
      if (state == TState::Closed) return;
      if (ec2) return Close("connection refused");
      peerAddress = ep.address().to_string();
      error_code ignored;
      Socket().set_option(tcp::no_delay(true), ignored);
      if (!k_->tls) return SendHello();
      stream_.async_handshake(ssl::stream_base::client, [this, self](error_code ec3) {
        if (state == TState::Closed) return;
        if (ec3) {
          std::string reason = "TLS handshake failed: " + nettls::HandshakeFailure(stream_.native_handle(), ec3);
          k_->Log("Station " + k_->s.StationName + " could not connect to station " + peerName + " at " + peerAddress +
                  ": " + reason);
          return Close(reason);
        }
        secured_ = true;
        // The certificate must name the station dialled, not just any station of the installation.
        if (!nettls::CertificateNames(stream_.native_handle(), peerName)) {
          k_->Log("Station " + k_->s.StationName + " refused station " + peerName + " at " + peerAddress +
                  ": its certificate names another station");
          closeCode = kNetErrRefused;
          return Close("the certificate of station " + peerName + " names another station");
        }
        SendHello();
      });
    });
  });
}

void TConnection::ConnectNext(tcp::resolver::results_type res, tcp::resolver::results_type::const_iterator next,
                              std::function<void(error_code, const tcp::endpoint&)> done) {
  error_code ec = asio::error::not_found;
  for (; next != res.end(); ++next) {
    error_code closed;
    Socket().close(closed);
    const tcp::endpoint ep = next->endpoint();
    int fd = -1;
    try {
      fd = OpenCloseOnExecSocket(ep.protocol().family(), SOCK_STREAM, IPPROTO_TCP);
    } catch (const std::system_error& e) {
      ec = error_code(e.code().value(), asio::error::get_system_category());
      continue;
    }
    Socket().assign(ep.protocol(), fd, ec);
    if (ec) {
      ::close(fd);
      continue;
    }
    Socket().async_connect(ep, [this, self = shared_from_this(), res, next, ep, done](error_code connected) {
      if (connected && state != TState::Closed && std::next(next) != res.end())
        return ConnectNext(res, std::next(next), done);
      done(connected, ep);
    });
    return;
  }
  done(ec, tcp::endpoint());
}

void TConnection::SendHello() {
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

void TConnection::ReadWelcome() {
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

void TConnection::Refused(const std::string& reason) {
  closeCode = kNetErrRefused;
  Close("refused: " + reason);
}

void TConnection::Opened() {
  DisarmTimer();
  KeepAlive(Socket());
  Detach();
  state = TState::Open;
  Watch();
  k_->OnAuthenticated(shared_from_this());
  if (state == TState::Open) ReadLoop();
}

}  // namespace vq::netimpl
