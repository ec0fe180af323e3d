// The network kernel's inner parts (private to src/kernel): the shared state
// of a station, one connection to a peer, and the helpers both use. All socket
// I/O runs on the station's network thread; calls and replies cross threads
// through the state's mutex and each connection's write queue.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "kernel/netframe.h"
#include "kernel/netkernel.h"

namespace vq {

namespace netimpl {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

std::string Upper(std::string s);
bool ValidName(const std::string& name);
// Events only the kernel itself raises; a peer never may.
bool IsKernelEvent(std::int32_t no);
void PutName32(TNetBytes& b, std::size_t at, const std::string& name);
TNetBytes EventFrame(netframe::TFrameKind kind, std::int32_t eventNo, const TNetBytes* data);
std::exception_ptr ConnectionError(const std::string& server, const std::string& reason, int code = kNetErrConnection);
// Milliseconds of the steady clock: the network's own times (frames, writes,
// log limits), which a test clock does not move.
std::int64_t SteadyNowMs();

// One call waiting for its answer.
struct TPendingCall {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  TNetBytes result;
  std::exception_ptr error;

  // Wakes the waiter after the lock is let go, so it does not wake only to
  // block on the mutex again; the finisher holds the call, so it outlives this.
  void Finish(TNetBytes r, std::exception_ptr e) {
    {
      std::lock_guard lk(m);
      if (done) return;
      done = true;
      result = std::move(r);
      error = e;
    }
    cv.notify_all();
  }
};

// The reply of an incoming call served by a job (netkernel.cpp).
struct TReplySlot;

class TConnection;
using TConnectionPtr = std::shared_ptr<TConnection>;
using TConnectWaiter = std::function<void(TConnectionPtr, std::exception_ptr)>;

}  // namespace netimpl

struct TNetKernel::Impl {
  using TConnectionPtr = netimpl::TConnectionPtr;
  using TConnectWaiter = netimpl::TConnectWaiter;

  explicit Impl(TNetSettings settings);

  TNetSettings s;
  std::string self;
  netimpl::asio::io_context io;
  std::optional<netimpl::asio::executor_work_guard<netimpl::asio::io_context::executor_type>> work;
  std::thread ioThread;
  std::unique_ptr<netimpl::tcp::acceptor> acceptor;
  netimpl::ssl::context plainContext{netimpl::ssl::context::tls};
  std::unique_ptr<netimpl::ssl::context> serverTls, clientTls;
  bool tls = false;
  std::atomic<std::uint16_t> port{0};
  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};

  mutable std::mutex mu;
  std::map<std::string, std::string> servers;
  std::map<std::string, TConnectionPtr> peers;  // authenticated, by upper-case name
  std::set<TConnectionPtr> all;
  int pendingHandshakes = 0;                             // accepted connections not yet authenticated
  std::uint64_t acceptedCount = 0;                       // connections accepted so far
  std::map<std::string, std::int64_t> turnedAwayLogged;  // by address: when a refusal was last logged
  std::map<std::string, int> authFailures;               // by peer address: wrong credentials in a row
  std::map<std::string, TConnectionPtr> dialing;
  std::map<std::string, std::vector<TConnectWaiter>> dialWaiters;
  std::set<std::string> noReconnect;
  std::map<std::string, int> reconnectDelay;
  std::vector<std::shared_ptr<netimpl::asio::steady_timer>> reconnectTimers;
  struct TSub {
    std::int32_t eventNo;
    std::string server;  // upper case
    TEventSink sink;
  };
  std::map<std::int32_t, TSub> subs;
  std::int32_t nextHandle = 1;
  std::map<std::int32_t, std::set<std::string>> registrations;
  std::map<std::string, std::int32_t> users;
  // Bytes queued for peers and not yet taken by them, by budget key (the
  // station's user, else the station). A leaf lock: taken under mu or a
  // connection's write lock, never the other way round.
  std::mutex unreadMu;
  std::map<std::string, std::size_t> unread;  // guarded by unreadMu
  std::function<bool(std::int32_t, std::int32_t)> securityCheck;
  // Read per call without the station's mutex.
  std::atomic<std::shared_ptr<const TCallHandler>> handler;
  std::atomic<std::shared_ptr<const TCallRunner>> runner;
  std::atomic<std::shared_ptr<const std::set<std::string>>> quick;  // upper-case function names
  std::atomic<std::shared_ptr<const TCallScreen>> screen;
  std::atomic<std::uint64_t> screenedCalls{0}, queuedCalls{0};
  TExtConnectCallback ext;
  std::weak_ptr<Impl> weakSelf;

  std::mutex jobsMu;
  std::condition_variable jobsLeft;
  bool draining = false;        // guarded by jobsMu
  std::multiset<int> jobTasks;  // guarded by jobsMu: tasks running a job (-1: not a task)

  // A line in the main log about a peer's misbehaviour or refusal.
  void Log(const std::string& line);

  netimpl::ssl::context& ContextFor(bool server) { return tls ? (server ? *serverTls : *clientTls) : plainContext; }

  void DoAccept();
  void GetConnection(const std::string& upper, TConnectWaiter waiter);
  void Dial(const std::string& upper);
  void FinishDial(const std::string& upper, TConnectionPtr conn, std::exception_ptr error);
  void OnAuthenticated(const TConnectionPtr& conn);
  void OnClosed(const TConnectionPtr& conn);
  void ScheduleReconnect(const std::string& upper);
  void DeliverLocal(std::int32_t eventNo, const std::string& serverUpper, const std::string& sender,
                    const TNetBytes& data);
  // Counts a wrong credential from address and answers how long to hold the
  // refusal back (ms): repeated guesses from one address get slower.
  int AuthFailed(const std::string& address);
  void AuthSucceeded(const std::string& address);
  // Runs an incoming call's job through the runner. The job keeps the kernel's
  // state alive, and it does not start once the station is stopping.
  void RunJob(std::function<void()> job);
  bool EnterJob();
  void LeaveJob();
  // Asks the tasks serving this station's calls to end and waits until every
  // started job has left.
  void DrainJobs();
  // Gives a connection of another protocol to the external-connection
  // callback, off the network thread; false when none is registered.
  bool HandOver(std::unique_ptr<TNetExtConnection> conn);
  void HandleFrame(const TConnectionPtr& conn, TNetBytes body);
  // The call screen's answer for a call of conn; nothing without a screen.
  std::optional<TNetErrorInfo> Screen(const netimpl::TConnection& conn, const std::string& function,
                                      const TNetBytes& args);
  // connection: the serial of the connection the call came on, 0 for a local
  // call; slot: where the call's reply goes, for a call that may be answered
  // later (DeferCurrentReply), else null.
  TNetBytes RunHandler(const std::string& caller, std::uint64_t connection, const std::string& function,
                       const TNetBytes& args, bool& ok, netimpl::TReplySlot* slot = nullptr);
  // Whether conn, newly authenticated, must be refused because its name is
  // held by another live incoming connection. A held connection found dead
  // (its peer gone) is closed here, so that conn may take its place.
  bool NameHeldByLiveStation(const TConnectionPtr& conn);
};

namespace netimpl {

// One TCP (or TLS) connection to a peer station. All its I/O runs on the
// kernel's network thread, except Send, which any thread may call.
class TConnection : public std::enable_shared_from_this<TConnection> {
 public:
  enum class TState { Handshake, Open, Closed };

  TConnection(TNetKernel::Impl* k, tcp::socket socket, bool outgoing);

  TNetKernel::Impl* k_;
  ssl::stream<tcp::socket> stream_;
  asio::steady_timer timer_;
  // Checks a few times per frame time-out whether a started frame or write
  // is overdue; cheaper than a timer per frame.
  asio::steady_timer watchdog_;
  bool outgoing_;
  // Unique in the process: tells a connection from a later one of the same station.
  const std::uint64_t serial;
  TState state = TState::Handshake;
  std::string peerName;   // as the peer spelled it
  std::string peerUpper;  // the key in the kernel's maps
  std::string peerAddress;
  // A connection's own calls have their own lock, so a call and its reply
  // never wait for the station-wide mutex.
  std::mutex callsMu;
  std::uint32_t nextCallId = 1;                                  // guarded by callsMu
  std::map<std::uint32_t, std::shared_ptr<TPendingCall>> calls;  // guarded by callsMu
  bool callsClosed = false;                                      // guarded by callsMu

  // Registers call and answers its id; false once the connection has closed.
  bool PlaceCall(const std::shared_ptr<TPendingCall>& call, std::uint32_t& id) {
    std::lock_guard lk(callsMu);
    if (callsClosed) return false;
    id = nextCallId++;
    if (id == 0) id = nextCallId++;
    calls[id] = call;
    return true;
  }
  int closeCode = kNetErrConnection;   // what a dialler's waiters are told
  bool countedHandshake = false;       // guarded by k_->mu: counted in the pending handshakes
  std::uint64_t acceptedSeq = 0;       // guarded by k_->mu: order of acceptance, for evicting the oldest
  std::atomic<bool> heardFrom{false};  // the peer has sent at least one byte
  bool handedOver = false;             // the socket belongs to an external connection now
  // Incoming calls accepted and not yet answered, and the bytes of their arguments.
  std::atomic<int> callsInFlight{0};
  std::atomic<std::size_t> bytesInFlight{0};

  tcp::socket& Socket() { return stream_.next_layer(); }
  // Network thread: open, and its socket shows neither an error nor the
  // peer's end of the stream.
  bool PeerAlive();

  // Sends a frame from any thread; an event frame also counts against the
  // station's unread events.
  void Send(std::shared_ptr<TNetBytes> frame, bool event = false);
  // Counts bytes queued for the peer from now on against the budget of key
  // (the user logged in on the station); empty: the station's own.
  void SetBudgetKey(const std::string& key);
  void SendFrame(TNetBytes frame) { Send(std::make_shared<TNetBytes>(std::move(frame))); }
  void PostClose(const char* reason);
  // Network thread: sends the frame, then closes.
  void SendAndClose(TNetBytes frame, std::string reason);
  void Close(const std::string& reason);
  const std::string& CloseReason() const { return closeReason_; }

  // Caller's thread, before its call goes out on this connection: takes the
  // reads over, so that the network thread has stopped watching when the
  // reply comes; false when they cannot be taken (TLS, another reader, the
  // connection closed). A true answer must be followed by ReadForReply or
  // GiveReadsBack.
  bool TakeReadsForCaller();
  // After TakeReadsForCaller and the call's send: reads the connection
  // itself while it waits, so the reply wakes the caller alone rather than
  // the network thread and then the caller. Returns, the reads given back,
  // once the call is done, the deadline (steady milliseconds) has passed, or
  // the network thread is needed (a frame other than a reply, the end of the
  // stream).
  void ReadForReply(TPendingCall& call, std::int64_t deadlineMs);
  // forNetwork: bytes the caller read are the network thread's to take.
  void GiveReadsBack(bool forNetwork);
  ~TConnection();

  void StartInbound();
  void StartOutbound(const std::string& upper, const std::string& host, const std::string& portText);
  // Tries the resolved addresses from next on in turn, as a range connect
  // does, each on a socket closed on exec from its creation.
  void ConnectNext(tcp::resolver::results_type res, tcp::resolver::results_type::const_iterator next,
                   std::function<void(error_code, const tcp::endpoint&)> done);

 private:
  template <class Handler>
  void AsyncReadSome(asio::mutable_buffer b, Handler&& h);
  // Takes one whole frame of at most limit bytes from the read buffer; false
  // when more bytes are needed. Raises ENetProtocolError for a bad length.
  bool TakeFrame(std::uint32_t limit, TNetBytes& body);
  // Reads what the peer has sent into the read buffer, then runs then.
  void ReadMore(std::function<void()> then);
  void ReadFrame(std::uint32_t limit, std::function<void(TNetBytes)> onFrame);
  void ReadLoop();
  // A plain connection this station opened, once open, leaves the event
  // loop's reactor (Detach): its network thread watches it through a poll
  // set of its own and reads itself, so a waiting caller can take the reads
  // over (ReadForReply) with the network thread watching nothing meanwhile.
  // Accepted connections, where calls are served rather than made, read
  // inside the event loop, a system call fewer per frame.
  bool CallerMayRead() const { return detached_; }
  // Network thread, at the hello's end: moves a plain outgoing connection
  // out of the reactor, whose registration wakes the network thread at every
  // arrival whether it waits for one or not; stays put when that fails.
  void Detach();
  // The poll set's interest in readability (network thread reads) and in
  // writability (a queued write waits); watchMu_ is a leaf lock.
  void SetInterest(std::uint32_t events, bool on);
  void WatchPollSet();
  void OnPollSet();
  void OnReadable(std::uint32_t events);
  void WriteDetached();
  // The queue's head written whole: its bytes leave the counts; false once
  // the connection has closed.
  bool DoneWithQueueHead(const TNetBytes& front, bool event);
  void WaitReadableLocked();
  bool TakeReadsForNetwork();
  // The socket's descriptor, in the reactor or detached.
  int Fd() { return detached_ ? fd_ : Socket().native_handle(); }
  // Room at the end of the read buffer for the next read.
  asio::mutable_buffer ReadRoom();
  // Caller's thread: handles the whole replies at the front of the buffer;
  // false when a frame for the network thread comes first.
  bool TakeReplies();
  void ArmTimer(int ms, const char* reason);
  void Watch();
  void DisarmTimer();
  void WriteNext();

  void DetectProtocol();
  void StartServerTls();
  void HandOver();
  void ReadHello();
  void ReadAuth();
  void Refuse(const std::string& reason);
  void SendHello();
  void ReadWelcome();
  void Refused(const std::string& reason);
  void Opened();

  // Who reads the socket and owns the read buffer: the network thread, or a
  // caller waiting for its reply (ReadForReply).
  enum class TReadRole : std::uint8_t { None, Network, Caller };
  std::mutex roleMu_;
  TReadRole reader_ = TReadRole::None;  // guarded by roleMu_
  bool netWaiting_ = false;             // guarded by roleMu_: the network thread's wait for readability is pending
  bool readsClosed_ = false;            // guarded by roleMu_: the socket is closed
  // A duplicate of the socket for a reading caller: its number stays valid
  // until the connection goes, while the network thread may close its own.
  int callerFd_ = -1;  // guarded by roleMu_

  // Set once on the network thread before the connection is handed out.
  bool detached_ = false;
  int fd_ = -1;  // the detached socket; closed by Close (the socket stays open until then)
  bool fdClosed_ = false;
  // The detached socket's poll set (level-triggered), itself watched by the
  // event loop: the network thread wakes only for what the set asks.
  std::unique_ptr<asio::posix::stream_descriptor> pollSet_;
  std::mutex watchMu_;
  int pollFd_ = -1;             // guarded by watchMu_ (the network thread, which alone changes it, reads it unlocked)
  std::uint32_t interest_ = 0;  // guarded by watchMu_
  std::size_t frontSent_ = 0;   // network thread: bytes of the queue's head already written (detached)

  TNetBytes rbuf_;          // the reader's (see reader_): bytes read, not yet taken as frames
  std::size_t rpos_ = 0;    // first byte not taken
  std::size_t rlen_ = 0;    // end of the bytes read
  std::size_t wanted_ = 0;  // size of the frame that is partly in the buffer
  bool secured_ = false;    // the TLS handshake is done
  std::uint64_t timerSeq_ = 0;
  std::int64_t readStartedMs_ = 0;   // network thread: when the current frame began
  std::int64_t writeStartedMs_ = 0;  // network thread: when the current queued write began
  struct TQueued {
    std::shared_ptr<TNetBytes> Frame;
    bool Event = false;
  };
  std::deque<TQueued> out_;
  // Counts bytes against the budget; false when the budget is now exceeded.
  bool CountUnread(std::size_t bytes);
  void UncountUnread(std::size_t bytes);
  std::string BudgetKeyLocked() const;

  std::size_t queued_ = 0;         // guarded by writeMutex_
  std::size_t queuedEvents_ = 0;   // guarded by writeMutex_: of those, event bytes
  bool overBudget_ = false;        // guarded by writeMutex_: closing for its user's unread bytes
  std::string budgetKey_;          // guarded by k_->unreadMu
  std::size_t unreadCounted_ = 0;  // guarded by k_->unreadMu: what this connection adds to its key
  bool writing_ = false;           // guarded by writeMutex_: the network thread owns the queue's head
  bool writeClosed_ = false;       // guarded by writeMutex_
  std::mutex writeMutex_;
  bool closeAfterWrite_ = false;
  std::string closeReason_;
  std::array<std::uint8_t, netframe::kNonceSize> clientNonce_{};
  std::array<std::uint8_t, netframe::kNonceSize> serverNonce_{};
  std::string credential_;
};

}  // namespace netimpl
}  // namespace vq
