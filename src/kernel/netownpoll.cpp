// A plain outgoing connection watched through a poll set of its own rather
// than by the event loop. The event loop wakes for every arrival on a socket
// it holds, whether or not anyone waits to read it; this poll set is armed
// for reading only while the network thread reads the socket. A caller
// waiting for its reply can then read the socket itself, and the reply wakes
// that caller alone instead of the network thread and then the caller.
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "kernel/netkernel_p.h"

namespace vq::netimpl {

using namespace netframe;

namespace {

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void TConnection::UseOwnPollSet() {
  const int poll = ::epoll_create1(EPOLL_CLOEXEC);
  if (poll < 0) return;  // it stays with the event loop
  {
    std::lock_guard lk(writeMutex_);
    error_code ec;
    const auto protocol = Socket().local_endpoint(ec).protocol();
    if (ec) {
      ::close(poll);
      return;
    }
    const int fd = Socket().release(ec);
    if (ec) {
      ::close(poll);
      return;
    }
    epoll_event ev{};
    ev.events = EPOLLONESHOT;
    ev.data.fd = fd;
    if (::epoll_ctl(poll, EPOLL_CTL_ADD, fd, &ev) < 0) {
      ::close(poll);
      Socket().assign(protocol, fd, ec);
      if (ec) ::close(fd);
      return;
    }
    fd_ = fd;
    pollFd_ = poll;
    pollWatch_.emplace(k_->io, poll);
    ownPollSet_ = true;
  }
  armed_ = EPOLLONESHOT;
  WaitPollSet();
}

void TConnection::WaitPollSet() {
  if (pollWaitPending_ || state == TState::Closed) return;
  pollWaitPending_ = true;
  auto self = shared_from_this();
  pollWatch_->async_wait(asio::posix::descriptor_base::wait_read, [this, self](error_code ec) {
    pollWaitPending_ = false;
    if (ec || state != TState::Open) return;
    // Waiting again before taking the events: what arrives after the last
    // look finds a wait to wake.
    WaitPollSet();
    epoll_event ev{};
    while (state == TState::Open && ::epoll_wait(pollFd_, &ev, 1, 0) == 1) {
      bool write;
      {
        std::lock_guard lk(readRoleMu_);
        armed_ = 0;  // a one-shot set fires once
        write = wantWrite_ && (ev.events & (EPOLLOUT | EPOLLERR | EPOLLHUP));
        if (write) wantWrite_ = false;
      }
      if (write) WriteRaw();
      if (state == TState::Open && (ev.events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP))) ReadRaw();
      if (state != TState::Open) return;
      std::lock_guard lk(readRoleMu_);
      ArmLocked();
    }
  });
}

void TConnection::ArmLocked() {
  if (pollClosed_) return;
  std::uint32_t want = EPOLLONESHOT;
  if (!callerReads_ && !netReads_) want |= EPOLLIN | EPOLLRDHUP;
  if (wantWrite_) want |= EPOLLOUT;
  // A fired set reports nothing, not even a hang-up: as quiet as one armed for nothing.
  if (want == armed_ || (want == EPOLLONESHOT && armed_ == 0)) return;
  epoll_event ev{};
  ev.events = want;
  ev.data.fd = fd_;
  if (::epoll_ctl(pollFd_, EPOLL_CTL_MOD, fd_, &ev) == 0) armed_ = want;
}

void TConnection::ReadRaw() {
  {
    std::lock_guard lk(readRoleMu_);
    if (callerReads_ || pollClosed_) return;
    netReads_ = true;
  }
  auto [at, room] = ReadRoom();
  ssize_t n;
  do n = ::recv(fd_, at, room, MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return Close("connection closed by peer");
  if (n > 0) rlen_ += static_cast<std::size_t>(n);
  if (rpos_ < rlen_ && readStartedMs_ == 0) readStartedMs_ = SteadyMs();
  ReadLoop();
}

bool TConnection::TakeReplies() {
  for (;;) {
    const std::size_t have = rlen_ - rpos_;
    if (have < kHeaderSize) return true;
    std::uint32_t len;
    try {
      len = CheckedFrameLength(rbuf_.data() + rpos_, k_->s.MaxFrameSize);
    } catch (const ENetProtocolError&) {
      return false;  // the network thread meets it too, and closes
    }
    if (len == 0) return false;
    if (have < kHeaderSize + 1) return true;
    if (rbuf_[rpos_ + kHeaderSize] != static_cast<std::uint8_t>(TFrameKind::Reply)) return false;
    TNetBytes body;
    if (!TakeFrame(k_->s.MaxFrameSize, body)) return true;
    try {
      k_->HandleFrame(shared_from_this(), std::move(body));
    } catch (const std::exception&) {
      PostClose("protocol error: bad reply");
      return false;
    }
  }
}

void TConnection::ReadOwnReply(TPendingCall& call, int sliceMs) {
  if (!ownPollSet_ || sliceMs == 0) return;
  {
    std::lock_guard lk(readRoleMu_);
    if (callerReads_ || netReads_ || pollClosed_) return;
    callerReads_ = true;
    ArmLocked();
  }
  const std::int64_t until = SteadyMs() + sliceMs;
  bool resume = false;
  for (;;) {
    if (!TakeReplies()) {
      resume = true;
      break;
    }
    {
      std::lock_guard g(call.m);
      if (call.done) break;
    }
    const std::int64_t left = until - SteadyMs();
    if (left <= 0) break;
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    const int rc = ::poll(&p, 1, static_cast<int>(left));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) break;  // the slice is over: the network thread reads on
    auto [at, room] = ReadRoom();
    const ssize_t n = ::recv(fd_, at, room, MSG_DONTWAIT);
    if (n > 0) {
      rlen_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    // The end of the stream or a failure: the network thread meets it and closes.
    resume = true;
    break;
  }
  GiveBackReads(resume);
}

void TConnection::GiveBackReads(bool resume) {
  std::unique_lock lk(readRoleMu_);
  callerReads_ = false;
  if (pollClosed_) {
    // The close left the descriptor to this reader, which polled it.
    if (!fdClosed_) ::close(fd_);
    fdClosed_ = true;
    return;
  }
  // Bytes left in the buffer show no readiness on the socket: the network
  // thread is told to take them, and no caller reads meanwhile.
  if (!resume && rpos_ == rlen_) return ArmLocked();
  netReads_ = true;
  lk.unlock();
  auto self = shared_from_this();
  asio::post(k_->io, [this, self] {
    if (state == TState::Open) ReadRaw();
  });
}

void TConnection::WriteRaw() {
  for (;;) {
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
      writeStartedMs_ = 0;
      if (closeAfterWrite_) Close(closeReason_);
      return;
    }
    if (writeOffset_ == 0) writeStartedMs_ = SteadyMs();
    while (writeOffset_ < front->size()) {
      const ssize_t n =
          ::send(fd_, front->data() + writeOffset_, front->size() - writeOffset_, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        writeOffset_ += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        std::lock_guard lk(readRoleMu_);
        wantWrite_ = true;
        return ArmLocked();
      }
      writeStartedMs_ = 0;
      return Close("write failed");
    }
    writeOffset_ = 0;
    std::lock_guard lk(writeMutex_);
    if (writeClosed_) return;
    queued_ -= front->size();
    if (event) queuedEvents_ -= std::min(front->size(), queuedEvents_);
    UncountUnread(front->size());
    if (!out_.empty()) out_.pop_front();
  }
}

void TConnection::CloseRaw() {
  std::lock_guard lk(readRoleMu_);
  pollClosed_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  // A caller polling the descriptor wakes from the shutdown and closes it
  // when it lets go: until then its number must not be reused.
  if (!callerReads_) {
    ::close(fd_);
    fdClosed_ = true;
  }
  error_code ignored;
  pollWatch_->close(ignored);
}

}  // namespace vq::netimpl
